// SSE2 forms of the blending row kernels of KexPixels.h, four pixels at a
// time; each ends with its portable twin for the last pixels and gives
// exactly the twin's pixels.
//
// The channel mix (u * (256 - a) + o * a) >> 8 equals u + floor((o - u) * a
// / 256). With d = o - u in -255..255 and a in 0..256 that is the high half
// of the signed 16-bit product (d << 7) * (a << 1), so one multiply per four
// channels does it; a multiplier of 0 in the alpha lane keeps the target's
// alpha byte.
#ifndef KEX_SCREENDRV_KEXPIXELSSSE2_H
#define KEX_SCREENDRV_KEXPIXELSSSE2_H

#include "screendrv/KexPixels.h"

// Every x86-64 processor has SSE2; other builds have no such kernels.
#if defined(__SSE2__)
#include <emmintrin.h>

// Mixes channels held in 16-bit lanes; a2 holds each lane's alpha << 1.
inline __m128i KexMix16Sse2(__m128i u, __m128i o, __m128i a2)
{
    return _mm_add_epi16(u, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(o, u), 7), a2));
}

// Multipliers for the two pixel pairs of a vector from the four alphas in
// the low bytes of its 32-bit lanes: alpha << 1 for blue, green and red, 0
// for the alpha lane.
inline void KexSpreadAlphaSse2(__m128i a32, __m128i& Lo, __m128i& Hi)
{
    const __m128i d = _mm_slli_epi32(a32, 1);
    const __m128i dd = _mm_or_si128(d, _mm_slli_epi32(d, 16));
    Lo = _mm_unpacklo_epi32(dd, d);
    Hi = _mm_unpackhi_epi32(dd, d);
}

// Four pixels of u mixed with four of o by the alphas in a32.
inline __m128i KexMix4Sse2(__m128i u, __m128i o, __m128i a32)
{
    const __m128i z = _mm_setzero_si128();
    __m128i Lo, Hi;
    KexSpreadAlphaSse2(a32, Lo, Hi);
    const __m128i l = KexMix16Sse2(_mm_unpacklo_epi8(u, z), _mm_unpacklo_epi8(o, z), Lo);
    const __m128i h = KexMix16Sse2(_mm_unpackhi_epi8(u, z), _mm_unpackhi_epi8(o, z), Hi);
    return _mm_packus_epi16(l, h);
}

// Take ? a : b, lane by lane.
inline __m128i KexSelectSse2(__m128i Take, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(Take, a), _mm_andnot_si128(Take, b));
}

inline void KexBlendRowSse2(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi32(255);
    KEXINT i = 0;
#pragma GCC unroll 2
    for (; i + 4 <= n; i += 4) {
        const __m128i f = _mm_loadu_si128((const __m128i*)(pGet + i));
        const __m128i b = _mm_loadu_si128((const __m128i*)(pPut + i));
        const __m128i a = _mm_srli_epi32(f, 24);
        const __m128i Take =
            _mm_or_si128(_mm_cmpeq_epi32(_mm_srli_epi32(b, 24), z), _mm_cmpeq_epi32(a, ff));
        _mm_storeu_si128((__m128i*)(pPut + i), KexSelectSse2(Take, f, KexMix4Sse2(b, f, a)));
    }
    KexBlendRowPortable(pPut + i, pGet + i, n - i);
}

inline void KexAliasRowSse2(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha)
{
    const __m128i z = _mm_setzero_si128();
    __m128i Lo, Hi;
    KexSpreadAlphaSse2(_mm_set1_epi32((int)Alpha), Lo, Hi);
    KEXINT i = 0;
#pragma GCC unroll 2
    for (; i + 4 <= n; i += 4) {
        const __m128i o = _mm_loadu_si128((const __m128i*)(pGet + i));
        const __m128i u = _mm_loadu_si128((const __m128i*)(pPut + i));
        const __m128i l = KexMix16Sse2(_mm_unpacklo_epi8(u, z), _mm_unpacklo_epi8(o, z), Lo);
        const __m128i h = KexMix16Sse2(_mm_unpackhi_epi8(u, z), _mm_unpackhi_epi8(o, z), Hi);
        _mm_storeu_si128((__m128i*)(pPut + i),
                         KexSelectSse2(_mm_cmpeq_epi32(o, z), u, _mm_packus_epi16(l, h)));
    }
    KexAliasRowPortable(pPut + i, pGet + i, n - i, Alpha);
}

inline void KexCoverRowSse2(KEXCOLOR* pPut, const KEXUBYTE* pCover, KEXINT n, KEXCOLOR Color)
{
    if (Color == 0) {
        return;
    }
    const __m128i z = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi32(255);
    const __m128i c = _mm_set1_epi32((int)Color);
    const __m128i o = _mm_unpacklo_epi8(c, z);
    KEXINT i = 0;
#pragma GCC unroll 2
    for (; i + 4 <= n; i += 4) {
        int Four;
        memcpy(&Four, pCover + i, 4);
        const __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(Four), z), z);
        const __m128i u = _mm_loadu_si128((const __m128i*)(pPut + i));
        __m128i Lo, Hi;
        KexSpreadAlphaSse2(a, Lo, Hi);
        const __m128i l = KexMix16Sse2(_mm_unpacklo_epi8(u, z), o, Lo);
        const __m128i h = KexMix16Sse2(_mm_unpackhi_epi8(u, z), o, Hi);
        _mm_storeu_si128((__m128i*)(pPut + i),
                         KexSelectSse2(_mm_cmpeq_epi32(a, ff), c, _mm_packus_epi16(l, h)));
    }
    KexCoverRowPortable(pPut + i, pCover + i, n - i, Color);
}

#endif  // __SSE2__

#endif  // KEX_SCREENDRV_KEXPIXELSSSE2_H

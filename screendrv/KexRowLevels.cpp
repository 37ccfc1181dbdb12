// The renderer's row operations at each processor level, and the choice of
// the level in use.
#include "screendrv/KexRowLevels.h"

#include <stdint.h>
#include <string.h>

#include "screendrv/KexPixels.h"
#include "screendrv/KexPixelsDsp.h"
#include "screendrv/KexPixelsSse2.h"
#include "screendrv/KexRle.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define KEX_ROW_LEVELS_X86 1
#include <immintrin.h>
#endif

// ---- the first level: what every processor of the build runs --------------------

namespace {
namespace first {

#if defined(KEX_PIXELS_DSP)

// The Cortex-M4's kernels on its DSP instructions and multiple loads and
// stores. Short copies and fills stay inline, where the call would cost
// more than the stores.
#define KEX_ROW_LEVEL "cortex-m4-dsp"

inline void BlendRow(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    KexBlendRowDsp(pPut, pGet, n);
}

inline void AliasRow(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha)
{
    KexAliasRowDsp(pPut, pGet, n, Alpha);
}

inline void CoverRow(KEXCOLOR* pPut, const KEXUBYTE* pCover, KEXINT n, KEXCOLOR Color)
{
    KexCoverRowDsp(pPut, pCover, n, Color);
}

inline void CopyRow(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    if (n >= 16) {
        KexCopyRowDsp(pPut, pGet, n);  // eight words per multiple load and store
    } else {
        KexCopyRowPortable(pPut, pGet, n);
    }
}

// No write-allocating cache: plain stores are the fastest fill at any length.
inline void FillRun(KEXCOLOR* p, KEXINT n, KEXCOLOR Color)
{
    if (n >= 16) {
        KexFillRowDsp(p, n, Color);  // eight pixels per multiple store
    } else {
        KexFillRowStores(p, n, Color);
    }
}

// A column or a short span (0 to 15 pixels): stores of 8, 4, 2 and 1
// pixels by the bits of n, in pairs of words.
KEX_PIXEL_INLINE void FillShort(KEXCOLOR* p, KEXINT n, KEXCOLOR Color)
{
    if (n & 8) {
        p[0] = p[1] = p[2] = p[3] = p[4] = p[5] = p[6] = p[7] = Color;
        p += 8;
    }
    if (n & 4) {
        p[0] = p[1] = p[2] = p[3] = Color;
        p += 4;
    }
    if (n & 2) {
        p[0] = p[1] = Color;
        p += 2;
    }
    if (n & 1) {
        p[0] = Color;
    }
}

// Stores only the pixels that are not the key.
inline void Key(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n, KEXCOLOR Trans)
{
    KexKeyRowDsp(pPut, pGet, n, Trans);
}

inline void FillUnwritten(KEXCOLOR* pPut, KEXINT n, KEXCOLOR p)
{
    KexFillUnwrittenRowDsp(pPut, n, p);
}

#elif defined(__SSE2__)

// Four pixels per vector: the SSE2 blends of KexPixelsSse2.h, and copies,
// fills and keys on 16-byte vectors.
#define KEX_ROW_LEVEL "sse2"
#define KEX_ROW_BLOCK 8
#define KEX_ROW_VECTOR 16
#define KEX_ROW_OVERLAP 0
#define KEX_ROW_WIDE 0
#define KEX_ROW_MASKED 0

inline void BlendRow(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    KexBlendRowSse2(pPut, pGet, n);
}

inline void AliasRow(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha)
{
    KexAliasRowSse2(pPut, pGet, n, Alpha);
}

inline void CoverRow(KEXCOLOR* pPut, const KEXUBYTE* pCover, KEXINT n, KEXCOLOR Color)
{
    KexCoverRowSse2(pPut, pCover, n, Color);
}

inline void FillUnwritten(KEXCOLOR* pPut, KEXINT n, KEXCOLOR p)
{
    KexFillUnwrittenRowPortable(pPut, n, p);
}

#include "screendrv/KexRowRuns.inc"

#undef KEX_ROW_BLOCK
#undef KEX_ROW_VECTOR
#undef KEX_ROW_OVERLAP
#undef KEX_ROW_WIDE
#undef KEX_ROW_MASKED

#else

// The portable kernels themselves.
#define KEX_ROW_LEVEL "portable"

inline void BlendRow(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    KexBlendRowPortable(pPut, pGet, n);
}

inline void AliasRow(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha)
{
    KexAliasRowPortable(pPut, pGet, n, Alpha);
}

inline void CoverRow(KEXCOLOR* pPut, const KEXUBYTE* pCover, KEXINT n, KEXCOLOR Color)
{
    KexCoverRowPortable(pPut, pCover, n, Color);
}

inline void CopyRow(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    KexCopyRowPortable(pPut, pGet, n);
}

// Microcontroller cores store a block of registers per cycle and have no
// write-allocating cache, so there plain stores are the fastest fill at any
// length; cached processors copy a stored block onto long rows.
inline void FillRun(KEXCOLOR* p, KEXINT n, KEXCOLOR Color)
{
#if defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'M'
    KexFillRowStores(p, n, Color);
#else
    if (n >= KEX_FILL_COPY_MIN) {
        KexFillRowCopies(p, n, Color);
    } else {
        KexFillRowStores(p, n, Color);
    }
#endif
}

KEX_PIXEL_INLINE void FillShort(KEXCOLOR* p, KEXINT n, KEXCOLOR Color)
{
    for (KEXINT k = 0; k < n; ++k) {
        p[k] = Color;
    }
}

inline void Key(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n, KEXCOLOR Trans)
{
    KexKeyRowPortable(pPut, pGet, n, Trans);
}

inline void FillUnwritten(KEXCOLOR* pPut, KEXINT n, KEXCOLOR p)
{
    KexFillUnwrittenRowPortable(pPut, n, p);
}

#endif

#include "screendrv/KexRowKernels.inc"

#undef KEX_ROW_LEVEL

}  // namespace first
}  // namespace

#if KEX_ROW_LEVELS_X86

// Everything between a push and its pop is compiled for the named level.
#if defined(__clang__)
#define KEX_TARGET_PUSH(T) _Pragma(T)
#define KEX_TARGET_POP _Pragma("clang attribute pop")
#define KEX_AVX2 "clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)"
#define KEX_AVX512 \
    "clang attribute push(__attribute__((target(\"avx2,bmi2,avx512f,avx512bw,avx512vl\"))), apply_to = function)"
#else
#define KEX_TARGET_PUSH(T) _Pragma("GCC push_options") _Pragma(T)
#define KEX_TARGET_POP _Pragma("GCC pop_options")
#define KEX_AVX2 "GCC target(\"avx2\")"
#define KEX_AVX512 "GCC target(\"avx2,bmi2,avx512f,avx512bw,avx512vl\")"
#endif

// ---- avx2: eight pixels per vector ----------------------------------------------

KEX_TARGET_PUSH(KEX_AVX2)
namespace {
namespace avx2 {

// The blending kernels of KexPixelsSse2.h on 256-bit vectors: the unpacks
// and the pack work within each 128-bit half, so the shape is the same.
// Each ends with its SSE2 twin for the last pixels.

inline __m256i Mix16(__m256i u, __m256i o, __m256i a2)
{
    return _mm256_add_epi16(u, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(o, u), 7), a2));
}

inline void SpreadAlpha(__m256i a32, __m256i& Lo, __m256i& Hi)
{
    const __m256i d = _mm256_slli_epi32(a32, 1);
    const __m256i dd = _mm256_or_si256(d, _mm256_slli_epi32(d, 16));
    Lo = _mm256_unpacklo_epi32(dd, d);
    Hi = _mm256_unpackhi_epi32(dd, d);
}

inline __m256i Mix8(__m256i u, __m256i o, __m256i Lo, __m256i Hi)
{
    const __m256i z = _mm256_setzero_si256();
    const __m256i l = Mix16(_mm256_unpacklo_epi8(u, z), _mm256_unpacklo_epi8(o, z), Lo);
    const __m256i h = Mix16(_mm256_unpackhi_epi8(u, z), _mm256_unpackhi_epi8(o, z), Hi);
    return _mm256_packus_epi16(l, h);
}

inline __m256i Load(const void* p)
{
    return _mm256_loadu_si256((const __m256i*)p);
}

inline void Store(void* p, __m256i v)
{
    _mm256_storeu_si256((__m256i*)p, v);
}

void BlendRow(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    const __m256i z = _mm256_setzero_si256();
    const __m256i ff = _mm256_set1_epi32(255);
    KEXINT i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i f = Load(pGet + i);
        const __m256i b = Load(pPut + i);
        const __m256i a = _mm256_srli_epi32(f, 24);
        const __m256i Take = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(b, 24), z),
                                             _mm256_cmpeq_epi32(a, ff));
        __m256i Lo, Hi;
        SpreadAlpha(a, Lo, Hi);
        Store(pPut + i, _mm256_blendv_epi8(Mix8(b, f, Lo, Hi), f, Take));
    }
    KexBlendRowSse2(pPut + i, pGet + i, n - i);
}

void AliasRow(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha)
{
    const __m256i z = _mm256_setzero_si256();
    __m256i Lo, Hi;
    SpreadAlpha(_mm256_set1_epi32((int)Alpha), Lo, Hi);
    KEXINT i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i o = Load(pGet + i);
        const __m256i u = Load(pPut + i);
        Store(pPut + i, _mm256_blendv_epi8(Mix8(u, o, Lo, Hi), u, _mm256_cmpeq_epi32(o, z)));
    }
    KexAliasRowSse2(pPut + i, pGet + i, n - i, Alpha);
}

void CoverRow(KEXCOLOR* pPut, const KEXUBYTE* pCover, KEXINT n, KEXCOLOR Color)
{
    if (Color == 0) {
        return;
    }
    const __m256i ff = _mm256_set1_epi32(255);
    const __m256i c = _mm256_set1_epi32((int)Color);
    KEXINT i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)(pCover + i)));
        const __m256i u = Load(pPut + i);
        __m256i Lo, Hi;
        SpreadAlpha(a, Lo, Hi);
        Store(pPut + i, _mm256_blendv_epi8(Mix8(u, c, Lo, Hi), c, _mm256_cmpeq_epi32(a, ff)));
    }
    KexCoverRowSse2(pPut + i, pCover + i, n - i, Color);
}

inline void FillUnwritten(KEXCOLOR* pPut, KEXINT n, KEXCOLOR p)
{
    KexFillUnwrittenRowPortable(pPut, n, p);
}

#define KEX_ROW_LEVEL "avx2"
#define KEX_ROW_BLOCK 8
#define KEX_ROW_VECTOR 32
#define KEX_ROW_OVERLAP 1
#define KEX_ROW_WIDE 1
#define KEX_ROW_MASKED 0
#include "screendrv/KexRowRuns.inc"
#include "screendrv/KexRowKernels.inc"
#undef KEX_ROW_LEVEL
#undef KEX_ROW_BLOCK
#undef KEX_ROW_VECTOR
#undef KEX_ROW_OVERLAP
#undef KEX_ROW_WIDE
#undef KEX_ROW_MASKED

}  // namespace avx2
}  // namespace
KEX_TARGET_POP

// ---- avx512: sixteen pixels per vector for the copies, fills and keys ---------

KEX_TARGET_PUSH(KEX_AVX512)
namespace {
namespace avx512 {

using avx2::AliasRow;
using avx2::BlendRow;
using avx2::CoverRow;
using avx2::FillUnwritten;

#define KEX_ROW_LEVEL "avx512"
#define KEX_ROW_BLOCK 16
#define KEX_ROW_VECTOR 64
#define KEX_ROW_OVERLAP 0
#define KEX_ROW_WIDE 1
#define KEX_ROW_MASKED 1
#include "screendrv/KexRowRuns.inc"
#include "screendrv/KexRowKernels.inc"
#undef KEX_ROW_LEVEL
#undef KEX_ROW_BLOCK
#undef KEX_ROW_VECTOR
#undef KEX_ROW_OVERLAP
#undef KEX_ROW_WIDE
#undef KEX_ROW_MASKED

}  // namespace avx512
}  // namespace
KEX_TARGET_POP

#endif  // KEX_ROW_LEVELS_X86

// ---- the choice ------------------------------------------------------------------

const KexRowLevel* gpKexRowLevel = &first::Level;

namespace {

#if KEX_ROW_LEVELS_X86
const KexRowLevel* g_List[3] = {&first::Level, nullptr, nullptr};
KEXINT g_Count = 1;

// Finds the levels this processor runs before the program's static objects
// are made, so none of them draws with a level that is not yet chosen; a
// processor without the wider levels keeps the first.
__attribute__((constructor(101))) void ChooseRowLevel()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        g_List[g_Count++] = &avx2::Level;
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2")) {
            g_List[g_Count++] = &avx512::Level;
        }
    }
    gpKexRowLevel = g_List[g_Count - 1];
}
#else
const KexRowLevel* const g_List[1] = {&first::Level};
const KEXINT g_Count = 1;
#endif

}  // namespace

const KexRowLevel* const* KexRowLevelList(KEXINT* pCount)
{
    *pCount = g_Count;
    return g_List;
}

const KexRowLevel* KexUseRowLevel(const KexRowLevel* pLevel)
{
    const KexRowLevel* pOld = gpKexRowLevel;
    gpKexRowLevel = pLevel != nullptr ? pLevel : g_List[g_Count - 1];
    return pOld;
}

// Pixel kernels shared by the 32-bit renderer: the per-pixel blends and the
// portable forms of the row operations. Everything here works on rows that
// the caller has already clipped. The renderer draws rows only through the
// processor level in use (KexRowLevels.h), which is built from these
// kernels or from faster twins that give exactly their pixels.
#ifndef KEX_SCREENDRV_KEXPIXELS_H
#define KEX_SCREENDRV_KEXPIXELS_H

#include <string.h>

#include "core/KexTypes.h"

// The per-pixel helpers are always inlined: in a size-optimised build a call
// per pixel would cost more than the mix itself.
#define KEX_PIXEL_INLINE inline __attribute__((always_inline))

// The channel mix of KexTrueAlias without its special cases: alpha 0 gives
// Under exactly, alpha 256 Over's channels; Under's alpha byte is kept.
KEX_PIXEL_INLINE KEXCOLOR KexMix(KEXCOLOR Under, KEXCOLOR Over, KEXULONG Alpha)
{
    const KEXULONG na = 256u - Alpha;
    const KEXULONG rb = (((Under & 0x00FF00FFu) * na + (Over & 0x00FF00FFu) * Alpha) >> 8) & 0x00FF00FFu;
    const KEXULONG g = (((Under & 0x0000FF00u) * na + (Over & 0x0000FF00u) * Alpha) >> 8) & 0x0000FF00u;
    return (Under & 0xFF000000u) | rb | g;
}

// Over's share of KexMix at one alpha, worked out once for many pixels
// blended with the same colour and alpha.
struct KexOverShare {
    KEXULONG Keep;  // 256 - alpha: the weight of Under
    KEXULONG RB;    // Over's red and blue times alpha
    KEXULONG G;     // Over's green times alpha
};

inline KexOverShare KexShareOf(KEXCOLOR Over, KEXULONG Alpha)
{
    const KexOverShare s = {256u - Alpha, (Over & 0x00FF00FFu) * Alpha, (Over & 0x0000FF00u) * Alpha};
    return s;
}

// KexMix(Under, Over, Alpha) with Over's share looked up: the same pixel
// with half the multiplies.
KEX_PIXEL_INLINE KEXCOLOR KexMixShare(KEXCOLOR Under, const KexOverShare& s)
{
    const KEXULONG rb = (((Under & 0x00FF00FFu) * s.Keep + s.RB) >> 8) & 0x00FF00FFu;
    const KEXULONG g = (((Under & 0x0000FF00u) * s.Keep + s.G) >> 8) & 0x0000FF00u;
    return (Under & 0xFF000000u) | rb | g;
}

// The blend primitive. An upper colour of exactly 0 or an alpha of 0 leaves
// Under; alpha 255 gives Over; otherwise each colour channel is mixed as
// (u * (256 - a) + o * a) >> 8 and Under's alpha byte is kept. Alpha 256
// gives Over's channels with Under's alpha byte.
KEX_PIXEL_INLINE KEXCOLOR KexTrueAlias(KEXCOLOR Under, KEXCOLOR Over, KEXINT Alpha)
{
    if (Over == 0 || Alpha == 0) {
        return Under;
    }
    if (Alpha == 255) {
        return Over;
    }
    return KexMix(Under, Over, (KEXULONG)Alpha);
}

// A pixel never written (alpha 0) takes Fore as it is; otherwise Fore is
// blended over Back by Fore's own alpha.
KEX_PIXEL_INLINE KEXCOLOR KexBlendColors(KEXCOLOR Fore, KEXCOLOR Back)
{
    if ((Back >> 24) == 0) {
        return Fore;
    }
    return KexTrueAlias(Back, Fore, (KEXINT)(Fore >> 24));
}

// ---- portable row kernels ---------------------------------------------------
// These are the reference forms of the row operations; every processor
// level must give exactly their pixels.

// KexBlendColors over a row, written without branches: an Over of 0 has
// alpha 0, and the mix at alpha 0 is Under, so only "never written" and
// "alpha 255" need a select.
inline void KexBlendRowPortable(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    for (KEXINT i = 0; i < n; ++i) {
        const KEXCOLOR f = pGet[i];
        const KEXCOLOR b = pPut[i];
        const KEXULONG a = f >> 24;
        const KEXCOLOR m = KexMix(b, f, a);
        pPut[i] = ((b >> 24) == 0 || a == 255u) ? f : m;
    }
}

// KexTrueAlias(Under = target, Over = source, Alpha) over a row, for one
// alpha of 1..254: a source pixel of 0 leaves the target.
inline void KexAliasRowPortable(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha)
{
    for (KEXINT i = 0; i < n; ++i) {
        const KEXCOLOR o = pGet[i];
        const KEXCOLOR u = pPut[i];
        const KEXCOLOR m = KexMix(u, o, Alpha);
        pPut[i] = o == 0 ? u : m;
    }
}

// KexTrueAlias(Under = target, Over = Color, coverage) for a row of 8-bit
// coverage values: 0 leaves the target, 255 stores Color.
inline void KexCoverRowPortable(KEXCOLOR* pPut, const KEXUBYTE* pCover, KEXINT n, KEXCOLOR Color)
{
    if (Color == 0) {
        return;
    }
    for (KEXINT i = 0; i < n; ++i) {
        const KEXULONG a = pCover[i];
        const KEXCOLOR u = pPut[i];
        const KEXCOLOR m = KexMix(u, Color, a);
        pPut[i] = a == 255u ? Color : m;
    }
}

// A run of one pixel p whose alpha is 0, blended by that alpha (a repeat
// run of the see-through part of an alpha bitmap): a target already written
// keeps its value, since the mix at alpha 0 is the target itself; a target
// never written (alpha 0) takes p as it is.
inline void KexFillUnwrittenRowPortable(KEXCOLOR* pPut, KEXINT n, KEXCOLOR p)
{
    for (KEXINT i = 0; i < n; ++i) {
        if ((pPut[i] >> 24) == 0) {
            pPut[i] = p;
        }
    }
}

// Copies a row except the pixels equal to Key, which leave the target. The
// target is read and written back whole, so the loop has no branch.
inline void KexKeyRowPortable(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n, KEXCOLOR Key)
{
    for (KEXINT i = 0; i < n; ++i) {
        const KEXCOLOR p = pGet[i];
        pPut[i] = p == Key ? pPut[i] : p;
    }
}

// Copies n words (n at least 1). Short rows (run-length literals,
// narrow views) are copied inline 16 bytes at a time, where a call of the
// library copy would cost more than the copy; long rows go to the library
// copy.
inline void KexCopyRowPortable(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
{
    if (n >= 64) {
        memcpy(pPut, pGet, (size_t)n * 4);
        return;
    }
    for (; n >= 4; n -= 4, pPut += 4, pGet += 4) {
        memcpy(pPut, pGet, 16);
    }
    if (n & 2) {
        memcpy(pPut, pGet, 8);
        pPut += 2;
        pGet += 2;
    }
    if (n & 1) {
        *pPut = *pGet;
    }
}

// Stores Color into n pixels from p (nothing for n <= 0) in unrolled blocks
// of eight words, which the compiler turns into wide stores (paired stores
// on the Cortex-M4: one instruction per pixel), then the rest.
inline void KexFillRowStores(KEXCOLOR* p, KEXINT n, KEXCOLOR Color)
{
    KEXINT i = 0;
    for (; i + 8 <= n; i += 8) {
#pragma GCC unroll 8
        for (KEXINT k = 0; k < 8; ++k) {
            p[i + k] = Color;
        }
    }
    for (; i < n; ++i) {
        p[i] = Color;
    }
}

// The same fill for long rows on cached processors: a short block is
// stored, then copied onto the rest in doubling steps. The block stays in
// the first-level cache, and the library copy writes whole cache lines at
// the widest store the processor has, which plain stores of a portable
// build cannot.
inline void KexFillRowCopies(KEXCOLOR* p, KEXINT n, KEXCOLOR Color)
{
    const KEXINT Block = 64;     // pixels stored one by one
    const KEXINT MaxStep = 4096; // pixels per copy: the source stays cached
    if (n <= Block) {
        KexFillRowStores(p, n, Color);
        return;
    }
    KexFillRowStores(p, Block, Color);
    KEXINT Done = Block;
    while (Done < n) {
        KEXINT Step = n - Done < Done ? n - Done : Done;
        if (Step > MaxStep) {
            Step = MaxStep;
        }
        memcpy(p + Done, p, (size_t)Step * 4);
        Done += Step;
    }
}

// Rows at least this long are filled by copying on cached processors.
const KEXINT KEX_FILL_COPY_MIN = 256;

#endif  // KEX_SCREENDRV_KEXPIXELS_H

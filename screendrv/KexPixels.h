// Pixel kernels shared by the 32-bit renderer: blending and row fills.
// Everything here works on rows that the caller has already clipped.
#ifndef KEX_SCREENDRV_KEXPIXELS_H
#define KEX_SCREENDRV_KEXPIXELS_H

#include "core/KexTypes.h"

// The channel mix of KexTrueAlias without its special cases: alpha 0 gives
// Under exactly, alpha 256 Over's channels; Under's alpha byte is kept.
inline KEXCOLOR KexMix(KEXCOLOR Under, KEXCOLOR Over, KEXULONG Alpha)
{
    const KEXULONG na = 256u - Alpha;
    const KEXULONG rb = (((Under & 0x00FF00FFu) * na + (Over & 0x00FF00FFu) * Alpha) >> 8) & 0x00FF00FFu;
    const KEXULONG g = (((Under & 0x0000FF00u) * na + (Over & 0x0000FF00u) * Alpha) >> 8) & 0x0000FF00u;
    return (Under & 0xFF000000u) | rb | g;
}

// The blend primitive. An upper colour of exactly 0 or an alpha of 0 leaves
// Under; alpha 255 gives Over; otherwise each colour channel is mixed as
// (u * (256 - a) + o * a) >> 8 and Under's alpha byte is kept. Alpha 256
// gives Over's channels with Under's alpha byte.
inline KEXCOLOR KexTrueAlias(KEXCOLOR Under, KEXCOLOR Over, KEXINT Alpha)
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
inline KEXCOLOR KexBlendColors(KEXCOLOR Fore, KEXCOLOR Back)
{
    if ((Back >> 24) == 0) {
        return Fore;
    }
    return KexTrueAlias(Back, Fore, (KEXINT)(Fore >> 24));
}

// KexBlendColors over a row, written without branches so that the compiler
// can vectorise it: an Over of 0 has alpha 0, and the mix at alpha 0 is
// Under, so only "never written" and "alpha 255" need a select.
inline void KexBlendRow(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n)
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
inline void KexAliasRow(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha)
{
    for (KEXINT i = 0; i < n; ++i) {
        const KEXCOLOR o = pGet[i];
        const KEXCOLOR u = pPut[i];
        const KEXCOLOR m = KexMix(u, o, Alpha);
        pPut[i] = o == 0 ? u : m;
    }
}

// Stores Color into n pixels from p (nothing for n <= 0). Single pixels up
// to a 16-byte boundary, then blocks of 16 aligned stores that the compiler
// turns into wide stores (or store-multiple on the Cortex-M4), then the rest.
inline void KexFillRow(KEXCOLOR* p, KEXINT n, KEXCOLOR Color)
{
    KEXINT i = 0;
    while (i < n && ((uintptr_t)(p + i) & 15u) != 0) {
        p[i++] = Color;
    }
    for (; i + 16 <= n; i += 16) {
        for (KEXINT k = 0; k < 16; ++k) {
            p[i + k] = Color;
        }
    }
    for (; i < n; ++i) {
        p[i] = Color;
    }
}

#endif  // KEX_SCREENDRV_KEXPIXELS_H

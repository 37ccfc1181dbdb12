// Pixel kernels shared by the 32-bit renderer: blending and row fills.
// Everything here works on rows that the caller has already clipped.
#ifndef KEX_SCREENDRV_KEXPIXELS_H
#define KEX_SCREENDRV_KEXPIXELS_H

#include "core/KexTypes.h"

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
    const KEXULONG a = (KEXULONG)Alpha;
    const KEXULONG na = 256u - a;
    // Red and blue share one multiply pair, green the other.
    const KEXULONG rb = (((Under & 0x00FF00FFu) * na + (Over & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
    const KEXULONG g = (((Under & 0x0000FF00u) * na + (Over & 0x0000FF00u) * a) >> 8) & 0x0000FF00u;
    return (Under & 0xFF000000u) | rb | g;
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

// Stores Color into n pixels from p (nothing for n <= 0).
inline void KexFillRow(KEXCOLOR* p, KEXINT n, KEXCOLOR Color)
{
    for (KEXINT i = 0; i < n; ++i) {
        p[i] = Color;
    }
}

#endif  // KEX_SCREENDRV_KEXPIXELS_H

// Run-length encoded 32-bit bitmaps: helpers shared by the renderer and by
// whoever loads such bitmaps from outside (resource files).
//
// The stream is row after row; each row is a sequence of runs covering
// exactly Width pixels. A control word C (upper 16 bits zero) starts a run:
// bit 15 set, a literal run of (C & 0x7FFF) + 1 pixel words follows; bit 15
// clear, C + 1 copies of the one pixel word that follows.
#ifndef KEX_SCREENDRV_KEXRLE_H
#define KEX_SCREENDRV_KEXRLE_H

#include "screendrv/KexBitmap.h"

// Pixels covered by the run that control word C starts; 0 when the word is
// malformed (upper 16 bits set).
inline KEXINT KexRleRunLength(KEXULONG Control)
{
    if (Control >> 16) {
        return 0;
    }
    if (Control & KEX_RLE_LITERAL) {
        return (KEXINT)(Control & KEX_RLE_COUNT_MASK) + 1;
    }
    return (KEXINT)Control + 1;
}

// Parses one row of Width pixels without drawing; returns the word after the
// row, or null when the row is malformed (bad control word, or a run that
// overruns the row).
const KEXULONG* KexRleSkipRow(const KEXULONG* pGet, KEXINT Width);

// Number of 32-bit words the whole well-formed stream of pMap takes, reading
// no further than MaxWords words; 0 when it is malformed (including repeat
// runs over 1000 pixels) or longer than MaxWords, and for a bitmap without
// pixels. Loaders check streams with this before handing them to the
// renderer, which trusts the stream to be as long as it claims.
KEXULONG KexRleStreamWords(const KexBitmap* pMap, KEXULONG MaxWords);

#endif  // KEX_SCREENDRV_KEXRLE_H

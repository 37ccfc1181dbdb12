// Strip fonts: every glyph of a page side by side in one bitmap strip, with a
// table of column offsets. Pages chain to cover several character ranges.
#ifndef KEX_SCREENDRV_KEXFONT_H
#define KEX_SCREENDRV_KEXFONT_H

#include "core/KexTypes.h"

// Type bits of KexFont::Type (other bits are carried, not interpreted).
#define FONT_BITMAPPED   0x01  // built-in 1-bit fonts
#define FONT_OUTLINE     0x02  // 2 bits per pixel, outline form
#define FONT_ALIASED     0x04  // 4 bits per pixel, anti-aliased
#define FONT_COMPRESSED  0x08  // resource file only: strip stored as a zlib stream

struct KexFont
{
    KEXUBYTE   Type;          // FONT_ bits
    KEXUBYTE   Ascent;        // cell top to baseline
    KEXUBYTE   Descent;       // below the baseline
    KEXUBYTE   CharHeight;    // rows of the strip
    KEXUBYTE   PreSpace;      // carried, not used in drawing
    KEXUBYTE   PostSpace;     // carried, not used in drawing
    KEXUBYTE   LineHeight;    // distance between text lines; underline width
    KEXUSHORT  BytesPerLine;  // bytes in one strip row
    KEXUSHORT  FirstChar;     // first character code of the page
    KEXUSHORT  LastChar;      // last character code of the page (inclusive)
    KEXUSHORT* pOffsets;      // LastChar - FirstChar + 2 column offsets
    KexFont*   pNext;         // next page, or null
    KEXUBYTE*  pData;         // CharHeight rows of BytesPerLine bytes
};

#endif  // KEX_SCREENDRV_KEXFONT_H

// The bitmap record shared by the whole library: colour images, surfaces,
// pens, captures and 8-bit alpha maps.
#ifndef KEX_SCREENDRV_KEXBITMAP_H
#define KEX_SCREENDRV_KEXBITMAP_H

#include "core/KexTypes.h"

// Flag bits of KexBitmap::Flags (other bits are carried, not interpreted).
#define BITMAP_RLE          0x01  // pixel data is run-length encoded
#define BITMAP_HARDWARE     0x02  // placeholder for a hardware layer: size only
#define BITMAP_TRANSPARENT  0x10  // pixels equal to TransColor are not drawn
#define BITMAP_ALPHA        0x80  // pixels carry alpha (top byte, or 8-bit map)

// Run-length encoding: a control word C (upper 16 bits zero) starts a run.
// Bit 15 set: literal run of (C & 0x7FFF) + 1 pixel words that follow.
// Bit 15 clear: repeat run of C + 1 copies of the one pixel word that follows.
#define KEX_RLE_LITERAL     0x8000u
#define KEX_RLE_COUNT_MASK  0x7FFFu
#define KEX_RLE_MAX_REPEAT  1000

struct KexBitmap
{
    KEXUBYTE  Flags;       // BITMAP_ bits
    KEXUBYTE  BitsPix;     // 32 for colour bitmaps and surfaces, 8 for alpha maps
    KEXUSHORT Width;       // pixels
    KEXUSHORT Height;      // pixels
    KEXULONG  TransColor;  // transparent colour with BITMAP_TRANSPARENT
    KEXUBYTE* pStart;      // pixel data, owned by whoever created the bitmap
};

// The most bytes one pixel buffer may take, 256 MB: sixteen times the
// memory of the largest board (an 8192 x 8192 surface), and far below what
// a size computed in 32 bits could wrap at.
const KEXULONG KEX_PIXEL_BYTES_MAX = 1u << 28;

// Bytes of a buffer of Width x Height pixels of BytesPerPixel bytes, worked
// out so that it cannot wrap; 0 when no such buffer can be had: a side below
// 1 or above 65535 (the record's fields hold no more), or more bytes than
// KEX_PIXEL_BYTES_MAX.
inline KEXULONG KexPixelBytes(KEXINT Width, KEXINT Height, KEXINT BytesPerPixel)
{
    if (Width < 1 || Height < 1 || Width > 0xFFFF || Height > 0xFFFF || BytesPerPixel < 1) {
        return 0;
    }
    const uint64_t Bytes = (uint64_t)Width * (uint64_t)Height * (uint64_t)BytesPerPixel;
    return Bytes > KEX_PIXEL_BYTES_MAX ? 0 : (KEXULONG)Bytes;
}

// An 8-bit alpha map: Width x Height coverage bytes, drawn in a colour. Every
// other bitmap without BITMAP_RLE is Width x Height 32-bit words, whatever
// BitsPix says.
inline bool KexIsAlphaMap(const KexBitmap* pMap)
{
    return (pMap->Flags & (BITMAP_ALPHA | BITMAP_RLE)) == BITMAP_ALPHA && pMap->BitsPix == 8;
}

#endif  // KEX_SCREENDRV_KEXBITMAP_H

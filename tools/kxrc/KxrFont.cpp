// Strip font pages rendered by FreeType: 1-bit, 2-bit outline, 4-bit
// anti-aliased.
#include "tools/kxrc/KxrFont.h"

#include "screendrv/KexFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <stdexcept>

namespace kxr {

namespace {

// Owns the FreeType handles for one RenderFont call; the face is released before the library, and
// an exception thrown partway still frees both.
struct Library {
    FT_Library Lib = nullptr;
    FT_Face Face = nullptr;
    ~Library()
    {
        if (Face) FT_Done_Face(Face);
        if (Lib) FT_Done_FreeType(Lib);
    }
};

// Rounds a 26.6 fixed-point value up to whole pixels: 640 gives 10, 641 gives 11.
int Ceil26(FT_Pos v) { return int((v + 63) >> 6); }

// Bits per pixel in the strip: 1 for mono, 2 for outline, 4 for anti-aliased.
unsigned Depth(GlyphType t) { return t == GlyphType::Mono ? 1 : t == GlyphType::Outline ? 2 : 4; }

uint8_t TypeBits(GlyphType t)
{
    return t == GlyphType::Mono ? FONT_BITMAPPED : t == GlyphType::Outline ? FONT_OUTLINE : FONT_ALIASED;
}

// One glyph as a cell of values (0..15 for aa4, 0..1 mono, 0..2 outline).
struct Cell {
    unsigned Width = 0;
    std::vector<uint8_t> Values;  // CharHeight rows of Width
};

Cell RenderGlyph(FT_Face Face, uint32_t Char, GlyphType Type, int Ascent, unsigned Height)
{
    Cell c;
    // A code point the face lacks becomes a zero-width cell, but it still gets its own entry in
    // the page offsets.
    if (FT_Get_Char_Index(Face, Char) == 0) {
        return c;  // no glyph: 0 wide
    }
    const bool Mono = Type != GlyphType::Aa4;
    // Outline cells also render in mono; the ring is built from the 1-bit shape below.
    if (FT_Load_Char(Face, Char, FT_LOAD_RENDER | (Mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL))) {
        throw std::runtime_error("FreeType cannot render character " + std::to_string(Char));
    }
    const FT_GlyphSlot g = Face->glyph;
    const int Pad = Type == GlyphType::Outline ? 1 : 0;
    // Rounds the 26.6 advance to the nearest pixel: 416 (6.5 px) gives (416 + 32) >> 6 = 7.
    const int Advance = int((g->advance.x + 32) >> 6);
    // Outline adds one column on each side so the ring fits around ink at the cell's edges.
    c.Width = unsigned(Advance > 0 ? Advance : 0) + 2 * Pad;
    c.Values.assign(size_t(c.Width) * Height, 0);

    std::vector<uint8_t> Mask(c.Values.size(), 0);
    const FT_Bitmap& b = g->bitmap;
    for (unsigned row = 0; row < b.rows; row++) {
        // Puts the bitmap's top at Ascent - bitmap_top: with Ascent 10 and bitmap_top 8, row 0
        // lands on cell row 2 (plus Pad); rows outside the cell are dropped.
        const int y = Ascent - g->bitmap_top + int(row) + Pad;
        if (y < 0 || y >= int(Height)) continue;
        const uint8_t* Src = b.buffer + ptrdiff_t(row) * b.pitch;
        for (unsigned col = 0; col < b.width; col++) {
            const int x = g->bitmap_left + int(col) + Pad;
            if (x < 0 || x >= int(c.Width)) continue;
            uint8_t v;
            if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Mono bits are widened to 0 or 255, so the same >= 128 thresholds below apply to
                // both pixel modes.
                v = (Src[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0;
            } else {
                v = Src[col];
            }
            Mask[size_t(y) * c.Width + x] = v;
        }
    }
    for (unsigned y = 0; y < Height; y++) {
        for (unsigned x = 0; x < c.Width; x++) {
            const uint8_t v = Mask[size_t(y) * c.Width + x];
            uint8_t& Out = c.Values[size_t(y) * c.Width + x];
            if (Type == GlyphType::Aa4) {
                // Scales coverage 0..255 to 0..15 with rounding: 255 gives 15, 128 gives 8, 0
                // gives 0.
                Out = uint8_t((v * 15 + 127) / 255);
            } else if (Type == GlyphType::Mono) {
                Out = v >= 128 ? 1 : 0;
            } else if (v >= 128) {
                Out = 2;  // the glyph, drawn in the text colour
            } else {
                // One pixel of ring around the glyph, in the fill colour.
                bool Near = false;
                // A clear pixel becomes ring (1) when any of its eight neighbours inside the cell
                // is glyph ink.
                for (int dy = -1; dy <= 1 && !Near; dy++) {
                    for (int dx = -1; dx <= 1 && !Near; dx++) {
                        const int nx = int(x) + dx, ny = int(y) + dy;
                        if (nx >= 0 && ny >= 0 && nx < int(c.Width) && ny < int(Height)) {
                            Near = Mask[size_t(ny) * c.Width + nx] >= 128;
                        }
                    }
                }
                Out = Near ? 1 : 0;
            }
        }
    }
    return c;
}

FontPage RenderPage(FT_Face Face, const PageSpec& Spec, bool Compress)
{
    // The outline pad adds a row above and below, matching the columns added in RenderGlyph.
    const int Pad = Spec.Type == GlyphType::Outline ? 1 : 0;
    const FT_Size_Metrics& m = Face->size->metrics;
    const int Ascent = Ceil26(m.ascender);
    const int Descent = Ceil26(-m.descender);
    const int Height = Ascent + Descent + 2 * Pad;
    const int Line = Ceil26(m.height) + 2 * Pad;
    // Ascent, Descent and CharHeight are stored in single bytes.
    if (Ascent + Pad > 255 || Descent + Pad > 255 || Height > 255 || Height < 1) {
        throw std::runtime_error("the cell of this size is taller than 255 pixels");
    }

    FontPage Page;
    Page.Type = TypeBits(Spec.Type);
    Page.Ascent = uint8_t(Ascent + Pad);
    Page.Descent = uint8_t(Descent + Pad);
    Page.CharHeight = uint8_t(Height);
    // LineHeight is never less than CharHeight and is capped at 255.
    Page.LineHeight = uint8_t(Line > Height ? (Line > 255 ? 255 : Line) : Height);
    Page.FirstChar = uint16_t(Spec.First);
    Page.LastChar = uint16_t(Spec.Last);
    Page.Zipped = Compress;

    std::vector<Cell> Cells;
    uint64_t Columns = 0;
    Page.Offsets.push_back(0);
    for (uint32_t ch = Spec.First; ch <= Spec.Last; ch++) {
        Cells.push_back(RenderGlyph(Face, ch, Spec.Type, Ascent, unsigned(Height)));
        Columns += Cells.back().Width;
        // Offsets are 16-bit, holding the running column total, with one more entry than the page
        // has characters.
        if (Columns > 0xFFFF) {
            throw std::runtime_error("the page is wider than 65535 pixel columns; split its range");
        }
        Page.Offsets.push_back(uint16_t(Columns));
    }
    const unsigned Bits = Depth(Spec.Type);
    // Rounds bits up to whole bytes: 10 columns at 2 bits each is 20 bits, so 3 bytes.
    const uint64_t BytesPerLine = (Columns * Bits + 7) / 8;
    if (BytesPerLine > 0xFFFF) {
        throw std::runtime_error("the page's strip is wider than 65535 bytes; split its range");
    }
    // A page whose cells are all zero wide still gets one byte per row, so Data is not empty.
    Page.BytesPerLine = uint16_t(BytesPerLine ? BytesPerLine : 1);
    Page.Data.assign(size_t(Page.BytesPerLine) * Height, 0);

    unsigned x0 = 0;
    for (const Cell& c : Cells) {
        for (int y = 0; y < Height; y++) {
            uint8_t* Row = &Page.Data[size_t(y) * Page.BytesPerLine];
            for (unsigned x = 0; x < c.Width; x++) {
                const unsigned o = x0 + x;
                const uint8_t v = c.Values[size_t(y) * c.Width + x];
                if (Bits == 1) {
                    // Pixels are packed from the most significant bit: mono column o uses bit 7 -
                    // o % 8.
                    Row[o / 8] |= uint8_t(v << (7 - o % 8));
                } else if (Bits == 2) {
                    // Four 2-bit pixels per byte, the first in the top two bits.
                    Row[o / 4] |= uint8_t(v << (6 - 2 * (o % 4)));
                } else {
                    // Two 4-bit pixels per byte; an even column goes in the high nibble, so column
                    // 5 is the low nibble of byte 2.
                    Row[o / 2] |= uint8_t(o % 2 ? v : v << 4);
                }
            }
        }
        x0 += c.Width;
    }
    return Page;
}

}  // namespace

// Every page shares one face at one pixel size; pages are rendered in spec order, and each carries
// the font-wide Compress flag.
Font RenderFont(const FontSpec& Spec)
{
    Library L;
    if (FT_Init_FreeType(&L.Lib)) {
        throw std::runtime_error("FreeType cannot start");
    }
    if (FT_New_Face(L.Lib, Spec.Source.c_str(), 0, &L.Face)) {
        throw std::runtime_error(Spec.Source + ": not a font FreeType can read");
    }
    if (FT_Set_Pixel_Sizes(L.Face, 0, Spec.PixelSize)) {
        throw std::runtime_error(Spec.Source + ": cannot be set to " + std::to_string(Spec.PixelSize) +
                                 " pixels");
    }
    Font F;
    F.Name = Spec.Name;
    for (const PageSpec& p : Spec.Pages) {
        F.Pages.push_back(RenderPage(L.Face, p, Spec.Compress));
    }
    return F;
}

}  // namespace kxr

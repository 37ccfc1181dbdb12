// L32Screen: strip-font text in 1, 2 (outline) and 4 (anti-aliased) bits
// per pixel, and the anti-aliasing colour table.
#include "screendrv/KexPixels.h"
#include "screendrv/L32Screen.h"

namespace {

// Floor of v / 16 for any sign.
inline KEXINT FloorDiv16(KEXINT v)
{
    return v >= 0 ? v / 16 : -((-v + 15) / 16);
}

const KexFont* FindPage(const KexFont* pFont, KEXCHAR c)
{
    for (; pFont != nullptr; pFont = pFont->pNext) {
        if (pFont->FirstChar <= c && c <= pFont->LastChar) {
            return pFont;
        }
    }
    return nullptr;
}

// Draws n glyph columns into pPut[0..n) with Put, reading the strip row from
// byte p, whose first Lead columns lie left of the glyph. Whole bytes are
// taken at once, and with SkipZero (a value of 0 changes nothing) a byte of
// zeros is passed over. Reads only the bytes that hold the n columns. Out
// of line, with the rule inlined into it: the string walk around it keeps
// its own registers.
template <int Bits, class Rule>
__attribute__((noinline)) void DrawGlyphRow(KEXCOLOR* pPut, const KEXUBYTE* p, KEXINT Lead,
                                            KEXINT n, const Rule& Put, bool SkipZero)
{
    const KEXINT PerByte = 8 / Bits;
    const KEXUINT Mask = (1u << Bits) - 1u;
    if (Lead != 0) {
        const KEXUINT Byte = *p++;
        const KEXINT Take = PerByte - Lead < n ? PerByte - Lead : n;
        if (Byte != 0 || !SkipZero) {
            for (KEXINT j = 0; j < Take; ++j) {
                Put(pPut[j], (Byte >> (8 - Bits - (Lead + j) * Bits)) & Mask);
            }
        }
        pPut += Take;
        n -= Take;
    }
    for (; n >= PerByte; n -= PerByte, pPut += PerByte) {
        const KEXUINT Byte = *p++;
        if (Byte != 0 || !SkipZero) {
            for (KEXINT j = 0; j < PerByte; ++j) {
                Put(pPut[j], (Byte >> (8 - Bits - j * Bits)) & Mask);
            }
        }
    }
    if (n > 0) {
        const KEXUINT Byte = *p;
        if (Byte != 0 || !SkipZero) {
            for (KEXINT j = 0; j < n; ++j) {
                Put(pPut[j], (Byte >> (8 - Bits - j * Bits)) & Mask);
            }
        }
    }
}

// DrawGlyphRow for 4-bit glyphs under a rule for which the value 0 changes
// nothing: glyph rows are mostly empty, so four bytes (eight pixels) of
// zeros are passed over at once, and the two values of a byte are worked
// out without a loop.
template <class Rule>
KEX_PIXEL_INLINE void DrawGlyphRow4(KEXCOLOR* pPut, const KEXUBYTE* p, KEXINT Lead, KEXINT n,
                                    const Rule& Put)
{
    if (Lead != 0) {  // the first column is the low half of its byte
        const KEXUINT g = *p++ & 15u;
        if (g != 0) {
            Put(pPut[0], g);
        }
        ++pPut;
        --n;
    }
    for (; n >= 8; n -= 8, p += 4, pPut += 8) {
        KEXULONG Word;
        memcpy(&Word, p, 4);
        if (Word == 0) {
            continue;
        }
        for (KEXINT k = 0; k < 4; ++k) {
            const KEXUINT b = p[k];
            if (b != 0) {
                if (b >> 4) {
                    Put(pPut[2 * k], b >> 4);
                }
                if (b & 15u) {
                    Put(pPut[2 * k + 1], b & 15u);
                }
            }
        }
    }
    for (; n >= 2; n -= 2, pPut += 2) {
        const KEXUINT b = *p++;
        if (b != 0) {
            if (b >> 4) {
                Put(pPut[0], b >> 4);
            }
            if (b & 15u) {
                Put(pPut[1], b & 15u);
            }
        }
    }
    if (n > 0 && (*p >> 4) != 0) {
        Put(pPut[0], (KEXUINT)(*p >> 4));
    }
}

// Rows rows of a 4-bit glyph with DrawGlyphRow4: the row from ppRow[r] + x,
// its glyph data from p + r * Stride.
template <class Rule>
__attribute__((noinline)) void DrawGlyph4(KEXCOLOR** ppRow, KEXINT x, const KEXUBYTE* p,
                                          KEXINT Stride, KEXINT Rows, KEXINT Lead, KEXINT n,
                                          const Rule& Put)
{
    for (KEXINT r = 0; r < Rows; ++r, p += Stride) {
        DrawGlyphRow4(ppRow[r] + x, p, Lead, n, Put);
    }
}

// Pixel rules; g is the glyph value, T the target pixel. Always inlined
// into the row loops: a call per pixel costs more than the rule.
struct OneBitRule {
    KEXCOLOR Line, Fill;
    bool DoFill;
    bool SkipZero() const { return !DoFill; }
    KEX_PIXEL_INLINE void operator()(KEXCOLOR& T, KEXUINT g) const
    {
        if (g) {
            T = Line;
        } else if (DoFill) {
            T = Fill;
        }
    }
};

struct OutlineRule {
    KEXCOLOR Line, Fill;
    bool SkipZero() const { return true; }
    KEX_PIXEL_INLINE void operator()(KEXCOLOR& T, KEXUINT g) const
    {
        if (g == 1) {
            T = Fill;
        } else if (g == 2) {
            T = Line;
        }
    }
};

struct SimpleAliasRule {
    const KEXCOLOR* pTable;
    bool DoFill;
    bool SkipZero() const { return !DoFill; }
    KEX_PIXEL_INLINE void operator()(KEXCOLOR& T, KEXUINT g) const
    {
        if (g || DoFill) {
            T = pTable[g];
        }
    }
};

// The line colour's share of the blend for each value g (alpha 17 * g) is
// worked out once per call: per pixel only the target is multiplied. The
// line colour must not be 0 (that blends nothing).
struct TrueAliasRule {
    KEXCOLOR Line;
    KexOverShare Share[16];
    explicit TrueAliasRule(KEXCOLOR Color) : Line(Color)
    {
        for (KEXULONG g = 0; g < 16; ++g) {
            Share[g] = KexShareOf(Color, 17u * g);
        }
    }
    bool SkipZero() const { return true; }
    KEX_PIXEL_INLINE void operator()(KEXCOLOR& T, KEXUINT g) const
    {
        if (g == 15) {
            T = Line;
        } else if (g != 0) {
            T = KexMixShare(T, Share[g]);
        }
    }
};

// Value g becomes the line colour under alpha 17 * g, looked up.
struct AlphaMapRule {
    KEXCOLOR Table[16];
    explicit AlphaMapRule(KEXCOLOR Line)
    {
        for (KEXUINT g = 0; g < 16; ++g) {
            Table[g] = (Line & 0x00FFFFFFu) | (KEXCOLOR)(17 * g) << 24;
        }
    }
    bool SkipZero() const { return true; }
    KEX_PIXEL_INLINE void operator()(KEXCOLOR& T, KEXUINT g) const
    {
        if (g) {
            T = Table[g];
        }
    }
};

// The string walk shared by every renderer. Glyph data is read only inside
// the page's CharHeight x BytesPerLine strip, and pixels are written only
// inside Rect, also for pages with broken offset tables: a glyph whose end
// offset is below its start is taken as empty, and one that runs past the
// strip is cut at its end. A glyph covers the rows of its own page from the
// top of the cell: the rows below a shorter page's glyphs stay as they are,
// in a piece of the text as in the whole of it.
template <int Bits, class Rule>
void WalkText(KEXCOLOR** ppRows, KEXINT yOffset, KexPoint Where, const KEXCHAR* pText,
              const KexFont* pFont, KEXINT Count, const KexRect& Rect, const Rule& Put)
{
    KEXINT x = Where.x;
    while (*pText != 0 && x <= Rect.Right && Count != 0) {
        const KEXCHAR c = *pText++;
        if (Count > 0) {
            --Count;
        }
        const KexFont* pPage = FindPage(pFont, c);
        if (pPage == nullptr || pPage->pOffsets == nullptr || pPage->pData == nullptr) {
            continue;
        }
        const KEXINT i = c - pPage->FirstChar;
        const KEXINT o = pPage->pOffsets[i];
        KEXINT W = (KEXINT)pPage->pOffsets[i + 1] - o;
        const KEXINT StripColumns = (KEXINT)pPage->BytesPerLine * (8 / Bits);
        if (W < 0) {
            W = 0;
        }
        if (o + W > StripColumns) {
            W = o < StripColumns ? StripColumns - o : 0;
        }
        if (x + W - 1 > Rect.Right) {
            W = Rect.Right - x + 1;
        }
        // Columns left of the view are skipped; their glyph data is unused.
        const KEXINT First = x < Rect.Left ? Rect.Left - x : 0;
        const KEXINT Height = pPage->CharHeight;
        const KEXINT FirstRow = Rect.Top > Where.y ? Rect.Top - Where.y : 0;
        const KEXINT LastRow = Rect.Bottom - Where.y < Height - 1 ? Rect.Bottom - Where.y : Height - 1;
        if (First < W && FirstRow <= LastRow) {
            const bool SkipZero = Put.SkipZero();
            const KEXINT PerByte = 8 / Bits;
            const KEXINT Column = o + First;  // strip column of the first pixel drawn
            const KEXINT Lead = Column % PerByte;
            const KEXINT n = W - First;
            const KEXINT Stride = pPage->BytesPerLine;
            // The glyph's first byte in strip row 0; row r is r strides on.
            const KEXUBYTE* const pGlyph = pPage->pData + Column / PerByte;
            KEXCOLOR** ppRow = ppRows + (Where.y + FirstRow - yOffset);
            if (Bits == 4 && SkipZero) {
                DrawGlyph4(ppRow, x + First, pGlyph + FirstRow * Stride, Stride,
                           LastRow - FirstRow + 1, Lead, n, Put);
            } else {
                for (KEXINT r = FirstRow; r <= LastRow; ++r, ++ppRow) {
                    // pPut[k] is the pixel of glyph column First + k.
                    KEXCOLOR* pPut = *ppRow + (x + First);
                    DrawGlyphRow<Bits>(pPut, pGlyph + r * Stride, Lead, n, Put, SkipZero);
                }
            }
        }
        x += W;
    }
}

}  // namespace

void L32Screen::MakeAAColors(KEXCOLOR* pPutColors, KexBrush& Brush)
{
    const KEXCOLOR f = Brush.LineColor;
    const KEXCOLOR b = Brush.FillColor;
    for (KEXINT n = 0; n < 15; ++n) {
        KEXCOLOR c = 0xFF000000u;
        for (KEXUINT Shift = 0; Shift <= 16; Shift += 8) {
            const KEXINT fc = (KEXINT)((f >> Shift) & 0xFF);
            const KEXINT bc = (KEXINT)((b >> Shift) & 0xFF);
            c |= (KEXCOLOR)(bc + FloorDiv16(n * (fc - bc))) << Shift;
        }
        pPutColors[n] = c;
    }
    pPutColors[15] = f;
}

void L32Screen::DrawTextView(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                             const KexFont* pFont, KEXINT Count, KexRect& Rect)
{
    if (pText == nullptr || pFont == nullptr || mpContext->pScanPointers == nullptr) {
        return;
    }
    if (pFont->Type & FONT_OUTLINE) {
        DrawOutlineText(Where, pText, Brush, pFont, Count, Rect);
    } else if (pFont->Type & FONT_ALIASED) {
        const DrawSurface* pSurface = mpContext->pSurface;
        if (pSurface != nullptr && (pSurface->Type & SURF_ALPHA)) {
            DrawAliasedTextToAlphaMap(Where, pText, Brush, pFont, Count, Rect);
        } else if (Brush.Style & BRUSH_SIMPLE_ALIAS) {
            DrawSimpleAliasedText(Where, pText, Brush, pFont, Count, Rect);
        } else {
            DrawTrueAliasedText(Where, pText, Brush, pFont, Count, Rect);
        }
    } else {
        const OneBitRule Rule = {Brush.LineColor, Brush.FillColor, (Brush.Style & BRUSH_FILL) != 0};
        WalkText<1>(mpContext->pScanPointers, mpContext->yDrawOffset, Where, pText, pFont, Count,
                    Rect, Rule);
    }
}

void L32Screen::DrawOutlineText(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                                const KexFont* pFont, KEXINT Count, KexRect& Rect)
{
    const OutlineRule Rule = {Brush.LineColor, Brush.FillColor};
    WalkText<2>(mpContext->pScanPointers, mpContext->yDrawOffset, Where, pText, pFont, Count,
                Rect, Rule);
}

void L32Screen::DrawSimpleAliasedText(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                                      const KexFont* pFont, KEXINT Count, KexRect& Rect)
{
    KEXCOLOR Table[16];
    MakeAAColors(Table, Brush);
    const SimpleAliasRule Rule = {Table, (Brush.Style & BRUSH_FILL) != 0};
    WalkText<4>(mpContext->pScanPointers, mpContext->yDrawOffset, Where, pText, pFont, Count,
                Rect, Rule);
}

void L32Screen::DrawTrueAliasedText(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                                    const KexFont* pFont, KEXINT Count, KexRect& Rect)
{
    if (Brush.LineColor == 0) {
        return;  // blending the colour 0 leaves every pixel as it is
    }
    const TrueAliasRule Rule(Brush.LineColor);
    WalkText<4>(mpContext->pScanPointers, mpContext->yDrawOffset, Where, pText, pFont, Count,
                Rect, Rule);
}

void L32Screen::DrawAliasedTextToAlphaMap(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                                          const KexFont* pFont, KEXINT Count, KexRect& Rect)
{
    const AlphaMapRule Rule(Brush.LineColor);
    WalkText<4>(mpContext->pScanPointers, mpContext->yDrawOffset, Where, pText, pFont, Count,
                Rect, Rule);
}

// The built-in strip fonts keep the metrics the rest of the firmware and the
// resource files rely on.
#include <string>

#include <gtest/gtest.h>

#include "screendrv/KexSysFonts.h"

namespace {

// The width is the gap to the next offset. For c = 255 this reads pOffsets[256], so the table
// needs 257 entries.
int Width(const KexFont& f, int c) { return f.pOffsets[c + 1] - f.pOffsets[c]; }

// The strip is stored row by row, BytesPerLine bytes per row, with the top bit as the leftmost
// column. Column 10, for example, is byte 1, bit 5.
bool Bit(const KexFont& f, int row, int column)
{
    return (f.pData[row * f.BytesPerLine + column / 8] >> (7 - column % 8)) & 1;
}

// This writes '#' for each set bit across the glyph's own columns.
std::string GlyphRow(const KexFont& f, int c, int row)
{
    std::string s;
    for (int o = f.pOffsets[c]; o < f.pOffsets[c + 1]; ++o) s += Bit(f, row, o) ? '#' : '.';
    return s;
}

TEST(SysFonts, RecordsAndWidths)
{
    const struct {
        const KexFont* font;
        int ascent, descent, height, bytes, columns, offsetA, widthA, digit, space;
    } fonts[] = {
        {&SysFont, 14, 2, 16, 213, 1703, 354, 8, 8, 4},
        {&MenuFont, 12, 1, 13, 163, 1300, 267, 7, 6, -1},
    };
    for (const auto& t : fonts) {
        const KexFont& f = *t.font;
        EXPECT_EQ(f.Type, FONT_BITMAPPED);
        EXPECT_EQ(f.Ascent, t.ascent);
        EXPECT_EQ(f.Descent, t.descent);
        EXPECT_EQ(f.CharHeight, t.height);
        EXPECT_EQ(f.LineHeight, t.height);
        EXPECT_EQ(f.PreSpace, 0);
        EXPECT_EQ(f.PostSpace, 0);
        EXPECT_EQ(f.BytesPerLine, t.bytes);
        EXPECT_EQ(f.FirstChar, 0);
        EXPECT_EQ(f.LastChar, 255);
        EXPECT_EQ(f.pNext, nullptr);
        EXPECT_EQ(f.pOffsets[0], 0);
        EXPECT_EQ(f.pOffsets[256], t.columns);
        // All glyph columns fit in one strip row.
        EXPECT_LE(t.columns, t.bytes * 8);
        EXPECT_EQ(f.pOffsets['A'], t.offsetA);
        EXPECT_EQ(Width(f, 'A'), t.widthA);
        for (int d = '0'; d <= '9'; ++d) EXPECT_EQ(Width(f, d), t.digit) << char(d);
        if (t.space > 0) {
            EXPECT_EQ(Width(f, ' '), t.space);
        }
        // Offsets never decrease, so no width is negative.
        for (int c = 0; c < 256; ++c) EXPECT_GE(f.pOffsets[c + 1], f.pOffsets[c]) << c;
        // Every printable code has ink; nothing lies beyond the last column.
        for (int c = 33; c < 256; ++c) {
            // Codes 127 to 160 are not required to have ink.
            if (c >= 127 && c <= 160) continue;
            bool ink = false;
            for (int r = 0; r < f.CharHeight; ++r) ink = ink || GlyphRow(f, c, r).find('#') != std::string::npos;
            EXPECT_TRUE(ink) << "code " << c;
        }
        for (int r = 0; r < f.CharHeight; ++r) {
            // Padding bits past the last glyph column are all zero.
            for (int o = t.columns; o < t.bytes * 8; ++o) {
                EXPECT_FALSE(Bit(f, r, o));
            }
        }
    }
    // 'W' is wider than the 8-column digits.
    EXPECT_EQ(Width(SysFont, 'W'), 14);
}

TEST(SysFonts, SysFontCapitalA)
{
    // Byte 44, bit mask 0x20 is the first column of 'A'.
    EXPECT_EQ(SysFont.pOffsets['A'] / 8, 44);
    EXPECT_EQ(0x80 >> (SysFont.pOffsets['A'] % 8), 0x20);
    // Rows 0-2 and 13-15 of 'A' are blank, and every row from 3 to 12 has ink.
    for (int r : {0, 1, 2, 13, 14, 15}) EXPECT_EQ(GlyphRow(SysFont, 'A', r), "........") << r;
    for (int r = 3; r <= 12; ++r) EXPECT_NE(GlyphRow(SysFont, 'A', r), "........") << r;
    EXPECT_EQ(GlyphRow(SysFont, 'A', 3), "...##...");
    EXPECT_EQ(GlyphRow(SysFont, 'A', 11), "##....##");
}

}  // namespace

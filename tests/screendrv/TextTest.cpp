// Strip-font text: the string walk, clipping, the five renderers, pages.
#include <vector>

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "screendrv/KexSysFonts.h"

namespace {

const KEXCOLOR INK = 0xFF000000, PAPER = 0xFFFFFFFF, FILL = 0xFF00FF00, UNDER = 0xFF0000FF;

// A small font page built from pictures: each glyph is given as rows of
// digits (the glyph value of each pixel), packed at Bits per pixel.
struct TestPage {
    KexFont Font;
    std::vector<KEXUSHORT> Offsets;
    std::vector<KEXUBYTE> Data;

    TestPage(int Bits, KEXUBYTE Type, KEXUSHORT First, int Height,
             const std::vector<std::vector<const char*>>& Glyphs, int LeadColumns = 0)
    {
        int Columns = LeadColumns;
        Offsets.push_back((KEXUSHORT)Columns);
        for (const auto& g : Glyphs) {
            Columns += g.empty() ? 0 : (int)std::string(g[0]).size();
            Offsets.push_back((KEXUSHORT)Columns);
        }
        const int PerByte = 8 / Bits;
        const int Bytes = (Columns + PerByte - 1) / PerByte + 1;
        Data.assign((size_t)Bytes * Height, 0);
        for (size_t i = 0; i < Glyphs.size(); ++i) {
            for (int r = 0; r < (int)Glyphs[i].size(); ++r) {
                const std::string Row = Glyphs[i][r];
                for (int k = 0; k < (int)Row.size(); ++k) {
                    const int o = Offsets[i] + k;
                    const int v = Row[k] <= '9' ? Row[k] - '0' : Row[k] - 'A' + 10;
                    Data[(size_t)r * Bytes + o / PerByte] |=
                        (KEXUBYTE)(v << (8 - Bits - (o % PerByte) * Bits));
                }
            }
        }
        Font = {Type, (KEXUBYTE)(Height - 2), 2, (KEXUBYTE)Height, 0, 0, (KEXUBYTE)Height,
                (KEXUSHORT)Bytes, First, (KEXUSHORT)(First + Glyphs.size() - 1),
                Offsets.data(), nullptr, Data.data()};
    }
};

std::vector<KEXCHAR> Text(const char* s)
{
    std::vector<KEXCHAR> t;
    while (*s) t.push_back((KEXUBYTE)*s++);
    t.push_back(0);
    return t;
}

const std::map<KEXCOLOR, char> Key = {{PAPER, '.'}, {INK, '#'}, {FILL, 'f'}, {UNDER, 'u'}};

TEST(Text, SysFontClipsTheFirstGlyphAndStops)
{
    MemoryScreen Screen(64, 40, false);
    Canvas C(Screen, 40, 40);
    C.Fill(PAPER);
    KexBrush Brush(INK, FILL, BRUSH_FILL, 1);
    auto AB = Text("AB");
    KexRect Rect(10, 20, 15, 35);
    Screen.DrawTextView(KexPoint(10, 20), AB.data(), Brush, &SysFont, -1, Rect);
    // 'A' cut to 6 columns, painted on its fill; 'B' never taken.
    EXPECT_EQ(C.Art(10, 23, 17, 23, Key), "fff##f..\n");
    EXPECT_EQ(C.Art(10, 31, 17, 31, Key), "##ffff..\n");
    int Painted = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) Painted += C.At(x, y) != PAPER;
    EXPECT_EQ(Painted, 6 * 16);
}

TEST(Text, PagesCountAndEmptyCharacters)
{
    // Page 'a'..'b' of 1-bit glyphs two and three wide; 'x' has no page.
    TestPage P(1, FONT_BITMAPPED, 'a', 3, {{"10", "01", "11"}, {"101", "010", "101"}});
    MemoryScreen Screen(64, 40, false);
    const struct { const char* s; KEXINT Count; const char* Row0; } Cases[] = {
        {"ab", -1, "#.#.#..."},
        {"xab", -1, "#.#.#..."},  // no page: nothing drawn, same x
        {"ab", 1, "#......."},
        {"ab", 0, "........"},
        {"", -1, "........"},
    };
    for (const auto& c : Cases) {
        Canvas C(Screen, 8, 3);
        C.Fill(PAPER);
        KexBrush Brush(INK, FILL, 0, 1);
        auto t = Text(c.s);
        KexRect Rect(0, 0, 7, 2);
        Screen.DrawTextView(KexPoint(0, 0), t.data(), Brush, &P.Font, c.Count, Rect);
        EXPECT_EQ(C.Art(0, 0, 7, 0, Key), std::string(c.Row0) + "\n") << c.s << " count " << c.Count;
    }
}

// What a string measures: glyph widths summed across the chained pages, a
// character on no page taking no space but counting against the limit; the
// cell is as high as the tallest page.
TEST(Text, WidthAndHeightFollowThePages)
{
    KEXUSHORT OffsABC[] = {0, 5, 12, 20};  // 'A'..'C': widths 5, 7, 8
    KEXUSHORT OffsX[] = {0, 9};            // 'x' alone: width 9
    KexFont Second = {0, 10, 2, 20, 0, 0, 20, 4, 'x', 'x', OffsX, nullptr, nullptr};
    KexFont First = {0, 8, 2, 10, 0, 0, 10, 4, 'A', 'C', OffsABC, &Second, nullptr};
    MemoryScreen Screen(64, 40, false);
    const struct { const char* s; KEXINT Count; KEXINT Width; } Cases[] = {
        {"ABxCz", -1, 5 + 7 + 9 + 8},  // 'z' is on no page
        {"zAB", -1, 5 + 7},            // nor at the start
        {"zAB", 2, 5},                 // 'z' is counted
        {"ABxCz", 2, 5 + 7},
        {"ABxCz", 0, 0},
        {"", -1, 0},
        {nullptr, -1, 0},
    };
    for (const auto& c : Cases) {
        std::vector<KEXCHAR> t = c.s ? Text(c.s) : std::vector<KEXCHAR>();
        EXPECT_EQ(Screen.TextWidth(c.s ? t.data() : nullptr, &First, c.Count), c.Width)
            << (c.s ? c.s : "null") << " count " << c.Count;
    }
    EXPECT_EQ(Screen.TextHeight(&First), 20) << "the taller second page";
    EXPECT_EQ(Screen.TextHeight(nullptr), 0);
}

TEST(Text, FillPaintsTheVisibleCellOnly)
{
    TestPage P(1, FONT_BITMAPPED, 'a', 3, {{"110", "010", "111"}});
    MemoryScreen Screen(64, 40, false);
    Canvas C(Screen, 8, 5);
    C.Fill(PAPER);
    auto t = Text("aa");
    KexBrush Fill(INK, FILL, BRUSH_FILL, 1);
    KexRect Rect(1, 1, 4, 3);  // first glyph's column 0 and the second's last column cut
    Screen.DrawTextView(KexPoint(0, 1), t.data(), Fill, &P.Font, -1, Rect);
    EXPECT_EQ(C.Art(0, 0, 7, 4, Key), Rows({
        "........",
        ".#f##...",
        ".#ff#...",
        ".####...",
        "........",
    }));
}

TEST(Text, UnderlineRunsAlongTheBaselineOfTheWholeText)
{
    // Glyphs 4 x 5 with the baseline at row 3 (Ascent = height - 2).
    TestPage P(1, FONT_BITMAPPED, 'a', 5, {{"1001", "1001", "1001", "0000", "0000"}});
    auto t = Text("aaa");
    KexBrush Brush(UNDER, 0, BRUSH_UNDERLINE, 1);
    const std::string Whole = Rows({"................",
                                    ".#..##..##..#...",
                                    ".#..##..##..#...",
                                    ".#..##..##..#...",
                                    ".uuuuuuuuuuu....",
                                    "................",
                                    "................",
                                    "................"});
    const struct {
        const char* What;
        KexRect Clip;
        std::vector<KexRect> Views;
        std::string Expect;
    } Cases[] = {
        {"unclipped", KexRect(0, 0, 15, 7), {KexRect(0, 0, 15, 7)}, Whole},
        // Cut at its top: the underline stays on the text's baseline, inside
        // the cell, not the piece's top plus the ascent (row 6).
        {"clipped at the top", KexRect(0, 3, 15, 7), {KexRect(0, 0, 15, 7)},
         Rows({"................",
               "................",
               "................",
               ".#..##..##..#...",
               ".uuuuuuuuuuu....",
               "................",
               "................",
               "................"})},
        // Split by viewport seams: one line without gaps at the seams.
        {"across seams", KexRect(0, 0, 15, 7),
         {KexRect(0, 0, 4, 7), KexRect(5, 0, 8, 7), KexRect(9, 0, 15, 7)}, Whole},
        // Cut at its bottom above the baseline: no underline.
        {"cut above the baseline", KexRect(0, 0, 15, 3), {KexRect(0, 0, 15, 7)},
         Rows({"................",
               ".#..##..##..#...",
               ".#..##..##..#...",
               ".#..##..##..#...",
               "................",
               "................",
               "................",
               "................"})},
    };
    for (const auto& c : Cases) {
        MemoryScreen Screen(64, 40, false);
        Canvas C(Screen, 16, 8);
        C.Fill(PAPER);
        std::vector<Viewport> Views(c.Views.size());
        for (size_t i = 0; i < Views.size(); ++i) {
            Views[i] = {nullptr, i + 1 < Views.size() ? &Views[i + 1] : nullptr, c.Views[i], FALSE};
        }
        DrawContext* pContext = Screen.GetContext();
        Viewport* pSaved = pContext->pViewportList;
        const KexRect SavedClip = pContext->Clip;
        pContext->pViewportList = Views.data();
        pContext->Clip = c.Clip;
        Screen.DrawText(KexPoint(1, 1), t.data(), Brush, &P.Font);
        pContext->pViewportList = pSaved;
        pContext->Clip = SavedClip;
        std::map<KEXCOLOR, char> Key = {{PAPER, '.'}, {UNDER, '#'}};
        // Glyph ink and underline share a colour: tell them apart by row.
        std::string Art = C.Art(0, 0, 15, 7, Key);
        for (int x = 0; x < 16; ++x) {
            if (Art[4 * 17 + x] == '#') Art[4 * 17 + x] = 'u';
        }
        EXPECT_EQ(Art, c.Expect) << c.What;
    }
}

TEST(Text, FourBitGlyphsAtOddColumnsAndTheirRenderers)
{
    // 'a' fills strip column 0 with 15, so 'b' starts in the low nibble of
    // byte 0 next to it.
    TestPage P(4, FONT_ALIASED, 'a', 2, {{"F", "F"}, {"8F0", "4F1"}});
    ASSERT_EQ(P.Offsets[1], 1);
    ASSERT_EQ(P.Data[0], 0xF8);
    MemoryScreen Screen(64, 40, false);
    auto t = Text("b");
    const struct { const char* What; KEXINT Style; KEXINT Type; KEXCOLOR Back; std::vector<KEXCOLOR> Px; } Cases[] = {
        {"simple", BRUSH_SIMPLE_ALIAS, 0, UNDER,
         {0xFF7F7F7F, INK, UNDER, 0xFFBFBFBF, INK, 0xFFEFEFEF}},
        {"simple, fill", BRUSH_SIMPLE_ALIAS | BRUSH_FILL, 0, UNDER,
         {0xFF7F7F7F, INK, PAPER, 0xFFBFBFBF, INK, 0xFFEFEFEF}},
        {"true", 0, 0, UNDER, {0xFF000077, INK, UNDER, 0xFF0000BB, INK, 0xFF0000EE}},
        {"true, fill", BRUSH_FILL, 0, UNDER, {0xFF000077, INK, UNDER, 0xFF0000BB, INK, 0xFF0000EE}},
        {"alpha map", BRUSH_SIMPLE_ALIAS, SURF_ALPHA, 0,
         {0x88000000, 0xFF000000, 0, 0x44000000, 0xFF000000, 0x11000000}},
    };
    for (const auto& c : Cases) {
        Canvas C(Screen, 3, 2, 0, 0, c.Type);
        C.Fill(c.Back);
        KexBrush Brush(INK, PAPER, c.Style, 1);
        KexRect Rect(0, 0, 2, 1);
        Screen.DrawTextView(KexPoint(0, 0), t.data(), Brush, &P.Font, -1, Rect);
        std::vector<KEXCOLOR> Got;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) Got.push_back(C.At(x, y));
        EXPECT_EQ(Got, c.Px) << c.What;
    }
}

TEST(Text, OutlineGlyphs)
{
    TestPage P(2, FONT_OUTLINE, 'a', 2, {{"0123", "3210"}});
    MemoryScreen Screen(64, 40, false);
    Canvas C(Screen, 4, 2);
    C.Fill(UNDER);
    auto t = Text("a");
    KexBrush Brush(INK, FILL, BRUSH_FILL, 1);  // fill is not consulted
    KexRect Rect(0, 0, 3, 1);
    Screen.DrawTextView(KexPoint(0, 0), t.data(), Brush, &P.Font, -1, Rect);
    EXPECT_EQ(C.Art(0, 0, 3, 1, Key), Rows({"uf#u", "u#fu"}));
}

TEST(Text, TwoPagesOfDifferentHeights)
{
    std::vector<const char*> Short(13, "0"), Tall(16, "1");
    TestPage Low(1, FONT_BITMAPPED, 'a', 13, {Short});
    TestPage High(1, FONT_BITMAPPED, 'b', 16, {Tall});
    Low.Font.pNext = &High.Font;
    MemoryScreen Screen(64, 40, false);
    Canvas C(Screen, 3, 18);
    C.Fill(PAPER);
    auto t = Text("ab");
    KexBrush Brush(INK, FILL, BRUSH_FILL, 1);
    Screen.DrawText(KexPoint(0, 1), t.data(), Brush, &Low.Font, -1);
    std::string Expect = "...\n";
    for (int r = 0; r < 16; ++r) Expect += r < 13 ? "f#.\n" : ".#.\n";
    Expect += "...\n";
    EXPECT_EQ(C.Art(0, 0, 2, 17, Key), Expect);
}

TEST(Text, BrokenOffsetsStayInsideStripAndView)
{
    // Offsets that go backwards or far past the strip end.
    TestPage P(1, FONT_BITMAPPED, 'a', 2, {{"11", "11"}, {"1", "1"}, {"11", "11"}});
    P.Offsets = {2, 0, 60000, 3};
    P.Font.pOffsets = P.Offsets.data();
    MemoryScreen Screen(64, 40, false);
    Canvas C(Screen, 12, 4);
    C.Fill(PAPER);
    auto t = Text("abcabc");
    KexBrush Brush(INK, FILL, BRUSH_FILL, 1);
    KexRect Rect(2, 1, 9, 2);
    Screen.DrawTextView(KexPoint(2, 1), t.data(), Brush, &P.Font, -1, Rect);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
            if (!Rect.Contains(x, y)) {
                EXPECT_EQ(C.At(x, y), PAPER) << x << "," << y;
            }
}

TEST(Text, MakeAAColorsTable)
{
    MemoryScreen Screen(64, 40, false);
    KEXCOLOR t[16];
    KexBrush Dark(0xFF000000, 0xFFFFFFFF, 0, 1);
    Screen.MakeAAColors(t, Dark);
    for (int n = 0; n < 15; ++n) {
        const KEXCOLOR c = (KEXCOLOR)(255 - 16 * n);
        EXPECT_EQ(t[n], 0xFF000000u | c << 16 | c << 8 | c) << n;
    }
    EXPECT_EQ(t[15], 0xFF000000u);
    KexBrush Mixed(0x80FF8000, 0xFF0000FF, 0, 1);  // red up, green up, blue down
    Screen.MakeAAColors(t, Mixed);
    EXPECT_EQ(t[0], 0xFF0000FFu);
    EXPECT_EQ(t[1], 0xFF0F08EFu);  // red 255/16 -> 15, green 128/16 -> 8, blue 255 - 16
    EXPECT_EQ(t[14], 0xFFDF701Fu);  // 3570/16 -> 223, 1792/16 = 112, 255 - 224
    EXPECT_EQ(t[15], 0x80FF8000u);  // the line colour exactly, alpha included
}

}  // namespace

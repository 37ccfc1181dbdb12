// Lines (one-pixel, pattern, anti-aliased, wide, round ends), rectangles,
// bitmap fills and discs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ScreenFixture.h"

namespace {

const KEXCOLOR INK = 0xFF102030, PAPER = 0xFFFFFFFF, FILL = 0xFF00FF00;

using Points = std::set<std::pair<int, int>>;

Points Inked(Canvas& C, int W, int H, KEXCOLOR Color = INK)
{
    Points p;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (C.At(x, y) == Color) p.insert({x, y});
    return p;
}

TEST(Line, OnePixelBothDirectionsAndClipped)
{
    const struct { int x1, y1, x2, y2; Points Expect; } Cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {0, 4, 4, 2, {{0, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 2}}},
        {2, 1, 7, 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
        {3, 4, 3, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
    };
    for (const auto& c : Cases) {
        MemoryScreen Screen(64, 32, false);
        Canvas C(Screen, 10, 6);
        KexBrush Brush(INK, 0, 0, 1);
        Screen.Line(c.x1, c.y1, c.x2, c.y2, Brush);
        EXPECT_EQ(Inked(C, 10, 6), c.Expect) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
    // A clipped line plots exactly the pixels of the whole line that lie
    // inside the clip.
    MemoryScreen Screen(64, 32, false);
    Canvas Whole(Screen, 40, 30);
    KexBrush Brush(INK, 0, 0, 1);
    Screen.Line(1, 2, 37, 25, Brush);
    const Points All = Inked(Whole, 40, 30);
    Whole.Fill(0);
    const KexRect Clip(5, 7, 20, 18);
    Screen.BeginDraw(nullptr, Clip, Whole.Id());
    Screen.Line(1, 2, 37, 25, Brush);
    Screen.EndDraw();
    Points Inside;
    for (const auto& p : All)
        if (Clip.Contains(p.first, p.second)) Inside.insert(p);
    EXPECT_EQ(Inked(Whole, 40, 30), Inside);
    EXPECT_FALSE(Inside.empty());
}

TEST(Line, WideHorizontalAndVerticalBlocks)
{
    const struct { int x1, y1, x2, y2, W, Style; KexRect Expect; } Cases[] = {
        {0, 5, 9, 5, 3, 0, KexRect(0, 4, 9, 6)},
        {0, 5, 9, 5, 3, BRUSH_CENTERED, KexRect(0, 3, 9, 5)},
        {0, 5, 9, 5, 4, 0, KexRect(0, 5, 9, 8)},
        {0, 5, 9, 5, 4, BRUSH_CENTERED, KexRect(0, 3, 9, 6)},
        {9, 5, 0, 5, 2, 0, KexRect(0, 5, 9, 6)},
        {5, 0, 5, 9, 3, 0, KexRect(5, 0, 7, 9)},
        {5, 0, 5, 9, 3, BRUSH_CENTERED, KexRect(3, 0, 5, 9)},
        {5, 9, 5, 0, 4, BRUSH_CENTERED, KexRect(3, 0, 6, 9)},
    };
    for (const auto& c : Cases) {
        MemoryScreen Screen(64, 32, false);
        Canvas C(Screen, 12, 12);
        KexBrush Brush(INK, 0, c.Style, c.W);
        Screen.Line(c.x1, c.y1, c.x2, c.y2, Brush);
        Points Expect;
        for (int y = c.Expect.Top; y <= c.Expect.Bottom; ++y)
            for (int x = c.Expect.Left; x <= c.Expect.Right; ++x) Expect.insert({x, y});
        EXPECT_EQ(Inked(C, 12, 12), Expect) << "W " << c.W << " style " << c.Style << " from "
                                           << c.x1 << "," << c.y1;
    }
    // Width below 1 draws nothing.
    MemoryScreen Screen(64, 32, false);
    Canvas C(Screen, 12, 12);
    KexBrush Brush(INK, 0, 0, 0);
    Screen.Line(0, 0, 9, 9, Brush);
    EXPECT_EQ(C.Count(INK), 0);
}

TEST(Line, PatternRunsInwardsFromBothEnds)
{
    MemoryScreen Screen(64, 32, false);
    Canvas C(Screen, 24, 20);
    const std::map<KEXCOLOR, char> Key = {{0, '.'}, {INK, '#'}};
    KexBrush Brush(INK, 0, BRUSH_PATTERN, 1);
    Brush.Pattern = 0xF0F0F0F0;
    Screen.Line(0, 0, 19, 0, Brush);
    EXPECT_EQ(C.Art(0, 0, 19, 0, Key), Rows({"####....####....####"}));
    Screen.Line(22, 0, 22, 11, Brush);  // vertical takes the same path
    EXPECT_EQ(C.Art(22, 0, 22, 11, Key), Rows({"#", "#", "#", "#", ".", ".", ".", ".", "#", "#", "#", "#"}));
    Brush.Pattern = 0x80000000;  // only the first step of each 32
    Screen.Line(0, 5, 7, 7, Brush);
    EXPECT_EQ(C.Art(0, 5, 7, 7, Key), Rows({"#.......", "........", ".......#"}));
}

// Darkness index n of a simple anti-aliasing colour between white paper
// and black ink: the channel is 255 - 16 n, and index 15 is the ink.
int Shade(KEXCOLOR c)
{
    const int ch = (int)(c & 0xFF);
    return ch == 0 ? 15 : (255 - ch) / 16;
}

TEST(Line, SimpleAntiAliasPairsShareTheInk)
{
    MemoryScreen Screen(64, 32, false);
    {
        Canvas C(Screen, 4, 4);
        C.Fill(PAPER);
        KexBrush Brush(0xFF000000, PAPER, BRUSH_SIMPLE_ALIAS, 1);
        Screen.AALine(0, 0, 1, 1, Brush);
        EXPECT_EQ(C.At(0, 0), 0xFFBFBFBFu);  // c[4]
        EXPECT_EQ(C.At(1, 1), 0xFFBFBFBFu);
        EXPECT_EQ(C.At(0, 1), 0xFF8F8F8Fu);  // c[7]
        EXPECT_EQ(C.At(1, 0), 0xFF8F8F8Fu);
    }
    // Along a longer line every major step paints a pair whose shades add
    // up to the full ink, in both minor directions and both majors. (The
    // line is clipped to the rectangle its ends span, which can cut the
    // outer pixel of a pair at the ends.)
    const struct { int x1, y1, x2, y2; } Lines[] = {{0, 0, 13, 4}, {0, 6, 13, 1}, {2, 0, 6, 13}, {7, 0, 2, 13}};
    for (const auto& l : Lines) {
        Canvas C(Screen, 20, 20);
        C.Fill(PAPER);
        KexBrush Brush(0xFF000000, PAPER, BRUSH_SIMPLE_ALIAS, 1);
        Screen.Line(l.x1, l.y1, l.x2, l.y2, Brush);
        const bool XMajor = std::abs(l.x2 - l.x1) >= std::abs(l.y2 - l.y1);
        const int From = XMajor ? std::min(l.x1, l.x2) : std::min(l.y1, l.y2);
        const int To = XMajor ? std::max(l.x1, l.x2) : std::max(l.y1, l.y2);
        for (int m = From; m <= To; ++m) {
            int Sum = 0, Painted = 0;
            for (int k = 0; k < 20; ++k) {
                const KEXCOLOR p = XMajor ? C.At(m, k) : C.At(k, m);
                if (p != PAPER) {
                    Sum += Shade(p);
                    ++Painted;
                }
            }
            EXPECT_GE(Painted, 1) << l.x1 << "," << l.y1 << " step " << m;
            EXPECT_LE(Painted, 2) << l.x1 << "," << l.y1 << " step " << m;
            if (Painted == 2) {
                EXPECT_EQ(Sum, 15) << l.x1 << "," << l.y1 << " step " << m;
            } else {
                EXPECT_LE(Sum, 15) << l.x1 << "," << l.y1 << " step " << m;
            }
        }
    }
}

TEST(Line, TrueAntiAliasBlendsWithThePixelsUnderneath)
{
    MemoryScreen Screen(64, 32, false);
    Canvas C(Screen, 20, 8);
    C.Fill(PAPER);
    KexBrush Brush(0xFF000000, 0, BRUSH_TRUE_ALIAS, 1);
    Screen.AALine(0, 0, 1, 1, Brush);
    EXPECT_EQ(C.At(0, 0), 0xFFBBBBBBu);  // alpha 68
    EXPECT_EQ(C.At(1, 1), 0xFF444444u);  // alpha 187
    EXPECT_EQ(C.At(0, 1), 0xFF444444u);
    EXPECT_EQ(C.At(1, 0), 0xFFBBBBBBu);
    // An x-major line: each column's pair of alphas adds up to 256, and
    // the line stays inside the rectangle its ends span.
    Screen.Line(4, 1, 19, 6, Brush);
    int Full = 0;
    for (int x = 0; x < 20; ++x) {
        int Alpha = 0, Painted = 0;
        for (int y = 0; y < 8; ++y) {
            const int a = 255 - (int)(C.At(x, y) & 0xFF);
            Alpha += a;
            Painted += a != 0;
            if (a != 0 && x >= 2) {
                EXPECT_TRUE(y >= 1 && y <= 6 && x >= 4) << x << "," << y;
            }
        }
        if (x >= 4 && Painted == 2) {
            EXPECT_NEAR(Alpha, 255, 2) << "column " << x;
            ++Full;
        }
    }
    EXPECT_GE(Full, 10);
}

// Squared distance from pixel (x, y) to segment a-b; pT receives where the
// pixel projects onto the segment (0 at a, 1 at b).
double Dist(double x, double y, double ax, double ay, double bx, double by, double* pT)
{
    const double vx = bx - ax, vy = by - ay;
    double t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy);
    *pT = t;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
    return dx * dx + dy * dy;
}

TEST(Line, WideDiagonalFillsTheQuadrilateral)
{
    const struct { int x1, y1, x2, y2, W; } Cases[] = {
        {4, 4, 30, 14, 5}, {4, 20, 30, 6, 4}, {10, 2, 18, 26, 6}, {18, 2, 10, 26, 3},
    };
    for (const auto& c : Cases) {
        MemoryScreen Screen(64, 32, false);
        Canvas C(Screen, 40, 30);
        KexBrush Brush(INK, 0, 0, c.W);
        Screen.Line(c.x1, c.y1, c.x2, c.y2, Brush);
        int Near = 0, Ink = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                double t = 0;
                const double d = Dist(x, y, c.x1, c.y1, c.x2, c.y2, &t);
                const bool Inked = C.At(x, y) == INK;
                Ink += Inked;
                // Nothing far from the segment; everything close to it between
                // its ends (the ends are cut square).
                if (Inked) {
                    EXPECT_LE(d, (c.W / 2.0 + 1.5) * (c.W / 2.0 + 1.5)) << x << "," << y;
                }
                if (t > 0.05 && t < 0.95 && d <= (c.W / 2.0 - 1) * (c.W / 2.0 - 1)) {
                    ++Near;
                    EXPECT_TRUE(Inked) << x << "," << y << " width " << c.W;
                }
            }
        }
        EXPECT_GT(Near, 0);
        EXPECT_GT(Ink, Near);
    }
}

// Checks a wide line drawn on a 64 x 64 canvas against its true
// quadrilateral: nothing inked farther than Slack from it, and nothing inside
// it by more than Slack left out. Answers the number of inked pixels.
int CheckQuadrilateral(int x1, int y1, int x2, int y2, int W, const std::string& What)
{
    const double Slack = 1.5;
    MemoryScreen Screen(64, 64, false);
    Canvas C(Screen, 64, 64);
    KexBrush Brush(INK, 0, 0, W);
    Screen.Line(x1, y1, x2, y2, Brush);
    const double vx = x2 - x1, vy = y2 - y1;
    const double Len = std::sqrt(vx * vx + vy * vy);
    int Ink = 0, Missing = 0, Stray = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double Along = ((x - x1) * vx + (y - y1) * vy) / Len;
            const double Across = std::fabs(((x - x1) * vy - (y - y1) * vx) / Len);
            const bool Inked = C.At(x, y) == INK;
            Ink += Inked;
            if (Inked && (Across > W / 2.0 + Slack || Along < -Slack || Along > Len + Slack)) {
                ++Stray;
            }
            if (!Inked && Across < W / 2.0 - Slack && Along > Slack && Along < Len - Slack) {
                ++Missing;
            }
        }
    }
    EXPECT_EQ(Stray, 0) << What;
    EXPECT_EQ(Missing, 0) << What;
    return Ink;
}

TEST(Line, WideLinesOfAnyLengthKeepToTheirQuadrilateral)
{
    // Every octant (and both diagonals), through anchors inside the canvas,
    // reaching from a few pixels up to the 16-bit limit of the end points,
    // so that long lines end far outside the canvas on every side.
    const int Dirs[][2] = {{5, 2}, {2, 5}, {-2, 5}, {-5, 2}, {9, 1}, {1, 9}, {-1, 9}, {-9, 1},
                           {1, 1}, {-1, 1}};
    const int Anchors[][2] = {{32, 32}, {3, 60}, {60, 5}};
    for (const auto& d : Dirs) {
        const int Major = std::max(std::abs(d[0]), std::abs(d[1]));
        const int Reaches[] = {3, 40, 400, 4000, 32700 / Major};
        for (const auto& a : Anchors) {
            for (int k : Reaches) {
                for (int W : {3, 6}) {
                    const int x1 = a[0] - k * d[0], y1 = a[1] - k * d[1];
                    const int x2 = a[0] + k * d[0], y2 = a[1] + k * d[1];
                    std::ostringstream What;
                    What << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") width " << W;
                    EXPECT_GT(CheckQuadrilateral(x1, y1, x2, y2, W, What.str()), 0) << What.str();
                    // The same line drawn from its other end.
                    CheckQuadrilateral(x2, y2, x1, y1, W, What.str() + " reversed");
                }
            }
        }
    }
    // Lines whose quadrilateral lies wholly beside the canvas draw nothing,
    // also where it passes left of column 0.
    const struct { int x1, y1, x2, y2, W; } Beside[] = {
        {-12, 30, -4, 5, 6}, {-32000, -20, 32000, -30, 5}, {-40, -32000, -30, 32000, 5},
        {70, -32768, 32767, 40, 4}, {-32768, 70, 40, 32767, 8},
    };
    for (const auto& b : Beside) {
        std::ostringstream What;
        What << "(" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2 << ")";
        EXPECT_EQ(CheckQuadrilateral(b.x1, b.y1, b.x2, b.y2, b.W, What.str()), 0) << What.str();
    }
    // Lines partly left of the canvas, and long lines crossing it corner to
    // corner.
    CheckQuadrilateral(-12, 30, 20, 5, 6, "left of the clip");
    CheckQuadrilateral(-1030, -1030, 1030, 1030, 5, "corner to corner");
    CheckQuadrilateral(-32768, -32768, 32767, 32767, 7, "16-bit corner to corner");
    CheckQuadrilateral(-32768, 32767, 32767, -32768, 2, "16-bit corner to corner, rising");
}

TEST(Line, RoundEndsSitWhereCentredLinesStart)
{
    MemoryScreen Screen(64, 32, false);
    Canvas C(Screen, 26, 16);
    const std::map<KEXCOLOR, char> Key = {{0, '.'}, {INK, '#'}};
    KexBrush Brush(INK, 0, BRUSH_CENTERED | BRUSH_ROUND_ENDS, 5);
    Screen.Line(10, 10, 20, 10, Brush);
    EXPECT_EQ(C.Art(5, 6, 22, 12, Key), Rows({
        "..................",
        "....############..",
        "...#############..",
        "..###############.",
        "...#############..",
        "....############..",
        "..................",
    }));
    // The pen is cached in the brush: 5 x 5 with rows of 1, 3, 5, 3, 1.
    ASSERT_NE(Brush.pSysMap, nullptr);
    EXPECT_EQ(Brush.pSysMap->Width, 5);
    EXPECT_EQ(Brush.pSysMap->Flags & BITMAP_TRANSPARENT, BITMAP_TRANSPARENT);
}

TEST(Rectangle, OutlineAndFillAcrossTwoViewportsWithoutSeam)
{
    MemoryScreen Screen(64, 32, false);
    Canvas C(Screen, 12, 12);
    Viewport Right = {nullptr, nullptr, KexRect(5, 0, 11, 11), FALSE};
    Viewport Left = {nullptr, &Right, KexRect(0, 0, 4, 11), FALSE};
    Viewport* pSaved = Screen.GetContext()->pViewportList;
    Screen.GetContext()->pViewportList = &Left;
    KexBrush Brush(INK, FILL, BRUSH_FILL, 1);
    Screen.Rectangle(KexRect(0, 0, 9, 9), Brush);
    Screen.GetContext()->pViewportList = pSaved;
    const std::map<KEXCOLOR, char> Key = {{0, '.'}, {INK, '#'}, {FILL, 'f'}};
    EXPECT_EQ(C.Art(0, 0, 11, 11, Key), Rows({
        "##########..",
        "#ffffffff#..",
        "#ffffffff#..",
        "#ffffffff#..",
        "#ffffffff#..",
        "#ffffffff#..",
        "#ffffffff#..",
        "#ffffffff#..",
        "#ffffffff#..",
        "##########..",
        "............",
        "............",
    }));
}

TEST(Rectangle, WideCentredFrameAndWideFilled)
{
    MemoryScreen Screen(64, 32, false);
    const std::map<KEXCOLOR, char> Key = {{0, '.'}, {INK, '#'}, {FILL, 'f'}};
    {
        Canvas C(Screen, 16, 16);
        KexBrush Brush(INK, FILL, BRUSH_CENTERED, 3);
        Screen.Rectangle(KexRect(4, 4, 11, 11), Brush);
        EXPECT_EQ(C.Art(2, 2, 13, 13, Key), Rows({
            "............",
            ".##########.",
            ".##########.",
            ".##########.",
            ".###....###.",
            ".###....###.",
            ".###....###.",
            ".###....###.",
            ".##########.",
            ".##########.",
            ".##########.",
            "............",
        }));
    }
    {
        Canvas C(Screen, 10, 10);
        KexBrush Brush(INK, FILL, BRUSH_FILL, 2);
        Screen.Rectangle(KexRect(1, 1, 8, 7), Brush);
        EXPECT_EQ(C.Art(0, 0, 9, 8, Key), Rows({
            "..........",
            ".########.",
            ".########.",
            ".##ffff##.",
            ".##ffff##.",
            ".##ffff##.",
            ".########.",
            ".########.",
            "..........",
        }));
    }
}

// A 4 x 4 tile over a 10 x 10 area at (2, 3): three tiles a row and a
// column, the last cut to 2, aligned to the area's corner (not the
// surface's), nothing outside; a tile without width or height draws nothing.
TEST(Rectangle, BitmapFillTilesFromTheTopLeftCorner)
{
    std::vector<KEXULONG> Tile(16);
    for (int i = 0; i < 16; ++i) Tile[i] = 0xFF000000u | (KEXULONG)(i + 1);
    KexRect Area(2, 3, 11, 12);
    const struct { const char* How; int Width, Height; bool Brush; } Cases[] = {
        {"BitmapFill", 4, 4, false},
        {"a rectangle with a bitmap brush", 4, 4, true},
        {"BitmapFill, no width", 0, 4, false},
        {"BitmapFill, no height", 4, 0, false},
    };
    for (const auto& c : Cases) {
        MemoryScreen Screen(64, 32, false);
        Canvas C(Screen, 14, 16);
        KexBitmap b = {0, 32, (KEXUSHORT)c.Width, (KEXUSHORT)c.Height, 0, (KEXUBYTE*)Tile.data()};
        if (c.Brush) {
            KexBrush Brush(INK, FILL, BRUSH_BITMAP_FILL, 1);
            Brush.pBitmap = &b;
            Screen.Rectangle(Area, Brush);
        } else {
            Screen.BitmapFill(Area, &b);
        }
        const bool Tiles = c.Width > 0 && c.Height > 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 14; ++x) {
                const bool In = Tiles && Area.Contains(x, y);
                EXPECT_EQ(C.At(x, y), In ? Tile[((y - 3) % 4) * 4 + (x - 2) % 4] : 0u)
                    << c.How << " at " << x << "," << y;
            }
        }
    }
}

TEST(Circle, FillCircleFastSpans)
{
    const struct { int r; std::vector<const char*> Art; } Cases[] = {
        {0, {".....", ".....", "..#..", ".....", "....."}},
        {1, {".....", "..#..", ".###.", "..#..", "....."}},
        {2, {"..#..", ".###.", "#####", ".###.", "..#.."}},
    };
    const std::map<KEXCOLOR, char> Key = {{0, '.'}, {INK, '#'}};
    for (const auto& c : Cases) {
        MemoryScreen Screen(64, 32, false);
        Canvas C(Screen, 5, 5);
        Screen.FillCircleFast(2, 2, c.r, INK);
        std::string Expect;
        for (const char* row : c.Art) Expect += std::string(row) + "\n";
        EXPECT_EQ(C.Art(0, 0, 4, 4, Key), Expect) << "radius " << c.r;
    }
}

}  // namespace

// Gradient ramps and the five kinds of gradient bitmaps.
#include <vector>

#include "KexTestSupport.h"
#include "screendrv/KexGradient.h"

using namespace kextest;

namespace {

// Stops are copied in list order and NumColors counts them, so an empty list gives a gradient with
// zero stops. Positions run from 0 (first end) to 256 (far end).
KexGradientStruct Grad(KEXULONG Style, int Width, int Height,
                       std::initializer_list<KexGradientColorStruct> Stops)
{
    KexGradientStruct g = {};
    g.Style = Style;
    g.Width = Width;
    g.Height = Height;
    g.NumColors = 0;
    for (const auto& s : Stops) g.Colors[g.NumColors++] = s;
    return g;
}

// The pixel index assumes 32-bit pixels packed Width to a row with no padding between rows.
KEXCOLOR Px(const KexBitmap* b, int x, int y) { return ((const KEXCOLOR*)b->pStart)[y * b->Width + x]; }

class GradientTest : public ::testing::Test {
protected:
    // A fresh renderer is made for each call, and its radial centre and radius are set before
    // GetGradient. Each non-null bitmap is recorded so TearDown can free it, and a null result is
    // returned without being recorded.
    KexBitmap* Render(const KexGradientStruct& g, int cx = 0, int cy = 0, int r = 5)
    {
        KexGradient Renderer;
        Renderer.SetRadialProps(cx, cy, r);
        KexBitmap* b = Renderer.GetGradient(g);
        if (b != nullptr) mMaps.push_back(b);
        return b;
    }
    // The bitmaps are destroyed through the framework's screen, which must still exist here, so fw
    // is declared before mMaps.
    void TearDown() override
    {
        for (KexBitmap* b : mMaps) fw.Screen()->DestroyBitmap(b);
    }
    Framework fw;
    std::vector<KexBitmap*> mMaps;
};

TEST_F(GradientTest, VerticalWorkedExampleIsAnOpaqueBitmap)
{
    // Two stops from black at 0 to white at 256 over 5 rows give channel floor(255 * y / 4) on row
    // y. Row 1 is floor(63.75) = 0x3F, row 2 is floor(127.5) = 0x7F, and row 3 is floor(191.25) =
    // 0xBF.
    KexBitmap* b = Render(Grad(GRAD_VERTICAL, 4, 5, {{0xFF000000, 0}, {0xFFFFFFFF, 256}}));
    ASSERT_NE(b, nullptr);
    // A plain bitmap has no flags set and 32 bits per pixel.
    EXPECT_EQ(b->Flags, 0);
    EXPECT_EQ(b->BitsPix, 32);
    const KEXCOLOR Rows[] = {0xFF000000, 0xFF3F3F3F, 0xFF7F7F7F, 0xFFBFBFBF, 0xFFFFFFFF};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Px(b, x, y), Rows[y]) << x << "," << y;
        }
    // Reversed: mirrored top to bottom. Horizontal: the same along x.
    KexBitmap* r = Render(Grad(GRAD_VERTICAL | GRAD_REVERSE, 4, 5, {{0xFF000000, 0}, {0xFFFFFFFF, 256}}));
    KexBitmap* h = Render(Grad(GRAD_HORIZONTAL, 5, 2, {{0xFF000000, 0}, {0xFFFFFFFF, 256}}));
    for (int i = 0; i < 5; ++i) {
        // A reversed vertical gradient puts forward row 4 - i at row i. A horizontal gradient
        // gives column i the colour of vertical row i.
        EXPECT_EQ(Px(r, 1, i), Rows[4 - i]);
        EXPECT_EQ(Px(h, i, 1), Rows[i]);
    }
    // A gradient with no stops, or with zero width, yields no bitmap.
    EXPECT_EQ(Render(Grad(GRAD_VERTICAL, 4, 5, {})), nullptr);
    EXPECT_EQ(Render(Grad(GRAD_VERTICAL, 0, 5, {{0xFF000000, 0}, {0xFFFFFFFF, 256}})), nullptr);
}

TEST_F(GradientTest, FiveStopsMakeSegmentsOfTheirPositions)
{
    // Ends 34*35>>8 = 4, 34*99>>8 = 13, 34*249>>8 = 33, 34: segments 4, 9, 20, 1.
    const KEXCOLOR A = 0xFF000000, B = 0xFF0000FF, C = 0xFF00FF00, D = 0xFFFF0000, E = 0x00808080;
    KexBitmap* b = Render(Grad(GRAD_VERTICAL, 2, 34, {{A, 0}, {B, 35}, {C, 99}, {D, 249}, {E, 256}}));
    ASSERT_NE(b, nullptr);
    // The first row takes the first stop exactly, with no interpolation step applied.
    EXPECT_EQ(Px(b, 0, 0), A);
    EXPECT_EQ(Px(b, 0, 3), B);    // end of the first segment
    EXPECT_EQ(Px(b, 0, 4), B);    // start of the second
    EXPECT_EQ(Px(b, 0, 12), C);
    EXPECT_EQ(Px(b, 0, 13), C);
    EXPECT_EQ(Px(b, 0, 32), 0xFFFE0000u);  // 19 truncated steps of 0xFF00 / 19 fall short
    EXPECT_EQ(Px(b, 0, 33), 0xFF808080u);  // one-entry segment: the last stop, made opaque
    // Between stops the colour moves monotonically.
    for (int y = 14; y < 32; ++y) {
        // Rows 14 to 32 span the green-to-red segment, so comparing the red channel alone checks
        // that red never drops from one row to the next.
        EXPECT_GE(Px(b, 1, y + 1) & 0xFF0000, Px(b, 1, y) & 0xFF0000) << y;
    }
}

TEST_F(GradientTest, EqualPositionsGiveAHardEdge)
{
    const KEXCOLOR A = 0xFF102030, B = 0xFFF0E0D0;
    // Both middle stops sit at 128, and 128 * 8 >> 8 = 4. So A fills columns 0 to 3 flat and B
    // starts at column 4 with no blended column between them.
    KexBitmap* b = Render(Grad(GRAD_HORIZONTAL, 8, 1, {{A, 0}, {A, 128}, {B, 128}, {B, 256}}));
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Px(b, x, 0), A) << x;
    }
    for (int x = 4; x < 8; ++x) {
        EXPECT_EQ(Px(b, x, 0), B) << x;
    }
}

TEST_F(GradientTest, CosineRampStartsOnTheFirstStopAndEasesInAndOut)
{
    // Red falls while blue rises over 11 rows. Row i lies at 180 * i / 11
    // whole degrees (the last at 163, short of the end): hand-computed
    // floor(255 * (1 + cos) / 2) for red and floor(255 * (1 - cos) / 2) for
    // blue, with the cosine rounded to 1/1024.
    const KEXCOLOR From = 0xFFFF0000, To = 0xFF0000FF;
    const struct { int Row; KEXCOLOR Red, Blue; } Rows[] = {
        {0, 255, 0},   {1, 250, 4},    {2, 235, 19},  {3, 211, 43},  {4, 181, 73},  {5, 147, 107},
        {6, 109, 145}, {7, 75, 179},   {8, 45, 209},  {9, 20, 234},  {10, 5, 249},
    };
    KexBitmap* lin = Render(Grad(GRAD_VERTICAL, 1, 11, {{From, 0}, {To, 256}}));
    KexBitmap* cos = Render(Grad(GRAD_VERTICAL | GRAD_COSINE, 1, 11, {{From, 0}, {To, 256}}));
    ASSERT_NE(cos, nullptr);
    for (const auto& r : Rows) {
        EXPECT_EQ(Px(cos, 0, r.Row), 0xFF000000u | r.Red << 16 | r.Blue) << "row " << r.Row;
    }
    // Row 1 and row 9 compare the blue channel of the cosine ramp with the linear ramp drawn from
    // the same stops.
    EXPECT_LT(Px(cos, 0, 1) & 0xFF, Px(lin, 0, 1) & 0xFF);  // slower start
    EXPECT_GT(Px(cos, 0, 9) & 0xFF, Px(lin, 0, 9) & 0xFF);  // slower end
}

TEST_F(GradientTest, DiagonalsFollowTheirCorners)
{
    const KEXCOLOR A = 0xFF000000, B = 0xFFFFFFFF;
    // A down diagonal runs from A at the top-left to B at the bottom-right, and is constant
    // wherever x + y is constant. An up diagonal is constant wherever x - y is constant, with A at
    // the bottom-left.
    KexBitmap* down = Render(Grad(GRAD_DIAG_DOWN, 6, 4, {{A, 0}, {B, 256}}));
    KexBitmap* up = Render(Grad(GRAD_DIAG_UP, 6, 4, {{A, 0}, {B, 256}}));
    KexBitmap* rev = Render(Grad(GRAD_DIAG_DOWN | GRAD_REVERSE, 6, 4, {{A, 0}, {B, 256}}));
    EXPECT_EQ(Px(down, 0, 0), A);
    EXPECT_EQ(Px(down, 5, 3), B);
    EXPECT_EQ(Px(up, 0, 3), A);
    EXPECT_EQ(Px(up, 5, 0), B);
    EXPECT_EQ(Px(rev, 0, 0), B);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            if (x + 1 < 6 && y > 0) {
                EXPECT_EQ(Px(down, x, y), Px(down, x + 1, y - 1));
            }
            if (x + 1 < 6 && y + 1 < 4) {
                EXPECT_EQ(Px(up, x, y), Px(up, x + 1, y + 1));
            }
            // Reversing a diagonal turns the image through half a turn, so pixel (x, y) equals the
            // forward pixel (5 - x, 3 - y).
            EXPECT_EQ(Px(rev, x, y), Px(down, 5 - x, 3 - y));
        }
    }
}

TEST_F(GradientTest, RadialUsesTheLastColourFromTheRadiusOn)
{
    const KEXCOLOR A = 0xFFFF0000, B = 0xFF0000FF;
    // The centre is at the origin with radius 5, passed through Render to SetRadialProps.
    KexBitmap* b = Render(Grad(GRAD_RADIAL, 10, 10, {{A, 0}, {B, 256}}), 0, 0, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Px(b, 0, 0), A);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            if (x * x + y * y >= 5 * 5) {  // at distance 5 or more
                EXPECT_EQ(Px(b, x, y), B) << x << "," << y;
            }
            // Every pixel, inside or beyond the radius, keeps full alpha.
            EXPECT_EQ(Px(b, x, y) >> 24, 0xFFu);
        }
    }
    // Points at distance 3 along either axis get the same colour. Being inside the radius, that
    // colour is not yet the last stop.
    EXPECT_EQ(Px(b, 3, 0), Px(b, 0, 3));
    EXPECT_NE(Px(b, 3, 0), B);
}

}  // namespace

// Every creator of a pixel buffer at the limits of a side (0, 1, 32767,
// 32768 and 65535): a buffer that can be had is made whole and drawn into
// without error, one that cannot (a side outside 1..65535, or more than
// KEX_PIXEL_BYTES_MAX bytes) answers null or -1 without wrapping its size.
// Under the sanitizers a buffer smaller than its record says is reported at
// the first write past its end.
#include <vector>

#include "KexTestSupport.h"
#include "ScreenFixture.h"
#include "screendrv/KexGradient.h"

using namespace kextest;

namespace {

const KEXINT Sides[] = {0, 1, 32767, 32768, 65535};

// Whether a buffer of W x H pixels of Bytes bytes each can be had.
bool CanBeHad(KEXINT W, KEXINT H, KEXINT Bytes)
{
    return W >= 1 && H >= 1 && W <= 65535 && H <= 65535 &&
           (uint64_t)W * H * Bytes <= KEX_PIXEL_BYTES_MAX;
}

// Where a buffer of Size pixels on one axis lies so that each of its pixels
// has a screen coordinate.
KEXINT Origin(KEXINT Size)
{
    return Size > 32768 ? -32768 : 0;
}

TEST(SizeLimits, KexPixelBytesNeverWraps)
{
    const struct { KEXINT W, H, Bytes; KEXULONG Want; } Cases[] = {
        {0, 5, 4, 0}, {5, 0, 4, 0}, {-1, 5, 4, 0}, {5, -1, 1, 0}, {1, 1, 0, 0},
        {1, 1, 4, 4}, {65535, 1, 4, 262140}, {65536, 1, 4, 0}, {1, 65536, 1, 0},
        {32768, 32768, 4, 0},        // 2^32: the product that wrapped to 0
        {8192, 8192, 4, 1u << 28},   // the limit
        {8192, 8193, 4, 0}, {16384, 16385, 1, 0}, {65535, 4096, 1, 268431360u},
        {65535, 65535, 1, 0},
    };
    for (const auto& c : Cases) {
        EXPECT_EQ(KexPixelBytes(c.W, c.H, c.Bytes), c.Want) << c.W << " x " << c.H << " x " << c.Bytes;
    }
}

TEST(SizeLimits, BitmapsOfEveryDepth)
{
    MemoryScreen Screen(16, 16, false);
    for (KEXINT W : Sides) {
        for (KEXINT H : Sides) {
            for (KEXINT Bytes : {4, 1}) {
                KexBitmap* b = Bytes == 4 ? Screen.CreateBitmap(W, H, BITMAP_TRANSPARENT)
                                          : Screen.KexScreen::CreateBitmap(W, H, BITMAP_ALPHA);
                ASSERT_EQ(b != nullptr, CanBeHad(W, H, Bytes)) << W << " x " << H << " x " << Bytes;
                if (b == nullptr) {
                    continue;
                }
                EXPECT_EQ(b->Width, W);
                EXPECT_EQ(b->Height, H);
                EXPECT_EQ(b->BitsPix, Bytes * 8);
                const size_t Last = (size_t)W * H * Bytes - 1;
                EXPECT_EQ(b->pStart[0], 0);
                EXPECT_EQ(b->pStart[Last], 0);
                b->pStart[Last] = 0x5A;  // the last byte is the buffer's own
                Screen.DestroyBitmap(b);
            }
        }
    }
}

TEST(SizeLimits, SurfacesAreMadeDrawnCapturedAndResized)
{
    MemoryScreen Screen(16, 16, true);
    for (KEXINT W : Sides) {
        for (KEXINT H : Sides) {
            const KEXINT x0 = Origin(W), y0 = Origin(H);
            for (KEXINT Type : {0, SURF_ALPHA, SURF_SCREEN | SURF_OVERLAY}) {
                const KEXINT Id = Screen.CreateDrawSurface(Type, W, H, x0, y0, -1, nullptr);
                ASSERT_EQ(Id >= 0, CanBeHad(W, H, 4)) << W << " x " << H << " type " << Type;
                if (Id < 0) {
                    EXPECT_EQ(Screen.FindSurface(Id), nullptr);
                    continue;
                }
                const KexRect All(x0, y0, x0 + W - 1, y0 + H - 1);
                DrawSurface* pSurface = Screen.FindSurface(Id);
                if (Type & SURF_SCREEN) {
                    // Composed over the base: only the part the frame holds.
                    pSurface->pScanPointers[H - 1][x0 + W - 1] = 0xFF654321u;
                    pSurface->pScanPointers[0][x0] = 0xFF123456u;
                    Screen.GetSurfaceList()->DrawCount = 1;
                    Screen.GetSurfaceList()->Invalid = KexRect(0, 0, 15, 15);
                    Screen.MemoryToScreen();
                    EXPECT_EQ(Screen.Frame(0, 0), x0 == 0 && y0 == 0 ? 0xFF123456u : 0u);
                    Screen.DestroyDrawSurface(Id);
                    continue;
                }
                // Filled whole, its first and last pixel written; then
                // captured whole.
                Screen.BeginDraw(nullptr, All, Id);
                KexBrush Fill(0xFF336699u, 0xFF336699u, BRUSH_FILL, 0);
                Screen.Rectangle(All, Fill);
                KexCapture Capture;
                KexRect Area = All;
                Screen.Capture(&Capture, Area);
                Screen.EndDraw();
                EXPECT_EQ(pSurface->pScanPointers[0][x0], 0xFF336699u) << W << " x " << H;
                EXPECT_EQ(pSurface->pScanPointers[H - 1][x0 + W - 1], 0xFF336699u) << W << " x " << H;
                // (A capture starts at column and row 0 at the most.)
                const KEXINT CW = x0 + W - (x0 < 0 ? 0 : x0), CH = y0 + H - (y0 < 0 ? 0 : y0);
                ASSERT_TRUE(Capture.IsValid()) << W << " x " << H;
                ASSERT_EQ(Capture.Bitmap()->Width, CW);
                ASSERT_EQ(Capture.Bitmap()->Height, CH);
                EXPECT_EQ(((const KEXCOLOR*)Capture.Bitmap()->pStart)[(size_t)CW * CH - 1], 0xFF336699u);
                // Every other size from this one: refused sizes leave the
                // surface without pixels, drawing nothing.
                for (KEXINT W2 : Sides) {
                    const KEXINT H2 = W2 == 1 ? 65535 : 1;
                    const bool Made = Screen.SetSurfaceSize(Id, W2, H2, Origin(W2), Origin(H2));
                    EXPECT_EQ(Made, CanBeHad(W2, H2, 4)) << "to " << W2 << " x " << H2;
                    if (Made) {
                        DrawSurface* p = Screen.FindSurface(Id);
                        p->pScanPointers[H2 - 1][Origin(W2) + W2 - 1] = 1;
                    }
                }
                Screen.DestroyDrawSurface(Id);
            }
        }
    }
}

// Pens of round ends, 32-bit and 8-bit, and the row table of a wide line
// 65535 rows high.
TEST(SizeLimits, PensAndTheRowsOfAWideLine)
{
    MemoryScreen Screen(16, 16, false);
    Canvas C(Screen, 2, 65535, 0, -32768);
    for (KEXINT D : Sides) {
        for (KEXINT Style : {BRUSH_ROUND_ENDS, BRUSH_ROUND_ENDS | BRUSH_SIMPLE_ALIAS}) {
            KexBrush Pen(0xFF336699u, 0, Style, D);
            Screen.DrawLineEnds(0, 0, 1, 0, Pen);
            const bool Alias = (Style & BRUSH_ANTIALIAS) != 0;
            const bool Had = Alias ? D >= 1 && CanBeHad(3 * D + 1, 3 * D + 1, 1) : CanBeHad(D, D, 4);
            EXPECT_EQ(Pen.pSysMap != nullptr, Had) << "pen " << D << (Alias ? " anti-aliased" : "");
        }
    }
    KexBrush Wide(0xFF336699u, 0, 0, 2);
    Screen.Line(0, -32768, 1, 32766, Wide);
    EXPECT_EQ(C.At(0, -32768), 0xFF336699u);
    EXPECT_EQ(C.At(1, 32766), 0xFF336699u);
}

class GradientLimits : public ::testing::Test {
protected:
    Framework fw;
};

TEST_F(GradientLimits, EveryKindAndTheCache)
{
    const KEXULONG Kinds[] = {GRAD_VERTICAL, GRAD_HORIZONTAL, GRAD_DIAG_DOWN, GRAD_DIAG_UP,
                              GRAD_RADIAL};
    for (KEXINT W : Sides) {
        for (KEXINT H : Sides) {
            for (KEXULONG Kind : Kinds) {
                KexGradientStruct g = {};
                g.Style = Kind;
                g.Width = W;
                g.Height = H;
                g.NumColors = 2;
                g.Colors[0] = {0xFF000000u, 0};
                g.Colors[1] = {0xFFFFFFFFu, 256};
                g.Radius = 30;
                KexGradient Renderer;
                Renderer.SetRadialProps(0, 0, 30);
                KexBitmap* b = Renderer.GetGradient(g);
                ASSERT_EQ(b != nullptr, CanBeHad(W, H, 4)) << W << " x " << H << " kind " << Kind;
                KexBitmap* Cached = KexResourceManager::GetGradient(g);
                EXPECT_EQ(Cached != nullptr, b != nullptr) << W << " x " << H << " kind " << Kind;
                if (b == nullptr) {
                    continue;
                }
                // Every pixel is painted (opaque), also beyond column or
                // row 32767.
                const KEXCOLOR* p = (const KEXCOLOR*)b->pStart;
                EXPECT_EQ(p[0] >> 24, 0xFFu) << W << " x " << H << " kind " << Kind;
                EXPECT_EQ(p[(size_t)W * H - 1] >> 24, 0xFFu) << W << " x " << H << " kind " << Kind;
                EXPECT_EQ(b->Flags, 0);
                fw.Screen()->DestroyBitmap(b);
            }
        }
    }
}

}  // namespace

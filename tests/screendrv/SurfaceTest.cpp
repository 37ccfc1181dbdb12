// Draw surfaces and their composition into the frame buffer, captures and
// pixel moves, on the framework of the core tests.
#include <vector>

#include "KexTestSupport.h"
#include "core/KexViewport.h"
#include "rtos/KexRtos.h"

using namespace kextest;

namespace {

const KEXCOLOR RED = 0xFFFF0000, BLUE = 0xFF0000FF, GREEN = 0xFF00FF00;

// Each test gets its own Framework, because fw is a member of the fixture. SetUp builds one window
// over the whole 480 x 272 screen and caches the screen pointer.
class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mWindow = new KexWindow(KexRect(0, 0, 479, 271));
        fw.PM()->Add(mWindow, TRUE);
        // The new window's pending paint is done here, before any test body runs.
        fw.PM()->DrawInvalid();
        mScreen = fw.Screen();
    }

    // Paints the base surface directly (no composition) with one colour.
    void PaintBase(KEXCOLOR Color)
    {
        // This writes the base surface's rows and skips BeginDraw/EndDraw, so the frame buffer
        // read by Pixel keeps its old contents. Only a later composition of an area copies these
        // pixels to the frame.
        DrawSurface* pBase = mScreen->GetSurfaceList();
        // Rows are indexed by y and elements by screen column; 272 x 480 is the base size.
        for (int y = 0; y < 272; ++y)
            for (int x = 0; x < 480; ++x) pBase->pScanPointers[y][x] = Color;
    }

    // Draws a filled rectangle into a surface through a bracket of the window.
    void FillInto(KEXINT Surface, const KexRect& Area, KEXCOLOR Color)
    {
        // The bracket's area doubles as the drawn area, so EndDraw composes exactly Area into the
        // frame.
        mScreen->BeginDraw(mWindow, Area, Surface);
        KexBrush Brush(Color, Color, BRUSH_FILL, 1);
        mScreen->Rectangle(Area, Brush);
        mScreen->EndDraw();
    }

    Framework fw;
    KexWindow* mWindow = nullptr;
    // This is owned by fw, not by the fixture.
    MemScreen* mScreen = nullptr;
};

// Ids count up from 1 and are not reused. After surface 1 is destroyed, the next surface gets 3.
TEST_F(SurfaceTest, IdsTypesAndViewports)
{
    EXPECT_EQ(mScreen->GetSurfaceList()->Id, 0);
    EXPECT_EQ(mScreen->GetSurfaceList()->Type, 0x0Au);
    EXPECT_EQ(mScreen->GetSurfaceList()->pView, nullptr);
    // A zero width is refused with -1, and so is a negative height on the next line.
    EXPECT_EQ(mScreen->CreateDrawSurface(0, 0, 5, 0, 0, -1, nullptr), -1);
    EXPECT_EQ(mScreen->CreateDrawSurface(0, 5, -1, 0, 0, -1, nullptr), -1);
    const KEXINT a = mScreen->CreateDrawSurface(0, 6, 4, 10, 20, -1, nullptr);
    const KEXINT b = mScreen->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 6, 4, 0, 0, -1, nullptr);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    DrawSurface* pA = mScreen->FindSurface(a);
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pA->pView, nullptr);
    // The viewport spans the surface's screen position: 10..10+6-1 across and 20..20+4-1 down.
    EXPECT_EQ(pA->pView->View, KexRect(10, 20, 15, 23));
    EXPECT_EQ(pA->Alpha, 255);
    EXPECT_EQ(pA->HardwareLayer, -1);
    EXPECT_EQ(pA->pMap->Flags, BITMAP_TRANSPARENT);
    // Element x of row r is screen column x.
    EXPECT_EQ((KEXUBYTE*)&pA->pScanPointers[2][10], pA->pMap->pStart + (2 * 6) * 4);
    // A screen overlay gets type 0x0E and no viewport, unlike the plain surface a.
    EXPECT_EQ(mScreen->FindSurface(b)->Type, 0x0Eu);
    EXPECT_EQ(mScreen->FindSurface(b)->pView, nullptr);
    mScreen->DestroyDrawSurface(a);
    EXPECT_EQ(mScreen->FindSurface(a), nullptr);
    EXPECT_EQ(mScreen->CreateDrawSurface(0, 3, 3, 0, 0, -1, nullptr), 3);
    const KEXINT c = mScreen->CreateDrawSurface(SURF_ALPHA, 3, 3, 0, 0, -1, nullptr);
    EXPECT_EQ(mScreen->FindSurface(c)->pMap->Flags, BITMAP_ALPHA);
    // Unknown ids are ignored by DestroyDrawSurface and give null from GetSurfaceBitmapAndClose.
    mScreen->DestroyDrawSurface(99);  // unknown: nothing
    EXPECT_EQ(mScreen->GetSurfaceBitmapAndClose(99), nullptr);
}

// A hardware surface records the layer and a 16-bit size but has no pixel memory and no row table.
TEST_F(SurfaceTest, HardwareSurfacesGetAPlaceholderWithoutRows)
{
    const KEXINT h = mScreen->CreateDrawSurface(SURF_HARDWARE, 10, 8, 0, 0, 2, nullptr);
    DrawSurface* p = mScreen->FindSurface(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pMap->Flags, BITMAP_HARDWARE);
    EXPECT_EQ(p->pMap->BitsPix, 16);
    EXPECT_EQ(p->pMap->Width, 10);
    EXPECT_EQ(p->pMap->pStart, nullptr);
    EXPECT_EQ(p->HardwareLayer, 2);
    EXPECT_EQ(p->pScanPointers, nullptr);
    // With no rows, the Rectangle and PutPixel below must write nothing. The test only passes if
    // they touch no memory.
    mScreen->BeginDraw(nullptr, KexRect(0, 0, 9, 7), h);  // nothing drawable
    KexBrush Brush(RED, RED, BRUSH_FILL, 1);
    mScreen->Rectangle(KexRect(0, 0, 9, 7), Brush);
    mScreen->PutPixel(1, 1, RED);
    mScreen->EndDraw();
    mScreen->DestroyDrawSurface(h);
    EXPECT_EQ(mScreen->FindSurface(h), nullptr);
}

TEST_F(SurfaceTest, GetSurfaceBitmapAndCloseHandsOverAPen)
{
    const KEXINT Pen = mScreen->CreateDrawSurface(0, 5, 5, 0, 0, -1, nullptr);
    mScreen->BeginDraw(nullptr, KexRect(0, 0, 4, 4), Pen);
    mScreen->PutPixel(2, 2, RED);
    mScreen->EndDraw();
    // The surface is removed and its bitmap passes to the caller, who frees it with DestroyBitmap.
    KexBitmap* pMap = mScreen->GetSurfaceBitmapAndClose(Pen);
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(mScreen->FindSurface(Pen), nullptr);
    EXPECT_EQ(pMap->Flags, BITMAP_TRANSPARENT);
    EXPECT_EQ(pMap->TransColor, 0u);
    EXPECT_EQ(pMap->BitsPix, 32);
    // Index 12 is row 2 times width 5 plus column 2.
    EXPECT_EQ(((KEXCOLOR*)pMap->pStart)[12], RED);
    // Pixels that were never drawn stay 0, the transparent colour of the handed-over bitmap.
    EXPECT_EQ(((KEXCOLOR*)pMap->pStart)[0], 0u);
    mScreen->DestroyBitmap(pMap);
}

TEST_F(SurfaceTest, OverlayAtHalfAlphaRecomposesOnlyTheDrawnArea)
{
    PaintBase(BLUE);
    const KEXINT Over = mScreen->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 40, 40, 100, 50, -1, nullptr);
    // Setting the alpha composes the overlay once. Its pixels are still all 0, so the base shows
    // through.
    mScreen->SetSurfaceAlpha(Over, 128);
    EXPECT_EQ(mScreen->Pixel(120, 70), BLUE);  // composed once: overlay still transparent
    // The frame is flooded with grey so that only the pixels recomposed afterwards change.
    std::fill(mScreen->mFrame.begin(), mScreen->mFrame.end(), 0xFF777777u);
    FillInto(Over, KexRect(100, 50, 119, 69), RED);
    // 0x7F in both red and blue is 255 scaled by 128/256, rounded down.
    EXPECT_EQ(mScreen->Pixel(110, 60), 0xFF7F007Fu);  // red at half over blue
    EXPECT_EQ(mScreen->Pixel(100, 50), 0xFF7F007Fu);
    // The drawn area only; overlay pixels outside it are not recomposed.
    EXPECT_EQ(mScreen->Pixel(120, 60), 0xFF777777u);
    EXPECT_EQ(mScreen->Pixel(99, 60), 0xFF777777u);
    // An overlay pixel of 0 shows the base unchanged.
    FillInto(Over, KexRect(130, 80, 130, 80), RED);
    // An empty bracket over 125..135 x 75..85 still recomposes that area. The red pixel at 130,80
    // blends, the 0 pixel at 126,76 shows the base, and 124,76, outside the bracket, stays grey.
    std::fill(mScreen->mFrame.begin(), mScreen->mFrame.end(), 0xFF777777u);
    mScreen->BeginDraw(mWindow, KexRect(125, 75, 135, 85), Over);
    mScreen->EndDraw();
    EXPECT_EQ(mScreen->Pixel(130, 80), 0xFF7F007Fu);
    EXPECT_EQ(mScreen->Pixel(126, 76), BLUE);
    EXPECT_EQ(mScreen->Pixel(124, 76), 0xFF777777u);
    // Alpha beyond 255 is stored as 255 and the overlay is then copied,
    // its 0 pixels included.
    mScreen->SetSurfaceAlpha(Over, 300);
    // 300 is clamped to 255, and setting it recomposes the overlay's area.
    EXPECT_EQ(mScreen->FindSurface(Over)->Alpha, 255);
    EXPECT_EQ(mScreen->Pixel(110, 60), RED);
    EXPECT_EQ(mScreen->Pixel(126, 76), 0u);
    EXPECT_EQ(mScreen->Pixel(99, 60), 0xFF777777u);
    // A negative alpha is clamped to 0, and the base shows through unchanged.
    mScreen->SetSurfaceAlpha(Over, -5);
    EXPECT_EQ(mScreen->FindSurface(Over)->Alpha, 0);
    EXPECT_EQ(mScreen->Pixel(110, 60), BLUE);
}

TEST_F(SurfaceTest, NothingDirtyComposesNothingAndEmptyBracketsStillCount)
{
    PaintBase(GREEN);
    std::fill(mScreen->mFrame.begin(), mScreen->mFrame.end(), 0xFF777777u);
    const int Presents = mScreen->mPresents;
    // A bracket on a surface id that does not exist does not present.
    mScreen->BeginDraw(mWindow, KexRect(0, 0, 9, 9), -1);  // unknown surface
    mScreen->EndDraw();
    EXPECT_EQ(mScreen->mPresents, Presents);
    // A bracket on the base that draws nothing still presents and recomposes its area from the
    // base.
    mScreen->BeginDraw(mWindow, KexRect(200, 100, 209, 109), 0);  // draws nothing
    mScreen->EndDraw();
    EXPECT_EQ(mScreen->mPresents, Presents + 1);
    EXPECT_EQ(mScreen->Pixel(200, 100), GREEN);
    EXPECT_EQ(mScreen->Pixel(209, 109), GREEN);
    EXPECT_EQ(mScreen->Pixel(210, 100), 0xFF777777u);
    // Closing the bracket leaves the base's draw count at 0.
    EXPECT_EQ(mScreen->GetSurfaceList()->DrawCount, 0);
}

TEST_F(SurfaceTest, SurfaceToFrontPutsAnOverlayOnTop)
{
    PaintBase(0xFF000000);
    const KEXINT a = mScreen->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 20, 20, 10, 10, -1, nullptr);
    const KEXINT b = mScreen->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 20, 20, 20, 20, -1, nullptr);
    FillInto(a, KexRect(10, 10, 29, 29), RED);
    FillInto(b, KexRect(20, 20, 39, 39), BLUE);
    // b was created later and lies above a where they overlap.
    EXPECT_EQ(mScreen->Pixel(25, 25), BLUE);
    // SurfaceToFront moves a to the end of the list, after b. The list order below is base, b, a.
    mScreen->SurfaceToFront(a);
    EXPECT_EQ(mScreen->GetSurfaceList()->pNext->Id, b);
    EXPECT_EQ(mScreen->GetSurfaceList()->pNext->pNext->Id, a);
    // Surface 0 stays at the head of the list.
    mScreen->SurfaceToFront(0);  // the base never moves
    EXPECT_EQ(mScreen->GetSurfaceList()->Id, 0);
    // The alpha change recomposes a's area with a now on top. 25,25 turns red; 35,35 lies in b
    // alone and stays blue.
    mScreen->SetSurfaceAlpha(a, 255);  // recomposes a's area
    EXPECT_EQ(mScreen->Pixel(25, 25), RED);
    EXPECT_EQ(mScreen->Pixel(35, 35), BLUE);
}

TEST_F(SurfaceTest, BracketsBeyondTheStackDrawNothingTakeNoLockAndStayPaired)
{
    const KEXINT Lock = giCriticalNesting;
    const int Updates = mScreen->mMemoryToScreenCalls;
    const int Deep = 25;
    for (int i = 1; i <= Deep; ++i) {
        const KEXINT r = mScreen->BeginDraw(mWindow, KexRect(0, 0, 479, 271), 0);
        // Only brackets below KEX_DRAW_CONTEXTS are accepted. Deeper ones return KEX_DRAW_TOO_DEEP
        // but still raise the nesting count, so every EndDraw has its BeginDraw.
        EXPECT_EQ(r, i < KEX_DRAW_CONTEXTS ? 0 : KEX_DRAW_TOO_DEEP) << i;
        EXPECT_EQ(mScreen->DrawNesting(), (KEXUINT)i);
        mScreen->PutPixel(i, 5, RED);
    }
    // Each accepted bracket took the lock once; the refused ones took none.
    EXPECT_EQ(giCriticalNesting, Lock + KEX_DRAW_CONTEXTS - 1);
    for (int i = Deep; i >= 1; --i) {
        // The innermost brackets that count draw nothing; the 19 below still do.
        mScreen->PutPixel(i, 6, BLUE);
        mScreen->EndDraw();
        EXPECT_EQ(mScreen->DrawNesting(), (KEXUINT)(i - 1));
        // The lock count only starts falling once unwinding reaches the accepted brackets. At i =
        // Deep it is still KEX_DRAW_CONTEXTS - 1.
        EXPECT_EQ(giCriticalNesting, Lock + (i - 1 < KEX_DRAW_CONTEXTS - 1 ? i - 1 : KEX_DRAW_CONTEXTS - 1))
            << i;
    }
    EXPECT_EQ(giCriticalNesting, Lock);
    // Only the outermost EndDraw updates the screen, once.
    EXPECT_EQ(mScreen->mMemoryToScreenCalls, Updates + 1);
    for (int i = 1; i <= Deep; ++i) {
        // Pixels land only from brackets that were accepted, on the way in and on the way out.
        EXPECT_EQ(mScreen->SurfacePixel(i, 5) == RED, i < KEX_DRAW_CONTEXTS) << i;
        EXPECT_EQ(mScreen->SurfacePixel(i, 6) == BLUE, i < KEX_DRAW_CONTEXTS) << i;
    }
    // The stack is whole again: a new bracket draws.
    EXPECT_EQ(mScreen->BeginDraw(mWindow, KexRect(0, 0, 479, 271), 0), 0);
    mScreen->PutPixel(40, 5, GREEN);
    mScreen->EndDraw();
    EXPECT_EQ(mScreen->SurfacePixel(40, 5), GREEN);
    EXPECT_EQ(giCriticalNesting, Lock);
}

TEST_F(SurfaceTest, DrawingIntoAnOverlayStaysInsideIt)
{
    PaintBase(0xFF000000);
    const KEXINT s = mScreen->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 10, 10, 50, 60, -1, nullptr);
    // The window's viewports and clip cover the whole screen: only the
    // surface's own rectangle bounds what lands in it.
    EXPECT_EQ(mScreen->BeginDraw(mWindow, KexRect(0, 0, 479, 271), s), 0);
    // The clip is narrowed to the surface's rectangle: 50..59 x 60..69.
    EXPECT_EQ(mScreen->GetContext()->Clip, KexRect(50, 60, 59, 69));
    KexBrush Brush(RED, RED, BRUSH_FILL, 1);
    mScreen->Rectangle(KexRect(0, 0, 479, 271), Brush);
    mScreen->EndDraw();
    const DrawSurface* p = mScreen->FindSurface(s);
    // The surface records as invalid exactly the part that was drawn.
    EXPECT_EQ(p->Invalid, KexRect(50, 60, 59, 69));
    EXPECT_EQ(p->pScanPointers[0][50], RED);
    EXPECT_EQ(p->pScanPointers[9][59], RED);
    EXPECT_EQ(mScreen->Pixel(55, 65), RED);
    // Pixels just outside the overlay, on either side, keep the base's black.
    EXPECT_EQ(mScreen->SurfacePixel(49, 65), 0xFF000000u);
    EXPECT_EQ(mScreen->SurfacePixel(60, 70), 0xFF000000u);
}

TEST_F(SurfaceTest, SetSurfaceSizeMovesOrRecreates)
{
    PaintBase(0xFF000000);
    const KEXINT s = mScreen->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 10, 10, 0, 0, -1, nullptr);
    FillInto(s, KexRect(0, 0, 9, 9), RED);
    // At the same size, the surface only moves: both offsets follow the new position and the drawn
    // pixels are kept.
    mScreen->SetSurfaceSize(s, 10, 10, 50, 60);  // same size: moved, pixels kept
    DrawSurface* p = mScreen->FindSurface(s);
    EXPECT_EQ(p->DrawOffsetX, 50);
    EXPECT_EQ(p->DisplayOffsetY, 60);
    EXPECT_EQ(mScreen->Pixel(55, 65), RED);
    EXPECT_EQ(p->pScanPointers[0][50], RED);
    // A new size gets a new zeroed buffer.
    mScreen->SetSurfaceSize(s, 12, 8, 50, 60);  // new size: transparent again
    p = mScreen->FindSurface(s);
    EXPECT_EQ(p->pMap->Width, 12);
    EXPECT_EQ(p->pScanPointers[0][50], 0u);
    EXPECT_EQ(mScreen->Pixel(55, 65), 0u);  // opaque overlay copies its zeros
    // An unknown id is ignored.
    mScreen->SetSurfaceSize(77, 5, 5, 0, 0);  // unknown: nothing
}

TEST_F(SurfaceTest, CaptureAndRectMove)
{
    mScreen->BeginDraw(mWindow, KexRect(0, 0, 479, 271), 0);
    KexBrush Brush(RED, BLUE, BRUSH_FILL, 1);
    mScreen->Rectangle(KexRect(10, 10, 19, 14), Brush);
    KexCapture Cap;
    // The capture area starts left of the screen.
    KexRect Area(-3, 8, 21, 15);
    mScreen->Capture(&Cap, Area);
    EXPECT_TRUE(Cap.IsValid());
    EXPECT_EQ(Area.Left, 0);  // raised to 0 in the caller's rectangle
    // 22 is 21 - 0 + 1, once Left is raised to 0.
    EXPECT_EQ(Cap.Bitmap()->Width, 22);
    EXPECT_EQ(Cap.Bitmap()->Flags, 0);
    // The capture's top is row 8, so capture row 2 is screen row 10. That is the rectangle's top
    // edge, drawn in the line colour RED.
    EXPECT_EQ(((KEXCOLOR*)Cap.Bitmap()->pStart)[2 * 22 + 10], RED);
    // Screen 11,11 lies inside the rectangle's edge and carries the fill, BLUE.
    EXPECT_EQ(((KEXCOLOR*)Cap.Bitmap()->pStart)[3 * 22 + 11], BLUE);
    // Move the rectangle 30 right and 5 down.
    EXPECT_TRUE(mScreen->RectMove(KexRect(10, 10, 19, 14), KexRect(0, 0, 479, 271), 30, 5));
    mScreen->EndDraw();
    // RectMove's 30, 5 carries the old corner 10,10 to 40,15, and 19,14 to 49,19.
    EXPECT_EQ(mScreen->SurfacePixel(40, 15), RED);
    EXPECT_EQ(mScreen->SurfacePixel(41, 16), BLUE);
    EXPECT_EQ(mScreen->SurfacePixel(49, 19), RED);
    // After EndDraw the moved pixels have reached the frame too.
    EXPECT_EQ(mScreen->Pixel(41, 16), BLUE);
}

}  // namespace

// Viewports, invalidation, consolidation and the draw pass, down to the
// pixels of the memory screen.
#include "KexTestSupport.h"

using namespace kextest;

namespace {

// Each test gets a fresh Framework, so no windows, invalid requests or screen contents carry over
// from one test to the next.
class DrawTest : public ::testing::Test {
protected:
    Framework fw;
};

TEST_F(DrawTest, WindowInFrontSplitsTheFullScreenWindowIntoFourViewports)
{
    KexWindow* back = new KexWindow(KexRect(0, 0, 479, 271));
    KexWindow* front = new KexWindow(KexRect(120, 68, 359, 203));
    fw.PM()->Add(back, TRUE);
    fw.PM()->Add(front, TRUE);
    // The viewport lists are only built by a draw pass, so one pass has to run before they are
    // read. The back window keeps the four bands around the 120..359 x 68..203 front window.
    fw.PM()->DrawInvalid();
    // Each new record goes to the head of the list: reversed order of adding.
    EXPECT_EQ(ViewportRects(back),
              (std::vector<KexRect>{KexRect(0, 68, 119, 203), KexRect(360, 68, 479, 203),
                                    KexRect(0, 204, 479, 271), KexRect(0, 0, 479, 67)}));
    EXPECT_EQ(ViewportRects(front), (std::vector<KexRect>{KexRect(120, 68, 359, 203)}));
    EXPECT_TRUE(ViewportRects(fw.PM()).empty()) << "the desktop is covered";

    // Moving the front window regenerates the lists lazily.
    front->Resize(KexRect(0, 0, 239, 135));
    // Resize only marks where the viewport change starts. The lists are rebuilt by the next
    // DrawInvalid, which clears that mark again.
    EXPECT_NE(nullptr, fw.PM()->ViewportChangeStart());
    fw.PM()->DrawInvalid();
    EXPECT_EQ(nullptr, fw.PM()->ViewportChangeStart());
    // With the front window at 0..239 x 0..135, the back window keeps a right strip from x 240
    // over rows 0..135 and the full-width band from row 136 down.
    EXPECT_EQ(ViewportRects(back),
              (std::vector<KexRect>{KexRect(240, 0, 479, 135), KexRect(0, 136, 479, 271)}));
}

TEST_F(DrawTest, PoolGrowsByBlocksOf32)
{
    KexPresentationManager* pm = fw.PM();
    // The pool starts with one block of 32 records before any window exists.
    EXPECT_EQ(32u, pm->TotalViewports());
    KexWindow* w = new KexWindow(KexRect(0, 0, 479, 271));
    pm->Add(w, TRUE);
    pm->DrawInvalid();
    for (int i = 0; i < 40; i++) {
        // The 40 one-pixel rectangles at x = 0..39 do not overlap, so each one keeps its own
        // record. Since 40 is more than 32, one more block of 32 is added.
        w->Invalidate(KexRect(i, 0, i, 0));
    }
    // After the pass has drawn them, the same 40 requests reuse the freed records, so the total
    // stays 64.
    EXPECT_EQ(64u, pm->TotalViewports());
    pm->DrawInvalid();
    for (int i = 0; i < 40; i++) {
        w->Invalidate(KexRect(i, 0, i, 0));
    }
    EXPECT_EQ(64u, pm->TotalViewports()) << "records are recycled";
}

TEST_F(DrawTest, ConsolidationMergesAndTrimsRequests)
{
    KexPresentationManager* pm = fw.PM();
    KexWindow* w = new KexWindow(KexRect(0, 0, 479, 271));
    Probe* child = new Probe(KexRect(100, 100, 199, 199), 1);
    Probe* hidden = new Probe(KexRect(100, 100, 199, 199), 2);
    w->Add(child, TRUE);
    w->Add(hidden, FALSE);
    pm->Add(w, TRUE);
    pm->DrawInvalid();

    // The hidden probe was added with FALSE, so its request is dropped and never reaches the
    // invalid list.
    hidden->Invalidate(KexRect(0, 0, 10, 10));
    EXPECT_TRUE(InvalidRects(pm).empty()) << "hidden things do not invalidate";

    struct Case {
        const char* what;
        std::vector<std::pair<KexThing*, KexRect>> requests;
        std::vector<KexRect> expected;
    };
    // In the first case, the union of 90..150 and 140..250 is 90..250 x 90..160. Clipped to the
    // child's 100..199 square, that gives 100,100,199,160. In the trimming cases, the child keeps
    // only the part outside the window's request, e.g. columns 150..199.
    const std::vector<Case> cases = {
        {"one owner, overlapping: bounding rectangle clipped to the owner",
         {{child, KexRect(90, 90, 150, 150)}, {child, KexRect(140, 140, 250, 160)}},
         {KexRect(100, 100, 199, 160)}},
        {"one owner, apart: kept apart",
         {{child, KexRect(100, 100, 110, 110)}, {child, KexRect(150, 150, 160, 160)}},
         {KexRect(100, 100, 110, 110), KexRect(150, 150, 160, 160)}},
        {"child inside parent's request: dropped",
         {{w, KexRect(50, 50, 300, 300)}, {child, KexRect(100, 100, 199, 199)}},
         {KexRect(50, 50, 300, 271)}},
        {"child before parent, inside: dropped",
         {{child, KexRect(100, 100, 199, 199)}, {w, KexRect(50, 50, 300, 300)}},
         {KexRect(50, 50, 300, 271)}},
        {"child sticking out on the right only: trimmed",
         {{w, KexRect(0, 0, 149, 271)}, {child, KexRect(100, 100, 199, 199)}},
         {KexRect(0, 0, 149, 271), KexRect(150, 100, 199, 199)}},
        {"child sticking out at the bottom only: trimmed",
         {{w, KexRect(0, 0, 479, 149)}, {child, KexRect(100, 100, 199, 199)}},
         {KexRect(0, 0, 479, 149), KexRect(100, 150, 199, 199)}},
    };
    for (const Case& c : cases) {
        for (const auto& r : c.requests) r.first->Invalidate(r.second);
        // Consolidation is called on its own so the list can be inspected before DrawInvalid
        // consumes it.
        pm->ConsolidateInvalidList();
        EXPECT_EQ(c.expected, InvalidRects(pm)) << c.what;
        // Drawing empties the invalid list, so each case starts from nothing.
        pm->DrawInvalid();
    }
}

TEST_F(DrawTest, DrawPassPaintsInOrderThroughTheNearestOpaqueAncestor)
{
    KexPresentationManager* pm = fw.PM();
    ProbeWindow* w = new ProbeWindow(KexRect(0, 0, 479, 271));
    Probe* a = new Probe(KexRect(10, 10, 19, 19), 1);
    Probe* glass = new Probe(KexRect(50, 50, 59, 59), 2, STYLE_TRANSPARENT);
    w->Add(a, TRUE);
    w->Add(glass, TRUE);
    pm->Add(w, TRUE);
    pm->DrawInvalid();
    // The first pass drew everything. Clearing the records here keeps only the calls made by the
    // pass under test.
    w->mDraws.clear();
    a->Clear();
    int presents = fw.Screen()->mPresents;

    a->Invalidate();
    glass->Invalidate();
    pm->DrawInvalid();
    EXPECT_EQ(a->mDraws, (std::vector<KexRect>{KexRect(10, 10, 19, 19)}));
    // The transparent probe paints nothing itself. Its rectangle is handed to the nearest opaque
    // ancestor, the window, which records 50..59.
    EXPECT_EQ(w->mDraws, (std::vector<KexRect>{KexRect(50, 50, 59, 59)}))
        << "the transparent thing is redrawn through its window";
    EXPECT_EQ(presents + 1, fw.Screen()->mPresents) << "one present per pass";
    EXPECT_EQ(nullptr, pm->InvalidList());

    // With the invalid list empty, the pass has nothing to draw and must not present.
    pm->DrawInvalid();
    EXPECT_EQ(presents + 1, fw.Screen()->mPresents) << "nothing to draw, nothing presented";
}

TEST_F(DrawTest, RequestsFromTheThingBeingDrawnAreIgnored)
{
    struct SelfInvalidating : Probe {
        SelfInvalidating(Probe* other) : Probe(KexRect(0, 0, 9, 9), 1), other(other) {}
        void Draw(const KexRect& Invalid) override
        {
            Probe::Draw(Invalid);
            Invalidate();                               // ignored
            // The post-increment makes only the first Draw call invalidate the other probe. That
            // request is drawn later in the same pass, not in a new one.
            if (draws++ == 0) other->Invalidate();      // drawn in the same pass
        }
        Probe* other;
        int draws = 0;
    };
    KexPresentationManager* pm = fw.PM();
    KexWindow* w = new KexWindow(KexRect(0, 0, 479, 271));
    Probe* other = new Probe(KexRect(100, 0, 109, 9), 2);
    SelfInvalidating* s = new SelfInvalidating(other);
    w->Add(other, TRUE);
    w->Add(s, TRUE);
    pm->Add(w, TRUE);
    pm->DrawInvalid();
    s->Clear();
    other->Clear();
    // This resets the counter that the setup pass advanced, so the measured pass is again the
    // first draw.
    s->draws = 0;
    s->Invalidate();
    pm->DrawInvalid();
    // The thing's request for itself, made while it was being drawn, was ignored, so it is drawn
    // exactly once.
    EXPECT_EQ(1u, s->mDraws.size());
    EXPECT_EQ(1u, other->mDraws.size());
    EXPECT_EQ(nullptr, pm->InvalidList());
}

TEST_F(DrawTest, WindowFillsClientAndCentresItsWallpaper)
{
    KexPresentationManager* pm = fw.PM();
    // A 100 x 50 wallpaper of one colour, installed under id 65.
    std::vector<KEXCOLOR> pixels(100 * 50, 0xFF123456u);
    // The bitmap points into the vector's storage, so the resource must be removed before pixels
    // goes out of scope.
    KexBitmap paper = {0, 32, 100, 50, 0, reinterpret_cast<KEXUBYTE*>(pixels.data())};
    KexResourceManager::AddResource(65, &paper, 0, FALSE);
    // With FRAME_NONE, the centring figures below assume the client area is the whole 480 x 272
    // screen.
    KexWindow* w = new KexWindow(KexRect(0, 0, 479, 271), FRAME_NONE);
    w->SetWallpaper(65, 0);
    pm->Add(w, TRUE);
    pm->DrawInvalid();
    MemScreen* s = fw.Screen();
    const KEXCOLOR client = KexResourceManager::GetColor(CID_CLIENT);
    // The wallpaper is centred: (480 - 100) / 2 = 190 and (272 - 50) / 2 = 111, so it covers x
    // 190..289 and y 111..160. The pixels just outside each edge keep the client colour.
    EXPECT_EQ(client, s->Pixel(189, 111));
    EXPECT_EQ(0xFF123456u, s->Pixel(190, 111));
    EXPECT_EQ(0xFF123456u, s->Pixel(289, 160));
    EXPECT_EQ(client, s->Pixel(290, 160));
    EXPECT_EQ(client, s->Pixel(190, 110));
    EXPECT_EQ(client, s->Pixel(0, 0));

    // A window in front paints over it; what lies under it is not drawn.
    KexWindow* front = new KexWindow(KexRect(200, 100, 219, 119), FRAME_NONE);
    front->SetColor(0, CID_BLACK);
    pm->Add(front, TRUE);
    pm->DrawInvalid();
    EXPECT_EQ(KexResourceManager::GetColor(CID_BLACK), s->Pixel(210, 115));
    // Column 199 lies left of the front window (200..219) but inside the wallpaper, so it still
    // shows the wallpaper.
    EXPECT_EQ(0xFF123456u, s->Pixel(199, 115));
    // Clearing id 65 keeps later tests from reaching the freed pixels.
    KexResourceManager::AddResource(65, (const KexBitmap*)nullptr, 0, FALSE);
}

TEST_F(DrawTest, BracketsClipToViewportsAndCountNesting)
{
    KexScreen* screen = fw.Screen();
    KexRect any(0, 0, 10, 10);
    // A bracket opened on the presentation manager returns -1. It still counts one level of
    // nesting.
    EXPECT_EQ(-1, screen->BeginDraw(fw.PM(), any, -1));
    EXPECT_EQ(1u, screen->DrawNesting());
    screen->PutPixel(5, 5, 0xFFFFFFFF);
    int calls = fw.Screen()->mMemoryToScreenCalls;
    screen->EndDraw();
    EXPECT_EQ(0u, screen->DrawNesting());
    // Closing the outermost bracket copies memory to the screen exactly once.
    EXPECT_EQ(calls + 1, fw.Screen()->mMemoryToScreenCalls);
    screen->EndDraw();  // without a bracket: nothing
    EXPECT_EQ(0u, screen->DrawNesting());

    Probe orphan(KexRect(0, 0, 9, 9));
    // The probe was never added to a window, so it has no viewport list and BeginDraw returns -3.
    // The EndDraw after it is still called to balance the bracket.
    EXPECT_EQ(-3, screen->BeginDraw(&orphan, any, 0)) << "no viewport list";
    screen->EndDraw();

    KexWindow* w = new KexWindow(KexRect(0, 0, 479, 271));
    fw.PM()->Add(w, TRUE);
    fw.PM()->DrawInvalid();
    KexRect outside(300, 300, 310, 310);
    // The bracket clips to 0..99 x 0..99 inside the window's viewport, so the 300..310 rectangle
    // is rejected. The write at x 150 lands outside the bracket and never reaches the surface.
    EXPECT_EQ(0, screen->BeginDraw(w, KexRect(0, 0, 99, 99), 0));
    EXPECT_FALSE(screen->ClipRect(outside));
    screen->PutPixel(50, 50, 0xFF00FF00);
    screen->PutPixel(150, 50, 0xFF00FF00);  // outside the bracket
    screen->EndDraw();
    EXPECT_EQ(0xFF00FF00u, fw.Screen()->SurfacePixel(50, 50));
    EXPECT_NE(0xFF00FF00u, fw.Screen()->SurfacePixel(150, 50));
}

TEST_F(DrawTest, RectMoveOutsideTheClipMovesNothing)
{
    KexWindow* w = new KexWindow(KexRect(0, 0, 479, 271));
    fw.PM()->Add(w, TRUE);
    fw.PM()->DrawInvalid();
    KexScreen* screen = fw.Screen();
    EXPECT_FALSE(screen->RectMove(KexRect(0, 0, 9, 9), KexRect(0, 0, 9, 9), 2, 0))
        << "outside a bracket nothing is drawable";
    screen->BeginDraw(w, KexRect(0, 0, 99, 99), 0);
    // The source at 200..209 lies outside the 0..99 clip. The call returns TRUE, but no pixel is
    // moved.
    EXPECT_TRUE(screen->RectMove(KexRect(200, 200, 209, 209), KexRect(200, 200, 260, 260), 5, 5));
    screen->PutPixel(10, 10, 0xFFABCDEF);
    // This shifts the one pixel at (10, 10) three columns right, so the colour should turn up at
    // (13, 10).
    EXPECT_TRUE(screen->RectMove(KexRect(10, 10, 10, 10), KexRect(0, 0, 99, 99), 3, 0));
    screen->EndDraw();
    EXPECT_EQ(0xFFABCDEFu, fw.Screen()->SurfacePixel(13, 10));
}

}  // namespace

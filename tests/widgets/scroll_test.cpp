// Scroll bars: limits, thumb length and position, paging and end-button
// steps with their reports, dragging the thumb, and a window's automatic
// vertical bar driven by the pen.
#include <functional>

#include "WidgetTestSupport.h"
#include "widgets/KexHScroll.h"
#include "widgets/KexScrollThumb.h"
#include "widgets/KexVScroll.h"

using namespace kextest;

namespace {

KexScrollInfo Info(int Min, int Max, int Current, int Step, int Visible)
{
    KexScrollInfo i;
    i.Min = Min;
    i.Max = Max;
    i.Current = Current;
    i.Step = Step;
    i.Visible = Visible;
    return i;
}

class Scroll : public WidgetFixture {
protected:
    // A window with an automatic vertical bar and Rows children 30 rows
    // high, 40 apart, from 10 rows below its top; Added(i) runs after each.
    ScrollProbe* RowWindow(int Rows, std::vector<Probe*>& kids, std::function<void(ScrollProbe*, int)> Added = {})
    {
        ScrollProbe* w = new ScrollProbe(KexRect(40, 20, 339, 219));
        w->SetScrollMode(WSM_AUTOVSCROLL);
        for (int i = 0; i < Rows; i++) {
            kids.push_back(new Probe(KexRect(50, 30 + 40 * i, 300, 59 + 40 * i)));
            w->Add(kids.back(), TRUE);
            if (Added) Added(w, i);
        }
        return w;
    }
};

TEST_F(Scroll, CheckScrollLimitsKeepsTheViewInsideTheContent)
{
    struct Case {
        int min, max, visible, current, expect;
    } cases[] = {
        {0, 99, 10, 95, 90}, {0, 99, 10, -5, 0}, {0, 99, 10, 40, 40},
        {0, 5, 10, 3, 0},    {0, 5, 10, -2, 0},  {20, 219, 50, 500, 170},
    };
    KexVScroll bar(NULL);
    for (const Case& c : cases) {
        KexScrollInfo i = Info(c.min, c.max, c.current, 1, c.visible);
        bar.Reset(&i);
        bar.CheckScrollLimits();
        EXPECT_EQ(bar.GetScrollInfo().Current, c.expect) << c.min << " " << c.max << " " << c.current;
    }
}

TEST_F(Scroll, ThumbLengthAndPositionFollowTheVisibleShare)
{
    struct Case {
        bool vertical;
        int max, visible, current;
        int start, end;  // thumb edges along the bar
    } cases[] = {
        {true, 399, 100, 150, 79, 120},   // Avail 167, length 41
        {true, 399, 100, 0, 16, 57},
        {true, 399, 100, 300, 142, 183},  // at the end of its travel
        {true, 399, 120, 0, 16, 66},      // length 50
        {false, 399, 120, 0, 16, 65},     // horizontal: length 49
        {true, 50, 100, 0, 16, 183},      // content fits: the whole track
        {true, 399, 1, 0, 16, 32},        // never shorter than ThumbWidth
    };
    for (const Case& c : cases) {
        KexScroll* bar = c.vertical ? (KexScroll*)new KexVScroll(NULL) : new KexHScroll(NULL);
        bar->Resize(c.vertical ? KexRect(0, 0, 15, 199) : KexRect(0, 0, 199, 15));
        bar->CreateButtons();
        KexScrollInfo i = Info(0, c.max, c.current, 1, c.visible);
        bar->Reset(&i);
        const KexRect& t = bar->Thumb()->GetReal();
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.max << " " << c.visible << " "
                                        << c.current);
        EXPECT_EQ(c.vertical ? t.Top : t.Left, c.start);
        EXPECT_EQ(c.vertical ? t.Bottom : t.Right, c.end);
        // Across the bar the thumb is ThumbWidth thick.
        EXPECT_EQ(c.vertical ? t.Width() : t.Height(), 16);
        delete bar;
    }
}

// A bar beside a recording window, with a fixed position record.
class BarInWindow : public Scroll {
protected:
    void SetUp() override
    {
        win = new ScrollProbe(KexRect(100, 20, 399, 219));
        fw.PM()->Add(win, TRUE);
        bar = new KexVScroll(NULL);
        win->Add(bar, TRUE);
        fw.Pump();
        bar->Resize(KexRect(400, 20, 415, 219));
        KexScrollInfo i = Info(0, 399, 150, 10, 100);
        bar->Reset(&i);
        win->Reports.clear();
    }
    void Send(KexThing* to, KEXUSHORT Type, int x = 0, int y = 0)
    {
        KexMessage m(to, Type);
        m.pSource = nullptr;
        m.Param = 0;
        m.Point.Set(x, y);
        to->Message(m);
    }
    ScrollProbe* win = nullptr;
    KexVScroll* bar = nullptr;
};

TEST_F(BarInWindow, TrackClicksPageByTheVisibleAmountAndAlwaysReport)
{
    ASSERT_EQ(bar->Thumb()->GetReal().Top, 99);
    Send(bar, PM_LBUTTONDOWN, 407, 50);  // above the thumb
    EXPECT_EQ(bar->GetScrollInfo().Current, 50);
    const KexRect t = bar->Thumb()->GetReal();
    Send(bar, PM_LBUTTONDOWN, 407, (t.Top + t.Bottom) / 2);  // on the thumb's own height
    Send(bar, PM_LBUTTONDOWN, 407, 210);                     // below: clamped at the end
    ASSERT_EQ(win->Reports.size(), 3u);
    EXPECT_EQ(win->Reports[0].Type, PM_VSCROLL);
    EXPECT_EQ(win->Reports[0].New, 50);
    EXPECT_EQ(win->Reports[0].Old, 150);
    EXPECT_EQ(win->Reports[1].New, 50);
    EXPECT_EQ(win->Reports[1].Old, 50);
    EXPECT_EQ(win->Reports[2].New, 150);
    EXPECT_EQ(bar->Thumb()->GetReal().Top, 99);
}

TEST_F(BarInWindow, EndButtonsStepAndStopAtTheLimits)
{
    KEXUSHORT up = KexSignalType(IDB_UPBUTTON, PSF_CLICKED);
    KEXUSHORT down = KexSignalType(IDB_DOWNBUTTON, PSF_CLICKED);
    EXPECT_EQ(up, 0xBE84);
    EXPECT_EQ(down, 0xBE94);
    KexScrollInfo i = Info(0, 399, 0, 10, 100);
    bar->Reset(&i);
    Send(bar, up);  // at Min: nothing changes, nothing is sent
    EXPECT_TRUE(win->Reports.empty());
    Send(bar, down);
    Send(bar, down);
    ASSERT_EQ(win->Reports.size(), 2u);
    EXPECT_EQ(win->Reports[1].New, 20);
    EXPECT_EQ(win->Reports[1].Old, 10);
    // Both end buttons exist, one bar width long, at the two ends.
    KexThing* b1 = bar->Find(IDB_UPBUTTON, TRUE);
    KexThing* b2 = bar->Find(IDB_DOWNBUTTON, TRUE);
    ASSERT_TRUE(b1 && b2);
    EXPECT_EQ(b1->GetReal(), KexRect(400, 20, 415, 35));
    EXPECT_EQ(b2->GetReal(), KexRect(400, 204, 415, 219));
}

TEST_F(BarInWindow, DraggingTheThumbPastTheEndStopsAtTheTrackAndScrollsToTheEnd)
{
    KexScrollThumb* thumb = bar->Thumb();
    const KexRect start = thumb->GetReal();
    Send(thumb, PM_LBUTTONDOWN, 407, start.Top + 5);
    EXPECT_TRUE(thumb->IsMoving());
    Send(thumb, PM_POINTER_MOVE, 407, start.Top + 1000);
    EXPECT_EQ(thumb->GetReal().Bottom, 219 - 16);  // MaxOffset above the bar's end
    EXPECT_EQ(thumb->GetReal().Height(), start.Height());
    EXPECT_TRUE(win->Reports.empty());  // the window does not track the drag
    Send(thumb, PM_LBUTTONUP, 407, start.Top + 1000);
    EXPECT_FALSE(thumb->IsMoving());
    ASSERT_EQ(win->Reports.size(), 1u);
    EXPECT_EQ(win->Reports[0].New, 300);  // Max - Visible + 1
    EXPECT_EQ(win->Reports[0].Old, 150);
    // Dragging back up past the start stops MinOffset below the top.
    Send(thumb, PM_LBUTTONDOWN, 407, thumb->GetReal().Top + 1);
    Send(thumb, PM_POINTER_MOVE, 407, -500);
    EXPECT_EQ(thumb->GetReal().Top, 20 + 16);
    Send(thumb, PM_LBUTTONUP, 407, -500);
    EXPECT_EQ(bar->GetScrollInfo().Current, 0);
}

// A thumb pressed and released where it stands, or dragged back to where the
// drag began, scrolls nothing, whatever its place reads back as.
TEST_F(BarInWindow, AThumbThatEndsWhereItBeganReportsNothing)
{
    for (int current : {150, 37, 299}) {
        KexScrollInfo i = Info(0, 399, current, 10, 100);
        bar->Reset(&i);
        win->Reports.clear();
        KexScrollThumb* thumb = bar->Thumb();
        const KexRect start = thumb->GetReal();
        Send(thumb, PM_LBUTTONDOWN, 407, start.Top + 3);
        Send(thumb, PM_LBUTTONUP, 407, start.Top + 3);
        Send(thumb, PM_LBUTTONDOWN, 407, start.Top + 3);
        Send(thumb, PM_POINTER_MOVE, 407, start.Top + 40);
        Send(thumb, PM_POINTER_MOVE, 407, start.Top + 3);
        Send(thumb, PM_LBUTTONUP, 407, start.Top + 3);
        EXPECT_TRUE(win->Reports.empty()) << current;
        EXPECT_EQ(bar->GetScrollInfo().Current, current);
        EXPECT_EQ(thumb->GetReal(), start);
    }
}

TEST_F(Scroll, WindowGrowsABarWhenChildrenOverflowAndScrollsThemByThePen)
{
    std::vector<Probe*> kids;
    ScrollProbe* w = RowWindow(10, kids, [](ScrollProbe* w, int i) {
        // Five rows (30..219) still fit the 200-row client area.
        EXPECT_EQ(w->VScroll() != nullptr, i >= 5) << i;
    });
    fw.PM()->Add(w, TRUE);
    fw.Pump();
    ASSERT_NE(w->VScroll(), nullptr);
    EXPECT_EQ(w->GetClient().Right, 339 - 16);
    EXPECT_EQ(w->VScroll()->GetReal(), KexRect(324, 20, 339, 219));
    // Shown, the content keeps the room above its first row.
    EXPECT_EQ(kids[0]->GetReal().Top, 30);
    EXPECT_EQ(w->VScroll()->GetScrollInfo().Min, 20);
    Redraw();
    // The down button (signal on down) steps by a tenth of the client height.
    Tap(331, 212);
    EXPECT_EQ(kids[0]->GetReal().Top, 10);
    // Paging below the thumb runs to the end of the content.
    const KexRect t = w->VScroll()->Thumb()->GetReal();
    Tap(331, t.Bottom + 3);
    EXPECT_EQ(kids[9]->GetReal().Bottom, 219);
    // Dragging the thumb to the top brings the content back.
    const KexRect t2 = w->VScroll()->Thumb()->GetReal();
    Down(331, t2.Top + 2);
    Move(331, 0);
    Up(331, 0);
    EXPECT_EQ(kids[0]->GetReal().Top, 30);
    Tap(331, 212);
    // Once the children fit again the bar goes, the client area returns and
    // the children go back to the start.
    for (int i = 3; i < 10; i++) w->Destroy(kids[i]);
    EXPECT_TRUE(w->CheckAutoScroll());
    EXPECT_EQ(w->VScroll(), nullptr);
    EXPECT_EQ(w->GetClient().Right, 339);
    fw.Pump();
    EXPECT_EQ(kids[0]->GetReal().Top, 30);
}

// Bars that appear keep the margins the children were placed with, on both
// axes, and scrolling there and back returns them exactly.
TEST_F(Scroll, BarsThatAppearKeepTheContentsMargins)
{
    ScrollProbe* w = new ScrollProbe(KexRect(40, 20, 239, 169), FRAME_RECESSED);
    w->SetScrollMode(WSM_AUTOVSCROLL | WSM_AUTOHSCROLL);
    std::vector<Probe*> kids;
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 4; c++) {
            kids.push_back(new Probe(KexRect(50 + 90 * c, 30 + 50 * r, 129 + 90 * c, 69 + 50 * r)));
            w->Add(kids.back(), TRUE);
        }
    fw.PM()->Add(w, TRUE);
    fw.Pump();
    ASSERT_TRUE(w->VScroll() && w->HScroll());
    EXPECT_EQ(kids[0]->GetReal(), KexRect(50, 30, 129, 69));
    for (int n = 0; n < 3; n++) {
        const KexRect v = w->VScroll()->GetReal();
        Tap(v.Left + 8, v.Bottom - 4);  // down
        const KexRect h = w->HScroll()->GetReal();
        Tap(h.Right - 4, h.Top + 8);    // right
    }
    EXPECT_LT(kids[0]->GetReal().Top, 30);
    EXPECT_LT(kids[0]->GetReal().Left, 50);
    for (int n = 0; n < 5; n++) {
        const KexRect v = w->VScroll()->GetReal();
        Tap(v.Left + 8, v.Top + 4);     // up
        const KexRect h = w->HScroll()->GetReal();
        Tap(h.Left + 4, h.Top + 8);     // left
    }
    EXPECT_EQ(kids[0]->GetReal(), KexRect(50, 30, 129, 69));
}

// A tiled wallpaper moves with the scrolled content, and a centred one stays
// in the middle of the client (so no pixel of it may be moved): either way
// what the scroll leaves on the screen is what a full redraw paints.
TEST_F(Scroll, WallpaperAfterAScrollIsWhatAFullRedrawPaints)
{
    std::vector<KEXCOLOR> pixels(5 * 7);  // 5 wide, 7 high
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = 0xFF000000u | (KEXCOLOR)(i * 0x070503u);
    KexBitmap tile = {0, 32, 5, 7, 0, reinterpret_cast<KEXUBYTE*>(pixels.data())};
    KexResourceManager::AddResource(90, &tile, 0, FALSE);
    for (int tiled : {1, 0}) {
        SCOPED_TRACE(tiled ? "tiled" : "centred");
        KexWindow* w = new KexWindow(KexRect(40, 20, 339, 219), FRAME_NONE);
        w->SetScrollMode(WSM_AUTOVSCROLL);
        w->SetWallpaper(90, tiled);
        for (int i = 0; i < 10; i++) w->Add(new Probe(KexRect(50, 20 + 40 * i, 60, 29 + 40 * i)), TRUE);
        fw.PM()->Add(w, TRUE);
        fw.Pump();
        Redraw();
        ASSERT_NE(w->VScroll(), nullptr);
        auto Client = [&]() {
            std::vector<KEXCOLOR> out;
            for (int y = 20; y <= 219; y++)
                for (int x = 40; x < w->GetClient().Right; x++) out.push_back(fw.Screen()->Pixel(x, y));
            return out;
        };
        const KexRect v = w->VScroll()->GetReal();
        for (int n = 0; n < 2; n++) {
            Tap(v.Left + 8, v.Bottom - 4);  // 20 rows down: not a whole number of tiles
            Redraw();
            std::vector<KEXCOLOR> scrolled = Client();
            if (tiled) {
                EXPECT_EQ(fw.Screen()->Pixel(45, 20), pixels[(size_t)((20 * (n + 1)) % 7) * 5]);
            }
            fw.PM()->KexThing::Invalidate();
            Redraw();
            EXPECT_TRUE(scrolled == Client()) << "after step " << n;
        }
        fw.PM()->Destroy(w);
        fw.Pump();
    }
    KexResourceManager::AddResource(90, (const KexBitmap*)nullptr, 0, FALSE);
}

// The corner between the two bars is painted only inside the area being
// redrawn: a redraw of a strip across its lowest rows leaves the rows above
// as they were (they showed whatever lay over the corner).
TEST_F(Scroll, TheCornerBetweenTheBarsIsPaintedOnlyWhereRedrawn)
{
    KexWindow* w = new KexWindow(KexRect(40, 20, 339, 219), FRAME_NONE);
    w->SetScrollMode(WSM_AUTOVSCROLL | WSM_AUTOHSCROLL);
    w->Add(new Probe(KexRect(50, 30, 500, 400)), TRUE);
    fw.PM()->Add(w, TRUE);
    fw.Pump();
    Redraw();
    ASSERT_NE(w->VScroll(), nullptr);
    ASSERT_NE(w->HScroll(), nullptr);
    const KexRect Corner(w->VScroll()->GetReal().Left, w->HScroll()->GetReal().Top,
                         w->VScroll()->GetReal().Right, w->HScroll()->GetReal().Bottom);
    ASSERT_GT(Corner.Height(), 4);
    const KEXCOLOR Marker = 0xFF123456u;
    for (int y = Corner.Top; y <= Corner.Bottom; y++)
        for (int x = Corner.Left; x <= Corner.Right; x++) fw.Screen()->SetSurfacePixel(x, y, Marker);
    w->Invalidate(KexRect(Corner.Left - 20, Corner.Bottom - 1, Corner.Right, Corner.Bottom));
    Redraw();
    EXPECT_EQ(Marker, fw.Screen()->SurfacePixel(Corner.Left + 2, Corner.Top + 1)) << "above the redrawn strip";
    EXPECT_NE(Marker, fw.Screen()->SurfacePixel(Corner.Left + 2, Corner.Bottom)) << "inside it";
}

// A bar that goes while the queue is full still brings the children back.
TEST_F(Scroll, ChildrenComeBackWhenTheBarGoesWithAFullQueue)
{
    std::vector<Probe*> kids;
    ScrollProbe* w = RowWindow(8, kids);
    fw.PM()->Add(w, TRUE);
    fw.Pump();
    const KexRect v = w->VScroll()->GetReal();
    Tap(v.Left + 8, v.Bottom - 4);
    Tap(v.Left + 8, v.Bottom - 4);
    ASSERT_EQ(kids[0]->GetReal().Top, -10);
    KexMessage Filler(w, PM_DRAW);
    while (fw.Queue()->Push(&Filler)) {
    }
    for (int i = 3; i < 8; i++) w->Destroy(kids[i]);
    EXPECT_TRUE(w->CheckAutoScroll());
    EXPECT_EQ(w->VScroll(), nullptr);
    EXPECT_EQ(kids[0]->GetReal().Top, 30);
    fw.Pump();
    EXPECT_EQ(kids[0]->GetReal().Top, 30);
}

}  // namespace

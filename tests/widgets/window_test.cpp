// Window: minimising to an icon (with and without an icon of its own, with
// a full queue) and resizing by the border with steps still queued.
#include "WidgetTestSupport.h"
#include "widgets/KexIcon.h"

using namespace kextest;

namespace {

class Counted : public KexWindow {
public:
    Counted() : KexWindow(KexRect(100, 50, 199, 149), FRAME_THICK) { sAlive++; }
    ~Counted() override { sAlive--; }
    static int sAlive;
};
int Counted::sAlive = 0;

class Windows : public WidgetFixture {
protected:
    void SetUp() override
    {
        pixels.assign(24 * 16, 0xFF3366CCu);
        icon = {0, 32, 24, 16, 0, reinterpret_cast<KEXUBYTE*>(pixels.data())};
        KexResourceManager::AddResource(BID_WIN_ICON, &icon, 0, FALSE);
        host = new KexWindow(KexRect(0, 0, 479, 271));
        fw.PM()->Add(host, TRUE);
        fw.Pump();
    }
    void TearDown() override { KexResourceManager::AddResource(BID_WIN_ICON, (const KexBitmap*)nullptr, 0, FALSE); }
    KexIcon* FirstIcon()
    {
        for (KexThing* p = host->First(); p; p = p->Next())
            if (p->Type() == OBJ_ICON) return static_cast<KexIcon*>(p);
        return nullptr;
    }
    void FillQueue()
    {
        KexMessage Filler(host, PM_DRAW);
        while (fw.Queue()->Push(&Filler)) {
        }
    }
    std::vector<KEXCOLOR> pixels;
    KexBitmap icon;
    KexWindow* host = nullptr;
};

// Minimised with the queue full or not, the window always ends as an icon
// that can be tapped (the default icon when it has none of its own), and the
// icon brings it back.
TEST_F(Windows, MinimisingAlwaysLeavesAnIconThatBringsTheWindowBack)
{
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full queue" : "room in the queue");
        KexWindow* w = new KexWindow(KexRect(100, 50, 199, 149), FRAME_THICK);
        w->SetId(7);
        host->Add(w, TRUE);
        fw.Pump();
        if (full) FillQueue();
        KexMessage min(w, PM_MINIMIZE);
        w->Message(min);
        EXPECT_EQ(w->Parent(), nullptr);
        fw.Pump();
        KexIcon* i = FirstIcon();
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->GetProxy(), w);
        EXPECT_EQ(i->GetIcon(), (KEXUINT)BID_WIN_ICON);
        EXPECT_EQ(i->GetId(), 7);
        EXPECT_GE(i->GetReal().Width(), 24);
        EXPECT_GE(i->GetReal().Height(), 16);
        Redraw();
        EXPECT_EQ(fw.Screen()->Pixel(i->GetReal().Left + 5, i->GetReal().Top + 5), 0xFF3366CCu);
        Tap(i->GetReal().Left + 5, i->GetReal().Top + 5);
        fw.Pump();
        EXPECT_EQ(w->Parent(), host);
        EXPECT_EQ(FirstIcon(), nullptr);
        host->Destroy(w);
    }
}

// A window minimised just before its parent goes, with nothing pumped in
// between, goes with the parent and its icon.
TEST_F(Windows, AMinimisedWindowGoesWithItsParent)
{
    KexWindow* page = new KexWindow(KexRect(0, 0, 479, 237));
    host->Add(page, TRUE);
    Counted* w = new Counted;
    page->Add(w, TRUE);
    fw.Pump();
    KexMessage min(w, PM_MINIMIZE);
    w->Message(min);
    host->Destroy(page);
    fw.Pump();
    EXPECT_EQ(Counted::sAlive, 0);
}

// Each step of a border drag builds on the rectangle the previous step asked
// for; the shrink limit does too, so steps still queued never turn the
// window inside out.
TEST_F(Windows, QueuedResizeStepsNeverShrinkPastTheLimit)
{
    struct Case {
        KEXUBYTE edge;
        int x, y, dx, dy;  // press point and the shift of each step
    } cases[] = {
        {MOVE_LEFT, 101, 110, 40, 0},
        {MOVE_RIGHT, 148, 110, -40, 0},
        {MOVE_TOP, 120, 101, 0, 40},
        {MOVE_BOTTOM, 120, 148, 0, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.edge);
        KexWindow* w = new KexWindow(KexRect(100, 100, 149, 149), FRAME_THICK);
        host->Add(w, TRUE);
        fw.Pump();
        const KexRect client = w->GetClient();
        auto Dispatch = [&](KEXUSHORT Type, int x, int y) {
            KexMessage m(Type);
            m.Point.Set(x, y);
            fw.PM()->DispatchMessage(fw.PM(), &m);
        };
        Dispatch(PM_LBUTTONDOWN, c.x, c.y);
        ASSERT_EQ(w->MoveMode(), c.edge);
        for (int n = 1; n <= 3; n++) Dispatch(PM_POINTER_MOVE, c.x + n * c.dx, c.y + n * c.dy);
        Dispatch(PM_LBUTTONUP, c.x + 3 * c.dx, c.y + 3 * c.dy);
        fw.Pump();
        const KexRect r = w->GetReal();
        // The client area keeps 4 columns, or its whole height less nothing:
        // it never gets smaller than that, and never negative.
        if (c.dx) {
            EXPECT_EQ(r.Width(), 50 - (client.Width() - 4));
            EXPECT_EQ(c.edge == MOVE_LEFT ? r.Right : r.Left, c.edge == MOVE_LEFT ? 149 : 100);
        } else {
            EXPECT_EQ(r.Height(), 50 - client.Height());
            EXPECT_EQ(c.edge == MOVE_TOP ? r.Bottom : r.Top, c.edge == MOVE_TOP ? 149 : 100);
        }
        EXPECT_GT(w->GetClient().Width(), 0);
        host->Destroy(w);
    }
}

}  // namespace

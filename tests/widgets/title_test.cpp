// Title bar, decorated window and dialog: the bar's geometry and buttons,
// dragging and maximising through the pen, the system menu, repainting on
// focus changes, room made for bars, and the dialog's reports.
#include "WidgetTestSupport.h"
#include "widgets/KexDialog.h"
#include "widgets/KexIconButton.h"
#include "widgets/KexMenuButton.h"
#include "widgets/KexTextButton.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTitle.h"

using namespace kextest;

namespace {

const KEXCHAR* K(const char16_t* s) { return reinterpret_cast<const KEXCHAR*>(s); }

const KEXULONG ALL_BUTTONS = STYLE_COPY_TEXT | TITLE_SYSTEM_MENU | TITLE_CLOSE | TITLE_MIN_MAX;

class Titles : public WidgetFixture {
protected:
    KexDecoratedWindow* Window(KEXULONG TitleStyle, const KexRect& Rect = KexRect(100, 50, 300, 200))
    {
        KexDecoratedWindow* w = new KexDecoratedWindow(FRAME_THICK);
        w->Resize(Rect);
        w->InitClient();
        w->Add(new KexTitle(K(u"Title"), TitleStyle), TRUE);
        fw.PM()->Add(w, TRUE);
        fw.Pump();
        Redraw();
        return w;
    }
};

// The bar's height (its last row, counted from 0) is the title font's cell
// and two rows, raised to the scroll bars' 16 pixels and 9 when lower: 25 for
// the built-in 16-row font (as for any cell up to 23 rows), 32 for a 30-row
// one.
TEST_F(Titles, BarFitsTheFrameAndItsFont)
{
    const KexFont* pBuiltIn = KexResourceManager::GetFont(FID_TITLE);
    ASSERT_EQ(pBuiltIn->CharHeight, 16);
    std::vector<KEXUBYTE> TallRows(size_t(30) * pBuiltIn->BytesPerLine, 0);
    std::copy(pBuiltIn->pData, pBuiltIn->pData + size_t(16) * pBuiltIn->BytesPerLine, TallRows.begin());
    KexFont Tall = *pBuiltIn;
    Tall.CharHeight = 30;
    Tall.LineHeight = 30;
    Tall.pData = TallRows.data();
    const struct { const char* What; KexFont* pFont; int Height; } Cases[] = {
        {"built-in font", nullptr, 25},
        {"30-row font", &Tall, 32},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.What);
        if (c.pFont) KexResourceManager::AddResource(FID_TITLE, c.pFont, 0, FALSE);
        KexDecoratedWindow* plain = Window(STYLE_COPY_TEXT);
        KexTitle* t = plain->Title();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->BarHeight(), c.Height);
        EXPECT_EQ(t->GetReal(), KexRect(104, 54, 297, 54 + c.Height));  // inside the thick frame
        EXPECT_EQ(t->GetClient().Right, 297 - 4);
        EXPECT_EQ(t->First(), nullptr);
        EXPECT_EQ(plain->GetClient().Top, 55 + c.Height + 1);  // the client area starts below the bar
        fw.PM()->Destroy(plain);
        fw.Pump();
    }
}

// The buttons from the right edge: close 6 pixels in, then maximise and
// minimise, each 18 wide and 19 high, 4 rows below the bar's top; the text
// ends 4 pixels before the last of them.
TEST_F(Titles, BarLaysOutItsButtons)
{
    KexDecoratedWindow* full = Window(ALL_BUTTONS, KexRect(100, 50, 300, 200));
    KexTitle* t = full->Title();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->CloseButton()->GetReal(), KexRect(274, 58, 291, 76));
    EXPECT_EQ(t->MaxButton()->GetReal(), KexRect(256, 58, 273, 76));
    EXPECT_EQ(t->MinButton()->GetReal(), KexRect(238, 58, 255, 76));
    EXPECT_EQ(t->SysButton()->GetReal(), KexRect(110, 58, 125, 73));
    EXPECT_EQ(t->GetClient().Right, 234);
}

TEST_F(Titles, SystemMenuEntriesFollowTheButtonStyle)
{
    struct Case {
        KEXULONG style;
        bool close, minmax;
    } cases[] = {
        {STYLE_COPY_TEXT | TITLE_SYSTEM_MENU, false, false},
        {STYLE_COPY_TEXT | TITLE_SYSTEM_MENU | TITLE_CLOSE, true, false},
        {ALL_BUTTONS, true, true},
    };
    for (const Case& c : cases) {
        KexTitle t(K(u"T"), c.style);
        KexMenu* m = t.Menu();
        ASSERT_NE(m, nullptr);
        auto enabled = [&](const char16_t* s) {
            KexMenuButton* e = m->FindButton(K(s));
            return e && (e->GetStyle() & STYLE_ENABLED) && e->StatusIs(STAT_ACCEPTS_POINTER);
        };
        EXPECT_EQ(enabled(u"Close"), c.close);
        EXPECT_EQ(enabled(u"Minimize"), c.minmax);
        EXPECT_EQ(enabled(u"Maximize"), c.minmax);
        EXPECT_EQ(t.CloseButton() != nullptr, c.close);
        EXPECT_EQ(t.MaxButton() != nullptr, c.minmax);
    }
}

TEST_F(Titles, DraggingMaximisingAndRestoringThroughThePen)
{
    KexDecoratedWindow* w = Window(ALL_BUTTONS);
    KexTitle* t = w->Title();
    Down(160, 60);  // on the bar's text
    EXPECT_EQ(w->MoveMode(), MOVE_WHOLE);
    Move(170, 70);
    Move(180, 80);
    Up(180, 80);
    EXPECT_EQ(w->MoveMode(), 0);
    EXPECT_EQ(w->GetReal(), KexRect(120, 70, 320, 220));
    EXPECT_EQ(t->GetReal().Left, 124);
    // Maximise with the title's button: the button becomes the restore button.
    const KexRect mx = t->MaxButton()->GetReal();
    Tap(mx.Left + 5, mx.Top + 5);
    EXPECT_TRUE(w->IsMaximized());
    EXPECT_EQ(w->GetReal(), KexRect(0, 0, 479, 271));
    EXPECT_EQ(t->MaxButton()->GetId(), IDB_RESTORE);
    EXPECT_EQ(t->MaxButton()->GetBitmap(), (KEXUINT)BID_RESTORE_BTN);
    EXPECT_NE(t->Menu()->FindButton(K(u"Restore")), nullptr);
    // A press on the bar of a maximised window starts no drag.
    Down(200, 10);
    EXPECT_EQ(w->MoveMode(), 0);
    Up(200, 10);
    const KexRect rs = t->MaxButton()->GetReal();
    Tap(rs.Left + 5, rs.Top + 5);
    EXPECT_FALSE(w->IsMaximized());
    EXPECT_EQ(w->GetReal(), KexRect(120, 70, 320, 220));
    EXPECT_EQ(t->MaxButton()->GetId(), IDB_MAX);
}

TEST_F(Titles, SystemMenuOpensBelowTheBarAndItsEntriesCommandTheWindow)
{
    KexDecoratedWindow* w = Window(ALL_BUTTONS);
    KexTitle* t = w->Title();
    const KexRect sb = t->SysButton()->GetReal();
    Tap(sb.Left + 4, sb.Top + 4);
    KexMenu* m = t->Menu();
    ASSERT_EQ(m->Parent(), fw.PM());
    EXPECT_EQ(m->GetReal().Left, t->GetReal().Left);
    EXPECT_EQ(m->GetReal().Top, t->GetReal().Bottom + 2);
    KexMenuButton* max = m->FindButton(K(u"Maximize"));
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(max, m->First());  // shown bottom-up: Maximize on top
    Tap(max->GetReal().Left + 10, max->GetReal().Top + 3);
    EXPECT_TRUE(w->IsMaximized());
    EXPECT_EQ(m->Parent(), nullptr);  // the command closed the menu
    // A press on the bar closes an open system menu.
    const KexRect sb2 = t->SysButton()->GetReal();  // the bar moved with the window
    Tap(sb2.Left + 4, sb2.Top + 4);
    ASSERT_EQ(m->Parent(), fw.PM());
    Tap(200, 10);
    EXPECT_EQ(m->Parent(), nullptr);
    // The close entry closes the window.
    Tap(t->SysButton()->GetReal().Left + 4, t->SysButton()->GetReal().Top + 4);
    KexMenuButton* close = m->FindButton(K(u"Close"));
    Tap(close->GetReal().Left + 10, close->GetReal().Top + 3);
    fw.Pump();
    EXPECT_EQ(fw.PM()->First(), nullptr);
}

// Whatever window holds the bar (a decorated one, or a plain window or text
// box it was added to), the bar repaints when the window gains or loses the
// focus.
TEST_F(Titles, BarRepaintsInTheColoursOfTheFocusBranch)
{
    const KEXCOLOR Plain = 0xFF804020, Current = 0xFF204080;
    for (KEXUINT id = CID_TITLE_GRAD1; id <= CID_TITLE_GRAD5; id++) KexResourceManager::AddResource(id, Plain);
    for (KEXUINT id = CID_TITLE_GRAD1_SEL; id <= CID_TITLE_GRAD5_SEL; id++)
        KexResourceManager::AddResource(id, Current);
    for (const char* holder : {"decorated window", "plain window", "text box"}) {
        SCOPED_TRACE(holder);
        const KexRect Where(10, 10, 200, 120);
        KexWindow* a = nullptr;
        KexTitle* ta = nullptr;
        if (holder[0] == 'd') {
            KexDecoratedWindow* d = Window(STYLE_COPY_TEXT, Where);
            a = d;
            ta = d->Title();
        } else {
            a = holder[0] == 'p' ? new KexWindow(Where, FRAME_THIN)
                                 : new KexTextBox(Where, 0, 0, FRAME_THIN | STYLE_COPY_TEXT, 0);
            ta = new KexTitle(K(u"Title"), STYLE_COPY_TEXT);
            ta->Resize(KexRect(12, 12, 198, 36));
            a->Add(ta, TRUE);
            fw.PM()->Add(a, TRUE);
            fw.Pump();
            Redraw();
        }
        KexPoint probe(ta->GetReal().Right - 2, ta->GetReal().Top + 1);
        const KexPoint bar((ta->GetReal().Left + ta->GetReal().Right) / 2, ta->GetReal().Top + 4);
        Tap(bar.x, bar.y);  // a text box that takes no focus is made current through its bar
        Redraw();
        EXPECT_EQ(fw.Screen()->SurfacePixel(probe.x, probe.y), Current);
        KexDecoratedWindow* b = Window(STYLE_COPY_TEXT, KexRect(250, 10, 450, 120));  // takes the focus
        Redraw();
        EXPECT_EQ(fw.Screen()->SurfacePixel(probe.x, probe.y), Plain);
        Tap(bar.x, bar.y);  // back into the first window
        Redraw();
        EXPECT_EQ(fw.Screen()->SurfacePixel(probe.x, probe.y), Current);
        fw.PM()->Destroy(a);
        fw.PM()->Destroy(b);
        fw.Pump();
    }
}

TEST_F(Titles, DecoratedWindowMakesRoomForBarsAndGivesItBack)
{
    KexDecoratedWindow* w = new KexDecoratedWindow(FRAME_NONE);
    w->Resize(KexRect(0, 10, 199, 199));
    w->InitClient();
    fw.PM()->Add(w, TRUE);
    Redraw();
    Probe* bar = new Probe(KexRect(0, 10, 199, 35));
    bar->Type(OBJ_TITLE);
    w->Add(bar, TRUE);
    EXPECT_EQ(w->GetClient().Top, 36);
    Probe* status = new Probe(KexRect(0, 180, 199, 199));
    status->Type(OBJ_STATUS_BAR);
    w->Add(status, TRUE);
    EXPECT_EQ(w->GetClient().Bottom, 179);
    fw.Pump();
    Redraw();
    w->Remove(bar);
    EXPECT_EQ(w->GetClient().Top, 10);
    // Where the bar was is drawn again (with the frame's inner edge, which
    // moved: the whole window).
    std::vector<KexRect> inv = InvalidRects(fw.PM());
    EXPECT_TRUE(std::any_of(inv.begin(), inv.end(),
                            [](const KexRect& r) { return r.Contains(KexRect(0, 10, 199, 36)); }));
    w->Remove(status);
    EXPECT_EQ(w->GetClient().Bottom, 199);
    delete bar;
    delete status;
}

class CountedDialog : public KexDialog {
public:
    CountedDialog(KEXINT TitleId, KexThing* pReport, KEXULONG Style = FRAME_THICK)
        : KexDialog(TitleId, pReport, Style)
    {
        sAlive++;
    }
    ~CountedDialog() override { sAlive--; }
    static int sAlive;
};
int CountedDialog::sAlive = 0;

TEST_F(Titles, DialogReportsItsButtonsAndClosesOnDismissingOnes)
{
    ScrollProbe* owner = new ScrollProbe(KexRect(0, 0, 479, 271));
    fw.PM()->Add(owner, TRUE);
    CountedDialog* d = new CountedDialog(SID_HELP, nullptr);
    EXPECT_NE(d->Title(), nullptr);
    EXPECT_TRUE(d->StatusIs(STAT_MOVEABLE));
    d->Resize(KexRect(100, 50, 349, 199));
    const KexRect& c = d->GetClient();
    d->Add(new KexTextButton(KexRect(c.Left + 5, c.Bottom - 30, c.Left + 80, c.Bottom - 5), SID_APPLY, 1004,
                             STYLE_ENABLED),
           TRUE);
    d->Add(new KexTextButton(KexRect(c.Left + 90, c.Bottom - 30, c.Left + 165, c.Bottom - 5), SID_OK, 1002,
                             STYLE_ENABLED),
           TRUE);
    owner->Add(d, TRUE);
    fw.Pump();
    EXPECT_EQ(d->ReportTo(), owner);  // the parent, since none was given
    Tap(c.Left + 20, c.Bottom - 15);  // Apply: reports, stays
    EXPECT_EQ(CountedDialog::sAlive, 1);
    Tap(c.Left + 100, c.Bottom - 15);  // OK: reports, closes
    fw.Pump();
    EXPECT_EQ(CountedDialog::sAlive, 0);
    ASSERT_EQ(owner->Reports.size(), 2u);
    EXPECT_EQ(owner->Reports[0].Type, PM_DIALOG_NOTIFY);
    EXPECT_EQ(owner->Reports[0].New, 1004);
    EXPECT_EQ(owner->Reports[1].New, 1002);

    // Without a title string: no bar, not movable.
    CountedDialog bare(0, owner, FRAME_RAISED);
    EXPECT_EQ(bare.Title(), nullptr);
    EXPECT_FALSE(bare.StatusIs(STAT_MOVEABLE));
}

// Closed by its close box or by the system menu's Close, a dialog tells its
// owner as Cancel would, exactly once.
TEST_F(Titles, ADialogClosedWithoutItsButtonsReportsCancel)
{
    ScrollProbe* owner = new ScrollProbe(KexRect(0, 0, 479, 271));
    fw.PM()->Add(owner, TRUE);
    for (bool byMenu : {false, true}) {
        owner->Reports.clear();
        CountedDialog* e = new CountedDialog(SID_HELP, owner);
        e->Resize(KexRect(100, 50, 349, 199));
        owner->Add(e, TRUE);
        fw.Pump();
        KexTitle* t = e->Title();
        if (byMenu) {
            Tap(t->SysButton()->GetReal().Left + 4, t->SysButton()->GetReal().Top + 4);
            KexMenuButton* close = t->Menu()->FindButton(K(u"Close"));
            ASSERT_NE(close, nullptr);
            Tap(close->GetReal().Left + 10, close->GetReal().Top + 3);
        } else {
            const KexRect cb = t->CloseButton()->GetReal();
            Tap(cb.Left + 4, cb.Top + 4);
        }
        fw.Pump();
        EXPECT_EQ(CountedDialog::sAlive, 0) << byMenu;
        ASSERT_EQ(owner->Reports.size(), 1u) << byMenu;
        EXPECT_EQ(owner->Reports[0].Type, PM_DIALOG_NOTIFY);
        EXPECT_EQ(owner->Reports[0].New, IDB_CANCEL);
    }
}

}  // namespace

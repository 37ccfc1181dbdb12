// The life cycle of every widget: destroyed, removed, hidden, minimised or
// added again while it is pressed, dragged, repeating, fading or sliding,
// each also with the message queue full. Every case ends with nothing of the
// widget left on the screen (the frame equals a full redraw of the tree as
// it then stands), no draw surface left behind, and, under the address
// sanitizer, no access to freed memory and no leak.
#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include "WidgetTestSupport.h"
#include "widgets/KexDialog.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"
#include "widgets/KexIconButton.h"
#include "widgets/KexListBox.h"
#include "widgets/KexMenu.h"
#include "widgets/KexMenuButton.h"
#include "widgets/KexScroll.h"
#include "widgets/KexScrollThumb.h"
#include "widgets/KexSlider.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"
#include "widgets/KexTitle.h"
#include "widgets/KexTransition.h"

using namespace kextest;

namespace {

// Hands a u"" literal to the widgets as KEXCHAR text by reinterpreting its pointer; the literal's
// static storage keeps the text alive for as long as a widget holds the pointer.
const KEXCHAR* K(const char16_t* s) { return reinterpret_cast<const KEXCHAR*>(s); }

// The order must match OpNames, which CaseName indexes by the Op value.
enum Op { DESTROY, REMOVE, HIDE, MINIMISE, READD };
const char* const OpNames[] = {"destroy", "remove", "hide", "minimise", "re-add"};

KexMenuDescription SubEntries[] = {
    {K(u"Two"), 32, STYLE_ENABLED, NULL},
    {K(u"One"), 31, STYLE_ENABLED, NULL},
    {NULL, 0, 0, NULL},
};
// Shown top to bottom: Plain, More.
KexMenuDescription Entries[] = {
    {K(u"More"), 0, STYLE_ENABLED, SubEntries},
    {K(u"Plain"), 30, STYLE_ENABLED, NULL},
    {NULL, 0, 0, NULL},
};

// What a case works on: the widget, and the sizeable window that a
// minimise folds away (the widget itself when it is such a window; none
// for a pop-up menu, which is not minimised).
struct Built {
    // What the operation acts on: destroyed, removed, hidden or re-added through its parent.
    KexThing* Target;
    // Receives PM_MINIMIZE; null exactly when the subject's Minimises is false, which the test
    // asserts right after building.
    KexWindow* Box;
    bool Blends;  // shown, it draws through a surface of its own
};

// One widget in one state; Cases crosses each subject with an empty or full queue and every
// operation it allows.
struct Subject {
    const char* Name;
    const char* State;
    // Creates the widget under the fixture's host, so host must already be in the tree when it
    // runs.
    std::function<Built()> Build;
    std::function<void(const Built&)> Enter;  // brings it into the state
    // Checked only after a re-add.
    bool Home;  // added again, it ends at the rectangle it was built with
    // When false, Cases makes no MINIMISE case, and Build must leave Box null.
    bool Minimises = true;  // it has a window to fold away
};

// Counts the screen's draw surfaces; the base surface alone gives 1, and each case must get back
// to that count.
int Surfaces(MemScreen* screen)
{
    int n = 0;
    for (DrawSurface* s = screen->GetSurfaceList(); s; s = s->pNext) n++;
    return n;
}

class Lifecycle : public WidgetFixture {
public:
    // The subjects, their steps working on fixture f (none when only their
    // names are wanted).
    static std::vector<Subject> Subjects(Lifecycle* f);

protected:
    // Gives the client and desktop colours, and registers a 20 x 20 opaque green bitmap as
    // BID_WIN_ICON for the icon, the buttons and the list rows.
    void SetUp() override
    {
        KexResourceManager::AddResource(CID_CLIENT, 0xFFE0E0E0);
        KexResourceManager::AddResource(CID_DESKTOP, 0xFF202020);
        pixels.assign(20 * 20, 0xFF00A000u);
        // The bitmap points into pixels' storage, so pixels must not be reassigned while the
        // resource is registered.
        icon = {0, 32, 20, 20, 0, reinterpret_cast<KEXUBYTE*>(pixels.data())};
        KexResourceManager::AddResource(BID_WIN_ICON, &icon, 0, FALSE);
    }
    // Unregisters the bitmap so the resource table keeps no pointer into this fixture's pixels
    // once it is gone.
    void TearDown() override { KexResourceManager::AddResource(BID_WIN_ICON, (const KexBitmap*)nullptr, 0, FALSE); }

    // A sizeable window on the host that holds a widget.
    KexWindow* Box()
    {
        KexWindow* b = new KexWindow(KexRect(60, 40, 339, 219), FRAME_THICK);
        host->Add(b, TRUE);
        return b;
    }
    // A window of its own on the host, sizeable so that it can be minimised.
    KexWindow* Own(KexWindow* w)
    {
        // Set before adding, so that the window is already sizeable when it enters the tree.
        w->AddStatus(STAT_SIZEABLE);
        host->Add(w, TRUE);
        return w;
    }
    // Presses the middle of the widget's real rectangle, rounding down; the pen is left down.
    void Press(KexThing* t) { Down((t->GetReal().Left + t->GetReal().Right) / 2, (t->GetReal().Top + t->GetReal().Bottom) / 2); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; i++) Tick();
    }
    // Pushes the same PM_DRAW message for the host until Push refuses it, so that whatever the
    // operation posts meets a full queue.
    void FillQueue()
    {
        KexMessage Filler(host, PM_DRAW);
        while (fw.Queue()->Push(&Filler)) {
        }
    }

    std::vector<KEXCOLOR> pixels;
    KexBitmap icon;
    // Set by the test body before any Build runs.
    KexWindow* host = nullptr;
};

// With f null (from Cases and CaseName), only the names and flags are read; the lambdas that
// capture f are never called then.
std::vector<Subject> Lifecycle::Subjects(Lifecycle* f)
{
    // The widget in a box of its own.
    auto InBox = [f](KexThing* w) {
        KexWindow* box = f->Box();
        box->Add(w, TRUE);
        return Built{w, box, false};
    };
    auto Button = [=](KEXULONG Style) {
        return InBox(new KexTextButton(KexRect(80, 60, 179, 89), K(u"Button"), 11, STYLE_ENABLED | Style));
    };
    auto PressIt = [f](const Built& b) { f->Press(b.Target); };
    // 18 cells spanning x 80..419 and y 60..289 reach past the view's 70..269 and 50..189, leaving
    // content to scroll on both axes.
    auto ScrollView = [=]() {
        KexWindow* view = new KexWindow(KexRect(70, 50, 269, 189), FRAME_RECESSED);
        view->SetScrollMode(WSM_AUTOVSCROLL | WSM_AUTOHSCROLL);
        for (int r = 0; r < 6; r++)
            for (int c = 0; c < 3; c++)
                view->Add(new KexTextButton(KexRect(80 + 90 * c, 60 + 40 * r, 159 + 90 * c, 89 + 40 * r), K(u"Cell"), 0,
                                            STYLE_ENABLED | BTN_PART),
                          TRUE);
        return InBox(view);
    };
    // Twelve rows alternating SID_NO and SID_YES, rows 0, 3, 6 and 9 with the icon, row 3
    // selected.
    auto ListOfRows = []() {
        KexListBox* l = new KexListBox(KexRect(70, 50, 229, 149), 17, FRAME_RECESSED | STYLE_ENABLED);
        for (int i = 0; i < 12; i++) l->AddItem(i % 2 ? SID_YES : SID_NO, i % 3 ? 0 : BID_WIN_ICON);
        l->SetSelected(3);
        return l;
    };
    // Presses 4 pixels inside the thumb's corner and moves 30 down, leaving the pen down so the
    // drag is still under way; ASSERT_NE only returns from this lambda.
    auto DragThumb = [f](const Built& b) {
        KexScroll* bar = static_cast<KexWindow*>(b.Target)->VScroll();
        ASSERT_NE(bar, nullptr);
        const KexRect t = bar->Thumb()->GetReal();
        f->Down(t.Left + 4, t.Top + 4);
        f->Move(t.Left + 4, t.Top + 34);
    };
    // Presses the middle of the target and moves 25 right and 15 down without lifting, so the
    // target is still being dragged when the operation runs.
    auto Moving = [f](const Built& b) {
        f->Press(b.Target);
        f->Move((b.Target->GetReal().Left + b.Target->GetReal().Right) / 2 + 25,
             (b.Target->GetReal().Top + b.Target->GetReal().Bottom) / 2 + 15);
    };
    auto Decorated = [f]() {
        KexDecoratedWindow* w = new KexDecoratedWindow(FRAME_THICK);
        w->Resize(KexRect(60, 40, 339, 219));
        w->InitClient();
        w->Add(new KexTitle(K(u"Decorated"), STYLE_COPY_TEXT | TITLE_SYSTEM_MENU | TITLE_CLOSE | TITLE_MIN_MAX), TRUE);
        w->AddStatus(STAT_MOVEABLE);
        f->host->Add(w, TRUE);
        return w;
    };
    // Box is the window itself, so a minimise folds it away; the window is added as a sizeable
    // window of its own.
    auto Transition = [f](KEXUBYTE Enter, KEXUBYTE Exit, KEXBOOL DestroyOnExit) {
        KexWindow* w = new KexWindow(KexRect(100, 60, 259, 179), FRAME_RAISED);
        w->SetTransitionMode(Enter, Exit, 10, 1, 0, 255, DestroyOnExit, 0);
        return Built{f->Own(w), w, false};
    };
    // Starts the exit and runs four ticks, so the operation meets the window part way out.
    auto Leaving = [f](const Built& b) {
        static_cast<KexWindow*>(b.Target)->BeginExitTransition();
        f->Ticks(4);
    };
    // The trailing flags of each entry are Home and, where given, Minimises.
    return {
        {"push button", "pressed", [=]() { return Button(0); }, PressIt, true},
        {"icon button", "pressed",
         [=]() { return InBox(new KexIconButton(KexRect(80, 60, 119, 99), BID_WIN_ICON, 13, STYLE_ENABLED)); },
         PressIt, true},
        {"bitmap button", "pressed",
         [=]() {
             return InBox(new KexBitmapButton(KexRect(80, 60, 119, 99), BID_WIN_ICON, BID_WIN_ICON, 0, 14,
                                                STYLE_ENABLED));
         },
         PressIt, true},
        {"repeating button", "repeating", [=]() { return Button(BTN_SIGNAL_ON_DOWN | BTN_AUTO_REPEAT); },
         [=](const Built& b) {
             f->Press(b.Target);
             // Fourteen ticks with the pen down let the auto-repeat start before the operation.
             f->Ticks(14);
         },
         true},
        {"icon", "pressed",
         [=]() { return InBox(new KexIcon(KexRect(80, 60, 99, 79), BID_WIN_ICON, 15, STYLE_ENABLED)); },
         PressIt, true},
        {"caption", "idle",
         [=]() {
             KexTextBox* t = new KexTextBox(KexRect(80, 60, 279, 99), 0, 0,
                                            FRAME_NONE | STYLE_TRANSPARENT | STYLE_COPY_TEXT | TB_WORD_WRAP, 0);
             t->DataSet(K(u"A caption over the window's client colour"));
             return InBox(t);
         },
         [](const Built&) {}, true},
        {"check box", "pressed", [=]() { return Button(BTN_CHECKBOX | BTN_PRESSED); }, PressIt, true},
        {"scrolled window", "thumb dragged", ScrollView, DragThumb, true},
        {"scrolled window", "end button repeating", ScrollView,
         [=](const Built& b) {
             // Presses 6 pixels in from the bar's left and 4 above its bottom, on its lower end
             // button, and holds it there for the repeat.
             const KexRect v = static_cast<KexWindow*>(b.Target)->VScroll()->GetReal();
             f->Down(v.Left + 6, v.Bottom - 4);
             f->Ticks(14);
         },
         true},
        {"text box", "thumb dragged",
         [=]() {
             KexTextBox* t = new KexTextBox(KexRect(70, 50, 229, 149), 0, 0, FRAME_RECESSED | TB_WORD_WRAP, 0);
             t->SetScrollMode(WSM_AUTOVSCROLL);
             t->DataSet(K(u"One\nTwo\nThree\nFour\nFive\nSix\nSeven\nEight\nNine\nTen\nEleven\nTwelve\nThirteen"));
             return InBox(t);
         },
         DragThumb, true},
        {"slider", "its thumb dragged",
         [=]() {
             KexSlider* sl = new KexSlider(KexRect(80, 60, 279, 89), 16, STYLE_ENABLED, 0, 100, 5);
             sl->SetTicks(10);
             return InBox(sl);
         },
         [=](const Built& b) {
             // Presses inside the slider's thumb and moves it 60 pixels right.
             const KexRect t = static_cast<KexSlider*>(b.Target)->ThumbRect();
             f->Down(t.Left + 3, t.Top + 5);
             f->Move(t.Left + 63, t.Top + 5);
         },
         true},
        {"list box", "its rows dragged", [=]() { return InBox(ListOfRows()); },
         [=](const Built& b) {
             // Presses 10 pixels above the client's bottom and moves 60 up, far enough for the
             // rows to be dragged rather than tapped.
             f->Down(120, b.Target->GetClient().Bottom - 10);
             f->Move(120, b.Target->GetClient().Bottom - 70);
         },
         true},
        {"list box", "thumb dragged", [=]() { return InBox(ListOfRows()); }, DragThumb, true},
        {"decorated window", "dragged by its title",
         [=]() {
             KexDecoratedWindow* w = Decorated();
             return Built{w, w, false};
         },
         [=](const Built& b) { Moving(Built{static_cast<KexDecoratedWindow*>(b.Target)->Title(), b.Box, false}); },
         false},
        {"decorated window", "its system menu open",
         [=]() {
             KexDecoratedWindow* w = Decorated();
             return Built{w, w, false};
         },
         [=](const Built& b) {
             // Presses the title's system button and lifts near its top, inside it; the assert
             // checks that the menu was opened into the tree.
             KexTitle* t = static_cast<KexDecoratedWindow*>(b.Target)->Title();
             f->Press(t->SysButton());
             f->Up((t->SysButton()->GetReal().Left + t->SysButton()->GetReal().Right) / 2, t->SysButton()->GetReal().Top + 4);
             ASSERT_NE(t->Menu()->Parent(), nullptr);
         },
         false},
        {"pop-up menu", "its submenu open",
         [=]() {
             // Sized to its minimum at (120, 60) through a PM_SIZE message and added straight to
             // the presentation manager; with no window to fold away, Box is null.
             KexMenu* m = new KexMenu(Entries, TRUE);
             m->SetOwner(f->host);
             KexRect r = m->GetMinSize();
             r.MoveTo(120, 60);
             KexMessage Size(m, PM_SIZE);
             Size.Rect = r;
             m->Message(Size);
             f->fw.PM()->Add(m, TRUE);
             return Built{m, nullptr, false};
         },
         [=](const Built& b) {
             KexMenu* m = static_cast<KexMenu*>(b.Target);
             KexMenuButton* more = m->FindButton(K(u"More"));
             // Two moves over More, with no press, open its submenu; the asserts check that it is
             // in the tree.
             f->Move(more->GetReal().Left + 10, more->GetReal().Top + 4);
             f->Move(more->GetReal().Left + 12, more->GetReal().Top + 4);
             ASSERT_NE(more->SubMenu(), nullptr);
             ASSERT_NE(more->SubMenu()->Parent(), nullptr);
         },
         true, false},
        {"title bar", "its window dragged",
         [=]() {
             KexDecoratedWindow* w = Decorated();
             return Built{w->Title(), w, false};
         },
         Moving, false},
        {"window", "resized by its border",
         [=]() {
             KexWindow* w = f->Own(new KexWindow(KexRect(100, 60, 259, 179), FRAME_THICK));
             return Built{w, w, false};
         },
         [=](const Built& b) {
             // Presses 2 pixels in from the left border, 60 below the top, and drags it 28 pixels
             // right.
             f->Down(b.Target->GetReal().Left + 2, b.Target->GetReal().Top + 60);
             f->Move(b.Target->GetReal().Left + 30, b.Target->GetReal().Top + 60);
         },
         false},
        {"dialog", "OK pressed",
         [=]() {
             KexDialog* d = new KexDialog(SID_HELP, nullptr, FRAME_THICK);
             d->Resize(KexRect(60, 40, 339, 219));
             const KexRect& c = d->GetClient();
             d->Add(new KexTextButton(KexRect(c.Left + 10, c.Bottom - 38, c.Left + 89, c.Bottom - 10), SID_OK, IDB_OK,
                                      STYLE_ENABLED),
                    TRUE);
             f->host->Add(d, TRUE);
             return Built{d, d, false};
         },
         [=](const Built& b) { f->Press(b.Target->Find(IDB_OK, FALSE)); }, true},
        {"window", "fading in", [=]() { return Transition(TRANSITION_MODE_FADE_IN, TRANSITION_MODE_FADE_OUT, FALSE); },
         [=](const Built&) { f->Ticks(4); }, true},
        {"window", "fading out",
         [=]() { return Transition(TRANSITION_MODE_NONE, TRANSITION_MODE_FADE_OUT, TRUE); },
         [=](const Built& b) {
             // Resets the transition to fade from 255 to 0 and destroy itself on exit before
             // starting it, then runs four ticks into the fade.
             KexWindow* w = static_cast<KexWindow*>(b.Target);
             w->SetTransitionMode(TRANSITION_MODE_NONE, TRANSITION_MODE_FADE_OUT, 10, 1, 255, 0, TRUE, 0);
             w->BeginExitTransition();
             f->Ticks(4);
         },
         true},
        {"window", "sliding in", [=]() { return Transition(TRANSITION_MODE_SLIDE_LEFT, TRANSITION_MODE_SLIDE_DN, FALSE); },
         [=](const Built&) { f->Ticks(4); }, true},
        {"window", "sliding out", [=]() { return Transition(TRANSITION_MODE_NONE, TRANSITION_MODE_SLIDE_DN, FALSE); },
         Leaving, true},
        {"window", "sliding out to be destroyed",
         [=]() { return Transition(TRANSITION_MODE_NONE, TRANSITION_MODE_SLIDE_RIGHT, TRUE); }, Leaving, true},
        {"blending window", "pressed",
         [=]() {
             KexWindow* w = f->Own(new KexWindow(KexRect(100, 60, 259, 179), FRAME_RAISED));
             // Alpha blending gives the window a surface of its own while it is shown, hence
             // Blends.
             w->SetBlendMode(BLEND_MODE_ALPHA, 180);
             w->Add(new KexTextButton(KexRect(120, 80, 219, 109), K(u"Inside"), 12, STYLE_ENABLED), TRUE);
             return Built{w, w, true};
         },
         [=](const Built& b) { f->Press(b.Target->First()); }, true},
    };
}

// One case: a subject (by its place in Subjects), the queue, the operation.
struct Case {
    size_t Subject;
    bool Full;
    Op Operation;
};

// Declared ahead because PrintTo uses it.
std::string CaseName(const ::testing::TestParamInfo<Case>& info);

// Googletest finds this for Case through its namespace, so failure messages show the case's name
// and not its bytes; the index 0 is not used by CaseName.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << CaseName(::testing::TestParamInfo<Case>(c, 0));
}

std::vector<Case> Cases()
{
    std::vector<Case> out;
    const std::vector<Subject> subjects = Lifecycle::Subjects(nullptr);
    for (size_t i = 0; i < subjects.size(); i++) {
        for (bool full : {false, true}) {
            for (Op op : {DESTROY, REMOVE, HIDE, MINIMISE, READD}) {
                // Cases are ordered by subject, then queue state, then operation; MINIMISE is
                // dropped for subjects with nothing to fold away.
                if (op != MINIMISE || subjects[i].Minimises) out.push_back({i, full, op});
            }
        }
    }
    return out;
}

// Builds a test name from name, state, "queue full" when set, and the operation: each run of
// letters and digits starts upper case and the rest is dropped, so "pop-up menu its submenu open
// queue full re-add" gives "PopUpMenuItsSubmenuOpenQueueFullReAdd".
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    const Subject s = Lifecycle::Subjects(nullptr)[info.param.Subject];
    std::string words = std::string(s.Name) + " " + s.State + (info.param.Full ? " queue full " : " ") +
                        OpNames[info.param.Operation];
    std::string name;
    bool upper = true;
    for (char c : words) {
        if (isalnum(static_cast<unsigned char>(c))) {
            name += upper ? static_cast<char>(toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

class EveryWidget : public Lifecycle, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryWidget, LeavesCleanlyWhateverItIsDoing)
{
    const Case& c = GetParam();
    const Op op = c.Operation;
    // The host each subject is built under; Build reads it through f.
    host = new KexWindow(KexRect(0, 0, 479, 271));
    fw.PM()->Add(host, TRUE);
    fw.Pump();
    Redraw();
    // Only the base surface before anything is built.
    ASSERT_EQ(Surfaces(fw.Screen()), 1);
    const Subject s = Subjects(this)[c.Subject];
    const Built b = s.Build();
    ASSERT_EQ(b.Box != nullptr, s.Minimises);
    KexRect home = b.Target->GetReal();
    // Only things of window type have a transition control to look at.
    const KexTransControl* t =
        b.Target->Type() >= OBJ_WINDOW ? static_cast<KexWindow*>(b.Target)->TransControl() : nullptr;
    if (t && t->State == TRANSITION_STATE_ENTERING) {
        // A window entering starts away from its place, so on a re-add it is checked against where
        // the entry ends, not where it was built.
        home.MoveTo(t->TargetPos.x, t->TargetPos.y);  // where the entry ends
    }
    // Drawn once before Enter, so the state is entered from a settled screen.
    fw.Pump();
    Redraw();
    s.Enter(b);
    // Filled after Enter, so the state is reached with messages still delivered and only the
    // operation meets the full queue.
    if (c.Full) FillQueue();
    // Read before the operation, which may take the target out of the tree.
    KexThing* parent = b.Target->Parent();
    ASSERT_NE(parent, nullptr);
    KexThing* out = nullptr;  // taken out of the tree: ours
    switch (op) {
    case DESTROY:
        parent->Destroy(b.Target);
        break;
    case REMOVE:
        parent->Remove(b.Target);
        out = b.Target;
        break;
    case HIDE:
        parent->Hide(b.Target);
        break;
    case MINIMISE: {
        // Sent to Box, which is the target itself or the box around it.
        KexMessage min(b.Box, PM_MINIMIZE);
        b.Box->Message(min);
        break;
    }
    case READD:
        parent->Remove(b.Target);
        parent->Add(b.Target, TRUE);
        break;
    }
    fw.Pump();
    // Lifting the pen at (470, 5), away from every subject, ends any press or drag, and the thirty
    // ticks let timers and transitions run on before the frame is read.
    Up(470, 5);
    Ticks(30);
    Redraw();
    const std::vector<KEXCOLOR> frame = fw.Screen()->mFrame;
    // A full redraw of the tree as it stands; the frame must already equal it.
    fw.PM()->KexThing::Invalidate();
    Redraw();
    EXPECT_TRUE(frame == fw.Screen()->mFrame) << "something was left on the screen";
    switch (op) {
    case DESTROY:
        break;
    case REMOVE:
        EXPECT_EQ(out->Parent(), nullptr);
        break;
    case HIDE:
        EXPECT_FALSE(b.Target->StatusIs(STAT_VISIBLE));
        break;
    case MINIMISE:
        EXPECT_EQ(b.Box->Parent(), nullptr);
        // The minimised box is replaced on the host by its icon.
        EXPECT_EQ(host->First()->Type(), OBJ_ICON);
        break;
    case READD:
        if (b.Target->Type() == OBJ_MENU && !b.Target->Parent()) {
            break;  // a pop-up closes at the pen-up outside it
        }
        ASSERT_NE(b.Target->Parent(), nullptr);
        EXPECT_TRUE(b.Target->StatusIs(STAT_VISIBLE));
        if (s.Home) {
            EXPECT_EQ(b.Target->GetReal(), home);
        }
        break;
    }
    // Only a blending window shown again keeps a second surface.
    const bool shows = op == READD && b.Blends;
    EXPECT_EQ(Surfaces(fw.Screen()), shows ? 2 : 1);
    // A pop-up menu closes itself by leaving the tree; its keeper deletes it.
    if (!out && op != DESTROY && b.Target->Type() == OBJ_MENU && !b.Target->Parent()) {
        out = b.Target;
    }
    // Deletes what the operation took out of the tree.
    if (out) host->Destroy(out);
    // Whatever else the case left on the presentation manager goes with the
    // host.
    for (KexThing* p = fw.PM()->First(); p;) {
        // Taken before Destroy, after which p must not be read.
        KexThing* next = p->Next();
        fw.PM()->Destroy(p);
        p = next;
    }
    fw.Pump();
    // Everything built is gone, so only the base surface may remain.
    EXPECT_EQ(Surfaces(fw.Screen()), 1);
}

// One test per case, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Lifecycle, EveryWidget, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace

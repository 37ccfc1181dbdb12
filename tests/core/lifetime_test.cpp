// Things removed or destroyed while something still refers to them: the
// pointer capture, a pressed button, timers, queued messages (also ones they
// sent), a full queue, their own handler, a plain delete; a dialog's owner,
// a minimised window's icon, a scroll bar inside its own report, fonts and
// strings replaced under the texts that use them. Every case ends with the
// thing deleted exactly once, nothing left pointing at it, and the frame
// equal to a full redraw; the sanitizer builds check that no freed memory is
// touched on the way.
#include <functional>

#include "KexTestSupport.h"
#include "fuzz/things/KexThingsFiles.h"
#include "widgets/KexButton.h"
#include "widgets/KexDialog.h"
#include "widgets/KexIcon.h"
#include "widgets/KexListBox.h"
#include "widgets/KexScroll.h"
#include "widgets/KexSlider.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"

using namespace kextest;

namespace {

int gLive = 0;

// Counts the instances alive of any thing class.
template <class Base>
struct Tracked : Base {
    template <class... Args>
    explicit Tracked(Args... args) : Base(args...)
    {
        ++gLive;
    }
    ~Tracked() override { --gLive; }
};

// A thing that destroys itself from its own handler when asked by a user
// message, twice, and still uses itself afterwards.
struct SelfDestroying : Tracked<Probe> {
    explicit SelfDestroying(const KexRect& r) : Tracked<Probe>(r, 2) {}
    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == FIRST_USER_MESSAGE && Mesg.pTarget == this) {
            Destroy(this);
            Destroy(this);
            mTypes.push_back(Mesg.Type);
            return 0;
        }
        return Tracked<Probe>::Message(Mesg);
    }
};

const KexRect kChildRect(20, 20, 79, 59);
const KexRect kDialogRect(100, 60, 299, 199);
const KexRect kOkRect(120, 150, 199, 179);

const KEXCHAR* K(const char16_t* s) { return reinterpret_cast<const KEXCHAR*>(s); }

// A dialog in kDialogRect with an OK button in kOkRect.
KexDialog* OkDialog(KexThing* pReportTo)
{
    auto* d = new Tracked<KexDialog>(0, pReportTo, FRAME_THICK);
    d->Resize(kDialogRect);
    d->Add(new Tracked<KexTextButton>(kOkRect, K(u"OK"), IDB_OK, STYLE_ENABLED), TRUE);
    return d;
}

// An owner that destroys the dialog reporting to it, from its handler.
struct DestroyingOwner : Tracked<Probe> {
    explicit DestroyingOwner(const KexRect& r) : Tracked<Probe>(r, 5) {}
    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == PM_DIALOG_NOTIFY && Mesg.pSource) {
            reports++;
            Destroy(Mesg.pSource);
            return 0;
        }
        return Tracked<Probe>::Message(Mesg);
    }
    int reports = 0;
};

// A sizeable window that closes itself on its timer 7.
struct TimedWindow : Tracked<KexWindow> {
    TimedWindow() : Tracked<KexWindow>(KexRect(200, 60, 299, 139), FRAME_THICK) {}
    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == PM_TIMER && Mesg.Param == 7) {
            Destroy(this);
            return 0;
        }
        return Tracked<KexWindow>::Message(Mesg);
    }
};

// Minimises a sizeable window of the scene that later destroys itself (on
// its own timer, out of the tree); answers where its icon was.
KexRect MinimiseThenLoseWindow(struct Scene& s);

KexPoint Middle(const KexRect& r)
{
    return KexPoint((KEXSHORT)((r.Left + r.Right) / 2), (KEXSHORT)((r.Top + r.Bottom) / 2));
}

// A text box with its own vertical bar that, told to scroll, shows a text
// that fits instead (it pages): the bar goes inside its own report.
struct PagingBox : Tracked<KexTextBox> {
    PagingBox() : Tracked<KexTextBox>(KexRect(200, 20, 299, 79), 0, 9, FRAME_THIN | STYLE_COPY_TEXT, 0)
    {
        SetScrollMode(WSM_AUTOVSCROLL);
        DataSet(K(u"one\ntwo\nthree\nfour\nfive\nsix\nseven\neight"));
    }
    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == PM_VSCROLL && Mesg.pSource && Mesg.pSource->Parent() == this) {
            DataSet(K(u"the end"));
            return 0;
        }
        return Tracked<KexTextBox>::Message(Mesg);
    }
};

// A font of the heap, as the loader makes them: a copy of the system font.
KexFont* HeapFont()
{
    const KexFont& f = *KexResourceManager::GetFont(FID_SYSFONT);
    KexFont* p = new KexFont(f);
    const size_t Offsets = size_t(f.LastChar - f.FirstChar + 2);
    p->pOffsets = new KEXUSHORT[Offsets];
    std::copy(f.pOffsets, f.pOffsets + Offsets, p->pOffsets);
    const size_t Bytes = size_t(f.BytesPerLine) * f.CharHeight;
    p->pData = new KEXUBYTE[Bytes];
    std::copy(f.pData, f.pData + Bytes, p->pData);
    p->pNext = nullptr;
    return p;
}

const std::vector<std::vector<std::u16string>> kEnglish = {{u"Hello", u"Window"}};
const std::vector<std::vector<std::u16string>> kGerman = {{u"Hallo", u"Fenster"}};

std::u16string Str(const KEXCHAR* p)
{
    return p ? std::u16string(reinterpret_cast<const char16_t*>(p)) : u"<null>";
}

struct Scene {
    Framework& fw;
    Tracked<ProbeWindow>* win;  // full screen
    KexThing* thing;            // a child of win, inside kChildRect

    KexPresentationManager* pm() const { return fw.PM(); }
    KEXINT Send(KEXUSHORT type, int x, int y) const
    {
        KexMessage m(type);
        m.Point.Set(x, y);
        return fw.PM()->DispatchMessage(fw.PM(), &m);
    }
    void Post(KexThing* target, KEXUSHORT type) const
    {
        KexMessage m(target, type);
        fw.Queue()->Push(m);
    }
    void Tap(int x, int y) const
    {
        Send(PM_LBUTTONDOWN, x, y);
        Send(PM_LBUTTONUP, x, y);
        fw.Pump();
    }
    void Ticks(int n) const
    {
        for (int i = 0; i < n; i++) {
            KexThing::TimerManager()->TimerTick();
            fw.Pump();
        }
    }
    void FillQueue() const
    {
        KexMessage fill(win, PM_POINTER_ENTER);
        while (fw.Queue()->Push(fill)) {
        }
    }
};

KexRect MinimiseThenLoseWindow(Scene& s)
{
    auto* w = new TimedWindow;
    w->AddStatus(STAT_SIZEABLE);
    s.win->Add(w, TRUE);
    w->SetTimer(7, 3, 0);
    KexMessage min(w, PM_MINIMIZE);
    w->Message(min);
    s.fw.Pump();
    EXPECT_EQ(nullptr, w->Parent());
    EXPECT_EQ(OBJ_ICON, s.win->First()->Type());
    const KexRect icon = s.win->First()->GetReal();
    s.Ticks(4);  // the window closes itself out of the tree
    return icon;
}

// Everything that could still reach a deleted thing: queued messages,
// timer ticks, pointer input where it was, the draw pass.
void Settle(Scene& s)
{
    s.fw.Pump();
    for (int i = 0; i < 6; i++) {
        KexThing::TimerManager()->TimerTick();
        s.fw.Pump();
    }
    for (KEXUSHORT type : {PM_POINTER_MOVE, PM_POINTER_MOVE, PM_LBUTTONDOWN, PM_POINTER_MOVE,
                           PM_LBUTTONUP}) {
        s.Send(type, 40, 40);
        s.Send(type, 150, 100);
    }
    s.fw.Pump();
    s.pm()->DrawInvalid();
}

struct Case {
    const char* name;
    // Builds the child of the scene's window.
    std::function<KexThing*()> make;
    // Removes or destroys something in use; returns how many tracked things
    // are still alive once everything has settled.
    std::function<int(Scene&)> act;
};

KexThing* MakeProbe()
{
    return new Tracked<Probe>(kChildRect, 2);
}

KexThing* MakeRepeatButton()
{
    return new Tracked<KexButton>(kChildRect, 0, 2,
                                  STYLE_ENABLED | BTN_SIGNAL_ON_DOWN | BTN_AUTO_REPEAT, 0);
}

KexThing* MakeSlider()
{
    return new Tracked<KexSlider>(kChildRect, 2, STYLE_ENABLED, 0, 100, 1);
}

KexThing* MakeList()
{
    auto* list = new Tracked<KexListBox>(kChildRect, 2, FRAME_THIN | STYLE_ENABLED);
    for (KEXUINT id : {SID_OK, SID_NO, SID_YES, SID_ABORT}) list->AddItem(id);
    return list;
}

// A top-level window being dragged: it holds the capture.
Tracked<ProbeWindow>* StartDrag(Scene& s)
{
    auto* dialog = new Tracked<ProbeWindow>(kDialogRect, FRAME_THIN);
    dialog->AddStatus(STAT_MOVEABLE);
    s.pm()->Add(dialog, TRUE);
    KexMessage begin(dialog, PM_BEGIN_MOVE);
    begin.Param = MOVE_WHOLE;
    begin.Point.Set(150, 70);
    s.pm()->DispatchMessage(s.pm(), &begin);
    s.Send(PM_POINTER_MOVE, 160, 75);
    return dialog;
}

const Case kCases[] = {
    {"pressed button destroyed by its parent", MakeRepeatButton,
     [](Scene& s) {
         s.Send(PM_LBUTTONDOWN, 40, 40);
         EXPECT_EQ(s.thing, s.pm()->PointerOwner()) << "pressed and capturing";
         s.win->Destroy(s.thing);
         EXPECT_EQ(0, s.pm()->PointerCaptures());
         return 1;
     }},
    {"capturing child's parent destroyed", MakeProbe,
     [](Scene& s) {
         s.thing->CapturePointer();
         s.thing->CapturePointer();  // twice: both entries go
         s.pm()->Destroy(s.win);
         EXPECT_EQ(0, s.pm()->PointerCaptures());
         EXPECT_EQ(nullptr, s.pm()->GetCurrentThing());
         return 0;
     }},
    {"capturing child removed, later deleted", MakeProbe,
     [](Scene& s) {
         s.Send(PM_LBUTTONDOWN, 40, 40);
         s.thing->CapturePointer();
         s.win->Remove(s.thing);
         EXPECT_EQ(0, s.pm()->PointerCaptures());
         EXPECT_FALSE(s.thing->StatusIs(STAT_POINTER_CAPTURED));
         s.Send(PM_LBUTTONUP, 40, 40);
         EXPECT_EQ(0, static_cast<Probe*>(s.thing)->Count(PM_LBUTTONUP));
         delete s.thing;
         return 1;
     }},
    {"dragged window closed by a message", MakeProbe,
     [](Scene& s) {
         auto* dialog = StartDrag(s);
         EXPECT_EQ(dialog, s.pm()->PointerOwner());
         s.Post(dialog, PM_CLOSE);  // as a timer handler or another task would
         s.fw.Pump();
         EXPECT_EQ(0, s.pm()->PointerCaptures());
         return 2;
     }},
    {"dragged window destroys itself", MakeProbe,
     [](Scene& s) {
         auto* dialog = StartDrag(s);
         dialog->Destroy(dialog);
         s.Send(PM_POINTER_MOVE, 170, 80);
         return 2;
     }},
    {"destroyed with an expiry queued", MakeProbe,
     [](Scene& s) {
         s.thing->SetTimer(1, 1, 1);
         KexThing::TimerManager()->TimerTick();
         EXPECT_EQ(1, s.fw.Pending());
         s.win->Destroy(s.thing);
         EXPECT_EQ(0, s.fw.Pending());
         return 1;
     }},
    {"destroyed with a message for it queued", MakeProbe,
     [](Scene& s) {
         s.Post(s.thing, PM_DRAW);
         s.Post(s.thing, FIRST_USER_MESSAGE);
         s.win->Destroy(s.thing);
         EXPECT_EQ(0, s.fw.Pending());
         return 1;
     }},
    {"destroyed with its close signal queued", MakeProbe,
     [](Scene& s) {
         // The window would look at the sender of the signal.
         s.thing->SetId(1000);
         s.thing->SetSignals(1 << PSF_CLICKED);
         EXPECT_TRUE(s.thing->CheckSendSignal(PSF_CLICKED));
         s.win->Destroy(s.thing);
         EXPECT_EQ(1, s.fw.Pending()) << "the signal stays, without its sender";
         return 1;
     }},
    {"destroys itself on a full queue", MakeProbe,
     [](Scene& s) {
         s.thing->SetTimer(1, 2, 2);
         KexMessage fill(s.win, PM_DRAW);
         while (s.fw.Queue()->Push(fill)) {
         }
         s.thing->Destroy(s.thing);
         s.thing->Destroy(s.thing);
         EXPECT_EQ(nullptr, s.thing->Parent());
         EXPECT_EQ(2, gLive) << "deleted later, by the loop";
         return 1;
     }},
    {"destroys itself twice in its own handler", [] {
         return static_cast<KexThing*>(new SelfDestroying(kChildRect));
     },
     [](Scene& s) {
         s.Post(s.thing, FIRST_USER_MESSAGE);
         s.fw.Pump();
         return 1;
     }},
    {"pending self-destruction overtaken by its parent", MakeProbe,
     [](Scene& s) {
         s.thing->Destroy(s.thing);
         EXPECT_EQ(1, s.fw.Pending());
         s.pm()->Destroy(s.thing);
         EXPECT_EQ(0, s.fw.Pending());
         return 1;
     }},
    {"dragged slider destroyed with its change signalled", MakeSlider,
     [](Scene& s) {
         s.Send(PM_LBUTTONDOWN, 60, 40);  // on the track: the value jumps
         EXPECT_EQ(s.thing, s.pm()->PointerOwner());
         EXPECT_EQ(1, s.fw.Pending()) << "the change is signalled";
         s.win->Destroy(s.thing);
         EXPECT_EQ(0, s.pm()->PointerCaptures());
         EXPECT_EQ(1, s.fw.Pending()) << "the signal stays, without its sender";
         return 1;
     }},
    {"list box pressed on a row, destroyed by its parent", MakeList,
     [](Scene& s) {
         s.Send(PM_LBUTTONDOWN, 40, 30);
         s.Send(PM_POINTER_MOVE, 40, 50);  // the rows follow the pen
         EXPECT_EQ(s.thing, s.pm()->PointerOwner());
         s.win->Destroy(s.thing);
         EXPECT_EQ(0, s.pm()->PointerCaptures());
         return 1;
     }},
    {"detached thing deleted with plain delete", MakeProbe,
     [](Scene& s) {
         s.win->Remove(s.thing);
         s.thing->SetTimer(1, 1, 1);
         s.Post(s.thing, PM_DRAW);
         delete s.thing;
         EXPECT_EQ(nullptr, KexThing::TimerManager()->TimerList());
         EXPECT_EQ(0, s.fw.Pending());
         return 1;
     }},
    {"deleted by the loop with a message for it in hand", MakeProbe,
     [](Scene& s) {
         s.Post(s.thing, FIRST_USER_MESSAGE);
         s.FillQueue();
         s.thing->Destroy(s.thing);  // no room: the loop deletes it
         s.fw.Pump();  // the message is dropped with its target
         return 1;
     }},
    {"deleted by the loop with a signal from it in hand", MakeProbe,
     [](Scene& s) {
         s.thing->SetId(1000);  // a close button: the window looks at the sender
         s.thing->SetSignals(1 << PSF_CLICKED);
         EXPECT_TRUE(s.thing->CheckSendSignal(PSF_CLICKED));
         s.FillQueue();
         s.thing->Destroy(s.thing);
         s.fw.Pump();
         EXPECT_EQ(s.win, s.pm()->First()) << "a signal without its sender closes nothing";
         return 1;
     }},
    {"dialog's owner deleted before it reports", MakeProbe,
     [](Scene& s) {
         s.win->Add(OkDialog(s.thing), TRUE);
         s.win->Destroy(s.thing);
         s.Tap(160, 165);  // OK
         return 1;
     }},
    {"dialog destroyed by its owner's report handler", MakeProbe,
     [](Scene& s) {
         auto* owner = new DestroyingOwner(KexRect(400, 200, 449, 249));
         s.win->Add(owner, TRUE);
         s.win->Add(OkDialog(owner), TRUE);
         s.Tap(160, 165);
         EXPECT_EQ(1, owner->reports);
         EXPECT_EQ(owner, s.win->First());
         return 3;
     }},
    {"minimised window gone, its icon tapped", MakeProbe,
     [](Scene& s) {
         const KexPoint icon = Middle(MinimiseThenLoseWindow(s));
         EXPECT_NE(OBJ_ICON, s.win->First()->Type()) << "the icon went with its window";
         s.Tap(icon.x, icon.y);
         return 2;
     }},
    {"minimised window gone, its icon's parent destroyed", MakeProbe,
     [](Scene& s) {
         MinimiseThenLoseWindow(s);
         s.pm()->Destroy(s.win);
         return 0;
     }},
    {"minimised window deleted with its icon's parent", MakeProbe,
     [](Scene& s) {
         auto* w = new Tracked<KexWindow>(KexRect(200, 60, 299, 139), FRAME_THICK);
         w->AddStatus(STAT_SIZEABLE);
         s.win->Add(w, TRUE);
         KexMessage min(w, PM_MINIMIZE);
         w->Message(min);
         s.pm()->Destroy(s.win);
         return 0;
     }},
    {"scroll bar deleted inside its own report", MakeProbe,
     [](Scene& s) {
         auto* box = new PagingBox;
         s.win->Add(box, TRUE);
         s.fw.Pump();
         s.pm()->DrawInvalid();
         KexScroll* bar = box->VScroll();
         EXPECT_NE(nullptr, bar);
         if (!bar) return 3;
         const KexRect r = bar->GetReal();
         s.Tap((r.Left + r.Right) / 2, r.Bottom - 20);  // the track below the thumb
         EXPECT_EQ(nullptr, box->VScroll()) << "the text fits now";
         return 3;
     }},
    {"font replaced under a shown text", MakeProbe,
     [](Scene& s) {
         KexFont* builtIn = KexResourceManager::GetFont(FID_TBUTTON);
         KexResourceManager::AddResource(FID_TBUTTON, HeapFont(), 0, TRUE);
         auto* t = new Tracked<KexTextButton>(KexRect(210, 70, 289, 99), K(u"Press"), 3, STYLE_ENABLED);
         s.win->Add(t, TRUE);
         s.fw.Pump();
         s.pm()->DrawInvalid();
         s.FillQueue();  // the change message finds no room
         KexResourceManager::AddResource(FID_TBUTTON, HeapFont(), 0, TRUE);
         t->Invalidate();
         s.pm()->DrawInvalid();
         s.fw.Pump();
         KexResourceManager::AddResource(FID_TBUTTON, builtIn, 0, TRUE);
         return 3;
     }},
    {"strings freed under a minimised window's title", MakeProbe,
     [](Scene& s) {
         EXPECT_TRUE(kexthings::LoadFile(kexthings::StringFile(kEnglish), TRUE));
         auto* w = new Tracked<KexWindow>(KexRect(200, 60, 299, 139), FRAME_THICK);
         w->AddStatus(STAT_SIZEABLE);
         auto* t = new Tracked<KexTextButton>(KexRect(210, 70, 289, 99), FIRST_RES_SID, 3, STYLE_ENABLED);
         w->Add(t, TRUE);
         s.win->Add(w, TRUE);
         KexMessage min(w, PM_MINIMIZE);
         w->Message(min);
         s.fw.Pump();
         const KexPoint icon = Middle(s.win->First()->GetReal());
         EXPECT_TRUE(kexthings::LoadFile(kexthings::StringFile(kGerman), TRUE));
         s.fw.Pump();
         s.Tap(icon.x, icon.y);  // the window comes back
         EXPECT_EQ(s.win, w->Parent());
         EXPECT_EQ(u"Hallo", Str(t->DataGet()));
         return 4;
     }},
    {"strings freed while the language change finds the queue full", MakeProbe,
     [](Scene& s) {
         EXPECT_TRUE(kexthings::LoadFile(kexthings::StringFile(kEnglish), TRUE));
         auto* t = new Tracked<KexTextButton>(KexRect(210, 70, 289, 99), FIRST_RES_SID, 3, STYLE_ENABLED);
         s.win->Add(t, TRUE);
         s.fw.Pump();
         s.pm()->DrawInvalid();
         s.FillQueue();
         EXPECT_TRUE(kexthings::LoadFile(kexthings::StringFile(kGerman), TRUE));
         t->Invalidate();
         s.pm()->DrawInvalid();  // before anything of the queue
         s.fw.Pump();
         EXPECT_EQ(u"Hallo", Str(t->DataGet()));
         return 3;
     }},
    {"strings of an old language kept for a window shown again", MakeProbe,
     [](Scene& s) {
         EXPECT_TRUE(kexthings::LoadFile(kexthings::StringFile(kEnglish), FALSE));
         auto* t = new Tracked<KexTextButton>(KexRect(210, 70, 289, 99), FIRST_RES_SID, 3, STYLE_ENABLED);
         s.win->Add(t, TRUE);
         s.win->Remove(t);
         EXPECT_TRUE(kexthings::LoadFile(kexthings::StringFile(kGerman), FALSE));
         s.fw.Pump();
         s.win->Add(t, TRUE);
         EXPECT_EQ(u"Hallo", Str(t->DataGet()));
         return 3;
     }},
};

class DestroyInUse : public ::testing::TestWithParam<Case> {};

TEST_P(DestroyInUse, EndsWithTheThingDeletedOnceAndNothingPointingAtIt)
{
    const Case& c = GetParam();
    gLive = 0;
    {
        Framework fw;
        auto* win = new Tracked<ProbeWindow>(KexRect(0, 0, 479, 271));
        KexThing* thing = c.make();
        win->Add(thing, TRUE);
        fw.PM()->Add(win, TRUE);
        fw.Pump();
        fw.PM()->DrawInvalid();
        Scene s{fw, win, thing};
        int survivors = c.act(s);
        Settle(s);
        EXPECT_EQ(survivors, gLive);
        EXPECT_EQ(0, fw.PM()->PointerCaptures());
        EXPECT_EQ("", DrawAndCompare(fw));
    }
    EXPECT_EQ(0, gLive) << "tear-down deletes everything once";
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyInUse, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; p++) {
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace

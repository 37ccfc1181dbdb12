// Things removed or destroyed while something still refers to them: the
// pointer capture, a pressed button, timers, queued messages (also ones they
// sent), a full queue, their own handler, a plain delete. Every case ends
// with the thing deleted exactly once and nothing left pointing at it; the
// sanitizer builds check that no freed memory is touched on the way.
#include <functional>

#include "KexTestSupport.h"
#include "widgets/KexButton.h"
#include "widgets/KexListBox.h"
#include "widgets/KexSlider.h"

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
};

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

// The RTOS binding on the virtual-time kernel: idle redraw and blocking in
// Pop, the recursive GUI lock between tasks, the GUI task end to end, and
// modal windows run from the GUI task and from another task.
#include <functional>
#include <vector>

#include "KexTestSupport.h"
#include "board/devices.h"
#include "board/kernel.h"

using namespace kextest;

// Supplied here for the GUI task: the application hook runs the current
// test's body; the touch task has no device in these tests.
static std::function<void(KexPresentationManager*)> gHook;
void KexAppInitialize(KexPresentationManager* pPresentation)
{
    if (gHook) gHook(pPresentation);
}
void KexTouchTask(uint_32)
{
    _task_block();
}

namespace {

struct CountingPM : KexPresentationManager {
    explicit CountingPM(const KexRect& r) : KexPresentationManager(r) {}
    void DrawInvalid() override
    {
        draws++;
        KexPresentationManager::DrawInvalid();
    }
    int draws = 0;
    static KexPresentationManager* Make(const KexRect& r) { return new CountingPM(r); }
};

// A modal window that counts its deletions.
struct Modal : KexWindow {
    Modal(int* d) : KexWindow(KexRect(100, 60, 299, 199), FRAME_THIN), deaths(d) {}
    ~Modal() override { ++*deaths; }
    int* deaths;
};

KexMessage Pointer(KEXUSHORT type, int x, int y)
{
    KexMessage m(type);
    m.Point.Set(x, y);
    m.ExtParams[1] = 0;
    return m;
}

// A thing that fills its rectangle and records what reaches it.
struct Painted : Probe {
    Painted(const KexRect& r, KEXUSHORT id, KEXUINT colour) : Probe(r, id), colour(colour) {}
    void Draw(const KexRect& Invalid) override
    {
        BeginDraw(Invalid);
        KexBrush brush(0, KexResourceManager::GetColor(colour), BRUSH_FILL, 0);
        Rectangle(mReal, brush);
        EndDraw();
    }
    KEXUINT colour;
};

TEST(KernelTest, PopOnAnEmptyQueueDrawsOnceThenBlocks)
{
    kexsim::Kernel k;
    int draws = -1;
    uint64_t poppedAt = 0;
    KEXUSHORT type = 0;
    auto r = k.RunTasks({
        {"gui", 9, [&] {
             Framework fw(&CountingPM::Make);
             KexMessage m;
             fw.Queue()->Pop(&m);
             poppedAt = k.NowMs();
             type = m.Type;
             draws = static_cast<CountingPM*>(fw.PM())->draws;
         }},
        {"producer", 10, [&] {
             _time_delay(100);
             KexMessage m(PM_KEY);
             KexThing::MessageQueue()->Push(&m);
         }},
    });
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(1, draws);
    EXPECT_EQ(100u, poppedAt);
    EXPECT_EQ(PM_KEY, type);
}

TEST(KernelTest, RecursiveLockFreesOnlyAfterTheLastExit)
{
    kexsim::Kernel k;
    std::vector<std::string> log;
    auto r = k.RunTasks({
        {"a", 9, [&] {
             giCriticalNesting = 0;
             tKexLockTask = 0;
             _lwsem_create(&tKexPresentationSem, 1);
             EnterCriticalSection();
             EnterCriticalSection();
             EnterCriticalSection();
             for (int i = 1; i <= 3; i++) {
                 _time_delay(10);  // b runs and waits for the lock
                 ExitCriticalSection();
                 log.push_back("a exit " + std::to_string(i));
             }
             _time_delay(10);
             _lwsem_destroy(&tKexPresentationSem);
         }},
        {"b", 9, [&] {
             _time_delay(5);
             log.push_back("b wants");
             EnterCriticalSection();
             log.push_back("b has it at " + std::to_string(k.NowMs()));
             ExitCriticalSection();
         }},
    });
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(log, (std::vector<std::string>{"b wants", "a exit 1", "a exit 2", "a exit 3",
                                             "b has it at 30"}));
    EXPECT_EQ(0, giCriticalNesting);
    EXPECT_EQ(0u, tKexLockTask);
}

// The GUI task from start to end: a window with children is drawn through
// the display model, a pen-down reaches the right child, a timer fires
// after four ticks of 50 ms, and an exit request ends the system.
struct TimedProbe : Probe {
    TimedProbe(kexsim::Kernel& k) : Probe(KexRect(0, 0, 0, 0), 7), k(k) {}
    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == PM_TIMER && Mesg.pTarget == this) firedAt.push_back(k.NowMs());
        return Probe::Message(Mesg);
    }
    kexsim::Kernel& k;
    std::vector<uint64_t> firedAt;
};

// Messages pushed by the injector task, each after its delay.
static std::vector<std::pair<uint_32, KexMessage>> gInjected;
static void Injector(uint_32)
{
    for (auto& step : gInjected) {
        _time_delay(step.first);
        if (step.second.Type == PM_EXIT) step.second.pTarget = KexThing::Presentation();
        KexThing::MessageQueue()->Push(&step.second);
    }
}

static int PendingTicks()
{
    int n = 0;
    for (KexMessage* p = gpKexMesgQueue->pFirst; p; p = p->pNext) {
        n += (p->Type == PM_TIMER && !p->pTarget);
    }
    return n;
}

TEST(KernelTest, GuiTaskRunsEndToEnd)
{
    kexsim::Kernel k;
    // What the screens saw, copied when the loop ends (the framework is
    // gone after the run).
    static struct Seen {
        kexsim::Kernel* k = nullptr;
        ProbeWindow* main = nullptr;
        Painted* button = nullptr;
        Painted* other = nullptr;
        TimedProbe* timed = nullptr;
        int ticksAtHook = -1, buttonDowns = -1, otherDowns = -1;
        std::vector<uint64_t> fired;
        std::vector<KEXUSHORT> signals;
    } seen;
    seen = Seen();
    seen.k = &k;
    gHook = [](KexPresentationManager* pm) {
        seen.main = new ProbeWindow(KexRect(0, 0, 479, 271));
        seen.main->SetColor(0, CID_BLUE);
        seen.button = new Painted(KexRect(100, 100, 199, 149), 5, CID_RED);
        seen.button->SetSignals(1 << PSF_CLICKED);
        seen.other = new Painted(KexRect(300, 100, 399, 149), 6, CID_GREEN);
        seen.timed = new TimedProbe(*seen.k);
        seen.main->Add(seen.button, TRUE);
        seen.main->Add(seen.other, TRUE);
        seen.main->Add(seen.timed, TRUE);
        pm->Add(seen.main, TRUE);
        seen.timed->SetTimer(1, 4, 0);
        _time_delay(120);  // the timer task runs meanwhile, but may not post
        seen.ticksAtHook = PendingTicks();
        pm->mpExitCallback = [] {
            seen.buttonDowns = seen.button->Count(PM_LBUTTONDOWN);
            seen.otherDowns = seen.other->Count(PM_LBUTTONDOWN);
            seen.fired = seen.timed->firedAt;
            seen.signals = seen.main->mSignals;
        };
    };
    KexMessage exit(PM_EXIT);
    exit.pSource = reinterpret_cast<KexThing*>(&seen);  // anyone but the manager
    gInjected = {{100, Pointer(PM_LBUTTONDOWN, 150, 120)},
                 {100, Pointer(PM_LBUTTONUP, 150, 120)},
                 {300, exit}};
    static TASK_TEMPLATE_STRUCT list[] = {
        {1, KexTaskMain, 8192, 9, "KexTask", MQX_AUTO_START_TASK, 0, 0},
        {2, Injector, 2048, 10, "Injector", MQX_AUTO_START_TASK, 0, 0},
        {0, nullptr, 0, 0, nullptr, 0, 0, 0},
    };
    auto r = k.Run(list);
    gHook = nullptr;
    EXPECT_EQ(kexsim::Stop::Exit, r.reason) << r.message;
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ(500u, r.time_ms);
    EXPECT_EQ(0, seen.ticksAtHook) << "no tick before the hook returns";
    EXPECT_EQ(1, seen.buttonDowns);
    EXPECT_EQ(0, seen.otherDowns);
    EXPECT_EQ(seen.signals, (std::vector<KEXUSHORT>{0x8054}));
    // Ticks are enabled at 120 ms; the timer task wakes every 50 ms from 0,
    // so the fourth tick is the one at 300 ms.
    EXPECT_EQ(seen.fired, (std::vector<uint64_t>{300}));
    std::vector<uint32_t> frame = k.Lcd().Frame();
    auto at = [&](int x, int y) { return frame[(size_t)y * 480 + x] & 0xFFFFFFu; };
    EXPECT_EQ(0x0000BFu, at(10, 10));
    EXPECT_EQ(0xBF0000u, at(150, 120));
    EXPECT_EQ(0x00BF00u, at(350, 120));
    EXPECT_EQ(0x0000BFu, at(250, 120));
}

// A modal window run by the GUI task: a nested loop that drops clicks on
// the window behind it and ends with the close button's id.
TEST(KernelTest, ModalWindowInTheGuiTask)
{
    kexsim::Kernel k;
    KEXINT result = 0;
    int behindDowns = -1, deaths = 0, presents = 0;
    auto r = k.RunTasks({
        {"gui", 9, [&] {
             Framework fw;
             KexPresentationManager* pm = fw.PM();
             KexWindow* main = new KexWindow(KexRect(0, 0, 479, 271));
             Probe* behind = new Probe(KexRect(0, 0, 99, 99), 3);
             main->Add(behind, TRUE);
             pm->Add(main, TRUE);
             Modal* modal = new Modal(&deaths);
             Probe* close = new Probe(KexRect(110, 70, 139, 89), 1000);
             close->SetSignals(1 << PSF_CLICKED);
             modal->Add(close, TRUE);
             result = modal->Execute(TRUE);
             behindDowns = behind->Count(PM_LBUTTONDOWN);
             presents = fw.Screen()->mPresents;
             EXPECT_TRUE(modal->StatusIs(STAT_TOPMOST));
             EXPECT_EQ(nullptr, modal->Parent());
             fw.Pump();  // the queued PM_DESTROY
         }},
        {"touch", 10, [&] {
             _time_delay(50);
             KexMessage m = Pointer(PM_LBUTTONDOWN, 20, 20);  // behind the modal window
             KexThing::MessageQueue()->Push(&m);
             _time_delay(50);
             m = Pointer(PM_LBUTTONDOWN, 120, 80);
             KexThing::MessageQueue()->Push(&m);
         }},
    });
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(1000, result);
    EXPECT_EQ(0, behindDowns);
    EXPECT_EQ(1, deaths);
    EXPECT_GE(presents, 1) << "the nested loop keeps the screen drawn";
}

// A modal window run by another task: pointer input for it is routed into
// that task's queue by the GUI task; the window ends there and is deleted
// by the GUI task.
TEST(KernelTest, ModalWindowInAnotherTask)
{
    kexsim::Kernel k;
    KEXINT subResult = 0, mainResult = 0;
    int deaths = 0;
    bool routedToGui = true;
    KexWindow* main = nullptr;
    auto r = k.RunTasks({
        {"gui", 9, [&] {
             Framework fw;
             main = new KexWindow(KexRect(0, 0, 479, 271));
             fw.PM()->Add(main, TRUE);
             mainResult = fw.PM()->Execute(TRUE);
             EXPECT_EQ(nullptr, fw.PM()->TaskList());
         }},
        {"touch", 9, [&] {
             _time_delay(100);
             KexMessage m = Pointer(PM_LBUTTONDOWN, 120, 80);
             KexThing::MessageQueue()->Push(&m);
         }},
        {"dialog", 10, [&] {
             _time_delay(10);
             Modal* modal = new Modal(&deaths);
             Probe* close = new Probe(KexRect(110, 70, 139, 89), 1000);
             close->SetSignals(1 << PSF_CLICKED);
             modal->Add(close, TRUE);
             subResult = modal->Execute(TRUE);
             routedToGui = KexThing::Presentation()->GetCurrentMessageQueue() != nullptr;
             KexMessage exit(KexThing::Presentation(), PM_EXIT);
             exit.pSource = main;
             KexThing::MessageQueue()->Push(&exit);
         }},
    });
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(1000, subResult);
    EXPECT_EQ(-22, mainResult);
    EXPECT_FALSE(routedToGui) << "the task's entry is gone after Execute";
    EXPECT_EQ(1, deaths);
}

// A modal loop ends once its window is gone, however it went, in the GUI
// task and in another task: here the window is deleted with its parent
// (a screen that closes itself), inside the loop or while another task's
// loop waits for input. Execute then answers IDB_CLOSE; nothing of the
// deleted window is read again.
TEST(KernelTest, ModalLoopEndsWhenItsWindowGoesWithItsParent)
{
    for (bool inGui : {true, false}) {
        SCOPED_TRACE(inGui ? "in the GUI task" : "in another task");
        kexsim::Kernel k;
        static int deaths;
        deaths = 0;
        static KexWindow* screen;
        static Modal* modal;
        screen = nullptr;
        modal = nullptr;
        KEXINT result = 0, mainResult = 0;
        bool returned = false;
        auto runModal = [&] {
            result = modal->Execute(TRUE);
            returned = true;
        };
        auto r = k.RunTasks({
            {"gui", 9, [&] {
                 Framework fw;
                 screen = new KexWindow(KexRect(0, 0, 479, 271));
                 modal = new Modal(&deaths);
                 screen->Add(modal, TRUE);
                 fw.PM()->Add(new KexWindow(KexRect(0, 0, 479, 271)), FALSE);  // stays after the screen
                 fw.PM()->Add(screen, TRUE);
                 if (inGui) {
                     runModal();
                     _time_delay(100);  // the pointer moves come meanwhile
                     KexMessage exit(KexThing::Presentation(), PM_EXIT);
                     exit.pSource = fw.PM()->First();
                     fw.Queue()->Push(exit);
                 }
                 mainResult = fw.PM()->Execute(TRUE);
             }},
            {"touch", 10, [&] {
                 _time_delay(50);
                 KexMessage close(screen, PM_CLOSE);  // the screen closes itself
                 KexThing::MessageQueue()->Push(&close);
                 _time_delay(50);
                 for (int i = 0; i < 3; i++) {
                     KexMessage move = Pointer(PM_POINTER_MOVE, 150 + i, 100);
                     KexThing::MessageQueue()->Push(&move);
                     _time_delay(10);
                 }
             }},
            {"dialog", 11, [&] {
                 if (inGui) return;
                 _time_delay(10);
                 runModal();
                 _time_delay(100);
                 KexMessage exit(KexThing::Presentation(), PM_EXIT);
                 exit.pSource = KexThing::Presentation()->First();
                 KexThing::MessageQueue()->Push(&exit);
             }},
        });
        EXPECT_TRUE(r.ok()) << r.message;
        EXPECT_TRUE(returned);
        EXPECT_EQ(1000, result);
        EXPECT_EQ(-22, mainResult);
        EXPECT_EQ(1, deaths);
    }
}

// Tear-down while another task still runs a modal window: the system ends
// (the window is deleted with the rest; that task never runs again) instead
// of asking the task, over and over, to close it.
TEST(KernelTest, TearDownEndsWhileAnotherTaskRunsAModalWindow)
{
    kexsim::Kernel k;
    int deaths = 0;
    bool returned = false, tornDown = false;
    auto r = k.RunTasks({
        {"gui", 9, [&] {
             {
                 Framework fw;
                 fw.PM()->Add(new KexWindow(KexRect(0, 0, 479, 271)), TRUE);
                 _time_delay(50);  // the dialog task is in its modal loop now
                 ASSERT_NE(nullptr, fw.PM()->TaskList());
             }
             tornDown = true;
             _mqx_exit(0);
         }},
        {"dialog", 10, [&] {
             _time_delay(10);
             Modal* modal = new Modal(&deaths);
             modal->Execute(TRUE);
             returned = true;
         }},
    });
    EXPECT_EQ(kexsim::Stop::Exit, r.reason) << r.message;
    EXPECT_TRUE(tornDown);
    EXPECT_EQ(1, deaths);
    EXPECT_FALSE(returned);
}

// Another task destroys a thing while the GUI task is inside that thing's
// handler (blocked in a kernel call): the thing leaves the tree at once but
// is deleted by the GUI task, after the handler has finished, also when the
// handler has already asked for its own deletion.
TEST(KernelTest, DestroyFromAnotherTaskLeavesTheDeletionToTheGuiTask)
{
    for (bool selfFirst : {false, true}) {
        SCOPED_TRACE(selfFirst ? "after Destroy(this) in the handler" : "plain");
        kexsim::Kernel k;
        static int deaths;
        deaths = 0;
        int deathsSeenInHandler = -1;
        struct Slow : Probe {
            Slow(int* seen, bool selfFirst)
                : Probe(KexRect(10, 10, 59, 59), 4), seen(seen), selfFirst(selfFirst) {}
            ~Slow() override { ++deaths; }
            KEXINT Message(const KexMessage& Mesg) override
            {
                if (Mesg.Type == FIRST_USER_MESSAGE && Mesg.pTarget == this) {
                    if (selfFirst) {
                        Destroy(this);
                    }
                    _time_delay(20);  // e.g. waiting for a bus
                    *seen = deaths;
                    mTypes.push_back(Mesg.Type);
                    return 0;
                }
                return Probe::Message(Mesg);
            }
            int* seen;
            bool selfFirst;
        };
        KexWindow* main = nullptr;
        Slow* slow = nullptr;
        KEXINT result = 0;
        auto r = k.RunTasks({
            {"gui", 9, [&] {
                 Framework fw;
                 main = new KexWindow(KexRect(0, 0, 479, 271));
                 slow = new Slow(&deathsSeenInHandler, selfFirst);
                 main->Add(slow, TRUE);
                 fw.PM()->Add(main, TRUE);
                 KexMessage m(slow, FIRST_USER_MESSAGE);
                 fw.Queue()->Push(m);
                 result = fw.PM()->Execute(TRUE);
             }},
            {"other", 10, [&] {
                 _time_delay(10);
                 main->Destroy(slow);
                 EXPECT_EQ(nullptr, main->First());
                 EXPECT_EQ(0, deaths);
                 _time_delay(50);
                 KexMessage exit(KexThing::Presentation(), PM_EXIT);
                 exit.pSource = main;
                 KexThing::MessageQueue()->Push(&exit);
             }},
        });
        EXPECT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(-22, result);
        EXPECT_EQ(0, deathsSeenInHandler);
        EXPECT_EQ(1, deaths);
    }
}

}  // namespace

// A failed semaphore call of the GUI lock stops the calling task for good; on
// the host that ends the run as a fatal error naming the function that failed.
TEST(KernelTest, FailedLockSemaphoreEndsTheRunNamingTheCaller)
{
    struct Case {
        void (*call)();
        const char* caller;
    };
    const Case cases[] = {{EnterCriticalSection, "EnterCriticalSection"},
                          {ExitCriticalSection, "ExitCriticalSection"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller);
        kexsim::Kernel k;
        static void (*call)();
        call = c.call;
        auto r = k.RunTasks({{"gui", 9, [] {
                                  _lwsem_destroy(&tKexPresentationSem);  // invalid from here on
                                  tKexLockTask = 0;
                                  giCriticalNesting = 1;
                                  call();
                              }}});
        EXPECT_EQ(kexsim::Stop::Fatal, r.reason);
        EXPECT_EQ(std::string("KexLoopForever called by ") + c.caller +
                      " in task \"gui\": it would spin here for good",
                  r.message);
        giCriticalNesting = 0;
    }
}

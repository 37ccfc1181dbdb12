// Timer manager: periodic and one-shot timers, restart, kill with and
// without purge, same-tick order and timers that never fire.
#include "KexTestSupport.h"

using namespace kextest;

namespace {

class TimerTest : public ::testing::Test {
protected:
    Framework fw;
    ProbeWindow* win = nullptr;
    Probe* w = nullptr;
    Probe* child = nullptr;

    void SetUp() override
    {
        win = new ProbeWindow(KexRect(0, 0, 479, 271));
        w = new Probe(KexRect(0, 0, 99, 99), 1);
        child = new Probe(KexRect(0, 0, 9, 9), 2);
        w->Add(child, TRUE);
        win->Add(w, TRUE);
        fw.PM()->Add(win, TRUE);
        fw.Pump();
    }
    // Runs n ticks, delivering expiries after each; returns, per tick, the
    // timer ids that w received.
    std::vector<std::vector<KEXUSHORT>> Ticks(int n, Probe* who)
    {
        std::vector<std::vector<KEXUSHORT>> out;
        for (int i = 0; i < n; i++) {
            who->mTimers.clear();
            KexThing::TimerManager()->TimerTick();
            fw.Pump();
            out.push_back(who->mTimers);
        }
        return out;
    }
    using V = std::vector<std::vector<KEXUSHORT>>;
};

TEST_F(TimerTest, PeriodicOneShotAndNeverFiring)
{
    struct Case { const char* what; KEXLONG count, reset; V expected; };
    const Case cases[] = {
        {"periodic: next tick, then every fourth", 1, 4,
         {{1}, {}, {}, {}, {1}, {}, {}, {}, {1}}},
        {"one-shot on the third tick", 3, 0, {{}, {}, {1}, {}, {}, {}}},
        {"count 0 never fires", 0, 1, {{}, {}, {}, {}, {}}},
        {"negative count never fires", -2, 0, {{}, {}, {}}},
    };
    for (const Case& c : cases) {
        w->SetTimer(1, c.count, c.reset);
        EXPECT_EQ(c.expected, Ticks((int)c.expected.size(), w)) << c.what;
        w->KillTimer(1);
    }
    EXPECT_EQ(nullptr, KexThing::TimerManager()->TimerList());
}

TEST_F(TimerTest, RestartReusesTheTimer)
{
    w->SetTimer(2, 3, 0);
    Ticks(2, w);
    w->SetTimer(2, 10, 0);
    ASSERT_NE(nullptr, KexThing::TimerManager()->TimerList());
    EXPECT_EQ(nullptr, KexThing::TimerManager()->TimerList()->mpNext) << "no second timer";
    V got = Ticks(10, w);
    EXPECT_EQ(V({{}, {}, {}, {}, {}, {}, {}, {}, {}, {2}}), got);
    EXPECT_EQ(nullptr, KexThing::TimerManager()->TimerList()) << "one-shot timers end";
}

TEST_F(TimerTest, KillWithAndWithoutPurge)
{
    KexTimerManager* tm = KexThing::TimerManager();
    auto Count = [tm]() {
        int n = 0;
        for (const KexTimerManager::KexTimer* t = tm->TimerList(); t; t = t->mpNext) n++;
        return n;
    };
    w->SetTimer(5, 10, 10);
    w->SetTimer(6, 10, 10);
    child->SetTimer(5, 10, 10);
    tm->KillTimer(w, 5, FALSE);
    EXPECT_EQ(2, Count());
    tm->KillTimer(w, 0, FALSE);
    EXPECT_EQ(1, Count());
    EXPECT_EQ(child, tm->TimerList()->mpTarget);
    w->SetTimer(6, 10, 10);
    tm->KillTimer(w, 0, TRUE);
    EXPECT_EQ(0, Count());
    tm->KillTimer(w, 9, TRUE);  // nothing to kill
    EXPECT_EQ(0, Count());
}

TEST_F(TimerTest, SameTickExpiriesInListOrderAndFoldedWhilePending)
{
    w->SetTimer(1, 1, 1);
    w->SetTimer(2, 1, 1);
    KexThing::TimerManager()->TimerTick();
    KexThing::TimerManager()->TimerTick();  // both still pending: folded
    EXPECT_EQ(2, fw.Pending());
    fw.Pump();
    EXPECT_EQ(w->mTimers, (std::vector<KEXUSHORT>{2, 1})) << "newest first";
    // Killing a timer leaves an expiry already queued; Destroy purges it.
    KexThing::TimerManager()->TimerTick();
    w->KillTimer(1);
    EXPECT_EQ(2, fw.Pending());
    win->Destroy(w);
    EXPECT_EQ(0, fw.Pending());
}

// An expiry that meets a full queue is not lost: it comes at the first tick
// that finds room, for one-shot and periodic timers alike.
TEST_F(TimerTest, AnExpiryThatMeetsAFullQueueComesAtTheNextTickWithRoom)
{
    struct Case { const char* what; KEXLONG count, reset; V expected; };
    const Case cases[] = {
        {"one-shot", 1, 0, {{1}, {}, {}, {}, {}}},
        {"periodic", 1, 3, {{1}, {}, {}, {1}, {}}},
    };
    for (const Case& c : cases) {
        w->SetTimer(1, c.count, c.reset);
        KexMessage fill(win, PM_POINTER_ENTER);
        while (fw.Queue()->Push(fill)) {
        }
        KexThing::TimerManager()->TimerTick();  // no room
        KexThing::TimerManager()->TimerTick();  // still none
        fw.Pump();
        EXPECT_TRUE(w->mTimers.empty()) << c.what;
        EXPECT_EQ(c.expected, Ticks((int)c.expected.size(), w)) << c.what;
        w->KillTimer(1);
    }
}

}  // namespace

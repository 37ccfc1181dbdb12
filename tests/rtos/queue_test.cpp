// Message queues: capacity and recovery, fold, purge, the handling of the
// timer tick in Pop, and private queues of tasks with modal windows.
#include "KexTestSupport.h"

using namespace kextest;

namespace {

class QueueTest : public ::testing::Test {
protected:
    Framework fw;
    KexMessage Msg(KexThing* target, KEXUSHORT type, KEXUSHORT param = 0, int x = 0)
    {
        KexMessage m(target, type);
        m.Param = param;
        m.Point.Set(x, 0);
        m.ExtParams[1] = 0;
        return m;
    }
    std::vector<KexMessage> Drain()
    {
        std::vector<KexMessage> out;
        while (fw.Pending() > 0) {
            KexMessage m;
            KexPopMessage(&m, gpKexMesgQueue, FALSE);
            out.push_back(m);
        }
        return out;
    }
};

// Capacity is 41 records: pushes 0..40 succeed, the 42nd fails, and Fold on a full queue drops its
// message. One Pop frees a record, so the queue then holds 1..40 and 99.
TEST_F(QueueTest, FullAtFortyOneAndRecoversAfterOnePop)
{
    for (int i = 0; i < 41; i++) {
        KexMessage m = Msg(nullptr, PM_KEY, (KEXUSHORT)i);
        ASSERT_TRUE(fw.Queue()->Push(&m)) << i;
    }
    KexMessage extra = Msg(nullptr, PM_KEY, 99);
    EXPECT_FALSE(fw.Queue()->Push(&extra));
    fw.Queue()->Fold(&extra);  // dropped silently
    EXPECT_EQ(41, fw.Pending());
    KexMessage first;
    fw.Queue()->Pop(&first);
    EXPECT_EQ(0, first.Param) << "first in, first out";
    // A popped copy carries no queue link, so it cannot reach records still in the queue.
    EXPECT_EQ(nullptr, first.pNext);
    EXPECT_TRUE(fw.Queue()->Push(&extra));
    std::vector<KexMessage> rest = Drain();
    ASSERT_EQ(41u, rest.size());
    EXPECT_EQ(1, rest.front().Param);
    EXPECT_EQ(99, rest.back().Param);
}

// Fold merges with a waiting message of the same type and Param, even with another message between
// them. Here m2 replaces m1's point but keeps m1's pSource. m3 differs in Param and is queued on
// its own.
TEST_F(QueueTest, FoldKeepsThePlaceAndTakesTheNewPayload)
{
    Probe a(KexRect(0, 0, 1, 1));
    KexMessage m1 = Msg(nullptr, PM_POINTER_MOVE, 0, 10);
    m1.pSource = &a;
    KexMessage other = Msg(nullptr, PM_KEY, 0);
    KexMessage m2 = Msg(nullptr, PM_POINTER_MOVE, 0, 20);
    KexMessage m3 = Msg(nullptr, PM_POINTER_MOVE, 7, 30);  // another Param
    fw.Queue()->Fold(&m1);
    fw.Queue()->Push(&other);
    fw.Queue()->Fold(&m2);
    fw.Queue()->Fold(&m3);
    std::vector<KexMessage> got = Drain();
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(PM_POINTER_MOVE, got[0].Type);
    EXPECT_EQ(20, got[0].Point.x);
    EXPECT_EQ(&a, got[0].pSource) << "the source stays";
    EXPECT_EQ(PM_KEY, got[1].Type);
    EXPECT_EQ(7, got[2].Param);
    EXPECT_EQ(30, got[2].Point.x);
}

// Purge's match covers the target and its children. With type 0 and Param 0 it removes every
// message for that subtree; otherwise type and Param must both match.
TEST_F(QueueTest, PurgeRemovesTheSubtreeAndKeepsTheRestInOrder)
{
    KexWindow* win = new KexWindow(KexRect(0, 0, 479, 271));
    Probe* child = new Probe(KexRect(0, 0, 9, 9), 1);
    Probe* other = new Probe(KexRect(0, 0, 9, 9), 2);
    win->Add(child, TRUE);
    fw.PM()->Add(win, TRUE);
    fw.PM()->Add(other, TRUE);
    // Pumping first leaves the queue holding only the six messages pushed below, so the counts
    // that follow depend on them alone.
    fw.Pump();
    KexMessage list[] = {
        Msg(child, PM_TIMER, 3), Msg(nullptr, PM_KEY, 1), Msg(win, PM_TIMER, 4),
        Msg(other, PM_TIMER, 3), Msg(child, PM_DRAW), Msg(win, PM_TIMER, 3),
    };
    for (KexMessage& m : list) fw.Queue()->Push(&m);

    // This removes the two timers with Param 3 aimed at child and win, which leaves 4. The timer
    // with Param 3 for other stays because other is outside win.
    fw.Queue()->Purge(win, PM_TIMER, 3);
    EXPECT_EQ(4, fw.Pending());
    // This removes win's timer 4 and child's draw, leaving the key and other's timer in their
    // pushed order.
    fw.Queue()->Purge(win, 0, 0);
    std::vector<KexMessage> got = Drain();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(PM_KEY, got[0].Type);
    EXPECT_EQ(other, got[1].pTarget);
    // Every record is back on the free list.
    for (int i = 0; i < 41; i++) {
        KexMessage m = Msg(nullptr, PM_KEY);
        ASSERT_TRUE(fw.Queue()->Push(&m));
    }
}

// The timer gets a period of 1 tick. One Pop with the pending flag set runs the timer manager,
// raising Ticks to 1. It then returns the expiry for w in place of the raw tick.
TEST_F(QueueTest, PopHandsTheTickToTheTimerManager)
{
    Probe* w = new Probe(KexRect(0, 0, 9, 9), 1);
    fw.PM()->Add(w, TRUE);
    fw.Pump();
    w->SetTimer(4, 1, 0);
    KexMessage tick = Msg(nullptr, PM_TIMER, 0);
    fw.Queue()->Push(&tick);
    gbKexTimerEventPending = TRUE;
    KexMessage got;
    fw.Queue()->Pop(&got);  // consumes the tick, then returns the expiry
    EXPECT_EQ(PM_TIMER, got.Type);
    EXPECT_EQ(w, got.pTarget);
    EXPECT_EQ(4, got.Param);
    EXPECT_FALSE(gbKexTimerEventPending) << "the timer task may post again";
    EXPECT_EQ(1u, KexTimerManager::Ticks());
}

// BeginSubTaskExecute gives the modal window's subtree a private queue for the calling task. The
// main window keeps the shared queue.
TEST_F(QueueTest, MessagesForAWindowRunByAnotherTaskGoToItsQueue)
{
    KexPresentationManager* pm = fw.PM();
    KexWindow* main = new KexWindow(KexRect(0, 0, 479, 271));
    KexWindow* modal = new KexWindow(KexRect(100, 100, 199, 199));
    Probe* button = new Probe(KexRect(110, 110, 129, 129), 1);
    modal->Add(button, TRUE);
    pm->Add(main, TRUE);
    pm->Add(modal, TRUE);
    fw.Pump();
    pm->BeginSubTaskExecute(modal);  // registered for the calling task
    KexQueue* q = pm->GetThingMessageQueue(button);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(q, pm->GetCurrentMessageQueue());
    EXPECT_EQ(nullptr, pm->GetThingMessageQueue(main));

    KexMessage targeted = Msg(button, PM_DRAW);
    // Push succeeds even though the message goes to the modal queue, not the shared one.
    EXPECT_TRUE(fw.Queue()->Push(&targeted));
    EXPECT_EQ(0, fw.Pending());
    EXPECT_EQ(1, KexQueueLength(q));
    KexMessage forMain = Msg(main, PM_DRAW);
    fw.Queue()->Push(&forMain);
    EXPECT_EQ(1, fw.Pending());

    // Untargeted pointer input over the modal window is folded into its
    // queue when routed; input elsewhere stays.
    KexMessage over = Msg(nullptr, PM_POINTER_MOVE, 0, 0);
    over.Point.Set(115, 115);
    EXPECT_TRUE(pm->RouteMessageToTask(&over));
    over.Point.Set(116, 116);
    // The second move folds into the first, so q holds the draw and one move.
    EXPECT_TRUE(pm->RouteMessageToTask(&over));
    EXPECT_EQ(2, KexQueueLength(q));
    over.Point.Set(300, 10);
    // A point outside the modal window is not routed, and the call returns FALSE.
    EXPECT_FALSE(pm->RouteMessageToTask(&over));

    // Ending the sub-task empties the task list and drops the button's private queue.
    pm->EndSubTaskExecute(modal);
    EXPECT_EQ(nullptr, pm->TaskList());
    EXPECT_EQ(nullptr, pm->GetThingMessageQueue(button));
}

}  // namespace

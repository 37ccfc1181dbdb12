// Presentation manager: hit-testing, pointer enter/exit, focus moves with
// their signals, nested captures, the two-step exit, user-message routing
// and focus repair after removal.
#include <algorithm>

#include "KexTestSupport.h"

using namespace kextest;

namespace {

// left, right and inner sit in a window covering the 480×272 screen. SetUp pumps the messages
// queued by the adds, then clears every record, so each test sees only what it sends.
class DispatchTest : public ::testing::Test {
protected:
    Framework fw;
    ProbeWindow* win = nullptr;
    Probe* left = nullptr;   // id 11
    Probe* right = nullptr;  // id 12
    Probe* inner = nullptr;  // id 13, inside right

    void SetUp() override
    {
        win = new ProbeWindow(KexRect(0, 0, 479, 271));
        left = new Probe(KexRect(10, 10, 109, 109), 11);
        right = new Probe(KexRect(200, 10, 299, 109), 12);
        inner = new Probe(KexRect(220, 20, 259, 59), 13);
        right->Add(inner, TRUE);
        win->Add(left, TRUE);
        win->Add(right, TRUE);
        fw.PM()->Add(win, TRUE);
        fw.Pump();
        for (Probe* p : {left, right, inner}) p->Clear();
        win->mTypes.clear();
    }
    // Dispatches directly through the presentation manager rather than the queue, and returns its
    // result.
    KEXINT Send(KEXUSHORT type, int x, int y)
    {
        KexMessage m(type);
        m.Point.Set(x, y);
        return fw.PM()->DispatchMessage(fw.PM(), &m);
    }
};

// (230,30) lies in inner's 220–259 × 20–59, (290,100) lies only in right, and (400,200) lies only
// in the window.
TEST_F(DispatchTest, HitTestFindsFrontMostDeepestThingThatTakesThePointer)
{
    KexPresentationManager* pm = fw.PM();
    EXPECT_EQ(inner, pm->FindLowestThingContaining(pm, KexPoint(230, 30)));
    EXPECT_EQ(right, pm->FindLowestThingContaining(pm, KexPoint(290, 100)));
    EXPECT_EQ(win, pm->FindLowestThingContaining(pm, KexPoint(400, 200)));
    right->RemoveStatus(STAT_ACCEPTS_POINTER);
    EXPECT_EQ(win, pm->FindLowestThingContaining(pm, KexPoint(230, 30)))
        << "a thing without the pointer hides its subtree";
    right->AddStatus(STAT_ACCEPTS_POINTER);
    // over is added after right, with inner's rectangle, so it lies in front and wins the hit.
    Probe* over = new Probe(KexRect(220, 20, 259, 59), 14);
    win->Add(over, TRUE);
    EXPECT_EQ(over, pm->FindLowestThingContaining(pm, KexPoint(230, 30)));
}

// The first move onto left delivers only the enter and the second delivers the move. Moving to
// (230,30) exits left and enters inner, the deepest thing there, not right.
TEST_F(DispatchTest, MoveOntoANewThingSendsExitAndEnterButNotTheMove)
{
    Send(PM_POINTER_MOVE, 20, 20);
    EXPECT_EQ(left->mTypes, (std::vector<KEXUSHORT>{PM_POINTER_ENTER}));
    Send(PM_POINTER_MOVE, 21, 20);
    EXPECT_EQ(left->mTypes, (std::vector<KEXUSHORT>{PM_POINTER_ENTER, PM_POINTER_MOVE}));
    Send(PM_POINTER_MOVE, 230, 30);
    EXPECT_EQ(left->mTypes.back(), PM_POINTER_EXIT);
    EXPECT_EQ(inner->mTypes, (std::vector<KEXUSHORT>{PM_POINTER_ENTER}));
    EXPECT_EQ(fw.PM()->LastPointerOver(), inner);
}

TEST_F(DispatchTest, PenDownMovesFocusAndSignalsBothParents)
{
    // Signal flags are bits indexed by PSF_ values. A flagged thing's signals reach its parent as
    // KexSignalType(id, flag) through the queue, so they are checked only after the later Pump.
    left->SetSignals(1 << PSF_FOCUS_RECEIVED | 1 << PSF_FOCUS_LOST);
    inner->SetSignals(1 << PSF_FOCUS_RECEIVED | 1 << PSF_CLICKED);
    Send(PM_LBUTTONDOWN, 20, 20);
    EXPECT_EQ(left, fw.PM()->GetCurrentThing());
    EXPECT_TRUE(left->StatusIs(STAT_CURRENT));
    EXPECT_TRUE(win->StatusIs(STAT_CURRENT));
    // Enter first, then the focus, then the press itself.
    EXPECT_EQ(left->mTypes,
              (std::vector<KEXUSHORT>{PM_POINTER_ENTER, PM_CURRENT, PM_LBUTTONDOWN}));

    Send(PM_LBUTTONDOWN, 230, 30);
    EXPECT_EQ(inner, fw.PM()->GetCurrentThing());
    EXPECT_FALSE(left->StatusIs(STAT_CURRENT));
    EXPECT_TRUE(right->StatusIs(STAT_CURRENT));
    EXPECT_TRUE(inner->StatusIs(STAT_LAST_CURRENT));
    fw.Pump();
    EXPECT_EQ(win->mSignals, (std::vector<KEXUSHORT>{KexSignalType(11, PSF_FOCUS_RECEIVED),
                                                     KexSignalType(11, PSF_FOCUS_LOST)}));
    EXPECT_EQ(right->mSignals, (std::vector<KEXUSHORT>{KexSignalType(13, PSF_FOCUS_RECEIVED),
                                                       KexSignalType(13, PSF_CLICKED)}));
}

TEST_F(DispatchTest, PenUpOutsideIsDroppedUnlessCaptured)
{
    // Without a capture, the release outside left is dropped and left sees only the pointer leave.
    // After left captures, the move and the release at (300,200) reach it even though that point
    // is outside its rectangle.
    Send(PM_LBUTTONDOWN, 20, 20);
    left->Clear();
    Send(PM_LBUTTONUP, 150, 150);
    EXPECT_EQ(0, left->Count(PM_LBUTTONUP));
    EXPECT_EQ(left->mTypes, (std::vector<KEXUSHORT>{PM_POINTER_EXIT}));

    Send(PM_LBUTTONDOWN, 20, 20);
    left->CapturePointer();
    left->Clear();
    Send(PM_POINTER_MOVE, 300, 200);
    Send(PM_LBUTTONUP, 300, 200);
    EXPECT_EQ(left->mTypes, (std::vector<KEXUSHORT>{PM_POINTER_MOVE, PM_LBUTTONUP}));
}

TEST_F(DispatchTest, NestedCapturesRestoreTheFocusOwner)
{
    KexPresentationManager* pm = fw.PM();
    Send(PM_LBUTTONDOWN, 20, 20);
    ASSERT_EQ(left, pm->GetCurrentThing());
    // Captures stack as right, inner, win, and the newest holds the focus. Releasing the middle
    // one keeps win in charge, and releasing it again changes nothing. Each later release hands
    // the focus back down, ending with left, the owner before any capture.
    right->CapturePointer();
    inner->CapturePointer();
    win->CapturePointer();
    EXPECT_EQ(3, pm->PointerCaptures());
    EXPECT_EQ(win, pm->GetCurrentThing());
    inner->ReleasePointer();  // the middle one
    EXPECT_EQ(win, pm->PointerOwner());
    EXPECT_EQ(win, pm->GetCurrentThing());
    EXPECT_FALSE(inner->StatusIs(STAT_POINTER_CAPTURED));
    inner->ReleasePointer();  // not captured any more: nothing
    EXPECT_EQ(2, pm->PointerCaptures());
    win->ReleasePointer();
    EXPECT_EQ(right, pm->GetCurrentThing());
    right->ReleasePointer();
    EXPECT_FALSE(pm->IsPointerCaptured());
    EXPECT_EQ(left, pm->GetCurrentThing());

    // Nine captures leave eight, because the stack holds at most eight.
    for (int i = 0; i < 9; i++) left->CapturePointer();
    EXPECT_EQ(8, pm->PointerCaptures()) << "a ninth capture is ignored";
}

TEST_F(DispatchTest, UserMessageFindsItsTargetByParam)
{
    // Param 13 names the target by id, so only inner receives the message.
    KexMessage m(FIRST_USER_MESSAGE + 5);
    m.Param = 13;
    fw.PM()->DispatchMessage(fw.PM(), &m);
    EXPECT_EQ(1, inner->Count(FIRST_USER_MESSAGE + 5));
    EXPECT_EQ(0, left->Count(FIRST_USER_MESSAGE + 5));
    // Unhandled user messages climb all the way up; an unknown id goes to
    // the focus owner.
    m.Param = 99;
    Send(PM_LBUTTONDOWN, 20, 20);
    fw.PM()->DispatchMessage(fw.PM(), &m);
    EXPECT_EQ(1, left->Count(FIRST_USER_MESSAGE + 5));
    // win saw the message twice: once climbing from inner in the first dispatch, and once from
    // left, the focus owner, in the second.
    EXPECT_EQ(2, std::count(win->mTypes.begin(), win->mTypes.end(),
                            (KEXUSHORT)(FIRST_USER_MESSAGE + 5)));
}

TEST_F(DispatchTest, RemovingTheFocusedWindowRepairsFocus)
{
    ProbeWindow* second = new ProbeWindow(KexRect(50, 50, 250, 200));
    Probe* button = new Probe(KexRect(60, 60, 80, 80), 21);
    second->Add(button, TRUE);
    fw.PM()->Add(second, TRUE);
    EXPECT_EQ(second, fw.PM()->First());
    EXPECT_EQ(button, fw.PM()->GetCurrentThing()) << "a new window gives focus to its first client";
    EXPECT_FALSE(win->StatusIs(STAT_CURRENT));
    // Nothing is current until the queued PM_MOVE_FOCUS is pumped. That makes win current and
    // descends through right, its front-most client, to inner.
    fw.PM()->Remove(second);
    EXPECT_EQ(nullptr, fw.PM()->GetCurrentThing()) << "no other top-level thing is current yet";
    fw.Pump();  // PM_MOVE_FOCUS
    EXPECT_EQ(win, fw.PM()->First());
    EXPECT_TRUE(win->StatusIs(STAT_CURRENT));
    // The focus descends to the front-most client child, then into it.
    EXPECT_EQ(inner, fw.PM()->GetCurrentThing());
    EXPECT_TRUE(right->StatusIs(STAT_CURRENT));
    delete second;
}

TEST_F(DispatchTest, RemovingTheLastWindowEndsTheLoopInTwoSteps)
{
    KexPresentationManager* pm = fw.PM();
    // Removing the last window queues PM_EXIT with Param 0, which answers 0. Only the next
    // PM_EXIT, with Param 1, answers -22.
    pm->Remove(win);
    KexMessage m;
    KexPopMessage(&m, gpKexMesgQueue, FALSE);
    ASSERT_EQ(PM_EXIT, m.Type);
    EXPECT_EQ(0, m.Param);
    EXPECT_EQ(0, pm->DispatchMessage(pm, &m));
    KexPopMessage(&m, gpKexMesgQueue, FALSE);
    ASSERT_EQ(PM_EXIT, m.Type);
    EXPECT_EQ(1, m.Param);
    EXPECT_EQ(-22, pm->DispatchMessage(pm, &m));

    // A window that arrives in between cancels the exit.
    pm->Add(win, TRUE);
    // Remove queues the first step, but the window returns before it is dispatched; that step then
    // answers 0 and leaves the queue empty, so no second step follows.
    pm->Remove(win);
    pm->Add(win, TRUE);
    KexPopMessage(&m, gpKexMesgQueue, FALSE);
    EXPECT_EQ(0, pm->DispatchMessage(pm, &m));
    EXPECT_EQ(0, fw.Pending());

    // From anyone else the exit is immediate and reaches the children.
    KexMessage other(pm, PM_EXIT);
    // When the source is not the presentation manager itself, one dispatch answers -22 and passes
    // PM_EXIT to win once.
    other.pSource = win;
    EXPECT_EQ(-22, pm->DispatchMessage(pm, &other));
    EXPECT_EQ(1, std::count(win->mTypes.begin(), win->mTypes.end(), (KEXUSHORT)PM_EXIT));
}

}  // namespace

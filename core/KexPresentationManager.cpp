// KexPresentationManager: construction, the message loop, dispatch and
// hit-testing, focus, pointer capture, top-level objects, tasks that run
// modal windows, and the screen-stack reset.
#include "core/KexPresentationManager.h"
#include "core/KexTimerManager.h"
#include "rtos/KexRtos.h"
#include "resources/KexResourceManager.h"

// Default scroll-bar drawing data for both directions: no bitmap ids, every size 16, and the style
// word as given.
static void InitScrollDrawInfo(KexScrollDrawInfo& Info)
{
    for (KEXINT i = 0; i < 6; i++) {
        Info.BitmapIds[i] = 0;
    }
    Info.Style = 0x9000;
    Info.MinOffset = 16;
    Info.MaxOffset = 16;
    Info.Width = 16;
    Info.ThumbWidth = 16;
}

// The manager is itself the root window over Total, on surface 0. The status bits set by its base
// classes are cleared. It starts as a visible, focusable, current viewport owner, so the focus
// climbs that look for a current ancestor stop at it.
KexPresentationManager::KexPresentationManager(const KexRect& Total)
    : KexWindow(Total, FRAME_NONE), mpTaskInfo(NULL), mpExitCallback(NULL),
      mpUserMessageHandler(NULL), mpFreeViewListStart(NULL), mpFreeViewListTail(NULL),
      mpInvalidList(NULL), mpInvalidListTail(NULL), mpInputThing(NULL),
      mpDefaultInputThing(NULL), mpInvalidListDrawThing(NULL), mpLastPointerOver(NULL),
      mpScreenStack(NULL), mpScratchPad(NULL), mpViewportChangeStart(NULL),
      mTotalViewports(0), mScreenStackIndex(KEX_SCREEN_STACK_SIZE), mMoveFocusFlag(FALSE),
      mPointerCaptures(0), mpDeferredDeletions(NULL), mLanguageChangeLater(FALSE),
      mResourceChangeLater(FALSE), mInHandType(0), mInHandParam(0)
{
    mSurface = 0;
    RemoveStatus(0xFFFF);
    AddStatus(STAT_OWNS_VIEWPORTS | STAT_WINDOW | STAT_ACCEPTS_FOCUS | STAT_CURRENT |
              STAT_VISIBLE);
    mColorId[0] = CID_DESKTOP;
    for (KEXINT i = 0; i < KEX_MAX_POINTER_CAPTURES; i++) {
        mpPointerOwners[i] = NULL;
    }
    // An index equal to KEX_SCREEN_STACK_SIZE, as set in the initializer list, means the stack is
    // empty: ScreenStackReset reads from the index up to the size.
    mpScreenStack = new KexThing*[KEX_SCREEN_STACK_SIZE];
    for (KEXINT i = 0; i < KEX_SCREEN_STACK_SIZE; i++) {
        mpScreenStack[i] = NULL;
    }
    // The first draw pass then builds the viewport lists of the whole tree.
    mpViewportChangeStart = this;
    AllocateViewportBlock();
    InitScrollDrawInfo(mVScrollDrawInfo);
    InitScrollDrawInfo(mHScrollDrawInfo);
}

// Deletes the children first, then the things whose deletion was deferred, then those named as
// source by a queued PM_DESTROY. After that it ends the task entries, then gives back the viewport
// lists and the screen stack, and finally frees the viewport blocks.
KexPresentationManager::~KexPresentationManager()
{
    // Tear-down ends the system: every child is deleted here, also a window
    // that another task still runs in a modal loop (that loop never runs
    // again), and so is every thing whose deletion is still pending.
    while (First()) {
        KexThing* p = First();
        Remove(p);
        DeleteNow(p);
    }
    while (KexThing* p = mpDeferredDeletions) {
        mpDeferredDeletions = p->mpNextDeferred;
        p->mpNextDeferred = NULL;
        DeleteNow(p);
    }
    // Each round scans the queue again for a source still marked mDestroyPending.
    while (KexThing* p = NextQueuedDeletion()) {
        DeleteNow(p);
    }
    // Each call unlinks the head entry passed to it, deleting its queue unless another entry
    // shares it, so the loop ends with the list empty.
    while (mpTaskInfo) {
        EndSubTaskExecute(mpTaskInfo);
    }
    FreeViewports(this);
    if (mpScreenStack) {
        ScreenStackReset(FALSE, TRUE, FALSE);
        delete[] mpScreenStack;
        mpScreenStack = NULL;
    }
    // Free every block: block heads may lie on the free list or on the
    // invalid list (all things have given their lists back by now).
    ReleaseViewportList(mpInvalidList);
    mpInvalidList = mpInvalidListTail = NULL;
    // Block heads are gathered first and threaded through pOwner, because pNext still chains the
    // free list being walked. Deleting a block during the walk would free records the walk has yet
    // to read.
    Viewport* pHeads = NULL;
    for (Viewport* p = mpFreeViewListStart; p; p = p->pNext) {
        if (p->BlockHead) {
            p->pOwner = reinterpret_cast<KexThing*>(pHeads);
            pHeads = p;
        }
    }
    while (pHeads) {
        Viewport* pNext = reinterpret_cast<Viewport*>(pHeads->pOwner);
        delete[] pHeads;
        pHeads = pNext;
    }
    mpFreeViewListStart = mpFreeViewListTail = NULL;
    delete[] mpScratchPad;
    mpScratchPad = NULL;
}

// ---------------------------------------------------------------------------
// Message loop and dispatch

KEXINT KexPresentationManager::Execute(KEXBOOL)
{
    // Runs until a dispatched message returns KEX_EXIT_CODE; the argument is unused. A message
    // meant for a thing inside a modal window run by another task goes to that task's queue
    // instead of being dispatched here.
    for (;;) {
        KexMessage Mesg;
        MessageQueue()->Pop(&Mesg);
        if (RouteMessageToTask(&Mesg)) {
            continue;
        }
        if (DispatchMessage(this, &Mesg) == KEX_EXIT_CODE) {
            if (mpExitCallback) {
                mpExitCallback();
            }
            return KEX_EXIT_CODE;
        }
    }
}

static KEXBOOL IsPointerMessage(KEXUSHORT Type)
{
    return Type >= PM_POINTER_MOVE && Type <= PM_RBUTTONUP;
}

// Finds the task queue a message belongs to. A message with a target uses it. A pointer message
// without one goes to the capture owner, or else to the lowest thing under the point. A key
// message goes to the thing with input. The queue is that of the nearest ancestor registered as
// some task's modal window. Example: a press on a button in a dialog run by another task climbs to
// the dialog's entry.
KEXBOOL KexPresentationManager::RouteMessageToTask(KexMessage* pMesg)
{
    if (!mpTaskInfo) {
        return FALSE;  // no task runs a modal window of its own
    }
    KexThing* pTarget = pMesg->pTarget;
    if (!pTarget) {
        if (IsPointerMessage(pMesg->Type)) {
            KexThing* pOwner = mPointerCaptures ? PointerOwner()
                                                : FindLowestThingContaining(this, pMesg->Point);
            KexQueue* pQueue = GetThingMessageQueue(pOwner);
            if (pQueue) {
                MessageQueue()->Fold(pMesg, pQueue);
                return TRUE;
            }
            return FALSE;
        }
        if (pMesg->Type == PM_KEY || pMesg->Type == PM_KEY_RELEASE) {
            pTarget = mpInputThing;
        }
    }
    if (!pTarget) {
        return FALSE;
    }
    KexQueue* pQueue = GetThingMessageQueue(pTarget);
    if (pQueue) {
        EnqueueTaskMessage(pMesg, pQueue);
        return TRUE;
    }
    return FALSE;
}

// Sends PM_POINTER_EXIT to the thing last under the pointer and PM_POINTER_ENTER to pNew.
// mpLastPointerOver changes before the enter message is sent, so the enter handler already sees
// its thing recorded.
void KexPresentationManager::PointerOver(KexThing* pNew)
{
    if (pNew == mpLastPointerOver) {
        return;
    }
    KexWeak<KexThing> New(pNew);  // the handler of the exit may delete it
    if (mpLastPointerOver) {
        KexMessage Exit(mpLastPointerOver, PM_POINTER_EXIT);
        mpLastPointerOver->Message(Exit);
    }
    mpLastPointerOver = New;
    if (KexThing* p = New) {
        KexMessage Enter(p, PM_POINTER_ENTER);
        p->Message(Enter);
    }
}

namespace {

// Keeps the type and parameter of the message being dispatched while it is,
// so that the draw record can tell what made an area invalid.
class InHand {
public:
    // Saves the outer values and installs the message's type and parameter; the destructor
    // restores them. After a nested dispatch, the outer message is therefore again the recorded
    // cause. Example: invalidations made while a timer handler dispatches a key count as pointer
    // input, and those made after it count as the timer's.
    InHand(KEXUSHORT& Type, KEXUSHORT& Param, const KexMessage& Mesg)
        : mType(Type), mParam(Param), mOuterType(Type), mOuterParam(Param)
    {
        Type = Mesg.Type;
        Param = Mesg.Param;
    }
    ~InHand()
    {
        mType = mOuterType;
        mParam = mOuterParam;
    }

private:
    KEXUSHORT& mType;
    KEXUSHORT& mParam;
    KEXUSHORT  mOuterType;
    KEXUSHORT  mOuterParam;
};

}  // namespace

// Runs deferred deletions and change messages first. A message whose target or sender was deleted
// just then is dropped; From counts as sender unless it is the manager. A targeted message goes
// straight to its target. Pointer messages follow the capture or the lowest thing under the point,
// and key and clipboard messages go to the thing with input. An application message with a nonzero
// Param goes to what Find returns. Anything else goes to the thing with input or, failing that, to
// the frontmost child.
KEXINT KexPresentationManager::DispatchMessage(KexThing* From, KexMessage* pSend)
{
    InHand Dispatching(mInHandType, mInHandParam, *pSend);
    if (RunDeferred(pSend, From == this ? NULL : From)) {
        return 0;  // meant for a thing deleted just now
    }
    if (pSend->pTarget) {
        return pSend->pTarget->Message(*pSend);
    }
    switch (pSend->Type) {
    case PM_POINTER_MOVE: {
        if (mPointerCaptures) {
            return PointerOwner()->Message(*pSend);
        }
        KexThing* pFound = FindLowestThingContaining(From, pSend->Point);
        // Moving onto another thing sends only the exit and enter messages; this move is not
        // delivered, but a later move over the same thing is. The manager never receives a move.
        if (pFound != mpLastPointerOver) {
            PointerOver(pFound);
            return 0;
        }
        if (pFound && pFound != this) {
            return pFound->Message(*pSend);
        }
        return 0;
    }
    case PM_LBUTTONDOWN:
    case PM_RBUTTONDOWN: {
        if (mPointerCaptures) {
            return PointerOwner()->Message(*pSend);
        }
        // The pointer's and the focus's handlers run first and may delete
        // what the press was meant for: then nothing gets it.
        KexWeak<KexThing> Found(FindLowestThingContaining(From, pSend->Point));
        PointerOver(Found);
        // A press on something other than the thing with input moves focus to it. If it does not
        // take focus, focus goes to its focusable ancestors below the nearest current one.
        if (Found && Found != mpInputThing) {
            if (Found->StatusIs(STAT_ACCEPTS_FOCUS)) {
                MoveFocusTree(Found);
            } else {
                InsureBranchHasFocus(Found);
            }
        }
        return Found ? Found->Message(*pSend) : 0;
    }
    case PM_LBUTTONUP:
    case PM_RBUTTONUP:
        if (mPointerCaptures) {
            return PointerOwner()->Message(*pSend);
        }
        // A release goes to the thing the pointer was last over only while the point still lies in
        // its real rectangle. Otherwise the pointer-over thing is updated and nothing gets the
        // release.
        if (mpLastPointerOver) {
            if (mpLastPointerOver->GetReal().Contains(pSend->Point)) {
                return mpLastPointerOver->Message(*pSend);
            }
            PointerOver(FindLowestThingContaining(From, pSend->Point));
        }
        return 0;
    case PM_KEY:
    case PM_KEY_RELEASE:
    case PM_CUT:
    case PM_COPY:
    case PM_PASTE:
        return mpInputThing ? mpInputThing->Message(*pSend) : 0;
    default:
        break;
    }
    if (pSend->Type >= FIRST_USER_MESSAGE && pSend->Param != 0) {
        KexThing* pFound = Find(pSend->Param, TRUE);
        if (pFound) {
            return pFound->Message(*pSend);
        }
    }
    if (mpInputThing) {
        return mpInputThing->Message(*pSend);
    }
    if (First()) {
        return First()->Message(*pSend);
    }
    return 0;
}

// Descends from Start. At each level it takes the first, frontmost child that contains the point,
// is visible and accepts the pointer, then looks among that child's children. Example: a point
// over a button in a window gives the window, then the button. With no such child at the first
// level, Start itself is returned.
KexThing* KexPresentationManager::FindLowestThingContaining(KexThing* Start, KexPoint Point)
{
    EnterCriticalSection();
    KexThing* pFound = Start;
    KexThing* p = Start ? Start->First() : NULL;
    while (p) {
        if (p->Contains(Point) && p->StatusIs(STAT_VISIBLE) &&
            p->StatusIs(STAT_ACCEPTS_POINTER)) {
            pFound = p;
            p = p->First();
        } else {
            p = p->Next();
        }
    }
    ExitCriticalSection();
    return pFound;
}

// ---------------------------------------------------------------------------
// Focus

void KexPresentationManager::SetFocus(KexThing* Start)
{
    // Gives Start focus by sending it PM_CURRENT and a PSF_FOCUS_RECEIVED signal; NULL does
    // nothing.
    if (Start) {
        KexMessage Mesg(Start, PM_CURRENT);
        Start->Message(Mesg);
        Start->CheckSendSignal(PSF_FOCUS_RECEIVED);
    }
}

void KexPresentationManager::KillFocus(KexThing* Start)
{
    KexThing::KillFocus(Start);
}

// Moves input focus to Current, which must be visible and accept focus. The anchor is the nearest
// current ancestor, Current itself included, and focus is taken from the anchor's frontmost child.
// Every window from Current up to just below the anchor is then brought to the front of its parent
// before Current takes focus. Moving focus to the manager clears the thing with input.
void KexPresentationManager::MoveFocusTree(KexThing* Current)
{
    if (!Current || !Current->StatusIs(STAT_VISIBLE) ||
        !Current->StatusIs(STAT_ACCEPTS_FOCUS)) {
        return;
    }
    EnterCriticalSection();
    if (mpInputThing && mpInputThing != Current) {
        mpInputThing->CheckSendSignal(PSF_FOCUS_LOST);
    }
    if (Current == this) {
        if (First()) {
            KillFocus(First());
        }
        mpInputThing = NULL;
        ExitCriticalSection();
        return;
    }
    KexThing* pAnchor = Current;
    while (pAnchor && !pAnchor->StatusIs(STAT_CURRENT)) {
        pAnchor = pAnchor->Parent();
    }
    if (pAnchor && pAnchor->First()) {
        KillFocus(pAnchor->First());
    }
    // The status is read again after KillFocus. A Current that is still current only becomes the
    // thing with input.
    if (!Current->StatusIs(STAT_VISIBLE) || Current->StatusIs(STAT_CURRENT)) {
        if (Current->StatusIs(STAT_VISIBLE)) {
            mpInputThing = Current;
        }
        ExitCriticalSection();
        return;
    }
    // Bringing a window to the front runs its handlers (a window may drop
    // its scroll bars then): what is brought on is held by references.
    KexWeak<KexThing> Focus(Current);
    KexWeak<KexThing> Anchor(pAnchor);
    for (KexWeak<KexThing> p(Current); p && p != Anchor; p = p->Parent()) {
        if (p->StatusIs(STAT_WINDOW) && p->Parent()) {
            p->Parent()->Add(p, TRUE);
        }
    }
    if (Focus) {
        mpInputThing = Focus;
        SetFocus(Focus);
    }
    ExitCriticalSection();
}

// Climbs from Current's parent to the nearest current ancestor, moving focus to each focusable
// ancestor met before it. If the parent is already current, nothing changes.
void KexPresentationManager::InsureBranchHasFocus(KexThing* Current)
{
    for (KexThing* p = Current ? Current->Parent() : NULL; p; p = p->Parent()) {
        if (p->StatusIs(STAT_CURRENT)) {
            return;
        }
        if (p->StatusIs(STAT_ACCEPTS_FOCUS)) {
            MoveFocusTree(p);
        }
    }
}

// ---------------------------------------------------------------------------
// Pointer capture

void KexPresentationManager::CapturePointer(KexThing* Who)
{
    // Adds Who to the capture list, which holds at most KEX_MAX_POINTER_CAPTURES entries; a
    // capture beyond that is ignored. The thing with input before the first capture is kept in
    // mpDefaultInputThing and gets input back when the last capture is released. The same thing
    // may capture more than once and then holds several entries.
    EnterCriticalSection();
    if (Who && mPointerCaptures < KEX_MAX_POINTER_CAPTURES) {
        if (mPointerCaptures == 0) {
            mpDefaultInputThing = mpInputThing;
        }
        mpInputThing = Who;
        mpPointerOwners[mPointerCaptures++] = Who;
        Who->AddStatus(STAT_POINTER_CAPTURED);
    }
    ExitCriticalSection();
}

// Searches from the newest entry, so only Who's latest entry goes and later ones shift down. An
// earlier entry of Who stays in the list; ReleaseCapturesOf clears those. Input then goes to
// PointerOwner(), or back to the kept default. A thing without STAT_POINTER_CAPTURED releases
// nothing.
void KexPresentationManager::ReleasePointer(KexThing* Who)
{
    EnterCriticalSection();
    if (Who && Who->StatusIs(STAT_POINTER_CAPTURED)) {
        Who->RemoveStatus(STAT_POINTER_CAPTURED);
        for (KEXINT i = mPointerCaptures - 1; i >= 0; i--) {
            if (mpPointerOwners[i] == Who) {
                for (KEXINT j = i; j < mPointerCaptures - 1; j++) {
                    mpPointerOwners[j] = mpPointerOwners[j + 1];
                }
                mPointerCaptures--;
                mpPointerOwners[mPointerCaptures] = NULL;
                break;
            }
        }
        if (mPointerCaptures) {
            mpInputThing = PointerOwner();
            mpInputThing->AddStatus(STAT_POINTER_CAPTURED);
        } else {
            mpInputThing = mpDefaultInputThing;
        }
    }
    ExitCriticalSection();
}

// ---------------------------------------------------------------------------
// Top-level objects

void KexPresentationManager::PostSelf(KEXUSHORT Type, KEXUSHORT Param)
{
    KexMessage Mesg(this, Type);
    Mesg.pSource = this;
    Mesg.Param = Param;
    Mesg.ExtParams[0] = Mesg.ExtParams[1] = 0;
    MessageQueue()->Push(&Mesg);
}

// Adding a window cancels a pending focus move. It also marks the screens changed, unless the
// window already is the frontmost top-level child. A hidden focusable thing shown by the add takes
// focus from the frontmost child when it lands directly under the manager.
void KexPresentationManager::Add(KexThing* What, KEXBOOL Show)
{
    if (!What) {
        return;
    }
    if (What->StatusIs(STAT_WINDOW)) {
        mMoveFocusFlag = FALSE;
        if (What->Parent() != this || First() != What) {
            mDrawRecord.ScreensChanged = TRUE;
        }
    }
    EnterCriticalSection();
    if (!What->StatusIs(STAT_VISIBLE) && What->StatusIs(STAT_ACCEPTS_FOCUS)) {
        if (Show && First()) {
            KillFocus(First());
        }
        KexThing::Add(What, Show);
        if (Show && What->Parent() == this) {
            mpInputThing = What;
            SetFocus(What);
        }
    } else {
        KexThing::Add(What, Show);
    }
    ExitCriticalSection();
}

// Removing the current window calls for a focus move. With no child left, a PM_EXIT is posted
// instead.
KexThing* KexPresentationManager::Remove(KexThing* What)
{
    if (!What) {
        return NULL;
    }
    if (What->StatusIs(STAT_WINDOW) && What->StatusIs(STAT_CURRENT)) {
        mMoveFocusFlag = TRUE;
    }
    if (What->StatusIs(STAT_WINDOW) && What->Parent() == this) {
        mDrawRecord.ScreensChanged = TRUE;
    }
    KexThing* pResult = KexThing::Remove(What);
    if (!First()) {
        PostSelf(PM_EXIT, 0);
    } else if (mMoveFocusFlag) {
        PostSelf(PM_MOVE_FOCUS, 0);
    }
    return pResult;
}

KEXINT KexPresentationManager::Message(const KexMessage& Mesg)
{
    // Application messages go to mpUserMessageHandler when one is set, before any of the types
    // below.
    if (Mesg.Type >= FIRST_USER_MESSAGE && mpUserMessageHandler) {
        return mpUserMessageHandler(Mesg);
    }
    switch (Mesg.Type) {
    case PM_CLOSE:
        MessageChildren(Mesg);
        return 0;
    case PM_EXIT:
        // A PM_EXIT from elsewhere ends the loop at once. The manager's own exit takes two rounds
        // through the queue: Param 0 posts Param 1, and only that one ends the loop. Example: the
        // last window goes and PM_EXIT 0 is posted, then PM_EXIT 1. If a window is added in
        // between, First() is set and the exit is dropped.
        if (Mesg.pSource != this) {
            MoveFocusTree(this);
            MessageChildren(Mesg);
            return KEX_EXIT_CODE;
        }
        if (First()) {
            return 0;  // a new window arrived: the exit is cancelled
        }
        if (Mesg.Param == 0) {
            PostSelf(PM_EXIT, 1);
            return 0;
        }
        MoveFocusTree(this);
        return KEX_EXIT_CODE;
    case PM_RESOURCE_CHANGE:
        // Colours, bitmaps and fonts may have changed anywhere: everything
        // is drawn again, after every thing has heard of the change.
        KexWindow::Message(Mesg);
        KexThing::Invalidate();
        return 0;
    // The focus move runs once per flag: the frontmost top-level child that accepts focus gets it.
    case PM_MOVE_FOCUS:
        if (mMoveFocusFlag) {
            for (KexThing* p = First(); p; p = p->Next()) {
                if (p->StatusIs(STAT_ACCEPTS_FOCUS)) {
                    mpInputThing = p;
                    SetFocus(p);
                    break;
                }
            }
            mMoveFocusFlag = FALSE;
        }
        return 0;
    default:
        return KexWindow::Message(Mesg);
    }
}

// ---------------------------------------------------------------------------
// Removal and destruction notifications

static KEXBOOL IsSelfOrBelow(KexThing* p, KexThing* pTop)
{
    return p && (p == pTop || p->IsDescendentOf(pTop));
}

// Clears every reference into the removed subtree: pointer-over, captures, input and the default
// input. Input passes to another top-level child that is current and accepts focus, or else stays
// NULL.
void KexPresentationManager::ThingRemoved(KexThing* pCurrent)
{
    EnterCriticalSection();
    if (IsSelfOrBelow(mpLastPointerOver, pCurrent)) {
        mpLastPointerOver = NULL;
    }
    ReleaseCapturesOf(pCurrent);
    if (IsSelfOrBelow(mpInputThing, pCurrent)) {
        mpInputThing = NULL;
        for (KexThing* p = First(); p; p = p->Next()) {
            if (p != pCurrent && p->StatusIs(STAT_ACCEPTS_FOCUS) && p->StatusIs(STAT_CURRENT)) {
                mpInputThing = p;
                break;
            }
        }
    }
    if (IsSelfOrBelow(mpDefaultInputThing, pCurrent)) {
        mpDefaultInputThing = NULL;
    }
    ExitCriticalSection();
}

// A thing that leaves the tree or is deleted holds no capture, nor does any
// of its descendants: pointer input would reach a thing that is gone.
void KexPresentationManager::ReleaseCapturesOf(KexThing* pTop)
{
    // Newest entries go first, through ReleasePointer, so input moves as on a normal release. The
    // bound check is needed because each release shortens the list under the loop.
    for (KEXINT i = mPointerCaptures - 1; i >= 0; i--) {
        if (i < mPointerCaptures && IsSelfOrBelow(mpPointerOwners[i], pTop)) {
            ReleasePointer(mpPointerOwners[i]);
        }
    }
    // An owner that captured more than once may still hold entries.
    KEXINT Kept = 0;
    // Compacts the list in place, keeping the order of the entries that stay.
    for (KEXINT i = 0; i < mPointerCaptures; i++) {
        if (IsSelfOrBelow(mpPointerOwners[i], pTop)) {
            mpPointerOwners[i]->RemoveStatus(STAT_POINTER_CAPTURED);
        } else {
            mpPointerOwners[Kept++] = mpPointerOwners[i];
        }
    }
    // When nothing was dropped here, input is left as ReleasePointer set it.
    if (Kept == mPointerCaptures) {
        return;
    }
    for (KEXINT i = Kept; i < mPointerCaptures; i++) {
        mpPointerOwners[i] = NULL;
    }
    mPointerCaptures = (KEXUBYTE)Kept;
    if (mPointerCaptures) {
        mpInputThing = PointerOwner();
        mpInputThing->AddStatus(STAT_POINTER_CAPTURED);
    } else {
        mpInputThing = mpDefaultInputThing;
    }
}

// Forgets a thing about to be deleted everywhere the manager holds it. It is unlinked from the
// deferred list, so it is not deleted a second time. Its invalid records are marked dead by a NULL
// owner, which the draw pass skips. It is also dropped from the captures, the pending viewport
// start, pointer-over and input. Tasks whose modal window went are then woken.
void KexPresentationManager::ThingDestroyed(KexThing* pCurrent)
{
    EnterCriticalSection();
    ReleaseCapturesOf(pCurrent);
    for (KexThing** pp = &mpDeferredDeletions; *pp;) {
        if (IsSelfOrBelow(*pp, pCurrent)) {
            *pp = (*pp)->mpNextDeferred;
        } else {
            pp = &(*pp)->mpNextDeferred;
        }
    }
    for (Viewport* p = mpInvalidList; p; p = p->pNext) {
        if (IsSelfOrBelow(p->pOwner, pCurrent)) {
            p->pOwner = NULL;
        }
    }
    if (mpViewportChangeStart == pCurrent) {
        mpViewportChangeStart = NULL;
    }
    if (IsSelfOrBelow(mpLastPointerOver, pCurrent)) {
        mpLastPointerOver = NULL;
    }
    if (IsSelfOrBelow(mpInputThing, pCurrent)) {
        mpInputThing = NULL;
    }
    if (IsSelfOrBelow(mpDefaultInputThing, pCurrent)) {
        mpDefaultInputThing = NULL;
    }
    WakeOrphanedTasks();
    ExitCriticalSection();
}

// A task whose modal window was deleted (its entry's reference reads NULL)
// may wait in its loop for input that never comes: one message wakes it,
// and the loop ends. A full queue needs none: the loop looks at its window
// after every message.
void KexPresentationManager::WakeOrphanedTasks()
{
    // Woken gives each orphaned entry a single wake message; the PM_CLOSE goes to that task's own
    // queue.
    for (KexTaskInfo* p = mpTaskInfo; p; p = p->pNext) {
        if (!p->pThing && !p->Woken) {
            p->Woken = TRUE;
            KexMessage Wake(PM_CLOSE);
            Wake.pSource = this;
            Wake.Param = 0;
            Wake.ExtParams[0] = Wake.ExtParams[1] = 0;
            EnqueueTaskMessage(&Wake, p->pQueue);
        }
    }
}

// Pushes What at the head of the list, so the newest request is deleted first. The manager itself
// is never deferred.
void KexPresentationManager::DeferDeletion(KexThing* What)
{
    if (!What || What == this) {
        return;
    }
    EnterCriticalSection();
    What->mpNextDeferred = mpDeferredDeletions;
    mpDeferredDeletions = What;
    ExitCriticalSection();
}

// Whether p is pTop or lies below it; p is compared, never followed (a
// message's source may hold anything).
static KEXBOOL InSubtree(const KexThing* pTop, const KexThing* p)
{
    // A full walk of pTop's subtree, so its cost grows with that subtree's size.
    if (p == pTop) {
        return TRUE;
    }
    for (const KexThing* c = pTop->First(); c; c = c->Next()) {
        if (InSubtree(c, p)) {
            return TRUE;
        }
    }
    return FALSE;
}

void KexPresentationManager::DeleteDeferred()
{
    DeleteDeferred(NULL, NULL);
}

// Deletes every deferred thing, on the GUI task only. Each is taken off the list inside the
// critical section and deleted outside it. The list is read again each round, so a deletion
// deferred meanwhile is done in the same call. Returns TRUE when the message in hand must be
// dropped because its target or pFrom was in a deleted subtree. A deleted source is only cleared,
// and the message is still delivered.
KEXBOOL KexPresentationManager::DeleteDeferred(KexMessage* pInHand, KexThing* pFrom)
{
    if (!mpDeferredDeletions || _task_get_id() != tBaseKexTask) {
        return FALSE;  // nothing to do, or not the GUI task, which alone deletes them
    }
    KEXBOOL Drop = FALSE;
    for (;;) {
        EnterCriticalSection();
        KexThing* p = mpDeferredDeletions;
        if (p) {
            mpDeferredDeletions = p->mpNextDeferred;
            p->mpNextDeferred = NULL;
        }
        ExitCriticalSection();
        if (!p) {
            return Drop;
        }
        // The message being dispatched was taken from the queue before:
        // it may name what goes now.
        if (pInHand) {
            if ((pInHand->pTarget && InSubtree(p, pInHand->pTarget)) || (pFrom && InSubtree(p, pFrom))) {
                Drop = TRUE;
            }
            if (pInHand->pSource && InSubtree(p, pInHand->pSource)) {
                pInHand->pSource = NULL;
            }
        }
        DeleteNow(p);
    }
}

// Records that a language or resource change is to be delivered by the GUI task. Other types are
// ignored, and repeated requests before delivery collapse into one.
void KexPresentationManager::DeliverLater(KEXUSHORT Type)
{
    EnterCriticalSection();
    if (Type == PM_LANGUAGE_CHANGE) {
        mLanguageChangeLater = TRUE;
    } else if (Type == PM_RESOURCE_CHANGE) {
        mResourceChangeLater = TRUE;
    }
    ExitCriticalSection();
}

void KexPresentationManager::RunDeferred()
{
    RunDeferred(NULL, NULL);
}

// Deletions go first, so the change messages reach no thing that is about to go. Each flag is read
// and cleared inside the critical section, and the message is then passed straight to Message, not
// queued. A request made after the read waits for the next run. Returns DeleteDeferred's drop
// verdict.
KEXBOOL KexPresentationManager::RunDeferred(KexMessage* pInHand, KexThing* pFrom)
{
    if (_task_get_id() != tBaseKexTask) {
        return FALSE;  // the GUI task's work
    }
    const KEXBOOL Drop = DeleteDeferred(pInHand, pFrom);
    static const KEXUSHORT Types[2] = {PM_LANGUAGE_CHANGE, PM_RESOURCE_CHANGE};
    KEXBOOL* Flags[2] = {&mLanguageChangeLater, &mResourceChangeLater};
    for (KEXINT i = 0; i < 2; i++) {
        EnterCriticalSection();
        KEXBOOL Due = *Flags[i];
        *Flags[i] = FALSE;
        ExitCriticalSection();
        if (Due) {
            KexMessage Change(this, Types[i]);
            Change.Param = 0;
            Change.ExtParams[0] = Change.ExtParams[1] = 0;
            Message(Change);
        }
    }
    return Drop;
}

// The source of the first queued PM_DESTROY of a thing that asked for its
// own deletion, or NULL.
KexThing* KexPresentationManager::NextQueuedDeletion()
{
    // Scans the global message queue under its lock for a PM_DESTROY aimed at the manager whose
    // source is marked mDestroyPending. It returns the first such source and leaves the message in
    // the queue.
    KexQueue* pQueue = gpKexMesgQueue;
    if (!pQueue || !MessageQueue()) {
        return NULL;
    }
    KexThing* pFound = NULL;
    _lwsem_wait(&pQueue->Lock);
    for (KexMessage* p = pQueue->pFirst; p && !pFound; p = p->pNext) {
        if (p->Type == PM_DESTROY && p->pTarget == this && p->pSource &&
            p->pSource != this && p->pSource->mDestroyPending) {
            pFound = p->pSource;
        }
    }
    _lwsem_post(&pQueue->Lock);
    return pFound;
}

// ---------------------------------------------------------------------------
// Tasks that execute a modal window themselves

KexTaskInfo* KexPresentationManager::BeginSubTaskExecute(KexThing* pWin)
{
    // Registers pWin as a modal window run by the calling task; entries are pushed at the head. A
    // task that already has an entry reuses that entry's queue, so nested modal windows of one
    // task share one queue. Otherwise a new queue is made.
    EnterCriticalSection();
    _task_id Task = _task_get_id();
    KexQueue* pQueue = NULL;
    for (KexTaskInfo* p = mpTaskInfo; p; p = p->pNext) {
        if (p->pTask == Task) {
            pQueue = p->pQueue;
            break;
        }
    }
    KexTaskInfo* pInfo = new KexTaskInfo;
    pInfo->pThing = pWin;
    pInfo->pTask = Task;
    pInfo->pQueue = pQueue ? pQueue : KexCreateMessageQueue();
    pInfo->Woken = FALSE;
    pInfo->pNext = mpTaskInfo;
    mpTaskInfo = pInfo;
    ExitCriticalSection();
    return pInfo;
}

// Ends the entry of What, the first one found from the newest. An unknown window finds NULL, which
// the other overload ignores.
void KexPresentationManager::EndSubTaskExecute(KexThing* What)
{
    EnterCriticalSection();
    KexTaskInfo* pInfo = mpTaskInfo;
    while (pInfo && pInfo->pThing != What) {
        pInfo = pInfo->pNext;
    }
    EndSubTaskExecute(pInfo);
    ExitCriticalSection();
}

// Unlinks pEntry if it is in the list. Its queue is deleted only when no other entry still uses
// it.
void KexPresentationManager::EndSubTaskExecute(KexTaskInfo* pEntry)
{
    EnterCriticalSection();
    KexTaskInfo* pPrev = NULL;
    KexTaskInfo* pInfo = mpTaskInfo;
    while (pInfo && pInfo != pEntry) {
        pPrev = pInfo;
        pInfo = pInfo->pNext;
    }
    if (pInfo) {
        KEXBOOL Shared = FALSE;
        for (KexTaskInfo* p = mpTaskInfo; p; p = p->pNext) {
            if (p != pInfo && p->pQueue == pInfo->pQueue) {
                Shared = TRUE;
            }
        }
        if (!Shared) {
            KexDeleteMessageQueue(pInfo->pQueue);
        }
        if (pPrev) {
            pPrev->pNext = pInfo->pNext;
        } else {
            mpTaskInfo = pInfo->pNext;
        }
        delete pInfo;
    }
    ExitCriticalSection();
}

// Returns the calling task's queue, taken from its newest entry, or NULL for a task that has no
// entry.
KexQueue* KexPresentationManager::GetCurrentMessageQueue()
{
    EnterCriticalSection();
    KexQueue* pQueue = NULL;
    _task_id Task = _task_get_id();
    for (KexTaskInfo* p = mpTaskInfo; p; p = p->pNext) {
        if (p->pTask == Task) {
            pQueue = p->pQueue;
            break;
        }
    }
    ExitCriticalSection();
    return pQueue;
}

// Climbs from pThing, itself included, up to but excluding the manager, to the first thing
// registered as some task's modal window, and returns that task's queue. NULL means the message
// stays with the GUI task's loop.
KexQueue* KexPresentationManager::GetThingMessageQueue(KexThing* pThing)
{
    if (pThing == this || !mpTaskInfo) {
        return NULL;
    }
    EnterCriticalSection();
    KexQueue* pQueue = NULL;
    for (KexThing* p = pThing; p && p != this && !pQueue; p = p->Parent()) {
        for (KexTaskInfo* pInfo = mpTaskInfo; pInfo; pInfo = pInfo->pNext) {
            if (pInfo->pThing == p) {
                pQueue = pInfo->pQueue;
                break;
            }
        }
    }
    ExitCriticalSection();
    return pQueue;
}

// ---------------------------------------------------------------------------
// Screen stack

void KexPresentationManager::ScreenStackReset(KEXBOOL Removing, KEXBOOL Destroying, KEXBOOL)
{
    // Empties the screen stack from mScreenStackIndex upwards. With Removing, non-modal windows
    // and other visible things are removed at once, and modal windows are sent PM_CLOSE through
    // the queue. With Destroying alone, every window gets PM_CLOSE. Every other thing is removed,
    // and a PM_DESTROY naming it as source is queued to the manager. With neither flag, only the
    // index is reset; the third argument is unused.
    if (Removing || Destroying) {
        while (mScreenStackIndex < KEX_SCREEN_STACK_SIZE) {
            KexThing* p = mpScreenStack[mScreenStackIndex++];
            if (!p) {
                continue;
            }
            if (p->StatusIs(STAT_WINDOW)) {
                if (Removing && !static_cast<KexWindow*>(p)->IsModal()) {
                    if (p->StatusIs(STAT_VISIBLE)) {
                        Remove(p);
                    }
                    continue;
                }
                KexMessage Close(p, PM_CLOSE);
                Close.pSource = this;
                MessageQueue()->Push(&Close);
            } else {
                if (p->StatusIs(STAT_VISIBLE)) {
                    Remove(p);
                }
                if (!Removing) {
                    KexMessage Kill(this, PM_DESTROY);
                    Kill.pSource = p;
                    MessageQueue()->Push(&Kill);
                }
            }
        }
    }
    // An index equal to the size marks the stack empty.
    mScreenStackIndex = KEX_SCREEN_STACK_SIZE;
}

// KexThing: tree operations, clipping, default message handling, signals
// and the thin forwarding layer to the screen and the timer manager.
#include "core/KexThing.h"
#include "core/KexPresentationManager.h"
#include "core/KexTimerManager.h"
#include "rtos/KexRtos.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"

// These statics are shared by every thing; while one is NULL, the forwarding methods below that
// check it do nothing.
KexScreen*              KexThing::mpScreen;
KexPresentationManager* KexThing::mpPresentation;
KexMessageQueue*        KexThing::mpMessageQueue;
KexTimerManager*        KexThing::mpTimerManager;
KexInputDevice*         KexThing::mpTouchDevice;

// A new thing takes pointer input and focus but is neither visible nor hidden until it is added
// and shown.
static const KEXULONG INITIAL_STATUS = STAT_ACCEPTS_POINTER | STAT_ACCEPTS_FOCUS;

// mSurface starts at -1, which makes Add and PM_SHOW give the thing its parent's surface.
KexThing::KexThing(const KexRect& Rect, KEXUSHORT Id, KEXULONG Style)
    : mSurface(-1), mReal(Rect), mClient(Rect), mClip(Rect), mpFirst(NULL), mpNext(NULL),
      mpParent(NULL), mpPrev(NULL), mpViewportList(NULL), mStyle(Style),
      mStatus(INITIAL_STATUS), mId(Id), mSignalMask(0), mType(OBJ_THING),
      mDestroyPending(FALSE), mpNextDeferred(NULL), mpWeakRefs(NULL)
{
    mColorId[0] = mColorId[1] = mColorId[2] = mColorId[3] = 0;
}

KexThing::KexThing(KEXUSHORT Id, KEXULONG Style)
    : mSurface(-1), mReal(0, 0, 0, 0), mClient(0, 0, 0, 0), mClip(0, 0, 0, 0), mpFirst(NULL),
      mpNext(NULL), mpParent(NULL), mpPrev(NULL), mpViewportList(NULL), mStyle(Style),
      mStatus(INITIAL_STATUS), mId(Id), mSignalMask(0), mType(OBJ_THING),
      mDestroyPending(FALSE), mpNextDeferred(NULL), mpWeakRefs(NULL)
{
    mColorId[0] = mColorId[1] = mColorId[2] = mColorId[3] = 0;
}

KexThing::~KexThing()
{
    // Links are cleared before anything else, so any KexWeakLink to this thing reads NULL while
    // the rest of the teardown runs.
    ClearWeakRefs();
    Forget();
    if (mpViewportList && mpPresentation) {
        mpPresentation->FreeViewports(this);
    }
    KexThing* pChild = mpFirst;
    while (pChild) {
        KexThing* pNext = pChild->mpNext;
        // Each child's parent pointer is cleared and its subtree's links emptied before it is
        // deleted; the child's own destructor then calls Forget and frees its viewports.
        pChild->mpParent = NULL;
        pChild->ClearWeakRefsBelow();
        delete pChild;
        pChild = pNext;
    }
    mpFirst = NULL;
}

// Nothing may point at this thing or its descendants any more, however they
// are deleted: the presentation manager forgets them (captures, focus,
// invalid areas, pending deletions), their timers end and their queued
// messages are dropped.
void KexThing::Forget()
{
    // The presentation manager skips this step, since it would otherwise report its own
    // destruction to itself.
    if (static_cast<KexThing*>(mpPresentation) == this) {
        return;
    }
    if (mpPresentation) {
        mpPresentation->ThingDestroyed(this);
    }
    if (mpTimerManager) {
        mpTimerManager->KillTimer(this, 0, TRUE);
    }
    // Queued messages are dropped only while the global queue pointer is also set.
    if (mpMessageQueue && gpKexMesgQueue) {
        mpMessageQueue->Forget(this);
    }
}

// ---------------------------------------------------------------------------
// Weak references

// The list of a thing's references changes under the GUI lock once the
// framework exists (references may be set in any task); before that there
// is one task only.
static void LockRefs()
{
    // Before the presentation manager exists there is no lock to take, so the list is changed
    // unguarded.
    if (KexThing::Presentation()) {
        EnterCriticalSection();
    }
}

static void UnlockRefs()
{
    if (KexThing::Presentation()) {
        ExitCriticalSection();
    }
}

void KexWeakLink::Set(KexThing* pTarget)
{
    // Setting the same target again leaves the list untouched.
    if (pTarget == mpTarget) {
        return;
    }
    LockRefs();
    if (mpTarget) {
        // The link sits in a doubly linked list headed by the target's mpWeakRefs; a link with no
        // mpPrev is the head, so the target's head moves on to mpNext.
        if (mpPrev) {
            mpPrev->mpNext = mpNext;
        } else {
            mpTarget->mpWeakRefs = mpNext;
        }
        if (mpNext) {
            mpNext->mpPrev = mpPrev;
        }
    }
    mpTarget = pTarget;
    mpPrev = NULL;
    mpNext = NULL;
    // The link is pushed onto the front of the new target's list, so the latest link set is the
    // head.
    if (pTarget) {
        mpNext = pTarget->mpWeakRefs;
        if (mpNext) {
            mpNext->mpPrev = this;
        }
        pTarget->mpWeakRefs = this;
    }
    UnlockRefs();
}

void KexThing::ClearWeakRefs()
{
    if (!mpWeakRefs) {
        return;
    }
    LockRefs();
    // The whole list is detached at once, then each link is reset so its target reads NULL and it
    // can later be Set to another thing.
    KexWeakLink* p = mpWeakRefs;
    mpWeakRefs = NULL;
    while (p) {
        KexWeakLink* pNext = p->mpNext;
        p->mpTarget = NULL;
        p->mpPrev = NULL;
        p->mpNext = NULL;
        p = pNext;
    }
    UnlockRefs();
}

void KexThing::ClearWeakRefsBelow()
{
    ClearWeakRefs();
    for (KexThing* p = mpFirst; p; p = p->mpNext) {
        p->ClearWeakRefsBelow();
    }
}

// ---------------------------------------------------------------------------
// Tree

// Sibling order keeps groups together (Add and MoveToFront): things with
// STAT_TOPMOST in front, then windows (STAT_OWNS_VIEWPORTS), then the rest.
// The last of the run of siblings from p on whose status has every bit of
// Mask (with Mask 0, the last sibling).
static KexThing* LastOfRun(KexThing* p, KEXULONG Mask)
{
    // Example: for siblings T1, T2 (topmost), W (window), P, LastOfRun(T1, STAT_TOPMOST) returns
    // T2. With Mask 0 the test is always true, so the walk reaches the last sibling.
    while (p->Next() && (p->Next()->GetStatus() & Mask) == Mask) {
        p = p->Next();
    }
    return p;
}

// The first sibling from p on whose status has no bit of Mask, or NULL.
static KexThing* FirstPast(KexThing* p, KEXULONG Mask)
{
    // Returns p itself when p already lacks every bit of Mask.
    while (p && p->StatusIs(Mask)) {
        p = p->Next();
    }
    return p;
}

// The parent's mpFirst is not touched, so this is only used to insert behind an existing sibling.
void KexThing::LinkAfter(KexThing* pAfter, KexThing* What)
{
    What->mpPrev = pAfter;
    What->mpNext = pAfter->mpNext;
    if (pAfter->mpNext) {
        pAfter->mpNext->mpPrev = What;
    }
    pAfter->mpNext = What;
}

void KexThing::Add(KexThing* What, KEXBOOL Draw)
{
    // Adding NULL or a thing to itself is ignored.
    if (!What || What == this) {
        return;
    }
    // A thing that still belongs to another parent is refused: linking it
    // here would corrupt both trees.
    if (What->mpParent && What->mpParent != this) {
        return;
    }
    EnterCriticalSection();
    // The old predecessor is kept so that the redraw below knows which siblings a re-added child
    // passed on its way forward.
    KexThing* pOldPrev = What->mpPrev;
    // Re-adding a child that is already first does nothing; any other child is unlinked here and
    // then placed again as if new. Because it is not first, its mpPrev is non-NULL.
    if (What->mpParent == this) {
        if (mpFirst == What) {
            ExitCriticalSection();
            return;
        }
        What->mpPrev->mpNext = What->mpNext;
        if (What->mpNext) {
            What->mpNext->mpPrev = What->mpPrev;
        }
    }
    What->mpParent = this;
    What->mpNext = mpFirst;
    What->mpPrev = NULL;

    if (!mpFirst) {
        mpFirst = What;
        What->mpNext = NULL;
    } else if (mpFirst->StatusIs(STAT_TOPMOST) && !What->StatusIs(STAT_TOPMOST)) {
        LinkAfter(LastOfRun(mpFirst, STAT_TOPMOST), What);
    } else if (!What->StatusIs(STAT_OWNS_VIEWPORTS) && mpFirst->StatusIs(STAT_OWNS_VIEWPORTS)) {
        LinkAfter(LastOfRun(mpFirst, STAT_OWNS_VIEWPORTS), What);
    } else {
        mpFirst->mpPrev = What;
        mpFirst = What;
    }

    // A thing with no surface of its own takes the parent's.
    if (What->mSurface < 0) {
        What->mSurface = mSurface;
    }
    // With Draw FALSE, the hidden flag keeps the thing and its subtree invisible even when the
    // parent is shown.
    if (!Draw) {
        What->AddStatus(STAT_HIDDEN);
    } else if (StatusIs(STAT_VISIBLE)) {
        if (What->StatusIs(STAT_VISIBLE)) {
            if (What->StatusIs(STAT_OWNS_VIEWPORTS) && mpPresentation) {
                mpPresentation->ViewportChange(this);
            }
            // A non-NULL old predecessor means an already visible child was moved forward. Only
            // the siblings between its new place and that predecessor are checked; two overlaps
            // redraw its whole area, one redraws just the shared part, and none redraws nothing.
            if (pOldPrev) {
                // Redraw only what the siblings it passed covered.
                KEXINT Count = 0;
                KexThing* pOverlap = NULL;
                for (KexThing* p = What->mpNext; p; p = p->mpNext) {
                    if (p->mReal.Overlap(What->mReal)) {
                        Count++;
                        pOverlap = p;
                        if (Count >= 2) {
                            break;
                        }
                    }
                    if (p == pOldPrev) {
                        break;
                    }
                }
                if (Count >= 2) {
                    What->Invalidate(What->mReal);
                } else if (Count == 1) {
                    What->Invalidate(pOverlap->mReal & What->mReal);
                }
            }
        } else {
            // A child that is not yet visible goes through Show, which computes its clip, sends
            // PM_SHOW and invalidates it.
            Show(What);
        }
    }
    ExitCriticalSection();
}

void KexThing::AddToEnd(KexThing* What, KEXBOOL Draw)
{
    // Unlike Add, any thing that has a parent is refused, and the new child always goes to the
    // back with no grouping by status.
    if (!What || What == this || What->mpParent) {
        return;
    }
    EnterCriticalSection();
    What->mpParent = this;
    What->mpNext = NULL;
    What->mpPrev = NULL;
    if (!mpFirst) {
        mpFirst = What;
    } else {
        KexThing* p = mpFirst;
        while (p->mpNext) {
            p = p->mpNext;
        }
        LinkAfter(p, What);
    }
    if (What->mSurface < 0) {
        What->mSurface = mSurface;
    }
    if (!Draw) {
        What->AddStatus(STAT_HIDDEN);
    } else if (StatusIs(STAT_VISIBLE)) {
        Show(What);
    }
    ExitCriticalSection();
}

KexThing* KexThing::Remove(KexThing* What)
{
    // Returns NULL when What has no parent or is not found among its parent's children; a call on
    // the wrong parent is passed to the real one.
    if (!What || !What->mpParent) {
        return NULL;
    }
    if (What->mpParent != this) {
        return What->mpParent->Remove(What);
    }
    EnterCriticalSection();
    KexThing* p = mpFirst;
    while (p && p != What) {
        p = p->mpNext;
    }
    if (!p) {
        ExitCriticalSection();
        return NULL;
    }
    if (What->mpPrev) {
        What->mpPrev->mpNext = What->mpNext;
    } else {
        mpFirst = What->mpNext;
    }
    if (What->mpNext) {
        What->mpNext->mpPrev = What->mpPrev;
    }
    // Hide sets STAT_HIDDEN and PM_HIDE clears STAT_VISIBLE down the subtree; the hidden flag is
    // then dropped again so that the thing appears once it is added back with Draw TRUE.
    if (What->StatusIs(STAT_VISIBLE)) {
        if (mpPresentation) {
            mpPresentation->ThingRemoved(What);
        }
        Hide(What);
        What->RemoveStatus(STAT_HIDDEN);
    }
    What->mpParent = NULL;
    What->mpNext = NULL;
    What->mpPrev = NULL;
    ExitCriticalSection();
    return What;
}

KEXBOOL KexThing::Show(KexThing* What)
{
    if (!What || !What->mpParent) {
        return FALSE;
    }
    if (What->mpParent != this) {
        return What->mpParent->Show(What);
    }
    // Nothing under a hidden parent is drawn: the child only loses its own hidden flag and appears
    // when its parent is shown.
    if (!StatusIs(STAT_VISIBLE)) {
        // Nothing under a hidden parent is drawn: the child only loses its
        // own hidden flag and appears when its parent is shown.
        What->RemoveStatus(STAT_HIDDEN);
        return TRUE;
    }
    // The clip is the thing's real area within the parent's clip, and also within the parent's
    // client area unless the thing is non-client.
    What->mClip = What->mReal & mClip;
    if (!What->StatusIs(STAT_NONCLIENT)) {
        What->mClip &= mClient;
    }
    What->RemoveStatus(STAT_HIDDEN);
    // PM_SHOW must come first: it sets STAT_VISIBLE, and Invalidate below does nothing for a thing
    // that is not visible.
    KexMessage ShowMesg(What, PM_SHOW);
    ShowMesg.pSource = this;
    What->Message(ShowMesg);
    if (What->mpFirst) {
        What->UpdateChildClipping();
    }
    if (What->StatusIs(STAT_OWNS_VIEWPORTS) && mpPresentation) {
        mpPresentation->ViewportChange(this);
    }
    What->Invalidate();
    return TRUE;
}

void KexThing::Hide(KexThing* What)
{
    if (!What || !What->mpParent || !What->StatusIs(STAT_VISIBLE)) {
        return;
    }
    if (What->mpParent != this) {
        What->mpParent->Hide(What);
        return;
    }
    // The hidden flag is set before PM_HIDE, so a later Show of the parent leaves this thing out.
    What->AddStatus(STAT_HIDDEN);
    KexMessage HideMesg(What, PM_HIDE);
    HideMesg.pSource = this;
    What->Message(HideMesg);
    // The parent invalidates the area, because the thing has just stopped being visible and its
    // own Invalidate would do nothing.
    Invalidate(What->mReal);
    if (What->StatusIs(STAT_OWNS_VIEWPORTS) && mpPresentation) {
        mpPresentation->ViewportChange(this);
    }
}

KEXBOOL KexThing::PostToPresentation(KEXUSHORT Type, KexThing* pSource)
{
    KexMessage Mesg(static_cast<KexThing*>(mpPresentation), Type);
    Mesg.pSource = pSource;
    Mesg.Param = 0;
    Mesg.ExtParams[0] = Mesg.ExtParams[1] = 0;
    // Returns FALSE both when there is no queue and when Push fails, for example when the queue is
    // full.
    return mpMessageQueue ? mpMessageQueue->Push(&Mesg) : FALSE;
}

// Hands the deletion of this (detached) thing to the GUI task's loop: a
// PM_DESTROY message, or, when the queue is full, the presentation manager's
// list of deferred deletions. Either way it is deleted exactly once.
void KexThing::DeleteLater()
{
    // mDestroyPending makes further calls return at once, so only the first call hands the thing
    // over.
    if (mDestroyPending) {
        return;
    }
    mDestroyPending = TRUE;
    if (!PostToPresentation(PM_DESTROY, this) && mpPresentation) {
        mpPresentation->DeferDeletion(this);
    }
}

void KexThing::DeleteNow(KexThing* What)
{
    // References read NULL before any destructor of the subtree runs.
    What->ClearWeakRefsBelow();
    What->Forget();
    delete What;
}

// Destroying NULL or the presentation manager is ignored.
void KexThing::Destroy(KexThing* What)
{
    if (!What || What == static_cast<KexThing*>(mpPresentation)) {
        return;
    }
    if (mpPresentation) {
        if (!What->mDestroyPending) {
            KexQueue* pOwner = mpPresentation->GetThingMessageQueue(What);
            // Types from OBJ_WINDOW on whose queue is not the calling task's get PM_CLOSE; the
            // Push result is not checked here.
            if (What->mType >= OBJ_WINDOW && pOwner != mpPresentation->GetCurrentMessageQueue()) {
                // The window runs in another task's modal loop: that task closes it.
                KexMessage Close(What, PM_CLOSE);
                Close.pSource = this;
                Close.Param = 0;
                Close.ExtParams[0] = Close.ExtParams[1] = 0;
                mpMessageQueue->Push(&Close);
                return;
            }
        }
        // tBaseKexTask identifies the GUI task; every other task only detaches the thing and
        // defers its deletion.
        if (_task_get_id() != tBaseKexTask) {
            // Only the GUI task deletes: another task may not delete what
            // the GUI task may be using right now (a handler of the thing
            // itself, maybe). The thing leaves the tree at once, and the GUI
            // task deletes it from its loop (or at tear-down), whatever
            // happens to the messages in the queue meanwhile; a thing whose
            // deletion is pending already is left to that.
            EnterCriticalSection();
            if (What->mpParent) {
                Remove(What);
            }
            if (!What->mDestroyPending) {
                What->mDestroyPending = TRUE;
                mpPresentation->DeferDeletion(What);
            }
            ExitCriticalSection();
            return;
        }
    }
    if (What->mpParent) {
        Remove(What);
    }
    // A thing that destroys itself is deleted later from the loop rather than while its own method
    // is still running.
    if (What == this) {
        DeleteLater();
        return;
    }
    DeleteNow(What);
}

void KexThing::MoveToFront(KexThing* What)
{
    if (!What || !What->mpParent) {
        return;
    }
    if (What->mpParent != this) {
        What->mpParent->MoveToFront(What);
        return;
    }
    // A child that is already first stays where it is.
    if (mpFirst == What) {
        return;
    }
    EnterCriticalSection();
    KEXBOOL Owns = What->StatusIs(STAT_OWNS_VIEWPORTS);
    KEXBOOL Top = What->StatusIs(STAT_TOPMOST);
    // The group of What: from its head F to its end L.
    KexThing* F = mpFirst;
    KexThing* L = NULL;
    if (Owns && Top) {
        L = LastOfRun(F, STAT_TOPMOST | STAT_OWNS_VIEWPORTS);
    } else if (Owns || Top) {
        F = FirstPast(F, Owns ? STAT_TOPMOST : STAT_OWNS_VIEWPORTS);
        L = F ? LastOfRun(F, Owns ? STAT_OWNS_VIEWPORTS : STAT_TOPMOST) : NULL;
    } else {
        F = FirstPast(FirstPast(F, STAT_OWNS_VIEWPORTS), STAT_TOPMOST);
        L = F ? LastOfRun(F, 0) : NULL;
    }
    // What must lie inside the group behind its head; otherwise the
    // siblings are not grouped as expected and nothing is moved.
    KEXBOOL InGroup = FALSE;
    // The walk from F to L must meet What strictly behind F; when What is the head or lies outside
    // the run, nothing moves.
    if (F && L && F != What) {
        for (KexThing* p = F; p && p != L && !InGroup;) {
            p = p->mpNext;
            InGroup = p == What;
        }
    }
    if (!InGroup) {
        ExitCriticalSection();
        return;
    }
    // Rotate: cut What..L out and put it in front of F.
    KexThing* pBefore = What->mpPrev;
    KexThing* pAfter = L->mpNext;
    pBefore->mpNext = pAfter;
    if (pAfter) {
        pAfter->mpPrev = pBefore;
    }
    KexThing* pBeforeF = F->mpPrev;
    What->mpPrev = pBeforeF;
    if (pBeforeF) {
        pBeforeF->mpNext = What;
    } else {
        mpFirst = What;
    }
    L->mpNext = F;
    F->mpPrev = L;

    if (Owns && mpPresentation) {
        mpPresentation->ViewportChange(this);
    }
    // Each moved thing is redrawn where it now covers the siblings it
    // passed (F up to the one that was in front of What).
    for (KexThing* p = What; p && p != F; p = p->mpNext) {
        KEXINT Count = 0;
        KexThing* pOverlap = NULL;
        for (KexThing* q = F; q && q != What; q = q->mpNext) {
            if (q->mReal.Overlap(p->mClip)) {
                Count++;
                pOverlap = q;
            }
            if (q == pBefore || Count >= 2) {
                break;
            }
        }
        if (Count >= 2) {
            p->Invalidate(p->mClip);
        } else if (Count == 1) {
            p->Invalidate(p->mClip & pOverlap->mReal);
        }
    }
    ExitCriticalSection();
}

void KexThing::Resize(const KexRect& NewSize)
{
    EnterCriticalSection();
    // Invalidation happens before the geometry changes. A new area that covers the old one is
    // redrawn by the thing itself; otherwise the parent redraws the union, so the uncovered old
    // area is repainted too.
    if (StatusIs(STAT_VISIBLE)) {
        if (NewSize.Contains(mReal)) {
            Invalidate(NewSize);
        } else if (mpParent) {
            KexRect Both = NewSize;
            Both |= mReal;
            mpParent->Invalidate(Both);
        }
    }
    // Both rectangles are first moved by the change of the top-left corner, then right and bottom
    // grow by the size change. Example: real (10,10,59,39) to (20,15,99,54) gives dx 10, dy 5,
    // then (20,15,69,44), then dW 30 and dH 10 give (20,15,99,54).
    KEXINT dx = NewSize.Left - mReal.Left;
    KEXINT dy = NewSize.Top - mReal.Top;
    mReal.Shift(dx, dy);
    mClient.Shift(dx, dy);
    KEXINT dW = NewSize.Width() - mReal.Width();
    KEXINT dH = NewSize.Height() - mReal.Height();
    mReal.Right = (KEXSHORT)(mReal.Right + dW);
    mReal.Bottom = (KEXSHORT)(mReal.Bottom + dH);
    mClient.Right = (KEXSHORT)(mClient.Right + dW);
    mClient.Bottom = (KEXSHORT)(mClient.Bottom + dH);
    // Children are moved only when the position changes; a pure size change leaves them in place.
    if (dx || dy) {
        for (KexThing* p = mpFirst; p; p = p->mpNext) {
            p->ParentShift(dx, dy);
        }
    }
    // The clip is rebuilt from the new real area, and limited by the parent only while visible.
    mClip = mReal;
    if (StatusIs(STAT_VISIBLE)) {
        if (mpParent) {
            mClip &= mpParent->mClip;
            if (!StatusIs(STAT_NONCLIENT)) {
                mClip &= mpParent->mClient;
            }
        }
        if (mpFirst) {
            UpdateChildClipping();
        }
        if (StatusIs(STAT_OWNS_VIEWPORTS) && mpPresentation) {
            mpPresentation->ViewportChange(mpParent ? mpParent : this);
        }
    }
    ExitCriticalSection();
}

void KexThing::ParentShift(KEXINT dx, KEXINT dy)
{
    mReal.Shift(dx, dy);
    mClient.Shift(dx, dy);
    mClip.Shift(dx, dy);
    for (KexThing* p = mpFirst; p; p = p->mpNext) {
        p->ParentShift(dx, dy);
    }
}

void KexThing::Center(KexThing* What)
{
    if (!What) {
        return;
    }
    // Centers What within this thing's client area. Example: client Left 0 and width 100 with What
    // 40 wide give x 30; odd remainders are truncated by integer division.
    KEXINT x = mClient.Left + (mClient.Width() - What->mReal.Width()) / 2;
    KEXINT y = mClient.Top + (mClient.Height() - What->mReal.Height()) / 2;
    KexRect Moved = What->mReal;
    Moved.MoveTo(x, y);
    What->Resize(Moved);
}

void KexThing::CenterOf(KexThing* What)
{
    // The roles are swapped: this thing is centered within What.
    if (What) {
        What->Center(this);
    }
}

KexThing* KexThing::Find(KEXUSHORT Id, KEXBOOL Recursive)
{
    EnterCriticalSection();
    KexThing* pFound = NULL;
    // Search is depth-first: each child is compared before its own subtree is searched, and
    // earlier siblings' subtrees come before later siblings. The first match is returned, or NULL.
    for (KexThing* p = mpFirst; p && !pFound; p = p->mpNext) {
        if (p->mId == Id) {
            pFound = p;
        } else if (Recursive) {
            pFound = p->Find(Id, TRUE);
        }
    }
    ExitCriticalSection();
    return pFound;
}

KEXBOOL KexThing::IsDescendentOf(const KexThing* pParent) const
{
    if (!pParent) {
        return FALSE;
    }
    // Only strict ancestors count, so a thing is not its own descendant.
    for (KexThing* p = mpParent; p; p = p->mpParent) {
        if (p == pParent) {
            return TRUE;
        }
    }
    return FALSE;
}

void KexThing::UpdateChildClipping()
{
    // Applies the same clip rule as Show to every descendant, parents before their children, so
    // each child is limited by the parent's fresh clip.
    for (KexThing* p = mpFirst; p; p = p->mpNext) {
        p->mClip = p->mReal & mClip;
        if (!p->StatusIs(STAT_NONCLIENT)) {
            p->mClip &= mClient;
        }
        if (p->mpFirst) {
            p->UpdateChildClipping();
        }
    }
}

void KexThing::InitClient()
{
    mClient = mReal;
    // The client area is the real area reduced through the rectangle's operators by 1 for thin
    // frames, 2 for raised or recessed ones and 5 for thick ones; other frame styles keep the
    // whole real area.
    switch (mStyle & FRAME_MASK) {
    case FRAME_THIN:
        mClient--;
        break;
    case FRAME_RAISED:
    case FRAME_RECESSED:
        mClient -= 2;
        break;
    case FRAME_THICK:
        mClient -= 5;
        break;
    default:
        break;
    }
}

KEXLONG KexThing::Distance(KexPoint p1, KexPoint p2)
{
    KEXLONG dx = p1.x - p2.x;
    KEXLONG dy = p1.y - p2.y;
    // Returns the squared distance, with no square root. Example: (0,0) and (3,4) give 25.
    return dx * dx + dy * dy;
}

KEXUINT KexThing::GetColor(KEXUBYTE Index)
{
    // Only indexes 0 to 3 exist; any other index reads 0, and SetColor ignores it.
    return Index <= 3 ? mColorId[Index] : 0;
}

void KexThing::SetColor(KEXUBYTE Index, KEXUINT ColorId)
{
    if (Index > 3) {
        return;
    }
    mColorId[Index] = ColorId;
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate(mReal);
    }
}

void KexThing::KillFocus(KexThing* Start)
{
    // Only the first current sibling from Start gets PM_NONCURRENT; that handler passes it on down
    // the chain of current children.
    for (KexThing* p = Start; p; p = p->mpNext) {
        if (p->StatusIs(STAT_CURRENT)) {
            KexMessage Mesg(p, PM_NONCURRENT);
            p->Message(Mesg);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

void KexThing::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    DrawChildren(Invalid);
    EndDraw();
}

void KexThing::DrawChildren(const KexRect& Invalid)
{
    // Drawing starts at the last sibling and walks mpPrev, so mpFirst, the front-most child, is
    // drawn last and over the others.
    KexThing* p = mpFirst;
    while (p && p->mpNext) {
        p = p->mpNext;
    }
    for (; p; p = p->mpPrev) {
        if (p->mClip.Overlap(Invalid) && !p->StatusIs(STAT_HIDDEN)) {
            p->Draw(Invalid);
        }
    }
}

KEXINT KexThing::BeginDraw(const KexRect& Invalid)
{
    return BeginDraw(Invalid, mSurface);
}

KEXINT KexThing::BeginDraw(const KexRect& Invalid, KEXINT Surface)
{
    // 8-bit alpha images are drawn in the theme's text colour.
    mpScreen->SetForeground(KexResourceManager::GetColor(CID_NORMAL_TEXT));
    return mpScreen->BeginDraw(this, Invalid, Surface);
}

void KexThing::EndDraw()
{
    mpScreen->EndDraw();
}

void KexThing::Line(KEXINT x1, KEXINT y1, KEXINT x2, KEXINT y2, KexBrush& Brush)
{
    mpScreen->Line(x1, y1, x2, y2, Brush);
}

void KexThing::Rectangle(const KexRect& Rect, KexBrush& Brush)
{
    mpScreen->Rectangle(Rect, Brush);
}

void KexThing::Bitmap(KexPoint Where, const KexBitmap* pMap)
{
    mpScreen->Bitmap(Where, pMap);
}

void KexThing::Bitmap(KexPoint Where, KEXUINT BitmapId)
{
    mpScreen->Bitmap(Where, KexResourceManager::GetBitmap(BitmapId));
}

void KexThing::BitmapFill(KexRect& Rect, const KexBitmap* pMap)
{
    mpScreen->BitmapFill(Rect, pMap);
}

void KexThing::DrawText(KexPoint Where, const KEXCHAR* Text, KexBrush& Brush,
                        const KexFont* pFont, KEXINT Count)
{
    mpScreen->DrawText(Where, Text, Brush, pFont, Count);
}

KEXSHORT KexThing::TextWidth(const KEXCHAR* Text, const KexFont* pFont)
{
    return (KEXSHORT)mpScreen->TextWidth(Text, pFont, -1);
}

KEXSHORT KexThing::TextHeight(const KexFont* pFont)
{
    return (KEXSHORT)mpScreen->TextHeight(pFont);
}

KEXBOOL KexThing::RectMove(KexRect MoveRect, KexRect ClipTo, KEXINT dx, KEXINT dy)
{
    return mpScreen->RectMove(MoveRect, ClipTo, dx, dy);
}

// ---------------------------------------------------------------------------
// Messages, signals, focus, timers

void KexThing::Invalidate(const KexRect& Rect)
{
    // Requests from things that are not visible, or made before the presentation manager exists,
    // are dropped.
    if (StatusIs(STAT_VISIBLE) && mpPresentation) {
        mpPresentation->Invalidate(this, Rect);
    }
}

void KexThing::MessageChildren(const KexMessage& Mesg)
{
    KexThing* p = mpFirst;
    while (p) {
        // The next sibling is read before delivery, so a child that unlinks itself in its handler
        // does not end the walk.
        KexThing* pNext = p->mpNext;
        p->Message(Mesg);
        p = pNext;
    }
}

void KexThing::SendSignal(KEXUBYTE Signal)
{
    // The signal is queued to the parent, not sent directly, and carries the sender's id in Param.
    KexMessage Mesg(mpParent, KexSignalType(mId, Signal));
    Mesg.pSource = this;
    Mesg.Param = mId;
    Mesg.ExtParams[0] = Mesg.ExtParams[1] = 0;
    if (mpMessageQueue) {
        mpMessageQueue->Push(&Mesg);
    }
}

KEXBOOL KexThing::CheckSendSignal(KEXUBYTE Signal)
{
    // Sent only for a thing with a parent and a non-zero id, a signal below 16 whose bit is set in
    // mSignalMask, and a visible parent. Example: signal 3 is sent when bit 0x0008 of the mask is
    // set.
    if (mpParent && mId != 0 && Signal < 16 && (mSignalMask & (1u << Signal)) &&
        mpParent->StatusIs(STAT_VISIBLE)) {
        SendSignal(Signal);
        return TRUE;
    }
    return FALSE;
}

void KexThing::MoveFocusToFirstClientChild()
{
    KexThing* pCandidate = NULL;
    KexThing* p = mpFirst;
    while (p) {
        // Once a candidate is found, the search goes into its children and never looks at the
        // candidate's later siblings; it stops at a candidate matching STAT_KEEPS_FOCUS |
        // STAT_WINDOW, and the deepest candidate reached gets focus.
        if (p->StatusIs(STAT_ACCEPTS_FOCUS) && !p->StatusIs(STAT_NONCLIENT)) {
            pCandidate = p;
            if (p->StatusIs(STAT_KEEPS_FOCUS | STAT_WINDOW)) {
                break;
            }
            p = p->mpFirst;
        } else {
            p = p->mpNext;
        }
    }
    if (pCandidate && !pCandidate->StatusIs(STAT_CURRENT) && mpPresentation) {
        mpPresentation->MoveFocusTree(pCandidate);
    }
}

void KexThing::CapturePointer()
{
    if (mpPresentation) {
        mpPresentation->CapturePointer(this);
    }
}

void KexThing::ReleasePointer()
{
    if (mpPresentation) {
        mpPresentation->ReleasePointer(this);
    }
}

void KexThing::SetTimer(KEXUSHORT Id, KEXLONG Count, KEXLONG Reset)
{
    if (mpTimerManager) {
        mpTimerManager->SetTimer(this, Id, Count, Reset);
    }
}

void KexThing::KillTimer(KEXUSHORT Id)
{
    if (mpTimerManager) {
        mpTimerManager->KillTimer(this, Id, FALSE);
    }
}

// A title bar shows whether the thing that holds it is current, whatever
// kind of thing that is: it is drawn again when that changes.
static void RepaintTitles(KexThing* pHolder)
{
    // Only direct children are checked, so a title bar nested deeper is not redrawn.
    for (KexThing* p = pHolder->First(); p; p = p->Next()) {
        if (p->Type() == OBJ_TITLE) {
            p->Invalidate(p->GetClip());
        }
    }
}

KEXINT KexThing::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_ADD:
        // PM_ADD and PM_REMOVETHING act only when addressed to this thing, so the same message
        // passed up from a child does nothing.
        if (Mesg.pSource && Mesg.pTarget == this) {
            Add(Mesg.pSource, TRUE);
        }
        return 0;
    case PM_REMOVETHING:
        if (Mesg.pSource && Mesg.pTarget == this) {
            Remove(Mesg.pSource);
        }
        return 0;
    case PM_DESTROY:
        if (Mesg.pSource) {
            Destroy(Mesg.pSource);
        }
        return 0;
    case PM_SIZE:
        Resize(Mesg.Rect);
        CheckSendSignal(PSF_SIZED);
        return 0;
    case PM_HIDE:
        // The surface is reset so that a thing shown again takes its parent's surface; visibility
        // and currency are cleared through the whole subtree.
        mSurface = -1;
        RemoveStatus(STAT_VISIBLE | STAT_CURRENT);
        MessageChildren(Mesg);
        return 0;
    case PM_SHOW:
        // A thing with the hidden flag stays invisible, and PM_SHOW does not reach its children
        // either.
        if (!StatusIs(STAT_HIDDEN)) {
            AddStatus(STAT_VISIBLE);
            if (mpParent && mSurface < 0) {
                mSurface = mpParent->mSurface;
            }
            MessageChildren(Mesg);
        }
        return 0;
    case PM_POINTER_MOVE:
        return mpParent ? mpParent->Message(Mesg) : 0;
    case PM_LBUTTONDOWN:
        // A click becomes the clicked signal when one can be sent; otherwise it is passed up to
        // the parent.
        if (!CheckSendSignal(PSF_CLICKED) && mpParent) {
            return mpParent->Message(Mesg);
        }
        return 0;
    case PM_DRAW:
        Invalidate(mReal);
        return 0;
    case PM_CURRENT:
        // The thing becomes current and marks itself last current among its siblings, clearing
        // that mark from the first other sibling that has it. It then passes PM_CURRENT up until
        // it reaches an ancestor that is already current.
        if (!StatusIs(STAT_CURRENT)) {
            AddStatus(STAT_CURRENT);
            RepaintTitles(this);
            if (mpParent) {
                if (!StatusIs(STAT_NONCLIENT)) {
                    AddStatus(STAT_LAST_CURRENT);
                    for (KexThing* p = mpParent->mpFirst; p; p = p->mpNext) {
                        if (p != this && p->StatusIs(STAT_LAST_CURRENT)) {
                            p->RemoveStatus(STAT_LAST_CURRENT);
                            break;
                        }
                    }
                }
                if (!mpParent->StatusIs(STAT_CURRENT)) {
                    mpParent->Message(Mesg);
                }
            }
        }
        return 0;
    case PM_NONCURRENT:
        if (StatusIs(STAT_CURRENT)) {
            RemoveStatus(STAT_CURRENT);
            RepaintTitles(this);
            for (KexThing* p = mpFirst; p; p = p->mpNext) {
                if (p->StatusIs(STAT_CURRENT)) {
                    p->Message(Mesg);
                    break;
                }
            }
        }
        return 0;
    case PM_LANGUAGE_CHANGE:
    case PM_RESOURCE_CHANGE:
        MessageChildren(Mesg);
        return 0;
    case PM_SURFACE_CHANGE:
        mSurface = Mesg.ExtParams[0];
        MessageChildren(Mesg);
        return 0;
    case PM_POINTER_ENTER:
    case PM_POINTER_EXIT:
    case PM_PARENTSIZED:
        return 0;
    default:
        // Unhandled messages go up the tree, but those below FIRST_USER_MESSAGE stop before the
        // presentation manager.
        if (mpParent &&
            (mpParent != static_cast<KexThing*>(mpPresentation) || Mesg.Type >= FIRST_USER_MESSAGE)) {
            return mpParent->Message(Mesg);
        }
        return 0;
    }
}

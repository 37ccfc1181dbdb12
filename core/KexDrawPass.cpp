// KexPresentationManager: the viewport pool, clip-viewport lists, the
// invalid list with its consolidation, and the draw pass.
#include "core/KexPresentationManager.h"
#include "rtos/KexRtos.h"
#include "screendrv/KexScreen.h"

// ---------------------------------------------------------------------------
// Pool

void KexPresentationManager::AllocateViewportBlock()
{
    // Builds a block of KEX_VIEWPORT_BLOCK records chained in array order. Only the first record
    // is marked BlockHead, which is how the destructor later finds each array to delete[]. It
    // replaces the free list's head and tail outright, so it runs only when that list is empty:
    // from GetFreeViewport, or from the constructor.
    Viewport* pBlock = new Viewport[KEX_VIEWPORT_BLOCK];
    for (KEXINT i = 0; i < KEX_VIEWPORT_BLOCK; i++) {
        pBlock[i].pOwner = NULL;
        pBlock[i].BlockHead = (i == 0);
        pBlock[i].pNext = (i + 1 < KEX_VIEWPORT_BLOCK) ? &pBlock[i + 1] : NULL;
        pBlock[i].View.Set(0, 0, 0, 0);
    }
    mpFreeViewListStart = pBlock;
    mpFreeViewListTail = &pBlock[KEX_VIEWPORT_BLOCK - 1];
    mTotalViewports += KEX_VIEWPORT_BLOCK;
}

// Pops the head record of the free list, adding a whole block first when the list is empty.
Viewport* KexPresentationManager::GetFreeViewport()
{
    if (!mpFreeViewListStart) {
        AllocateViewportBlock();
    }
    Viewport* p = mpFreeViewListStart;
    mpFreeViewListStart = p->pNext;
    // An emptied list also loses its tail. ReleaseViewportList tests the tail to decide whether to
    // link after it or to start the list anew.
    if (!mpFreeViewListStart) {
        mpFreeViewListTail = NULL;
    }
    // Only the link is reset. pOwner and View keep whatever the record held before, so each caller
    // sets them.
    p->pNext = NULL;
    return p;
}

// Appends a whole list of records to the free list.
void KexPresentationManager::ReleaseViewportList(Viewport* pList)
{
    // The whole chain moves in one piece, and its records keep their stale owners and views. The
    // end is found by walking the chain, so the cost grows with the list's length.
    if (!pList) {
        return;
    }
    if (mpFreeViewListTail) {
        mpFreeViewListTail->pNext = pList;
    } else {
        mpFreeViewListStart = pList;
    }
    Viewport* p = pList;
    while (p->pNext) {
        p = p->pNext;
    }
    mpFreeViewListTail = p;
}

// Gives back pCaller's list, then recurses into direct children that own viewports on pCaller's
// surface. A child on another surface keeps its list, and a plain child is not looked into.
void KexPresentationManager::FreeViewports(KexThing* pCaller)
{
    if (!pCaller) {
        return;
    }
    if (pCaller->mpViewportList) {
        ReleaseViewportList(pCaller->mpViewportList);
        pCaller->mpViewportList = NULL;
    }
    for (KexThing* p = pCaller->First(); p; p = p->Next()) {
        if (p->StatusIs(STAT_OWNS_VIEWPORTS) && p->GetSurface() == pCaller->GetSurface()) {
            FreeViewports(p);
        }
    }
}

// ---------------------------------------------------------------------------
// Invalidation

void KexPresentationManager::Invalidate(KexThing* pCaller, const KexRect& Rect)
{
    // Queues Rect as an invalid area of pCaller. It is appended at the tail, so areas are drawn in
    // the order they were reported. The list is shared with DrawInvalid, so the change is made
    // inside the critical section. An invisible caller queues nothing.
    if (!pCaller || !pCaller->StatusIs(STAT_VISIBLE)) {
        return;
    }
    EnterCriticalSection();
    // mpInvalidListDrawThing is set only while DrawInvalid draws. An invalidation of the thing
    // being drawn, or of anything below it, would only repeat that draw.
    if (mpInvalidListDrawThing &&
        (pCaller == mpInvalidListDrawThing || pCaller->IsDescendentOf(mpInvalidListDrawThing))) {
        ExitCriticalSection();
        return;  // it is being redrawn anyway
    }
    // The cause is noted before the area is queued. It comes from the message that InHand keeps in
    // mInHandType and mInHandParam, which is 0 when no message is being dispatched.
    mDrawRecord.NoteInvalid(mInHandType, mInHandParam);
    Viewport* p = GetFreeViewport();
    p->pOwner = pCaller;
    p->View = Rect;
    p->pNext = NULL;
    if (mpInvalidListTail) {
        mpInvalidListTail->pNext = p;
    } else {
        mpInvalidList = p;
    }
    mpInvalidListTail = p;
    ExitCriticalSection();
}

// ---------------------------------------------------------------------------
// Viewport lists

static KexThing* NearestViewportOwner(KexThing* p)
{
    while (p && !p->StatusIs(STAT_OWNS_VIEWPORTS)) {
        p = p->Parent();
    }
    return p;
}

// Keeps one pending start for the next rebuild of viewport lists, widened so that it covers every
// change reported since the last rebuild. A change below the pending start changes nothing, and a
// pending start below the new one is replaced. Two unrelated branches share their nearest
// viewport-owning ancestor, or the manager itself. A change on another surface cannot share a
// start, so the pending one is rebuilt at once.
void KexPresentationManager::ViewportChange(KexThing* pChanged)
{
    pChanged = NearestViewportOwner(pChanged);
    if (!pChanged) {
        return;
    }
    KexThing* pPending = mpViewportChangeStart;
    if (!pPending) {
        mpViewportChangeStart = pChanged;
        return;
    }
    if (pPending == pChanged) {
        return;
    }
    if (pPending->GetSurface() != pChanged->GetSurface()) {
        GenerateViewportList(pPending);
        mpViewportChangeStart = pChanged;
        return;
    }
    if (pPending->IsDescendentOf(pChanged)) {
        mpViewportChangeStart = pChanged;
        return;
    }
    if (pChanged->IsDescendentOf(pPending)) {
        return;
    }
    // Example: pending A and changed B have a common window W above both. The walk up from B
    // reaches W, which has A below it, so W becomes the pending start.
    for (KexThing* p = pChanged->Parent(); p; p = p->Parent()) {
        if (p == this) {
            mpViewportChangeStart = this;
            return;
        }
        if (p->StatusIs(STAT_OWNS_VIEWPORTS) && pPending->IsDescendentOf(p)) {
            mpViewportChangeStart = p;
            return;
        }
    }
}

// Rebuilds once per pending start and then clears it, so a second call without a new change does
// nothing.
void KexPresentationManager::CheckGenerateViewportList()
{
    if (mpViewportChangeStart) {
        GenerateViewportList(mpViewportChangeStart);
        mpViewportChangeStart = NULL;
    }
}

// Rebuilds the viewport lists from pStart downwards. A top-level thing on the manager's surface
// rebuilds the whole tree from the manager's full rectangle. On a surface of its own, it covers
// only its own rectangle.
void KexPresentationManager::GenerateViewportList(KexThing* pStart)
{
    if (!pStart) {
        return;
    }
    FreeViewports(pStart);
    if (pStart == this || pStart->Parent() == this) {
        if (pStart->GetSurface() == GetSurface()) {
            FreeViewports(this);
            KexRect All = mReal;
            AddViewport(this, All);
        } else {
            KexRect All = pStart->GetReal();
            AddViewport(pStart, All);
        }
        return;
    }
    // Walks up to the manager and keeps the highest parent whose child on the path is not its
    // First, that is, not frontmost. Something in front of that branch may cover pStart, so the
    // rebuild starts there. If pStart's branch is frontmost at every level, its own list is
    // rebuilt from its clip alone.
    KexThing* pHigher = NULL;
    for (KexThing* p = pStart; p && p->Parent() && p != this; p = p->Parent()) {
        if (p->Parent()->First() != p) {
            pHigher = p->Parent();
        }
        if (p->Parent() == this) {
            break;
        }
    }
    if (pHigher) {
        GenerateViewportList(pHigher);
        return;
    }
    // Only the part inside its ancestors is the window's: the rest belongs
    // to the lists of the windows around it.
    KexRect All = pStart->GetClip();
    AddViewport(pStart, All);
}

// Adds NewView to pTarget's list, less whatever covers it. Siblings in front of pTarget that own
// viewports on its surface cut it first: one containing the whole area leaves nothing, and one
// overlapping it splits it. Children that own viewports take their parts next. Each cut goes back
// through AddViewport, so a piece is checked against every remaining cover.
void KexPresentationManager::AddViewport(KexThing* pTarget, KexRect& NewView)
{
    KexThing* pParent = pTarget->Parent();
    if (pParent) {
        for (KexThing* p = pParent->First(); p && p != pTarget; p = p->Next()) {
            if (p->StatusIs(STAT_VISIBLE) && p->StatusIs(STAT_OWNS_VIEWPORTS) &&
                p->GetSurface() == pTarget->GetSurface()) {
                if (p->GetReal().Contains(NewView)) {
                    return;
                }
                if (p->GetReal().Overlap(NewView)) {
                    SplitView(pTarget, p->GetReal(), NewView);
                    return;
                }
            }
        }
    }
    for (KexThing* p = pTarget->First(); p; p = p->Next()) {
        if (!p->StatusIs(STAT_VISIBLE) || !p->StatusIs(STAT_OWNS_VIEWPORTS)) {
            continue;
        }
        // A child drawn on another surface does not cover this one. It only needs a list of its
        // own, built over its full rectangle the first time it is met.
        if (p->GetSurface() != pTarget->GetSurface()) {
            if (!p->mpViewportList) {
                KexRect All = p->GetReal();
                AddViewport(p, All);
            }
            continue;
        }
        // The child's clip is used, not its real rectangle, so only its part inside its ancestors
        // is taken from pTarget.
        if (p->GetClip().Overlap(NewView)) {
            SplitView(pTarget, p, NewView);
            return;
        }
    }
    // Before a new record is made, a record with the same columns that touches NewView from above
    // or below is stretched over it. Example: a record (0,10)-(99,19) and NewView (0,0)-(99,9).
    // Top 10 equals Bottom 9 + 1, so the record becomes (0,0)-(99,19).
    for (Viewport* v = pTarget->mpViewportList; v; v = v->pNext) {
        if (v->View.Left == NewView.Left && v->View.Right == NewView.Right) {
            if (v->View.Top == NewView.Bottom + 1) {
                v->View.Top = NewView.Top;
                return;
            }
            if (v->View.Bottom == NewView.Top - 1) {
                v->View.Bottom = NewView.Bottom;
                return;
            }
        }
    }
    // New records go to the head of the owner's list.
    Viewport* v = GetFreeViewport();
    v->pOwner = pTarget;
    v->View = NewView;
    v->pNext = pTarget->mpViewportList;
    pTarget->mpViewportList = v;
}

// Adds to pTarget the parts of Under that OnTop leaves uncovered; callers reach it only when the
// two overlap. It adds full-width bands above and below OnTop, then the pieces left and right of
// it within the rows both share. Example: Under (0,0)-(99,99) and OnTop (20,30)-(59,69) give
// (0,0)-(99,29), (0,70)-(99,99), (60,30)-(99,69) and (0,30)-(19,69).
void KexPresentationManager::SplitView(KexThing* pTarget, KexRect OnTop, KexRect Under)
{
    const KexRect& U = Under;
    const KexRect& T = OnTop;
    KEXINT MidTop = T.Top > U.Top ? T.Top : U.Top;
    KEXINT MidBottom = T.Bottom < U.Bottom ? T.Bottom : U.Bottom;
    if (U.Top < T.Top) {
        KexRect Band(U.Left, U.Top, U.Right, T.Top - 1);
        AddViewport(pTarget, Band);
    }
    if (T.Bottom < U.Bottom) {
        KexRect Band(U.Left, T.Bottom + 1, U.Right, U.Bottom);
        AddViewport(pTarget, Band);
    }
    if (T.Right < U.Right) {
        KexRect Part(T.Right + 1, MidTop, U.Right, MidBottom);
        AddViewport(pTarget, Part);
    }
    if (U.Left < T.Left) {
        KexRect Part(U.Left, MidTop, T.Left - 1, MidBottom);
        AddViewport(pTarget, Part);
    }
}

// The child takes what it covers of Under, clipped to its clip, and pTarget keeps the rest. Both
// go through AddViewport, so the child's own front siblings and children cut its part further.
void KexPresentationManager::SplitView(KexThing* pTarget, KexThing* Child, KexRect Under)
{
    SplitView(pTarget, Child->GetClip(), Under);
    KexRect Covered = Under & Child->GetClip();
    AddViewport(Child, Covered);
}

// ---------------------------------------------------------------------------
// Consolidation

void KexPresentationManager::CheckReduceInvalidSize(KexRect& ParentRect, KexRect& ChildRect)
{
    // Trims ChildRect where it sticks out of ParentRect on one side only, keeping just the part
    // outside. Example: parent (10,0)-(50,20) and child (0,5)-(30,15). The child lies within the
    // parent's rows and sticks out on the left only, so it becomes (0,5)-(9,15). A child sticking
    // out on two sides, or in both directions, is left whole.
    if (ChildRect.Top >= ParentRect.Top && ChildRect.Bottom <= ParentRect.Bottom) {
        if (ChildRect.Left < ParentRect.Left && ChildRect.Right <= ParentRect.Right) {
            ChildRect.Right = (KEXSHORT)(ParentRect.Left - 1);
        } else if (ChildRect.Right > ParentRect.Right && ChildRect.Left >= ParentRect.Left) {
            ChildRect.Left = (KEXSHORT)(ParentRect.Right + 1);
        }
    } else if (ChildRect.Left >= ParentRect.Left && ChildRect.Right <= ParentRect.Right) {
        if (ChildRect.Top < ParentRect.Top && ChildRect.Bottom <= ParentRect.Bottom) {
            ChildRect.Bottom = (KEXSHORT)(ParentRect.Top - 1);
        } else if (ChildRect.Bottom > ParentRect.Bottom && ChildRect.Top >= ParentRect.Top) {
            ChildRect.Top = (KEXSHORT)(ParentRect.Bottom + 1);
        }
    }
}

static KEXBOOL StrictlyBelowOnSurface(KexThing* pChild, KexThing* pParent)
{
    return pChild->IsDescendentOf(pParent) && pChild->GetSurface() == pParent->GetSurface();
}

// Shrinks the invalid list before a draw pass. Records are not unlinked here, only marked dead by
// a NULL owner, which DrawInvalid skips. The first pass drops records of invisible owners and
// clips each record to its owner's clip. It then folds the record into a later overlapping record
// of the same owner as their bounding rectangle; that later record is clipped when the loop
// reaches it. The second pass settles records whose owners lie one below the other on the same
// surface.
void KexPresentationManager::ConsolidateInvalidList()
{
    for (Viewport* a = mpInvalidList; a; a = a->pNext) {
        if (!a->pOwner) {
            continue;
        }
        if (!a->pOwner->StatusIs(STAT_VISIBLE)) {
            a->pOwner = NULL;
            continue;
        }
        a->View &= a->pOwner->GetClip();
        for (Viewport* b = a->pNext; b; b = b->pNext) {
            if (b->pOwner == a->pOwner && b->View.Overlap(a->View)) {
                b->View |= a->View;
                a->pOwner = NULL;
                break;
            }
        }
    }
    for (Viewport* a = mpInvalidList; a; a = a->pNext) {
        if (!a->pOwner) {
            continue;
        }
        // The inner loop ends as soon as a itself is dropped.
        for (Viewport* b = a->pNext; b && a->pOwner; b = b->pNext) {
            if (!b->pOwner) {
                continue;
            }
            if (StrictlyBelowOnSurface(b->pOwner, a->pOwner)) {
                if (a->View.Contains(b->View)) {
                    b->pOwner = NULL;
                } else if (a->View.Overlap(b->View)) {
                    CheckReduceInvalidSize(a->View, b->View);
                }
            } else if (StrictlyBelowOnSurface(a->pOwner, b->pOwner)) {
                if (b->View.Contains(a->View)) {
                    a->pOwner = NULL;
                } else if (b->View.Overlap(a->View)) {
                    CheckReduceInvalidSize(b->View, a->View);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Draw pass

// A plain thing drawn alone may paint over plain siblings in front of it or
// in front of one of its ancestors up to its window (viewports only keep
// windows out): those that overlap the area are drawn again, back to front
// at every level.
void KexPresentationManager::DrawFrontSiblings(KexThing* pDrawn, const KexRect& View)
{
    // Each level is pDrawn or one of its ancestors below the first viewport owner. Prev walks from
    // the sibling just in front outwards, so the nearest is drawn first and the frontmost last.
    // mpInvalidListDrawThing follows each draw, so invalidations of the thing being drawn, or of
    // what lies below it, are not queued.
    for (KexThing* pLevel = pDrawn; pLevel && !pLevel->StatusIs(STAT_OWNS_VIEWPORTS);
         pLevel = pLevel->Parent()) {
        for (KexThing* p = pLevel->Prev(); p; p = p->Prev()) {
            if (p->StatusIs(STAT_VISIBLE) && !p->StatusIs(STAT_HIDDEN | STAT_OWNS_VIEWPORTS) &&
                p->GetClip().Overlap(View)) {
                mpInvalidListDrawThing = p;
                p->Draw(View & p->GetClip());
            }
        }
    }
}

// Runs one draw pass over the invalid list, inside the critical section throughout. Pending
// viewport changes are built first, then the list is consolidated. Each live record is drawn by
// its owner or, when that owner is transparent, by its nearest ancestor that is not. Every record,
// live or dropped, then goes back to the pool.
void KexPresentationManager::DrawInvalid()
{
    EnterCriticalSection();
    if (!mpInvalidList) {
        ExitCriticalSection();
        return;
    }
    if (mpViewportChangeStart) {
        GenerateViewportList(mpViewportChangeStart);
        mpViewportChangeStart = NULL;
    }
    ConsolidateInvalidList();
    KexScreen* pScreen = Screen();
    // An empty rectangle, in the same form KexDrawRecord uses for none.
    KexRect None(0, 0, -1, -1);
    pScreen->BeginDraw(this, None, -1);
    // The loop follows pNext to whatever the tail is when it gets there. A record appended while
    // the loop runs is therefore reached too, unconsolidated but still clipped below.
    for (Viewport* v = mpInvalidList; v; v = v->pNext) {
        KexThing* pOwner = v->pOwner;
        if (!pOwner || !pOwner->GetClip().Overlap(v->View)) {
            continue;
        }
        KexRect View = v->View & pOwner->GetClip();
        KexThing* pDraw = pOwner;
        while (pDraw && (pDraw->GetStyle() & STYLE_TRANSPARENT)) {
            pDraw = pDraw->Parent();
        }
        if (pDraw) {
            mDrawRecord.NoteDrawn(View);
            // Set before the draw, so Invalidate ignores pDraw and everything below it while it
            // draws.
            mpInvalidListDrawThing = pDraw;
            pDraw->Draw(View);
            DrawFrontSiblings(pDraw, View);
        }
    }
    ReleaseViewportList(mpInvalidList);
    // Resetting the tail as well lets the next Invalidate start a new list.
    mpInvalidList = mpInvalidListTail = NULL;
    mpInvalidListDrawThing = NULL;
    pScreen->EndDraw();
    ExitCriticalSection();
}

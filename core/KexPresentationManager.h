// KexPresentationManager: root of the object tree, the one place where
// input is routed (hit-testing, capture, focus, tasks with modal windows),
// the message loop of the GUI task, and the keeper of invalid areas,
// clip viewports and the draw pass.
#ifndef KEX_CORE_KEXPRESENTATIONMANAGER_H
#define KEX_CORE_KEXPRESENTATIONMANAGER_H

#include "core/KexDrawRecord.h"
#include "core/KexViewport.h"
#include "widgets/KexWindow.h"

struct KexQueue;
struct KexTaskInfo;

const KEXINT KEX_MAX_POINTER_CAPTURES = 8;
const KEXINT KEX_SCREEN_STACK_SIZE = 20;
const KEXINT KEX_EXIT_CODE = -PM_EXIT;  // -22

class KexPresentationManager : public KexWindow {
public:
    explicit KexPresentationManager(const KexRect& Total);
    ~KexPresentationManager() override;

    // Overrides of KexThing and KexWindow.
    void      Add(KexThing* What, KEXBOOL Show = TRUE) override;
    void      KillFocus(KexThing* Start) override;
    KEXINT    Message(const KexMessage& Mesg) override;
    KexThing* Remove(KexThing* What) override;
    KEXINT    Execute(KEXBOOL AutoAdd = TRUE) override;

    // Virtual slots added, in this order.
    virtual void   CapturePointer(KexThing* Who);
    virtual KEXINT DispatchMessage(KexThing* From, KexMessage* pSend);
    virtual void   DrawInvalid();
    virtual KexScrollDrawInfo* GetVScrollDrawInfo() { return &mVScrollDrawInfo; }
    virtual KexScrollDrawInfo* GetHScrollDrawInfo() { return &mHScrollDrawInfo; }
    virtual void   ReleasePointer(KexThing* Who);
    virtual void   ThingDestroyed(KexThing* pCurrent);
    virtual void   ThingRemoved(KexThing* pCurrent);
    virtual void   SetFocus(KexThing* Start);

    // Dispatch and focus.
    KEXBOOL   RouteMessageToTask(KexMessage* pMesg);
    KexThing* FindLowestThingContaining(KexThing* Start, KexPoint Point);
    void      MoveFocusTree(KexThing* Current);
    void      InsureBranchHasFocus(KexThing* Current);
    KexThing* GetCurrentThing() const { return mpInputThing; }
    KEXBOOL   IsPointerCaptured() const { return mPointerCaptures != 0; }
    KEXUBYTE  PointerCaptures() const { return mPointerCaptures; }
    KexThing* PointerOwner() const
    {
        return mPointerCaptures ? mpPointerOwners[mPointerCaptures - 1] : NULL;
    }
    KexThing* LastPointerOver() const { return mpLastPointerOver; }

    // Tasks that execute a modal window themselves.
    // BeginSubTaskExecute answers the entry made; EndSubTaskExecute ends the
    // entry of What (the first one) or the given entry.
    KexTaskInfo* BeginSubTaskExecute(KexThing* pWin);
    void      EndSubTaskExecute(KexThing* What);
    void      EndSubTaskExecute(KexTaskInfo* pEntry);
    KexQueue* GetCurrentMessageQueue();
    KexQueue* GetThingMessageQueue(KexThing* pThing);
    KexTaskInfo* TaskList() const { return mpTaskInfo; }

    // Things whose deletion was handed to the GUI task without a message
    // (the queue was full, or another task destroyed them); the GUI task
    // deletes them before it dispatches its next message or when it idles.
    void      DeferDeletion(KexThing* What);
    void      DeleteDeferred();
    // The same, for the message in hand (taken from the queue, not yet
    // dispatched, from pFrom): TRUE when its target or pFrom went, and its
    // source is cleared when that went.
    KEXBOOL   DeleteDeferred(KexMessage* pInHand, KexThing* pFrom);
    // A change message (PM_LANGUAGE_CHANGE, PM_RESOURCE_CHANGE) that did not
    // fit into the queue: delivered by the GUI task before it dispatches
    // its next message or draws, so that it is never lost.
    void      DeliverLater(KEXUSHORT Type);
    // The GUI task's work left over: deferred deletions, then change
    // messages delivered later. Runs before each dispatch and each draw pass.
    void      RunDeferred();
    KEXBOOL   RunDeferred(KexMessage* pInHand, KexThing* pFrom);

    void      ScreenStackReset(KEXBOOL Removing, KEXBOOL Destroying, KEXBOOL Redraw);
    KEXINT    VScrollWidth() const { return mVScrollDrawInfo.Width; }
    KEXINT    HScrollHeight() const { return mHScrollDrawInfo.Width; }

    // Invalidation, viewports and the draw pass.
    void      Invalidate(KexThing* pCaller, const KexRect& Rect);
    void      ConsolidateInvalidList();
    void      CheckReduceInvalidSize(KexRect& ParentRect, KexRect& ChildRect);
    void      ViewportChange(KexThing* pChanged);
    void      CheckGenerateViewportList();
    void      GenerateViewportList(KexThing* pStart);
    void      AddViewport(KexThing* pTarget, KexRect& NewView);
    void      SplitView(KexThing* pTarget, KexThing* Child, KexRect Under);
    void      SplitView(KexThing* pTarget, KexRect OnTop, KexRect Under);
    Viewport* GetFreeViewport();
    void      AllocateViewportBlock();
    void      FreeViewports(KexThing* pCaller);
    Viewport* InvalidList() const { return mpInvalidList; }
    KexThing* ViewportChangeStart() const { return mpViewportChangeStart; }
    KEXUINT   TotalViewports() const { return mTotalViewports; }
    // What was redrawn and why since a board last cleared it.
    KexDrawRecord& DrawRecord() { return mDrawRecord; }

    // Public hooks; an application sets them directly.
    typedef void (*ExitCallback)();
    typedef KEXINT (*UserMessageHandler)(const KexMessage& Mesg);

    KexTaskInfo*       mpTaskInfo;
    ExitCallback       mpExitCallback;
    UserMessageHandler mpUserMessageHandler;

protected:
    Viewport*         mpFreeViewListStart;
    Viewport*         mpFreeViewListTail;
    Viewport*         mpInvalidList;
    Viewport*         mpInvalidListTail;
    KexThing*         mpInputThing;
    KexThing*         mpDefaultInputThing;
    KexThing*         mpInvalidListDrawThing;
    KexThing*         mpLastPointerOver;
    KexThing*         mpPointerOwners[KEX_MAX_POINTER_CAPTURES];
    KexThing**        mpScreenStack;
    KEXCHAR*          mpScratchPad;
    KexThing*         mpViewportChangeStart;
    KexScrollDrawInfo mVScrollDrawInfo;
    KexScrollDrawInfo mHScrollDrawInfo;
    KEXUINT           mTotalViewports;
    KEXINT            mScreenStackIndex;
    KEXBOOL           mMoveFocusFlag;
    KEXUBYTE          mPointerCaptures;
    KexThing*         mpDeferredDeletions;
    KEXBOOL           mLanguageChangeLater;
    KEXBOOL           mResourceChangeLater;
    KexDrawRecord     mDrawRecord;
    // The message being dispatched (type 0: none), for the draw record.
    KEXUSHORT         mInHandType;
    KEXUSHORT         mInHandParam;

private:
    void ReleaseCapturesOf(KexThing* pTop);
    void WakeOrphanedTasks();
    void DrawFrontSiblings(KexThing* pDrawn, const KexRect& View);
    KexThing* NextQueuedDeletion();
    void PostSelf(KEXUSHORT Type, KEXUSHORT Param);
    void PointerOver(KexThing* pNew);
    void ReleaseViewportList(Viewport* pList);
};

#endif  // KEX_CORE_KEXPRESENTATIONMANAGER_H

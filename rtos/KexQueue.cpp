// Message queues: 41 records per queue on a pending list and a free list,
// the facade over the global queue, and the GUI lock.
#include "rtos/KexRtos.h"
#include "core/KexPresentationManager.h"
#include "core/KexTimerManager.h"

// Id of the GUI task. Pop treats every other task as one that may own a private modal queue.
_task_id     tBaseKexTask;
// Task that holds the GUI lock, or 0 when it is free.
_task_id     tKexLockTask;
KEXINT       giCriticalNesting;
LWSEM_STRUCT tKexPresentationSem;
LWSEM_STRUCT tKexTimerSem;
KexQueue*    gpKexMesgQueue;
// Starts TRUE so the timer task posts nothing until KexRunGuiTask clears it after the start-up
// hook. Pop clears it each time it consumes a tick, which keeps at most one untargeted tick
// pending.
volatile KEXBOOL gbKexTimerEventPending = TRUE;
volatile KEXINT  iDummy;

void KexLoopForever(const char* pCaller)
{
    KexBoardHalt(pCaller);
    for (;;) {
        // The write to a volatile gives the endless loop an observable effect, so the loop stays
        // in the program.
        iDummy = iDummy + 1;
    }
}

// A failed wait or post stops the calling task for good, naming the function
// that asked for it.
static void SemWait(LWSEM_STRUCT* pSem, const char* pCaller = __builtin_FUNCTION())
{
    if (_lwsem_wait(pSem) != MQX_OK) {
        KexLoopForever(pCaller);
    }
}

static void SemPost(LWSEM_STRUCT* pSem, const char* pCaller = __builtin_FUNCTION())
{
    if (_lwsem_post(pSem) != MQX_OK) {
        KexLoopForever(pCaller);
    }
}

// ---------------------------------------------------------------------------
// GUI lock

void EnterCriticalSection()
{
    // The lock is recursive: its owner only bumps the count, while any other task blocks on the
    // semaphore, whose count is 1.
    if (tKexLockTask != _task_get_id()) {
        SemWait(&tKexPresentationSem);
        tKexLockTask = _task_get_id();
    }
    giCriticalNesting++;
}

void ExitCriticalSection()
{
    giCriticalNesting--;
    if (giCriticalNesting == 0) {
        // The owner is cleared before the post, so a waiter that runs at once and records itself
        // as owner is not overwritten back to 0.
        tKexLockTask = 0;
        SemPost(&tKexPresentationSem);
    }
}

// ---------------------------------------------------------------------------
// Queue primitives

KexQueue* KexCreateMessageQueue()
{
    // The queue gets one record here and 40 more in the loop, 41 in all, every one on the free
    // list. Lock starts at 1 and works as a mutex; PendSem starts at 0 and counts pending records.
    KexQueue* pQueue = new KexQueue;
    pQueue->pFirst = NULL;
    pQueue->pLast = NULL;
    KexMessage* pRecord = new KexMessage;
    pQueue->pFree = pRecord;
    for (KEXINT i = 1; i < KEX_QUEUE_RECORDS; i++) {
        pRecord->pNext = new KexMessage;
        pRecord = pRecord->pNext;
    }
    pRecord->pNext = NULL;
    pQueue->pFreeEnd = pRecord;
    if (_lwsem_create(&pQueue->Lock, 1) != MQX_OK ||
        _lwsem_create(&pQueue->PendSem, 0) != MQX_OK) {
        KexLoopForever();
    }
    return pQueue;
}

static void DeleteRecordList(KexMessage* pRecord)
{
    while (pRecord) {
        KexMessage* pNext = pRecord->pNext;
        delete pRecord;
        pRecord = pNext;
    }
}

void KexDeleteMessageQueue(KexQueue* pQueue)
{
    if (!pQueue) {
        return;
    }
    // Pending records that were never popped are freed together with the free ones.
    DeleteRecordList(pQueue->pFirst);
    DeleteRecordList(pQueue->pFree);
    if (_lwsem_destroy(&pQueue->PendSem) != MQX_OK ||
        _lwsem_destroy(&pQueue->Lock) != MQX_OK) {
        KexLoopForever();
    }
    delete pQueue;
}

// Appends a record to the end of the free list; the caller holds Lock.
static void GiveBack(KexQueue* pQueue, KexMessage* pRecord)
{
    pRecord->pNext = NULL;
    if (pQueue->pFreeEnd) {
        pQueue->pFreeEnd->pNext = pRecord;
    } else {
        pQueue->pFree = pRecord;
    }
    pQueue->pFreeEnd = pRecord;
}

KEXBOOL EnqueueTaskMessage(KexMessage* pMesg, KexQueue* pQueue)
{
    // The message is copied into a pooled record, so the caller may reuse its KexMessage. When no
    // record is free it returns FALSE and nothing is posted. PendSem is posted once per queued
    // record, after Lock is released.
    SemWait(&pQueue->Lock);
    KexMessage* pRecord = pQueue->pFree;
    if (!pRecord) {
        SemPost(&pQueue->Lock);
        return FALSE;
    }
    pQueue->pFree = pRecord->pNext;
    if (!pQueue->pFree) {
        pQueue->pFreeEnd = NULL;
    }
    *pRecord = *pMesg;
    // The copy brought along the caller's pNext, so the link is reset before the record joins the
    // list.
    pRecord->pNext = NULL;
    if (pQueue->pLast) {
        pQueue->pLast->pNext = pRecord;
    } else {
        pQueue->pFirst = pRecord;
    }
    pQueue->pLast = pRecord;
    SemPost(&pQueue->Lock);
    SemPost(&pQueue->PendSem);
    return TRUE;
}

void KexPopMessage(KexMessage* pPut, KexQueue* pQueue, KEXBOOL Draw)
{
    // Deferred work and redrawing happen only when nothing is pending, so a burst of messages is
    // handled before anything is drawn.
    if (Draw) {
        if (!_lwsem_poll(&pQueue->PendSem)) {
            if (KexThing::Presentation()) {
                KexThing::Presentation()->RunDeferred();
                KexThing::Presentation()->DrawInvalid();
            }
            SemWait(&pQueue->PendSem);
        }
    } else {
        SemWait(&pQueue->PendSem);
    }
    SemWait(&pQueue->Lock);
    KexMessage* pRecord = pQueue->pFirst;
    if (!pRecord) {
        // The message counted by PendSem was purged meanwhile.
        SemPost(&pQueue->Lock);
        // The count already taken belonged to the dropped message, so the call waits again for the
        // next one.
        KexPopMessage(pPut, pQueue, Draw);
        return;
    }
    *pPut = *pRecord;
    // The caller gets no pointer into the queue's lists.
    pPut->pNext = NULL;
    pQueue->pFirst = pRecord->pNext;
    GiveBack(pQueue, pRecord);
    if (!pQueue->pFirst) {
        pQueue->pLast = NULL;
    }
    SemPost(&pQueue->Lock);
}

KEXINT KexQueueLength(KexQueue* pQueue)
{
    SemWait(&pQueue->Lock);
    KEXINT n = 0;
    for (KexMessage* p = pQueue->pFirst; p; p = p->pNext) {
        n++;
    }
    SemPost(&pQueue->Lock);
    return n;
}

// ---------------------------------------------------------------------------
// Facade over the global queue

KexMessageQueue::KexMessageQueue()
{
    gpKexMesgQueue = KexCreateMessageQueue();
}

KexMessageQueue::~KexMessageQueue()
{
    KexDeleteMessageQueue(gpKexMesgQueue);
    gpKexMesgQueue = NULL;
}

KEXBOOL KexMessageQueue::Push(KexMessage* In)
{
    KexPresentationManager* pPM = KexThing::Presentation();
    // A targeted message goes to RouteMessageToTask first. Messages without a target, and those it
    // does not take, go to the global queue, where they can fail when it is full.
    if (In->pTarget && pPM && pPM->RouteMessageToTask(In)) {
        return TRUE;
    }
    return EnqueueTaskMessage(In, gpKexMesgQueue);
}

void KexMessageQueue::Pop(KexMessage* Put)
{
    KexPresentationManager* pPM = KexThing::Presentation();
    // A task other than the GUI task that has a current private queue reads only that queue and
    // never draws. Every other caller reads the global queue with drawing enabled.
    if (_task_get_id() != tBaseKexTask && pPM) {
        KexQueue* pQueue = pPM->GetCurrentMessageQueue();
        if (pQueue) {
            KexPopMessage(Put, pQueue, FALSE);
            return;
        }
    }
    for (;;) {
        KexPopMessage(Put, gpKexMesgQueue, TRUE);
        // An untargeted PM_TIMER never reaches the caller. It drives TimerTick and clears the
        // pending flag so the timer task may post the next tick, then the loop fetches again.
        if (Put->Type == PM_TIMER && Put->pTarget == NULL) {
            if (KexThing::TimerManager()) {
                KexThing::TimerManager()->TimerTick();
            }
            gbKexTimerEventPending = FALSE;
            continue;
        }
        return;
    }
}

KEXBOOL KexMessageQueue::Fold(KexMessage* In)
{
    return Fold(In, gpKexMesgQueue);
}

KEXBOOL KexMessageQueue::Fold(KexMessage* In, KexQueue* pQueue)
{
    SemWait(&pQueue->Lock);
    for (KexMessage* p = pQueue->pFirst; p; p = p->pNext) {
        // The first record with the same Type, pTarget and Param gets the new UserUByte bytes. For
        // example, two such messages sent before a Pop leave one record carrying the second one's
        // bytes, and PendSem is not posted again.
        if (p->Type == In->Type && p->pTarget == In->pTarget && p->Param == In->Param) {
            for (KEXINT i = 0; i < 8; i++) {
                p->UserUByte[i] = In->UserUByte[i];
            }
            SemPost(&pQueue->Lock);
            return TRUE;
        }
    }
    SemPost(&pQueue->Lock);
    return EnqueueTaskMessage(In, pQueue);
}

// Unlinks pRecord (whose predecessor is pPrev, or NULL) from the pending
// list of the global queue and gives it back; the caller holds Lock.
static void DropPending(KexQueue* pQueue, KexMessage* pPrev, KexMessage* pRecord)
{
    KexMessage* pNext = pRecord->pNext;
    if (pPrev) {
        pPrev->pNext = pNext;
    } else {
        pQueue->pFirst = pNext;
    }
    // Removing the tail moves pLast back to the predecessor. When no predecessor exists, the list
    // becomes empty.
    if (pQueue->pLast == pRecord) {
        pQueue->pLast = pPrev;
    }
    GiveBack(pQueue, pRecord);
    // Every pending message holds one count; when it is gone already, the
    // consumer has claimed it and finds the list shorter when it gets Lock.
    _lwsem_poll(&pQueue->PendSem);
}

void KexMessageQueue::Purge(KexThing* pThing, KEXUSHORT Type, KEXUSHORT Param)
{
    KexQueue* pQueue = gpKexMesgQueue;
    SemWait(&pQueue->Lock);
    KexMessage* pPrev = NULL;
    KexMessage* p = pQueue->pFirst;
    while (p) {
        KexMessage* pNext = p->pNext;
        // A Type or Param of 0 acts as a wildcard, so Purge(p, 0, 0) drops everything aimed at p
        // or its descendants. Untargeted messages never match. pPrev advances only past kept
        // records.
        if (p->pTarget && (p->pTarget == pThing || p->pTarget->IsDescendentOf(pThing)) &&
            (Type == 0 || Type == p->Type) && (Param == 0 || Param == p->Param)) {
            DropPending(pQueue, pPrev, p);
        } else {
            pPrev = p;
        }
        p = pNext;
    }
    SemPost(&pQueue->Lock);
}

static KEXBOOL IsSelfOrBelow(KexThing* p, KexThing* pTop)
{
    // A NULL target is never inside the subtree.
    return p && (p == pTop || p->IsDescendentOf(pTop));
}

// Sources are compared, never followed: a sender may put anything there.
static KEXBOOL InSubtree(const KexThing* pTop, const KexThing* p)
{
    // The walk goes down from pTop through First/Next and only compares pointers, so the source
    // itself is never dereferenced.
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

static void ForgetIn(KexQueue* pQueue, KexThing* pThing)
{
    SemWait(&pQueue->Lock);
    KexMessage* pPrev = NULL;
    KexMessage* p = pQueue->pFirst;
    while (p) {
        KexMessage* pNext = p->pNext;
        KEXBOOL FromIt = p->pSource && InSubtree(pThing, p->pSource);
        // Messages aimed into the subtree and PM_DESTROY requests sent from it are dropped. Any
        // other message sent from the subtree stays queued with pSource cleared.
        if (IsSelfOrBelow(p->pTarget, pThing) || (p->Type == PM_DESTROY && FromIt)) {
            DropPending(pQueue, pPrev, p);
        } else {
            if (FromIt) {
                p->pSource = NULL;
            }
            pPrev = p;
        }
        p = pNext;
    }
    SemPost(&pQueue->Lock);
}

void KexMessageQueue::Forget(KexThing* pThing)
{
    if (!pThing || !gpKexMesgQueue) {
        return;
    }
    ForgetIn(gpKexMesgQueue, pThing);
    KexPresentationManager* pPM = KexThing::Presentation();
    if (pPM && pPM->TaskList()) {
        // The task list is walked under the GUI lock.
        EnterCriticalSection();
        for (KexTaskInfo* pInfo = pPM->TaskList(); pInfo; pInfo = pInfo->pNext) {
            KEXBOOL Seen = FALSE;
            // A queue already scanned for an earlier entry is skipped. For example, with entries
            // A(q1), B(q2) and C(q1), q1 is scanned at A, q2 at B, and C is skipped.
            for (KexTaskInfo* q = pPM->TaskList(); q != pInfo; q = q->pNext) {
                Seen = Seen || q->pQueue == pInfo->pQueue;
            }
            if (!Seen) {
                ForgetIn(pInfo->pQueue, pThing);
            }
        }
        ExitCriticalSection();
    }
}

// KexTimerManager: one list of running timers, advanced by the timer tick.
#include "core/KexTimerManager.h"
#include "core/KexThing.h"
#include "rtos/KexRtos.h"

// Definition of the static tick counter; it counts TimerTick calls for the process and wraps at
// the KEXUINT limit.
KEXUINT KexTimerManager::mKexTimerTick;

// Takes the lightweight semaphore guarding mpTimerList; if the MQX wait fails it calls
// KexLoopForever rather than go on without the lock.
static void TimerLock()
{
    if (_lwsem_wait(&tKexTimerSem) != MQX_OK) {
        KexLoopForever();
    }
}

static void TimerUnlock()
{
    if (_lwsem_post(&tKexTimerSem) != MQX_OK) {
        KexLoopForever();
    }
}

KexTimerManager::KexTimerManager() : mpTimerList(NULL)
{
    // Restarts the shared tick count, so creating another manager resets it for every reader.
    mKexTimerTick = 0;
}

KexTimerManager::~KexTimerManager()
{
    // Frees each remaining timer without taking the lock and without sending any expiry message.
    while (mpTimerList) {
        KexTimer* pNext = mpTimerList->mpNext;
        delete mpTimerList;
        mpTimerList = pNext;
    }
}

// A timer is keyed by the pair (Who, Id): setting an existing pair only replaces Count and Reset,
// so a pair never has two entries; a new timer goes at the head of the list.
void KexTimerManager::SetTimer(KexThing* Who, KEXUSHORT Id, KEXLONG Count, KEXLONG Reset)
{
    TimerLock();
    for (KexTimer* p = mpTimerList; p; p = p->mpNext) {
        if (p->mpTarget == Who && p->TimerId == Id) {
            p->Count = Count;
            p->Reset = Reset;
            TimerUnlock();
            return;
        }
    }
    mpTimerList = new KexTimer(mpTimerList, Who, Id, Count, Reset);
    TimerUnlock();
}

void KexTimerManager::KillTimer(KexThing* Who, KEXUSHORT Id, KEXBOOL Purge)
{
    TimerLock();
    KexTimer* pPrev = NULL;
    KexTimer* p = mpTimerList;
    while (p) {
        KexTimer* pNext = p->mpNext;
        // Timers of Who are killed if Id is 0 or matches; with Purge, timers of Who's descendants
        // are killed whatever their Id. With a nonzero Id the loop stops at the first removal.
        KEXBOOL Kill = (p->mpTarget == Who) ? (Id == 0 || Id == p->TimerId)
                                            : (Purge && p->mpTarget &&
                                               p->mpTarget->IsDescendentOf(Who));
        if (Kill) {
            if (pPrev) {
                pPrev->mpNext = pNext;
            } else {
                mpTimerList = pNext;
            }
            delete p;
            if (Id != 0) {
                break;
            }
        } else {
            pPrev = p;
        }
        p = pNext;
    }
    TimerUnlock();
}

void KexTimerManager::TimerTick()
{
    mKexTimerTick++;
    TimerLock();
    KexTimer* pPrev = NULL;
    KexTimer* p = mpTimerList;
    while (p) {
        KexTimer* pNext = p->mpNext;
        // Count 3 makes a timer fire on the third tick after SetTimer.
        if (p->Count > INT32_MIN) {  // a timer that never fires stays that way
            p->Count--;
        }
        if (p->Count != 0) {
            pPrev = p;
            p = pNext;
            continue;
        }
        KexMessage Expired(p->mpTarget, PM_TIMER);
        Expired.Param = p->TimerId;
        Expired.ExtParams[0] = Expired.ExtParams[1] = 0;
        // Without a message queue nothing is posted, yet the timer still counts as fired and is
        // reloaded or removed below.
        if (KexThing::MessageQueue() && !KexThing::MessageQueue()->Fold(&Expired)) {
            // The queue is full: the expiry is not lost but comes again at
            // the next tick (a one-shot timer stays until it is queued).
            p->Count = 1;
            pPrev = p;
            p = pNext;
            continue;
        }
        // Count 2 with Reset 5 fires at tick 2 and then every 5 ticks; a Reset below 1 makes a
        // one-shot timer, which is unlinked and freed here.
        if (p->Reset >= 1) {
            p->Count = p->Reset;
            pPrev = p;
        } else {
            if (pPrev) {
                pPrev->mpNext = pNext;
            } else {
                mpTimerList = pNext;
            }
            delete p;
        }
        p = pNext;
    }
    TimerUnlock();
}

/*
 * Stands in for the GUI task's start-up. The constructor resets the lock state, creates both
 * semaphores, makes the calling task the base task, and installs a 480×272 memory screen, the
 * resources, a queue, the presentation manager (or the one make builds) and timers; the destructor
 * tears them down.
 */
#include "KexTestSupport.h"

namespace kextest {

Framework::Framework(MakePM make)
{
    giCriticalNesting = 0;
    tKexLockTask = 0;
    _lwsem_create(&tKexTimerSem, 1);
    _lwsem_create(&tKexPresentationSem, 1);
    tBaseKexTask = _task_get_id();
    gbKexTimerEventPending = TRUE;
    KexRect Rect(0, 0, 479, 271);
    mScreen = new MemScreen(Rect);
    KexThing::SetScreenPtr(mScreen);
    KexResourceManager::Initialize();
    KexThing::SetMessageQueuePtr(new KexMessageQueue);
    KexThing::SetPresentationManagerPtr(make ? make(Rect) : new KexPresentationManager(Rect));
    KexThing::SetTimerManager(new KexTimerManager);
}

Framework::~Framework()
{
    KexDestroyFramework();
    _lwsem_destroy(&tKexTimerSem);
    _lwsem_destroy(&tKexPresentationSem);
}

int Framework::Pump()
{
    int n = 0;
    while (KexQueueLength(gpKexMesgQueue) > 0) {
        KexMessage Mesg;
        KexPopMessage(&Mesg, gpKexMesgQueue, FALSE);
        // A timer tick with no target drives the timer manager and is not counted; every other
        // message is dispatched and adds one to the result.
        if (Mesg.Type == PM_TIMER && !Mesg.pTarget) {
            KexThing::TimerManager()->TimerTick();
            continue;
        }
        PM()->DispatchMessage(PM(), &Mesg);
        n++;
    }
    return n;
}

}  // namespace kextest

// The GUI library's binding to the RTOS: the GUI task and its two service
// tasks, the framework, the recursive GUI lock and the message queues.
#ifndef KEX_RTOS_KEXRTOS_H
#define KEX_RTOS_KEXRTOS_H

#include "core/KexTypes.h"
#include "core/KexWeak.h"
#include "platform/kex_platform.h"

class KexThing;
class KexScreen;
class KexInputDevice;

// Every queue owns this many message records.
const KEXINT KEX_QUEUE_RECORDS = 41;
// Period of the timer task and of the touch task, in milliseconds.
const KEXINT KEX_TICK_MS = 50;
// Priority, stack and names of the service tasks.
const KEXINT KEX_SERVICE_STACK = 2048;

// One message queue: a pending list and a free list over 41 records.
struct KexQueue {
    KexMessage*  pFirst;
    KexMessage*  pLast;
    KexMessage*  pFree;
    KexMessage*  pFreeEnd;
    LWSEM_STRUCT Lock;
    LWSEM_STRUCT PendSem;
};

// A task that executes a modal window itself, with its private queue. The
// window may be deleted while the task's loop waits: pThing then reads NULL
// and the task is woken (KexIsModalWake) to end its loop.
struct KexTaskInfo {
    KexTaskInfo*      pNext;
    KexWeak<KexThing> pThing;
    _task_id          pTask;
    KexQueue*         pQueue;
    KEXBOOL           Woken;
};

// The message that wakes a task whose modal window was deleted: a PM_CLOSE
// without a target in the task's private queue. A modal loop never
// dispatches it.
inline KEXBOOL KexIsModalWake(const KexMessage& Mesg)
{
    return Mesg.Type == PM_CLOSE && Mesg.pTarget == NULL;
}

// Facade over the global queue gpKexMesgQueue.
class KexMessageQueue {
public:
    KexMessageQueue();
    ~KexMessageQueue();

    KEXBOOL Push(KexMessage* In);
    KEXBOOL Push(KexMessage& In) { return Push(&In); }
    void    Pop(KexMessage* Put);
    // Folds a message into a pending one of the same type, target and
    // Param, or queues it; FALSE when it had to be queued and the queue
    // was full.
    KEXBOOL Fold(KexMessage* In);
    KEXBOOL Fold(KexMessage* In, KexQueue* pQueue);
    void    Purge(KexThing* pThing, KEXUSHORT Type, KEXUSHORT Param);
    // pThing and its descendants are being deleted: drops every pending
    // message for them and every PM_DESTROY they asked for, and clears them
    // as the source of other messages, in the global queue and in the
    // private queues of tasks that run modal windows.
    void    Forget(KexThing* pThing);
};

// Queue primitives.
KexQueue* KexCreateMessageQueue();
void      KexDeleteMessageQueue(KexQueue* pQueue);
KEXBOOL   EnqueueTaskMessage(KexMessage* pMesg, KexQueue* pQueue);
void      KexPopMessage(KexMessage* pPut, KexQueue* pQueue, KEXBOOL Draw);
// Number of pending messages of a queue (walks the list under its lock).
KEXINT    KexQueueLength(KexQueue* pQueue);

// GUI lock.
void EnterCriticalSection();
void ExitCriticalSection();

// Tasks and framework.
class KexPresentationManager;
// An application's start-up hook: adds its first screen (and loads what it
// needs) before the message loop starts.
typedef void (*KexAppHook)(KexPresentationManager* pPresentation);
// The GUI task's body: creates the locks and the framework, starts the touch
// and timer tasks, calls Initialize, runs the message loop until it returns,
// destroys the framework and ends the system. An application names its own
// GUI task in its task list and passes its own hook; nothing else is needed.
void KexRunGuiTask(KexAppHook Initialize);
// The GUI task of an application whose hook is KexAppInitialize (the
// demo's): KexRunGuiTask(KexAppInitialize). It lives in a file of its own,
// so a program that does not name it need not define KexAppInitialize.
void KexTaskMain(uint_32 Param);
void KexTimerTask(uint_32 Param);
void KexTouchTask(uint_32 Param);
void KexCreateFramework(const KexRect& Rect);
void KexDestroyFramework();
// Never returns: the calling task stops doing useful work for good. pCaller
// names the function that gave up (the compiler fills it in); the board is
// told through KexBoardHalt first (the host board ends the run there).
void KexLoopForever(const char* pCaller = __builtin_FUNCTION());

// Supplied by the application that runs KexTaskMain (start-up hook) and by
// the display driver (screen factory). The touch factory comes from the
// board's touch driver.
class KexPresentationManager;
void            KexAppInitialize(KexPresentationManager* pPresentation);
KexScreen*      CreateKexScreen(const KexRect& Rect);

// Process-wide state.
extern _task_id     tBaseKexTask;
extern _task_id     tKexLockTask;
extern KEXINT       giCriticalNesting;
extern LWSEM_STRUCT tKexPresentationSem;
extern LWSEM_STRUCT tKexTimerSem;
extern KexQueue*    gpKexMesgQueue;
extern volatile KEXBOOL gbKexTimerEventPending;
extern volatile KEXINT  iDummy;

#endif  // KEX_RTOS_KEXRTOS_H

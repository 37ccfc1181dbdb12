// The GUI task, the timer task and the framework of process-wide services.
#include "rtos/KexRtos.h"
#include "core/KexPresentationManager.h"
#include "core/KexTimerManager.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"

static const KEXINT KEX_SCREEN_WIDTH = 480;
static const KEXINT KEX_SCREEN_HEIGHT = 272;

// The service task runs at the caller's priority with a KEX_SERVICE_STACK-byte stack and gets the
// address of tBaseKexTask as its creation parameter.
static void StartServiceTask(TASK_FPTR Entry, const char* pName)
{
    _mqx_uint Priority = 0;
    _task_get_priority(_task_get_id(), &Priority);
    TASK_TEMPLATE_STRUCT Template;
    _mem_zero(&Template, sizeof(Template));
    Template.TASK_ADDRESS = Entry;
    Template.TASK_STACKSIZE = KEX_SERVICE_STACK;
    Template.TASK_PRIORITY = Priority;
    Template.TASK_NAME = pName;
    Template.TASK_ATTRIBUTES = 0;
    Template.CREATION_PARAMETER = (uintptr_t)&tBaseKexTask;
    Template.DEFAULT_TIME_SLICE = 0;
    _task_create(0, 0, (uintptr_t)&Template);  // without the task the GUI runs on
}

// [guide:gui-task]
void KexRunGuiTask(KexAppHook Initialize)
{
    if (_lwsem_create(&tKexTimerSem, 1) != MQX_OK) {
        KexLoopForever();
    }
    if (_lwsem_create(&tKexPresentationSem, 1) != MQX_OK) {
        KexLoopForever();
    }
    tKexLockTask = 0;
    // The GUI task's id is recorded before any service task starts, so Pop can tell the GUI task
    // from the others.
    tBaseKexTask = _task_get_id();

    // The rectangle's corners are its last pixels, so a 480×272 screen gives (0, 0, 479, 271).
    KexRect Screen(0, 0, KEX_SCREEN_WIDTH - 1, KEX_SCREEN_HEIGHT - 1);
    KexCreateFramework(Screen);

    StartServiceTask(KexTouchTask, "KexTouch");
    StartServiceTask(KexTimerTask, "KexTimer");

    Initialize(KexThing::Presentation());
    gbKexTimerEventPending = FALSE;  // from now on the timer task posts ticks

    // Execute runs the message loop. When it returns, the framework is destroyed and the system
    // ends with status 0.
    KexThing::Presentation()->Execute(TRUE);

    KexDestroyFramework();
    _mqx_exit(0);
}
// [/guide:gui-task]

void KexTimerTask(uint_32 Param)
{
    for (;;) {
        _time_delay(KEX_TICK_MS);
        // No tick is posted while one is pending. If Push fails on a full queue, the flag stays
        // FALSE and the task tries again 50 ms later.
        if (gbKexTimerEventPending) {
            continue;
        }
        KexMessage Tick(PM_TIMER);
        Tick.Param = 0;
        Tick.ExtParams[0] = 0;
        Tick.ExtParams[1] = 0;
        if (KexThing::MessageQueue()->Push(&Tick)) {
            gbKexTimerEventPending = TRUE;
        }
    }
}

// The example application's start-up: its task list, its GUI task and the
// hook that loads example.kxr and shows the stopwatch.
#include "example/stopwatch.h"

#include "core/kex.h"
#include "gui_files/kex_app.h"
#include "touchdrv/KexTouchDevice.h"

// [guide:task-list]
TASK_TEMPLATE_STRUCT Example_template_list[] = {
    {1, ExampleTaskMain, 8192, 9, "KexTask", MQX_AUTO_START_TASK, 0, 0},
    {SDCARD_TASK, sdcard_task, 2000, 11, "SDcard", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

void ExampleTaskMain(uint_32 Param)
{
    KexRunGuiTask(ExampleInitialize);
}
// [/guide:task-list]

// [guide:initialize]
void ExampleInitialize(KexPresentationManager* pPresentation)
{
    // Waits up to two seconds for the SD card task to mount the card, then
    // loads and installs example.kxr; without it the console says why, and
    // the screen comes up in the built-in colours but without its words:
    // the buttons' texts are strings of the file, and the title and the
    // digits are drawn in its fonts (a text whose font is not loaded is not
    // drawn).
    if (!KexWaitForCard(2000)) {
        _io_printf("example: no SD card in the slot; in kexsim: --sdcard DIR\n");
    } else {
        KexLoadResourceFile("example.kxr");
    }

    // Calibrates the touch screen (the touch task draws the targets).
    KexInputDevice::ReadyInputDevices();

    pPresentation->Add(new stopwatch_scr(), TRUE);
}
// [/guide:initialize]

// The example application's start-up: its task list, its GUI task and the
// hook that loads example.kxr and shows the stopwatch.
#include "example/stopwatch.h"

#include "core/kex.h"
#include "gui_files/kex_app.h"
#include "resources/KexFile.h"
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

// Waits up to two seconds for the SD card task to mount the card's file
// system; FALSE when none came.
static KEXBOOL WaitForCard()
{
    for (KEXINT i = 0; i < 20; i++) {
        if (_io_get_first_valid_fs() != 0) {
            return TRUE;
        }
        _time_delay(100);
    }
    return FALSE;
}

// [guide:initialize]
void ExampleInitialize(KexPresentationManager* pPresentation)
{
    KexFile File;
    if (!WaitForCard()) {
        _io_printf("example: no SD card; start kexsim with --sdcard DIR\n");
    } else if (!File.Open("example.kxr", KEX_FILE_READ | KEX_FILE_BINARY, 3) ||
               !KexResourceManager::LoadResourceFile(&File, 0)) {
        _io_printf("example: example.kxr could not be loaded from the card\n");
    } else {
        File.Close();
        KexResourceTable* pTable = KexResourceManager::GetResourceTable(0);
        if (pTable) {
            KexResourceManager::InstallResourcesFromTable(pTable, 0);
        }
    }

    // Calibrates the touch screen (the touch task draws the targets).
    KexInputDevice::ReadyInputDevices();

    pPresentation->Add(new stopwatch_scr(), TRUE);
}
// [/guide:initialize]

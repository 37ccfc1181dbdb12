// The start-up of the settings application: its task list, its GUI task and
// the hook that loads settings.kxr from the card and shows the screen.
#include "settings_screen.h"

#include "gui_files/kex_app.h"
#include "touchdrv/KexTouchDevice.h"

// The tasks the board starts: the GUI task and the SD card task.
TASK_TEMPLATE_STRUCT settings_template_list[] = {
    {1, settings_task, 8192, 9, "KexTask", MQX_AUTO_START_TASK, 0, 0},
    {SDCARD_TASK, sdcard_task, 2000, 11, "SDcard", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

void settings_task(uint_32 Param)
{
    KexRunGuiTask(settings_initialize);
}

void settings_initialize(KexPresentationManager* pPresentation)
{
    // Up to two seconds for the SD card task to mount the card; without the
    // file the screen comes up in the built-in font and colours.
    if (!KexWaitForCard(2000)) {
        _io_printf("settings: no SD card in the slot; in the simulator: --sdcard DIR\n");
    } else {
        KexLoadResourceFile("settings.kxr");
    }
    // The touch screen is calibrated (the touch task shows the targets).
    KexInputDevice::ReadyInputDevices();
    pPresentation->Add(new settings_screen(), TRUE);
}

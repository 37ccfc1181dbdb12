// The application's task template list and the GUI task's start-up hook.
#include "gui_files/kex_app.h"

#include "core/kex.h"
#include "gui_files/resources_ids.h"
#include "gui_files/title_scr.h"
#include "touchdrv/KexTouchDevice.h"

static_assert(BID_C4_BLUE == 79 && BID_KEX_TITLE == 92 && BID_TURN_P1 == 100 &&
                  BID_Null == 107 && BID_TTT_X == 111,
              "bitmap ids are those of resources.kxr");

TASK_TEMPLATE_STRUCT MQX_template_list[] = {
    {MAIN_TASK, KexTaskMain, 8192, 9, "KexTask", MQX_AUTO_START_TASK, 0, 0},
    {SDCARD_TASK, sdcard_task, 2000, 11, "SDcard", MQX_AUTO_START_TASK, 0, 0},
    {ACCEL_TASK, Accel_Task, 1000, 12, "Accelerometer", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

// The calibration window's texts in the string table, in the order of
// KexCalibrationText.
const KEXUINT kCalibrationTexts[KEX_CAL_TEXTS] = {
    SID_CAL_TITLE,       SID_CAL_UPPER_LEFT, SID_CAL_UPPER_RIGHT,
    SID_CAL_LOWER_RIGHT, SID_CAL_LOWER_LEFT, SID_CAL_CHECK,
    SID_CAL_TOO_CLOSE,   SID_CAL_BAD_SET,    SID_CAL_CHECK_MISSED,
};

}  // namespace

void KexAppInitialize(KexPresentationManager* pPresentation)
{
    KexTouchDevice::SetCalibrationTexts(kCalibrationTexts);
    // Without a loadable resources.kxr the screen says why and what to do,
    // until a card that holds it is put in.
    KexWaitForResources(pPresentation);

    KexInputDevice::ReadyInputDevices();

    title_scr* pTitle = new title_scr(0, 0);
    pPresentation->Center(pTitle);
    pPresentation->Add(pTitle, TRUE);
}

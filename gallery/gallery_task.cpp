// The gallery's tasks: the library's GUI task with the gallery's start-up
// hook, and the application's SD card task. The gallery needs resources.kxr
// from the card (the target of the calibration, every arrow, check mark and
// title-bar button come from it); without it, it says so on the console and
// on the screen, in the built-in font.
#include "gallery/gallery.h"
#include "gui_files/kex_app.h"
#include "touchdrv/KexTouchDevice.h"

TASK_TEMPLATE_STRUCT Gallery_template_list[] = {
    {1, GalleryTaskMain, 8192, 9, "KexTask", MQX_AUTO_START_TASK, 0, 0},
    {2, sdcard_task, 2000, 11, "SDcard", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

// How long the gallery waits for the SD card task to mount a card that is
// in the slot at power-up (it settles 200 ms, then mounts).
const KEXUINT GALLERY_CARD_WAIT_MS = 1000;

const char GalleryNeedsResources[] =
    "The widget gallery needs the resource file resources.kxr on the SD card: "
    "no card with a readable resources.kxr is in the slot. In kexsim, pass the "
    "folder that holds it: kexsim --gallery --sdcard build/sdcard";

}  // namespace

void GalleryInitialize(KexPresentationManager* pPresentation)
{
    if (KexWaitForCard(GALLERY_CARD_WAIT_MS) && KexLoadResources()) {
        KexInputDevice::ReadyInputDevices();
        pPresentation->Add(new gallery_main(), TRUE);
        return;
    }
    _io_printf("%s\n", GalleryNeedsResources);
    pPresentation->Add(KexNoticeWindow(GalleryNeedsResources), TRUE);
}

void GalleryTaskMain(uint_32 Param)
{
    KexRunGuiTask(GalleryInitialize);
}

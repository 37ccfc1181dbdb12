// The gallery's tasks: the library's GUI task with the gallery's start-up
// hook, and the SD card task every application uses. The gallery needs
// gallery.kxr from the card (the library's system theme: the target of the
// calibration, every arrow, check mark and title-bar button); without it, it
// says so on the console and on the screen, in the built-in font.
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

const char GalleryResourceFile[] = "gallery.kxr";

const char GalleryNeedsResources[] =
    "The widget gallery needs the resource file gallery.kxr on the SD card: "
    "no card with a readable gallery.kxr is in the slot. In the simulator, pass the "
    "folder that holds it: gallerysim --sdcard build/sdcard";

}  // namespace

void GalleryInitialize(KexPresentationManager* pPresentation)
{
    if (KexWaitForCard(GALLERY_CARD_WAIT_MS) && KexLoadResourceFile(GalleryResourceFile)) {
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

// The gallery's GUI task: the same start as the demo's GUI task, with the
// gallery in place of the demo's screens. The resources come from
// resources.kxr on the SD card when a card is in the slot; without one the
// gallery runs on the built-in fonts and colours.
#include "gallery/gallery.h"
#include "resources/KexFile.h"
#include "touchdrv/KexTouchDevice.h"

TASK_TEMPLATE_STRUCT Gallery_template_list[] = {
    {1, GalleryTaskMain, 8192, 9, "KexTask", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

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
    Template.CREATION_PARAMETER = (uintptr_t)&tBaseKexTask;
    _task_create(0, 0, (uintptr_t)&Template);
}

// Mounts the card's FAT file system as "a:"; FALSE without a card.
static KEXBOOL MountCard()
{
    LWGPIO_STRUCT Detect;
    if (!lwgpio_init(&Detect, BSP_SDCARD_DETECT_PIN, LWGPIO_DIR_INPUT, LWGPIO_VALUE_NOCHANGE)) {
        return FALSE;
    }
    lwgpio_set_functionality(&Detect, LWGPIO_MUX_E28_GPIO);
    lwgpio_set_attribute(&Detect, LWGPIO_ATTR_PULL_UP, LWGPIO_AVAL_ENABLE);
    if (lwgpio_get_value(&Detect) != LWGPIO_VALUE_LOW) {
        return FALSE;
    }
    MQX_FILE_PTR Com = _io_fopen("esdhc:", NULL);
    if (!Com || _io_sdcard_install("sdcard:", &_bsp_sdcard0_init, Com) != MQX_OK) {
        return FALSE;
    }
    MQX_FILE_PTR Card = _io_fopen("sdcard:", NULL);
    if (!Card) {
        return FALSE;
    }
    uint_32 Param = 0;
    _io_ioctl(Card, IO_IOCTL_SET_FLAGS, &Param);
    MQX_FILE_PTR Device = Card;
    if (_io_part_mgr_install(Card, "pm:", 0) == MFS_NO_ERROR) {
        MQX_FILE_PTR Parts = _io_fopen("pm:", NULL);
        Param = 1;
        if (Parts && _io_ioctl(Parts, IO_IOCTL_SEL_PART, &Param) == MQX_OK) {
            Device = Parts;
        } else {
            Param = 0;
        }
    }
    if (_io_mfs_install(Device, "a:", Param) != MFS_NO_ERROR) {
        return FALSE;
    }
    return _io_fopen("a:", NULL) != NULL;
}

void GalleryInitialize(KexPresentationManager* pPresentation)
{
    if (MountCard()) {
        KexFile File;
        if (File.Open("resources.kxr", KEX_FILE_READ | KEX_FILE_BINARY, 3) &&
            KexResourceManager::LoadResourceFile(&File, 0)) {
            KexResourceTable* pTable = KexResourceManager::GetResourceTable(0);
            if (pTable) {
                KexResourceManager::InstallResourcesFromTable(pTable, 0);
            }
        } else {
            _io_printf("gallery: resources.kxr not read; built-in resources only\n");
        }
    } else {
        _io_printf("gallery: no SD card; built-in resources only\n");
    }
    KexInputDevice::ReadyInputDevices();
    pPresentation->Add(new gallery_main(), TRUE);
}

void GalleryTaskMain(uint_32 Param)
{
    if (_lwsem_create(&tKexTimerSem, 1) != MQX_OK ||
        _lwsem_create(&tKexPresentationSem, 1) != MQX_OK) {
        KexLoopForever();
    }
    tKexLockTask = 0;
    tBaseKexTask = _task_get_id();
    KexCreateFramework(KexRect(0, 0, 479, 271));
    StartServiceTask(KexTouchTask, "KexTouch");
    StartServiceTask(KexTimerTask, "KexTimer");
    GalleryInitialize(KexThing::Presentation());
    gbKexTimerEventPending = FALSE;
    KexThing::Presentation()->Execute(TRUE);
    KexDestroyFramework();
    _mqx_exit(0);
}

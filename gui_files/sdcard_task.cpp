// The SD card task: watches the card-detect line and mounts the card's FAT
// file system as "a:" when a card is inserted, unmounts it when it is pulled.
// Set-up failures are reported on the console and stop this task for good; a
// mount or unmount that fails is reported and tried again on the next poll,
// so that a card pulled at the wrong moment does not end card handling.
#include "gui_files/kex_app.h"

namespace {

const uint_32 SDCARD_POLL_MS = 200;
const uint_32 SDCARD_SETTLE_MS = 200;

// Reports a set-up failure and stops the task.
void Fail(const char* pText)
{
    _io_printf("%s", pText);
    _task_block();
}

struct CardState {
    MQX_FILE_PTR sdcard_handle;
    MQX_FILE_PTR partman_handle;
    MQX_FILE_PTR filesystem_handle;
    KEXBOOL      partman_installed;
    KEXBOOL      filesystem_installed;
    // The failure reported last, so that a retried failure is reported once.
    const char*  reported;
};

const char filesystem_name[3] = {'a', ':', 0};
const char partman_name[4] = {'p', 'm', ':', 0};

void Report(CardState& Card, const char* pFormat, const char* pText)
{
    if (Card.reported == pFormat) {
        return;
    }
    Card.reported = pFormat;
    if (pText) {
        _io_printf(pFormat, pText);
    } else {
        _io_printf("%s", pFormat);
    }
}

void ReportCode(CardState& Card, const char* pFormat, _mqx_int Code)
{
    Report(Card, pFormat, MFS_Error_text((uint_32)Code));
}

// Closes Handle unless it is already closed; FALSE (reported unless Quiet)
// when the close fails, and the handle is kept for the next try.
KEXBOOL CloseHandle(CardState& Card, MQX_FILE_PTR& Handle, const char* pFailure, KEXBOOL Quiet)
{
    if (Handle) {
        if (_io_fclose(Handle) != 0) {
            if (!Quiet) {
                Report(Card, pFailure, NULL);
            }
            return FALSE;
        }
        Handle = NULL;
    }
    return TRUE;
}

// Uninstalls the device pName when it is installed; as CloseHandle.
KEXBOOL Uninstall(CardState& Card, KEXBOOL& Installed, const char* pName, const char* pFailure,
                  KEXBOOL Quiet)
{
    if (Installed) {
        if (_io_dev_uninstall(pName) != 0) {
            if (!Quiet) {
                Report(Card, pFailure, NULL);
            }
            return FALSE;
        }
        Installed = FALSE;
    }
    return TRUE;
}

// Closes and uninstalls what a mount installed, in the order file system,
// partition manager, card device. TRUE when everything went; what could not
// go is kept for the next try.
KEXBOOL Unmount(CardState& Card, KEXBOOL Quiet)
{
    return CloseHandle(Card, Card.filesystem_handle, "Error closing filesystem.\n", Quiet) &&
           Uninstall(Card, Card.filesystem_installed, filesystem_name,
                     "Error uninstalling filesystem.\n", Quiet) &&
           CloseHandle(Card, Card.partman_handle, "Unable to close partition manager.\n", Quiet) &&
           Uninstall(Card, Card.partman_installed, partman_name,
                     "Error uninstalling partition manager.\n", Quiet) &&
           CloseHandle(Card, Card.sdcard_handle, "Unable to close SD card device.\n", Quiet);
}

// Mounts the card in the slot; FALSE (reported, with whatever was installed
// taken down again) when a step fails.
KEXBOOL Mount(CardState& Card)
{
    uint_32 param;
    _mqx_int error_code;

    Card.sdcard_handle = _io_fopen("sdcard:", NULL);
    if (Card.sdcard_handle == NULL) {
        Report(Card, "Unable to open SD card device.\n", NULL);
        return FALSE;
    }

    param = 0;  // read-write
    if (_io_ioctl(Card.sdcard_handle, IO_IOCTL_SET_FLAGS, &param) != MQX_OK) {
        Report(Card, "Setting device read only failed.\n", NULL);
        Unmount(Card, TRUE);
        return FALSE;
    }

    error_code = _io_part_mgr_install(Card.sdcard_handle, partman_name, 0);
    if (error_code != MFS_NO_ERROR) {
        ReportCode(Card, "Error installing partition manager: %s\n", error_code);
        Unmount(Card, TRUE);
        return FALSE;
    }
    Card.partman_installed = TRUE;

    Card.partman_handle = _io_fopen(partman_name, NULL);
    if (Card.partman_handle == NULL) {
        ReportCode(Card, "Error opening partition manager: %s\n", _io_ferror(NULL));
        Unmount(Card, TRUE);
        return FALSE;
    }

    // A FAT file system on partition 1, or over the whole card when it has
    // no partition table.
    param = 1;
    if (_io_ioctl(Card.partman_handle, IO_IOCTL_SEL_PART, &param) == MQX_OK) {
        error_code = _io_mfs_install(Card.partman_handle, filesystem_name, param);
        if (error_code != MFS_NO_ERROR) {
            ReportCode(Card, "Error initializing MFS over partition: %s\n", error_code);
            Unmount(Card, TRUE);
            return FALSE;
        }
    } else {
        error_code = _io_mfs_install(Card.sdcard_handle, filesystem_name, 0);
        if (error_code != MFS_NO_ERROR) {
            ReportCode(Card, "Error initializing MFS: %s\n", error_code);
            Unmount(Card, TRUE);
            return FALSE;
        }
    }
    Card.filesystem_installed = TRUE;

    Card.filesystem_handle = _io_fopen(filesystem_name, NULL);
    error_code = _io_ferror(Card.filesystem_handle);
    if (error_code != MFS_NO_ERROR && error_code != MFS_NOT_A_DOS_DISK) {
        ReportCode(Card, "Error opening filesystem: %s\n", error_code);
        Unmount(Card, TRUE);
        return FALSE;
    }
    if (error_code == MFS_NOT_A_DOS_DISK) {
        _io_printf("NOT A DOS DISK! You must format to continue.\n");
    }

    _io_printf("SD card installed to %s\n", filesystem_name);
    Card.reported = NULL;
    return TRUE;
}

}  // namespace

void sdcard_task(uint_32 temp)
{
    MQX_FILE_PTR com_handle;
    LWGPIO_STRUCT sd_detect;
    CardState Card;
    boolean inserted;
    boolean last = FALSE;
    KEXBOOL mounted = FALSE;

    _mem_zero(&Card, sizeof(Card));

    com_handle = _io_fopen("esdhc:", NULL);
    if (com_handle == NULL) {
        Fail("Error installing communication handle.\n");
    }

    if (!lwgpio_init(&sd_detect, BSP_SDCARD_DETECT_PIN, LWGPIO_DIR_INPUT,
                     LWGPIO_VALUE_NOCHANGE)) {
        Fail("Initializing GPIO with sdcard detect pin failed.\n");
    }
    lwgpio_set_functionality(&sd_detect, LWGPIO_MUX_E28_GPIO);
    lwgpio_set_attribute(&sd_detect, LWGPIO_ATTR_PULL_UP, LWGPIO_AVAL_ENABLE);

    _mqx_uint Installed = _io_sdcard_install("sdcard:", &_bsp_sdcard0_init, com_handle);
    if (Installed != MQX_OK) {
        _io_printf("Error installing SD card device (0x%x)\n", (unsigned)Installed);
        _task_block();
    }

    for (;;) {
        // The detect line is active low.
        inserted = lwgpio_get_value(&sd_detect) == LWGPIO_VALUE_LOW;
        if (inserted && !mounted) {
            if (inserted != last) {
                _time_delay(SDCARD_SETTLE_MS);  // let a new card settle
            }
            mounted = Mount(Card);
        } else if (!inserted && mounted) {
            if (Unmount(Card, FALSE)) {
                _io_printf("SD card uninstalled.\n");
                Card.reported = NULL;
                mounted = FALSE;
            }
        }
        last = inserted;
        _time_delay(SDCARD_POLL_MS);
    }
}

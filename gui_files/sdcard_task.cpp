// The SD card task: watches the card-detect line and mounts the card's FAT
// file system as "a:" when a card is inserted, unmounts it when it is pulled.
// Every failure is reported on the console and stops this task for good.
#include "gui_files/kex_app.h"

namespace {

const uint_32 SDCARD_POLL_MS = 200;
const uint_32 SDCARD_SETTLE_MS = 200;

// Reports a failure and stops the task.
void Fail(const char* pText)
{
    _io_printf("%s", pText);
    _task_block();
}

void FailWithCode(const char* pFormat, _mqx_int Code)
{
    _io_printf(pFormat, MFS_Error_text((uint_32)Code));
    _task_block();
}

}  // namespace

void sdcard_task(uint_32 temp)
{
    MQX_FILE_PTR com_handle;
    LWGPIO_STRUCT sd_detect;
    MQX_FILE_PTR sdcard_handle = NULL;
    MQX_FILE_PTR partman_handle = NULL;
    MQX_FILE_PTR filesystem_handle = NULL;
    const char filesystem_name[3] = {'a', ':', 0};
    const char partman_name[4] = {'p', 'm', ':', 0};
    boolean inserted;
    boolean last = FALSE;
    uint_32 param;
    _mqx_int error_code;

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
        if (inserted != last) {
            if (inserted) {
                _time_delay(SDCARD_SETTLE_MS);

                sdcard_handle = _io_fopen("sdcard:", NULL);
                if (sdcard_handle == NULL) {
                    Fail("Unable to open SD card device.\n");
                }

                param = 0;  // read-write
                if (_io_ioctl(sdcard_handle, IO_IOCTL_SET_FLAGS, &param) != MQX_OK) {
                    Fail("Setting device read only failed.\n");
                }

                error_code = _io_part_mgr_install(sdcard_handle, partman_name, 0);
                if (error_code != MFS_NO_ERROR) {
                    FailWithCode("Error installing partition manager: %s\n", error_code);
                }

                partman_handle = _io_fopen(partman_name, NULL);
                if (partman_handle == NULL) {
                    FailWithCode("Error opening partition manager: %s\n", _io_ferror(NULL));
                }

                // A FAT file system on partition 1, or over the whole card
                // when it has no partition table.
                param = 1;
                if (_io_ioctl(partman_handle, IO_IOCTL_SEL_PART, &param) == MQX_OK) {
                    error_code = _io_mfs_install(partman_handle, filesystem_name, param);
                    if (error_code != MFS_NO_ERROR) {
                        FailWithCode("Error initializing MFS over partition: %s\n", error_code);
                    }
                } else {
                    error_code = _io_mfs_install(sdcard_handle, filesystem_name, 0);
                    if (error_code != MFS_NO_ERROR) {
                        FailWithCode("Error initializing MFS: %s\n", error_code);
                    }
                }

                filesystem_handle = _io_fopen(filesystem_name, NULL);
                error_code = _io_ferror(filesystem_handle);
                if (error_code != MFS_NO_ERROR && error_code != MFS_NOT_A_DOS_DISK) {
                    FailWithCode("Error opening filesystem: %s\n", error_code);
                }
                if (error_code == MFS_NOT_A_DOS_DISK) {
                    _io_printf("NOT A DOS DISK! You must format to continue.\n");
                }

                _io_printf("SD card installed to %s\n", filesystem_name);
            } else {
                if (_io_fclose(filesystem_handle) != 0) {
                    Fail("Error closing filesystem.\n");
                }
                if (_io_dev_uninstall(filesystem_name) != 0) {
                    Fail("Error uninstalling filesystem.\n");
                }
                if (_io_fclose(partman_handle) != 0) {
                    Fail("Unable to close partition manager.\n");
                }
                if (_io_dev_uninstall(partman_name) != 0) {
                    Fail("Error uninstalling partition manager.\n");
                }
                if (_io_fclose(sdcard_handle) != 0) {
                    Fail("Unable to close SD card device.\n");
                }
                _io_printf("SD card uninstalled.\n");
                filesystem_handle = NULL;
                partman_handle = NULL;
                sdcard_handle = NULL;
            }
        }
        last = inserted;
        _time_delay(SDCARD_POLL_MS);
    }
}

// The I/O seam: devices and files behind the kernel's formatted I/O calls,
// the SD card stack (eSDHC channel, card driver, partition manager, FAT file
// system), the I2C master channel and the file-system error texts.
#ifndef KEX_PLATFORM_MQX_IO_H
#define KEX_PLATFORM_MQX_IO_H

#include "platform/mqx.h"

// An open device or file. Opaque: only the calls below use it.
typedef struct mqx_file MQX_FILE, *MQX_FILE_PTR;
typedef int32_t _file_offset;

#define IO_OK 0
#define IO_EOF (-1)       // end of file reached
#define IO_ERROR (-1)     // generic failure of a call that returns _mqx_int

// Origins of _io_fseek.
#define IO_SEEK_SET 1     // from the start of the file
#define IO_SEEK_CUR 2     // from the current position
#define IO_SEEK_END 3     // from the end of the file

// Device control commands used by Kex.
#define IO_IOCTL_SET_FLAGS 2u    // param: uint_32* device flags (0 read-write)
#define IO_IOCTL_SEL_PART 0x123u // partition manager: param: uint_32* partition

// I2C master channel commands (device "i2c0:").
#define IO_IOCTL_I2C_SET_BAUD 0x401u                // param: uint_32* bits per second
#define IO_IOCTL_I2C_SET_MASTER_MODE 0x403u         // no param
#define IO_IOCTL_I2C_SET_DESTINATION_ADDRESS 0x408u // param: 7-bit address (int*, low byte)
#define IO_IOCTL_I2C_SET_RX_REQUEST 0x40Au          // param: bytes to receive (int*)
#define IO_IOCTL_I2C_REPEATED_START 0x40Bu          // no param
#define IO_IOCTL_I2C_STOP 0x40Cu                    // no param: end of transaction

// File-system error codes (results of _io_mfs_install, _io_part_mgr_install,
// _io_ferror on file-system handles), texts through MFS_Error_text.
#define MFS_NO_ERROR 0
#define MFS_INVALID_PARAMETER 0x3004
#define MFS_FILE_NOT_FOUND 0x3006
#define MFS_PATH_NOT_FOUND 0x3007
#define MFS_ACCESS_DENIED 0x3009
#define MFS_INSUFFICIENT_MEMORY 0x300A
#define MFS_INVALID_DEVICE 0x300E
#define MFS_DISK_IS_WRITE_PROTECTED 0x3011
#define MFS_SHARING_VIOLATION 0x3013
#define MFS_READ_FAULT 0x3016
#define MFS_NOT_A_DOS_DISK 0x301A
#define MFS_INVALID_FILE_HANDLE 0x301D
#define MFS_WRITE_FAULT 0x3017
#define MFS_DEVICE_ALREADY_INSTALLED 0x3026
#define PMGR_INVALID_PARTITION 0x3801

// The board's SD card driver record, handed to _io_sdcard_install.
typedef struct sdcard_init_struct SDCARD_INIT_STRUCT;
#ifdef __cplusplus
extern "C" {
#endif
extern const SDCARD_INIT_STRUCT _bsp_sdcard0_init;

// ---- Devices and files -----------------------------------------------------

// Opens a device ("name:") or a file ("a:\\dir\\file"). mode is an fopen-style
// string ("r", "rb", "w+", ...) or NULL for devices. NULL when the device is
// not installed or the file cannot be opened; _io_ferror(NULL) then tells why.
MQX_FILE_PTR _io_fopen(const char* name, const char* mode);
// Closes a handle; 0 on success (the handle is invalid afterwards either way).
_mqx_int _io_fclose(MQX_FILE_PTR file);
// Reads up to n bytes into buf; the number read (0 at the end), negative on error.
// A read that fails leaves buf as it was.
_mqx_int _io_read(MQX_FILE_PTR file, void* buf, _mqx_int n);
// Writes n bytes; the number written, negative on error.
_mqx_int _io_write(MQX_FILE_PTR file, const void* buf, _mqx_int n);
// Moves the position (origin IO_SEEK_SET/CUR/END); 0 on success.
_mqx_int _io_fseek(MQX_FILE_PTR file, _file_offset offset, _mqx_uint origin);
// Completes buffered output (for "i2c0:": sends the bytes written); 0 on success.
_mqx_int _io_fflush(MQX_FILE_PTR file);
// Device control; 0 on success (MQX_OK), an error code otherwise.
_mqx_int _io_ioctl(MQX_FILE_PTR file, _mqx_uint command, void* param);
// The error state of a handle (0 when none); for NULL, the reason of the
// calling task's last failed _io_fopen.
_mqx_int _io_ferror(MQX_FILE_PTR file);

// ---- SD card stack and file systems -----------------------------------------

// Installs the SD card block device under identifier (e.g. "sdcard:") over
// the eSDHC channel com_handle. MQX_OK on success.
_mqx_uint _io_sdcard_install(const char* identifier, const SDCARD_INIT_STRUCT* init,
                             MQX_FILE_PTR com_handle);
// Installs a partition manager (e.g. "pm:") over an open block device;
// sector_size 0 takes the device's. 0 on success, else an MFS_ code.
_mqx_int _io_part_mgr_install(MQX_FILE_PTR device, const char* identifier,
                              uint_32 sector_size);
// Installs the FAT file system (e.g. "a:") over an open block device or
// partition manager, on partition partition_num (0: the whole device). 0 on
// success, else an MFS_ code.
_mqx_int _io_mfs_install(MQX_FILE_PTR device, const char* identifier,
                         _mqx_uint partition_num);
// Removes an installed device; 0 on success, nonzero while it is open or
// unknown.
_mqx_int _io_dev_uninstall(const char* identifier);
// The first installed file system (as a handle usable with _io_is_fs_valid and
// _io_get_fs_name), or NULL when none is installed.
MQX_FILE_PTR _io_get_first_valid_fs(void);
// TRUE when fs is a handle of an installed file system.
boolean _io_is_fs_valid(MQX_FILE_PTR fs);
// Copies the device name of fs ("a:") into name (at most len bytes, with the
// terminator); 0 on success.
_mqx_int _io_get_fs_name(MQX_FILE_PTR fs, char* name, int_32 len);
// Makes an absolute path "dev:\\path" from input_path relative to cur_dir on
// cur_device, at most len bytes with the terminator; 0 on success, nonzero when
// the result does not fit. "/" and "\\" both separate; "." and ".." resolve;
// ".." never climbs above the root.
_mqx_int _io_rel2abs(char* result, const char* cur_dir, const char* input_path,
                     int_32 len, const char* cur_device);
// The text of a file-system error code ("unknown error" for others).
const char* MFS_Error_text(uint_32 error_code);

#ifdef __cplusplus
}
#endif

#endif  // KEX_PLATFORM_MQX_IO_H

// The RTOS file calls over host files and memory blocks.
#include "tools/common/KexHostIo.h"

#include "platform/mqx_io.h"

#include <stdio.h>
#include <string.h>
#include <string>

// One open handle: a handle made by _io_fopen sets exactly one of pHost and pMem, and Size and Pos
// are used only for a memory block, where Pos may lie past Size after a seek.
struct mqx_file
{
    FILE*          pHost;   // a host file, or
    const uint8_t* pMem;    // a memory block
    size_t         Size;
    size_t         Pos;
};

// The handle that stands for the file system itself.
static mqx_file gFileSystem = {nullptr, nullptr, 0, 0};
// Read by _io_get_first_valid_fs and _io_is_fs_valid; gFileSystem stays the same object whether or
// not the file system is reported mounted.
static bool gMounted = true;

// The one memory block that _io_fopen serves in place of a host file; a null gMemData means there
// is none.
static std::string gMemName;
static const void* gMemData = nullptr;
static size_t gMemSize = 0;

std::vector<std::string>& KexHostIoLog()
{
    // A function-local static is built on first use, so the log exists whatever order the globals
    // are initialised in.
    static std::vector<std::string> Log;
    return Log;
}

std::vector<uint16_t>& KexHostPostedChanges()
{
    static std::vector<uint16_t> Posted;
    return Posted;
}

void KexHostSetMemoryFile(const char* pName, const void* pData, size_t Size)
{
    gMemName = pName ? pName : "";
    gMemData = pData;
    // A null block also zeroes the size, and _io_fopen tests gMemData first, so no later open can
    // match the name.
    gMemSize = pData ? Size : 0;
}

void KexHostSetFileSystemMounted(bool Mounted)
{
    gMounted = Mounted;
}

static void Log(const std::string& Line)
{
    KexHostIoLog().push_back(Line);
}

extern "C" {

MQX_FILE_PTR _io_get_first_valid_fs(void)
{
    return gMounted ? &gFileSystem : nullptr;
}

boolean _io_is_fs_valid(MQX_FILE_PTR fs)
{
    return gMounted && fs == &gFileSystem;
}

_mqx_int _io_get_fs_name(MQX_FILE_PTR fs, char* name, int_32 len)
{
    // sizeof counts the terminator, so for "h:" len must be at least 3.
    if (fs != &gFileSystem || len < (int_32)sizeof(KEX_HOST_FS_NAME)) {
        return -1;
    }
    strcpy(name, KEX_HOST_FS_NAME);
    return 0;
}

// The host has no current directory of its own: the device name is put in
// front of the path as it stands.
_mqx_int _io_rel2abs(char* result, const char* cur_dir, const char* input_path, int_32 len,
                     const char* cur_device)
{
    // For example, cur_device "h:" and input "res/a.bin" give "h:res/a.bin", which needs len of at
    // least 12 with its terminator; cur_dir is not used.
    std::string Path = std::string(cur_device) + input_path;
    if ((int_32)Path.size() + 1 > len) {
        return -1;
    }
    memcpy(result, Path.c_str(), Path.size() + 1);
    return 0;
}

MQX_FILE_PTR _io_fopen(const char* name, const char* mode)
{
    // The call is logged before any check, so refused names appear in the log too.
    Log(std::string("fopen ") + name + " " + (mode ? mode : ""));
    const size_t Prefix = strlen(KEX_HOST_FS_NAME);
    if (strncmp(name, KEX_HOST_FS_NAME, Prefix) != 0) {
        return nullptr;
    }
    const char* pPath = name + Prefix;
    // The memory block is checked first, so it hides a host file with the same path; only the
    // first letter of mode is looked at.
    if (gMemData && gMemName == pPath) {
        if (mode && mode[0] != 'r') {
            return nullptr;  // memory blocks are read-only
        }
        return new mqx_file{nullptr, static_cast<const uint8_t*>(gMemData), gMemSize, 0};
    }
    // A null mode opens the host file for binary reading.
    FILE* pHost = fopen(pPath, mode ? mode : "rb");
    if (!pHost) {
        return nullptr;
    }
    return new mqx_file{pHost, nullptr, 0, 0};
}

_mqx_int _io_fclose(MQX_FILE_PTR file)
{
    // The static file-system handle is never deleted; it and null return -1 without a log line.
    if (!file || file == &gFileSystem) {
        return -1;
    }
    Log("fclose");
    // A memory handle has nothing to close, so it always succeeds.
    int Result = file->pHost ? fclose(file->pHost) : 0;
    delete file;
    return Result == 0 ? 0 : -1;
}

_mqx_int _io_read(MQX_FILE_PTR file, void* buf, _mqx_int n)
{
    if (!file || file == &gFileSystem || n < 0) {
        return IO_ERROR;
    }
    if (file->pHost) {
        return (_mqx_int)fread(buf, 1, (size_t)n, file->pHost);
    }
    // When Pos lies past Size after a seek, Left is 0 and the read returns 0 rather than an error.
    size_t Left = file->Pos < file->Size ? file->Size - file->Pos : 0;
    size_t Take = (size_t)n < Left ? (size_t)n : Left;
    if (Take) {
        memcpy(buf, file->pMem + file->Pos, Take);
    }
    file->Pos += Take;
    return (_mqx_int)Take;
}

_mqx_int _io_write(MQX_FILE_PTR file, const void* buf, _mqx_int n)
{
    // Memory handles and the file-system handle have no pHost, so every write to them is an error.
    if (!file || !file->pHost || n < 0) {
        return IO_ERROR;
    }
    return (_mqx_int)fwrite(buf, 1, (size_t)n, file->pHost);
}

_mqx_int _io_fseek(MQX_FILE_PTR file, _file_offset offset, _mqx_uint origin)
{
    Log("fseek " + std::to_string(origin) + " " + std::to_string(offset));
    if (!file || file == &gFileSystem) {
        return IO_ERROR;
    }
    if (file->pHost) {
        // Any origin other than CUR or END is treated as from the start.
        int Whence = origin == IO_SEEK_CUR ? SEEK_CUR : origin == IO_SEEK_END ? SEEK_END : SEEK_SET;
        return fseek(file->pHost, offset, Whence) == 0 ? 0 : IO_ERROR;
    }
    // A memory seek has no upper bound; only a negative target is refused. For example, Size 10
    // with IO_SEEK_END and -4 gives Pos 6.
    long long Base = origin == IO_SEEK_CUR ? (long long)file->Pos
                   : origin == IO_SEEK_END ? (long long)file->Size : 0;
    long long Target = Base + offset;
    if (Target < 0) {
        return IO_ERROR;
    }
    file->Pos = (size_t)Target;
    return 0;
}

}  // extern "C"

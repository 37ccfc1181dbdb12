// KexFile over the RTOS formatted I/O calls of the first mounted file system.
#include "resources/KexFile.h"

#include <string.h>

// Starts closed, with no name and mode 0; Close and IsOpen test only the two null pointers, so a
// new object can be closed or destroyed at once.
KexFile::KexFile() : mpFile(nullptr), mFlags(0), mpFileName(nullptr), mMode(0)
{
}

KexFile::~KexFile()
{
    Close();
}

// Drops the name copy as well as the file, and ignores the close result; a second call finds both
// pointers null and does nothing.
void KexFile::Close()
{
    if (mpFile) {
        (void)_io_fclose(mpFile);
        mpFile = nullptr;
    }
    if (mpFileName) {
        delete[] mpFileName;
        mpFileName = nullptr;
    }
}

KEXBOOL KexFile::IsOpen()
{
    return mpFile != nullptr;
}

// The lowest set access bit picks the letters, and no access bit gives "r". For example, 0x44
// (WRITE, BINARY) finds bit 2 first and gives "wb". Four bytes hold the longest result, "a+b",
// with its terminator.
char* KexFile::ConstructModeString(KEXUINT Mode)
{
    static const char* const kAccess[] = {"r", "r+", "w", "w+", "a", "a+"};
    char* pMode = new char[4];
    memset(pMode, 0, 4);
    const char* pAccess = "r";
    for (int Bit = 0; Bit < 6; Bit++) {
        if (Mode & (1u << Bit)) {
            pAccess = kAccess[Bit];
            break;
        }
    }
    strcpy(pMode, pAccess);
    if (Mode & KEX_FILE_BINARY) {
        strcat(pMode, "b");
    }
    return pMode;
}

KEXBOOL KexFile::Open(const char* pFileName, KEXUINT Mode, KEXUSHORT Flags)
{
    if (IsOpen()) {
        Close();
    }
    if (!pFileName || !pFileName[0]) {
        return FALSE;
    }
    size_t NameLen = strlen(pFileName);
    if (NameLen > KEX_FILE_MAX_NAME) {
        return FALSE;
    }

    // A mode with no access bit, 0 or BINARY alone, is recorded as a read, so GetMode agrees with
    // the "r" or "rb" that ConstructModeString builds.
    mMode = Mode & 0x7F;
    if (mMode == 0 || mMode == KEX_FILE_BINARY) {
        mMode |= KEX_FILE_READ;
    }

    // This frees a name left by an earlier Open that failed, since Close only ran if that file was
    // open; failures below keep the new copy.
    delete[] mpFileName;
    mpFileName = new char[NameLen + 1];
    memcpy(mpFileName, pFileName, NameLen + 1);

    char* pModeString = ConstructModeString(mMode);
    if (mMode & (KEX_FILE_READ | KEX_FILE_READ_UPDATE)) {
        mFlags = 0;
    }

    // The name is resolved from the root "\\" of the first valid file system, so two mounted
    // volumes cannot be chosen between here.
    MQX_FILE_PTR pFs = _io_get_first_valid_fs();
    if (!pFs || !_io_is_fs_valid(pFs)) {
        delete[] pModeString;
        return FALSE;
    }
    char FsName[KEX_FILE_MAX_FSNAME];
    memset(FsName, 0, sizeof(FsName));
    char AbsPath[KEX_FILE_MAX_PATH];
    memset(AbsPath, 0, sizeof(AbsPath));
    // A name or path that does not fit its buffer cannot be opened.
    if (_io_get_fs_name(pFs, FsName, sizeof(FsName)) != 0 ||
        _io_rel2abs(AbsPath, "\\", mpFileName, sizeof(AbsPath), FsName) != 0) {
        delete[] pModeString;
        return FALSE;
    }
    FsName[sizeof(FsName) - 1] = 0;
    AbsPath[sizeof(AbsPath) - 1] = 0;

    // The mode string is freed either way; on failure mpFile stays null and IsOpen is false.
    mpFile = _io_fopen(AbsPath, pModeString);
    delete[] pModeString;
    return mpFile != nullptr;
}

// Counts only whole records, but any partial tail is still consumed: RecSize 6 and Count 4 ask for
// 24 bytes, and if 20 arrive the result is 3 while the position moves 20.
KEXUINT KexFile::ReadRecords(void* pRecs, KEXUINT RecSize, KEXUINT Count)
{
    if (!IsOpen() || !pRecs || RecSize == 0 || Count == 0) {
        return 0;
    }
    // A request that does not fit a signed kernel word is refused rather
    // than wrapped.
    uint64_t Bytes = (uint64_t)RecSize * Count;
    if (Bytes > 0x7FFFFFFFu) {
        return 0;
    }
    _mqx_int Got = _io_read(mpFile, pRecs, (_mqx_int)Bytes);
    if (Got <= 0) {
        return 0;
    }
    return (KEXUINT)Got / RecSize;
}

KEXUINT KexFile::Read(void* pBuffer, KEXUINT Size)
{
    return ReadRecords(pBuffer, 1, Size);
}

// CURRENT wins over END when both bits are set; BEGIN, 0 or any other value seeks from the start.
KEXBOOL KexFile::Seek(KEXINT Offset, KEXUINT Start)
{
    if (!IsOpen()) {
        return FALSE;
    }
    _mqx_uint Origin = IO_SEEK_SET;
    if (Start & KEX_SEEK_CURRENT) {
        Origin = IO_SEEK_CUR;
    } else if (Start & KEX_SEEK_END) {
        Origin = IO_SEEK_END;
    }
    return _io_fseek(mpFile, Offset, Origin) == 0;
}

// The members below complete the interface; the resource loader does not
// use them.

KEXINT KexFile::GetByte()
{
    KEXUBYTE Byte;
    // Byte 0xFF comes back as 255, so -1 always means end of file or a failed read.
    return Read(&Byte, 1) == 1 ? (KEXINT)Byte : -1;
}

// Peeks one byte and steps back; a closed file or a failed read both count as the end.
KEXBOOL KexFile::IsEOF()
{
    if (!IsOpen()) {
        return TRUE;
    }
    KEXUBYTE Byte;
    if (Read(&Byte, 1) != 1) {
        return TRUE;
    }
    Seek(-1, KEX_SEEK_CURRENT);
    return FALSE;
}

// Stores at most MaxLen - 1 bytes and always terminates; the newline is consumed but not stored.
// For example, MaxLen 4 over "abcdef" gives "abc", returns 3 and leaves the position at 'd'.
KEXUINT KexFile::ReadString(char* pBuffer, KEXUINT MaxLen)
{
    if (!pBuffer || MaxLen == 0) {
        return 0;
    }
    KEXUINT Len = 0;
    while (Len + 1 < MaxLen) {
        KEXINT c = GetByte();
        if (c < 0) {
            break;
        }
        if (c == '\n') {
            break;
        }
        pBuffer[Len++] = (char)c;
    }
    pBuffer[Len] = 0;
    return Len;
}

// For a 600-byte file read from 100, the first loop counts 500, the second counts 600, and the
// seek returns to 600 - 500 = 100. A failed read ends a count early.
KEXINT KexFile::Size()
{
    // Measured by reading; the position is kept.
    if (!IsOpen()) {
        return -1;
    }
    KEXUBYTE Chunk[256];
    KEXINT Total = 0;
    KEXINT Remaining = 0;
    // Count what remains after the position, then the whole file.
    for (;;) {
        KEXUINT Got = Read(Chunk, sizeof(Chunk));
        Remaining += (KEXINT)Got;
        // A short chunk ends the count; a length that is an exact multiple of 256 needs one more
        // read that returns 0.
        if (Got < sizeof(Chunk)) {
            break;
        }
    }
    if (!Seek(0, KEX_SEEK_BEGIN)) {
        return -1;
    }
    for (;;) {
        KEXUINT Got = Read(Chunk, sizeof(Chunk));
        Total += (KEXINT)Got;
        if (Got < sizeof(Chunk)) {
            break;
        }
    }
    Seek(Total - Remaining, KEX_SEEK_BEGIN);
    return Total;
}

// Same rules as ReadRecords: a zero size, a null buffer or a closed file gives 0, and only whole
// records written are counted.
KEXUINT KexFile::WriteRecords(const void* pRecs, KEXUINT RecSize, KEXUINT Count)
{
    if (!IsOpen() || !pRecs || RecSize == 0 || Count == 0) {
        return 0;
    }
    uint64_t Bytes = (uint64_t)RecSize * Count;
    if (Bytes > 0x7FFFFFFFu) {
        return 0;
    }
    _mqx_int Put = _io_write(mpFile, pRecs, (_mqx_int)Bytes);
    if (Put <= 0) {
        return 0;
    }
    return (KEXUINT)Put / RecSize;
}

KEXUINT KexFile::Write(const void* pBuffer, KEXUINT Size)
{
    return WriteRecords(pBuffer, 1, Size);
}

// Writes the text without its terminator.
KEXUINT KexFile::WriteString(const char* pText)
{
    return pText ? Write(pText, (KEXUINT)strlen(pText)) : 0;
}

// Counts KEXCHAR units up to the terminator and returns characters, not bytes, written.
KEXUINT KexFile::WriteString(const KEXCHAR* pText)
{
    if (!pText) {
        return 0;
    }
    KEXUINT Len = 0;
    while (pText[Len]) {
        Len++;
    }
    return WriteRecords(pText, sizeof(KEXCHAR), Len);
}

// KexFile: the library's thin file object over the RTOS file calls. The
// resource loader reads any byte source that offers IsOpen, Read and Seek.
#ifndef KEX_RESOURCES_KEXFILE_H
#define KEX_RESOURCES_KEXFILE_H

#include "core/KexTypes.h"
#include "platform/mqx_io.h"

// Mode bits of Open (only the low seven bits count; the lowest access bit wins).
#define KEX_FILE_READ           0x01  // "r"
#define KEX_FILE_READ_UPDATE    0x02  // "r+"
#define KEX_FILE_WRITE          0x04  // "w"
#define KEX_FILE_WRITE_UPDATE   0x08  // "w+"
#define KEX_FILE_APPEND         0x10  // "a"
#define KEX_FILE_APPEND_UPDATE  0x20  // "a+"
#define KEX_FILE_BINARY         0x40  // "b" after the access letters

// Origins of Seek.
#define KEX_SEEK_BEGIN    0x01
#define KEX_SEEK_CURRENT  0x02
#define KEX_SEEK_END      0x04

#define KEX_FILE_MAX_NAME   255  // characters of a file name
#define KEX_FILE_MAX_PATH   260  // bytes of an absolute path, terminator included
#define KEX_FILE_MAX_FSNAME 8    // bytes of a file system name, terminator included

class KexFile
{
public:
    KexFile();
    virtual ~KexFile();

    virtual void      Close();
    virtual KEXINT    GetByte();
    virtual KEXUINT   GetMode() { return mMode; }
    virtual KEXUSHORT GetFlags() { return mFlags; }
    virtual KEXBOOL   IsEOF();
    virtual KEXBOOL   IsOpen();
    virtual KEXBOOL   Open(const char* pFileName, KEXUINT Mode, KEXUSHORT Flags = 0);
    virtual KEXUINT   Read(void* pBuffer, KEXUINT Size);
    virtual KEXUINT   ReadString(char* pBuffer, KEXUINT MaxLen);
    virtual KEXBOOL   Seek(KEXINT Offset, KEXUINT Start);
    virtual KEXINT    Size();
    virtual KEXUINT   Write(const void* pBuffer, KEXUINT Size);
    virtual KEXUINT   WriteString(const char* pText);
    virtual KEXUINT   WriteString(const KEXCHAR* pText);

    KEXUINT ReadRecords(void* pRecs, KEXUINT RecSize, KEXUINT Count);
    KEXUINT WriteRecords(const void* pRecs, KEXUINT RecSize, KEXUINT Count);

    const char* GetFileName() const { return mpFileName; }

protected:
    // New heap string of at most three characters for the mode bits; the
    // caller frees it with delete[].
    char* ConstructModeString(KEXUINT Mode);

    MQX_FILE_PTR mpFile;
    KEXUSHORT    mFlags;
    char*        mpFileName;
    KEXUINT      mMode;

private:
    KexFile(const KexFile&) = delete;
    KexFile& operator=(const KexFile&) = delete;
};

#endif  // KEX_RESOURCES_KEXFILE_H

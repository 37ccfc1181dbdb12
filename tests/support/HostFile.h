// A KexFile over a file of the host, for tests that load a resource file
// without the simulated SD card. The loader reads through IsOpen, Read and
// Seek only.
#ifndef KEX_TESTS_SUPPORT_HOSTFILE_H
#define KEX_TESTS_SUPPORT_HOSTFILE_H

#include <cstdio>

#include "resources/KexFile.h"

namespace kextest {

class HostFile : public KexFile
{
public:
    explicit HostFile(const char* pPath) : mpHost(std::fopen(pPath, "rb")) {}
    ~HostFile() override { Close(); }
    void Close() override
    {
        if (mpHost) {
            std::fclose(mpHost);
            mpHost = nullptr;
        }
    }
    KEXBOOL IsOpen() override { return mpHost != nullptr; }
    KEXUINT Read(void* pBuffer, KEXUINT Size) override
    {
        return mpHost ? static_cast<KEXUINT>(std::fread(pBuffer, 1, Size, mpHost)) : 0;
    }
    KEXBOOL Seek(KEXINT Offset, KEXUINT Start) override
    {
        int Origin = (Start & KEX_SEEK_CURRENT) ? SEEK_CUR : (Start & KEX_SEEK_END) ? SEEK_END : SEEK_SET;
        return mpHost && std::fseek(mpHost, Offset, Origin) == 0;
    }

private:
    std::FILE* mpHost;
};

}  // namespace kextest

#endif  // KEX_TESTS_SUPPORT_HOSTFILE_H

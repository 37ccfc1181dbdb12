// Helpers of the resource tests: a byte builder for hand-made resource
// files in either byte order, and loading bytes through KexFile.
#ifndef KEX_TESTS_RESOURCES_RESTESTUTIL_H
#define KEX_TESTS_RESOURCES_RESTESTUTIL_H

#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "tools/common/KexHostIo.h"
#include "tools/kxrc/KxrFormat.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace restest {

class Bytes {
public:
    explicit Bytes(bool Big = false) : mBig(Big) {}
    Bytes& U8(uint32_t v) { b.push_back(uint8_t(v)); return *this; }
    Bytes& U16(uint32_t v)
    {
        return mBig ? U8(v >> 8).U8(v) : U8(v).U8(v >> 8);
    }
    Bytes& U32(uint32_t v)
    {
        return mBig ? U16(v >> 16).U16(v) : U16(v).U16(v >> 16);
    }
    Bytes& Raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
    Bytes& Zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }

    // Records of the resource file.
    Bytes& FileHeader(uint32_t Themes, uint32_t HasStrings, uint32_t Version = 0x0201)
    {
        return U16(0xBEEF).U16(Version).U16(Themes).U32(HasStrings).U16(0x1234);
    }
    Bytes& Theme(uint32_t Index = 0) { return U16(0xBEEF).U16(6).U16(Index); }
    Bytes& ImageModule(uint32_t Id, uint32_t Frames, bool Zipped)
    {
        return U16(0xBEEF).U16(3).U16(16).U16(Frames).U32(Id).U32(Zipped ? 1 : 0);
    }
    // A frame whose pixel bytes are given as stored (or zipped here).
    Bytes& Frame(uint8_t Flags, uint8_t BitsPix, uint16_t W, uint16_t H, uint32_t Trans,
                 const std::vector<uint8_t>& Pixels, bool Zipped)
    {
        std::vector<uint8_t> Z = Zipped ? kxr::Deflate(Pixels) : Pixels;
        U16(0xBEEF).U32(Zipped ? uint32_t(Z.size()) : 0).U32(uint32_t(Pixels.size()));
        U8(Flags).U8(BitsPix).U16(W).U16(H).U32(Trans).U32(0);
        return Raw(Z);
    }
    Bytes& FontModule(uint32_t Pages, uint32_t FontId = 0)
    {
        return U16(0xBEEF).U16(4).U16(Pages).U32(FontId).U16(0).Zeros(40);
    }
    // A font page whose offsets are given; the glyph data is zeros.
    Bytes& FontPage(uint8_t Type, uint8_t Height, uint16_t BytesPerLine, uint16_t First,
                    uint16_t Last, const std::vector<uint16_t>& Offsets, bool Zipped = false)
    {
        U8(Type | (Zipped ? 0x08 : 0)).U8(Height).U8(0).U8(Height).U8(0).U8(0).U8(Height);
        U16(BytesPerLine).U16(First).U16(Last).U32(0).U32(0).U32(0).U16(uint32_t(Offsets.size()));
        for (uint16_t o : Offsets) U16(o);
        std::vector<uint8_t> Data(size_t(BytesPerLine) * Height, 0x5A);
        if (Zipped) {
            std::vector<uint8_t> Z = kxr::Deflate(Data);
            return U32(uint32_t(Z.size())).Raw(Z);
        }
        return U32(uint32_t(Data.size())).Raw(Data);
    }
    Bytes& Colors(const std::vector<std::pair<uint32_t, uint32_t>>& IdColor)
    {
        U16(0xBEEF).U16(5).U16(uint32_t(IdColor.size()));
        for (const auto& p : IdColor) U32(p.first).U32(p.second);
        return *this;
    }
    Bytes& Palette(uint8_t Fill) { U16(0xBEEF).U16(7); b.insert(b.end(), 768, Fill); return *this; }
    Bytes& StringTable(uint32_t Languages, uint32_t Ids)
    {
        return U16(0xBEEF).U16(1).U16(Languages).U16(Ids).Zeros(120);
    }
    // A language block; each text is stored with its terminator, an empty
    // text as a lone zero.
    Bytes& Language(const std::string& Name, const std::vector<std::u16string>& Texts)
    {
        std::vector<uint16_t> Chars;
        for (const std::u16string& t : Texts) {
            for (char16_t c : t) Chars.push_back(uint16_t(c));
            Chars.push_back(0);
        }
        U16(0xBEEF).U16(2);
        std::string n = Name;
        n.resize(40, '\0');
        for (char c : n) U8(uint8_t(c));
        U16(0).U32(uint32_t(Chars.size() * 2));
        for (uint16_t c : Chars) U16(c);
        return *this;
    }

    std::vector<uint8_t> b;

private:
    bool mBig;
};

// Little-endian bytes of 32-bit words.
inline std::vector<uint8_t> Words(const std::vector<uint32_t>& w)
{
    std::vector<uint8_t> Out;
    for (uint32_t v : w) {
        for (int i = 0; i < 4; i++) Out.push_back(uint8_t(v >> (8 * i)));
    }
    return Out;
}

// Loads the bytes through KexFile over a memory block; with pReport, the
// loader says there why a load failed.
inline bool Load(const std::vector<uint8_t>& Data, bool DelOldStrs = true,
                 KexLoadReport* pReport = nullptr)
{
    KexHostSetMemoryFile("test.kxr", Data.data(), Data.size());
    KexFile File;
    if (!File.Open("test.kxr", KEX_FILE_READ | KEX_FILE_BINARY)) {
        return false;
    }
    const bool Ok = KexResourceManager::LoadResourceFile(&File, DelOldStrs ? TRUE : FALSE, pReport);
    File.Close();
    KexHostSetMemoryFile("", nullptr, 0);
    return Ok;
}

// Runs a program and waits for it; with pErr, what it wrote to its error
// output goes there, and with pOut what it wrote to its standard output. The exit status, or -1 when it did not exit.
inline int RunTool(std::string Exe, const std::vector<std::string>& Args, std::string* pErr = nullptr,
                   std::string* pOut = nullptr)
{
    std::vector<char*> Argv;
    Argv.push_back(&Exe[0]);
    std::vector<std::string> Copy = Args;
    for (std::string& a : Copy) Argv.push_back(&a[0]);
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    char ErrName[] = "/tmp/kex-kxrc-err-XXXXXX";
    const int ErrFd = pErr ? mkstemp(ErrName) : -1;
    if (ErrFd >= 0) {
        posix_spawn_file_actions_adddup2(&Actions, ErrFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    }
    char OutName[] = "/tmp/kex-kxrc-out-XXXXXX";
    const int OutFd = pOut ? mkstemp(OutName) : -1;
    if (OutFd >= 0) posix_spawn_file_actions_adddup2(&Actions, OutFd, 1);
    pid_t Pid;
    int Status = -1;
    if (posix_spawn(&Pid, Exe.c_str(), &Actions, nullptr, Argv.data(), environ) == 0) {
        waitpid(Pid, &Status, 0);
    }
    posix_spawn_file_actions_destroy(&Actions);
    if (ErrFd >= 0) {
        close(ErrFd);
        std::ifstream In(ErrName);
        pErr->assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
        unlink(ErrName);
    }
    if (OutFd >= 0) {
        close(OutFd);
        std::ifstream In(OutName);
        pOut->assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
        unlink(OutName);
    }
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

inline std::u16string Str(const KEXCHAR* p)
{
    return p ? std::u16string(reinterpret_cast<const char16_t*>(p)) : u"<null>";
}

}  // namespace restest

#endif  // KEX_TESTS_RESOURCES_RESTESTUTIL_H

// kxrdump over a block of memory in each of its ways: the listing, --json and
// --extract (the pictures encoded as PNG into a null file). Shared by the
// kxrdump fuzz target and the corpus replay test; Check says whether the
// three runs agree and the JSON is valid, so that a fault in kxrdump's own
// reading shows up as well as a crash under the sanitizers.
#ifndef KEX_FUZZ_RESOURCES_KEXFUZZDUMP_H
#define KEX_FUZZ_RESOURCES_KEXFUZZDUMP_H

#include "resources/KexFile.h"
#include "tools/common/KexHostIo.h"
#include "tools/kxrdump/KxrDump.h"

#include <nlohmann/json.hpp>

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace kexfuzz {

struct DumpResult
{
    int Listing = -1, Json = -1, Extract = -1;  // exit statuses
    std::string JsonText;                        // what --json printed
    std::string Notes;                           // what --extract said on its error output

    // Empty when the three runs agree and the JSON is valid, else what is wrong.
    std::string Check() const
    {
        if (Listing != Json || Listing != Extract) {
            return "the listing, --json and --extract ended differently (" + std::to_string(Listing) + ", " +
                   std::to_string(Json) + ", " + std::to_string(Extract) + ")";
        }
        if (Json == 0 && !nlohmann::json::accept(JsonText)) {
            return "--json printed something that is not JSON";
        }
        return std::string();
    }
};

// A file that takes what is written and forgets it.
inline FILE* NullFile()
{
    return fopen("/dev/null", "wb");
}

// Text written to a stream in memory, freed with the stream.
class MemoryStream
{
public:
    MemoryStream() : mpFile(open_memstream(&mpText, &mSize)) {}
    ~MemoryStream()
    {
        if (mpFile) fclose(mpFile);
        free(mpText);
    }
    FILE* File() { return mpFile; }
    std::string Text()
    {
        fflush(mpFile);
        return std::string(mpText ? mpText : "", mSize);
    }

private:
    char* mpText = nullptr;
    size_t mSize = 0;
    FILE* mpFile;
};

// Runs kxrdump on the bytes as the file "fuzz.kxr" (a memory block).
inline int DumpBytes(const uint8_t* pData, size_t Size, const kxrdump::Options& Opt, FILE* pOut, FILE* pErr)
{
    KexHostSetMemoryFile("fuzz.kxr", pData, Size);
    int Status = 1;
    {
        KexFile File;
        if (File.Open("fuzz.kxr", KEX_FILE_READ | KEX_FILE_BINARY)) {
            Status = kxrdump::Dump(File, "fuzz.kxr", Opt, pOut, pErr);
        }
    }
    KexHostSetMemoryFile("", nullptr, 0);
    KexHostIoLog().clear();
    return Status;
}

inline DumpResult DumpEveryWay(const uint8_t* pData, size_t Size)
{
    DumpResult Result;
    FILE* pNull = NullFile();
    Result.Listing = DumpBytes(pData, Size, kxrdump::Options(), pNull, pNull);
    {
        MemoryStream Out;
        kxrdump::Options Opt;
        Opt.Json = true;
        Result.Json = DumpBytes(pData, Size, Opt, Out.File(), pNull);
        Result.JsonText = Out.Text();
    }
    {
        MemoryStream Err;
        kxrdump::Options Opt;
        Opt.Extract = "extract";
        Opt.Open = [](const std::string&) { return NullFile(); };
        Result.Extract = DumpBytes(pData, Size, Opt, pNull, Err.File());
        Result.Notes = Err.Text();
    }
    fclose(pNull);
    return Result;
}

}  // namespace kexfuzz

#endif  // KEX_FUZZ_RESOURCES_KEXFUZZDUMP_H

// Loading the demo's resources.kxr through KexFile and the loader, beside
// plain zlib inflating the same streams (and copying the stored data) into
// buffers allocated beforehand: the loader's own cost is the difference.
#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "tools/common/KexHostIo.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string.h>
#include <vector>

namespace {

const std::vector<uint8_t>& DemoFile()
{
    // The file is read once and cached; if it cannot be opened the vector stays empty, which both
    // benchmarks test before running.
    static const std::vector<uint8_t> Bytes = [] {
        std::ifstream In(KEX_DEMO_RESOURCE_FILE, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    }();
    return Bytes;
}

// One block of pixel or glyph data in the file.
struct Block {
    const uint8_t* pData;
    // StoredSize is the number of bytes at pData, Size the length once unpacked; the two are equal
    // when Zipped is false.
    uint32_t StoredSize;
    uint32_t Size;
    bool Zipped;
};

// Finds every data block of a well-formed little-endian file (the demo's).
std::vector<Block> Blocks(const std::vector<uint8_t>& f)
{
    // Both readers are little-endian and read straight from f, relying on every offset lying
    // inside the demo file.
    auto U16 = [&](size_t p) { return uint32_t(f[p] | f[p + 1] << 8); };
    auto U32 = [&](size_t p) { return U16(p) | U16(p + 2) << 16; };
    std::vector<Block> Out;
    size_t p = 12;
    // A nonzero word at offset 6 adds a 128-byte section after the 12-byte header, holding the
    // language count, and then one record per language of 50 bytes plus the length stored at its
    // offset 46.
    if (U32(6)) {
        const uint32_t Languages = U16(p + 4);
        p += 128;
        for (uint32_t l = 0; l < Languages; l++) p += 50 + U32(p + 46);
    }
    while (p + 4 <= f.size()) {
        // The record type is the word at offset 2; an unknown type ends the scan and returns the
        // blocks found so far.
        switch (U16(p + 2)) {
            case 6: p += 6; break;
            case 3: {
                const uint32_t Frames = U16(p + 6), Zipped = U32(p + 12);
                p += 16;
                for (uint32_t i = 0; i < Frames; i++) {
                    const uint32_t Zip = U32(p + 2), Unzip = U32(p + 6);
                    // Each frame has a 24-byte header and the stored length depends on the
                    // record's flag; with Zipped set and Zip = 1000, the frame's data is 1000
                    // bytes and p moves on 1024.
                    const uint32_t Stored = Zipped ? Zip : Unzip;
                    Out.push_back({&f[p + 24], Stored, Unzip, Zipped != 0});
                    p += 24 + Stored;
                }
                break;
            }
            case 4: {
                const uint32_t Pages = U16(p + 4);
                p += 52;
                for (uint32_t i = 0; i < Pages; i++) {
                    const bool Zipped = f[p] & 0x08;
                    // The unpacked page size is the word at offset 7 times the byte at offset 3,
                    // e.g. 64 x 4 = 256; the header then runs 27 bytes plus two per entry counted
                    // at offset 25, followed by a 4-byte stored length.
                    const uint32_t Size = U16(p + 7) * uint32_t(f[p + 3]);
                    p += 27 + 2 * U16(p + 25);
                    const uint32_t Stored = U32(p);
                    Out.push_back({&f[p + 4], Stored, Size, Zipped});
                    p += 4 + Stored;
                }
                break;
            }
            // Types 5, 6 and 7 carry no pixel or glyph data and are only skipped, by a count or a
            // fixed length.
            case 5: p += 6 + 8 * U16(p + 4); break;
            case 7: p += 772; break;
            default: return Out;
        }
    }
    return Out;
}

void BM_LoadDemoResourceFile(benchmark::State& State)
{
    const std::vector<uint8_t>& File = DemoFile();
    if (File.empty()) {
        State.SkipWithError("resources.kxr not built");
        return;
    }
    // Registering the bytes under this name lets KexFile open the file from memory, so disk reads
    // stay out of the timing.
    KexHostSetMemoryFile("resources.kxr", File.data(), File.size());
    for (auto _ : State) {
        // Every iteration starts from a fresh manager and ends by destroying all resources and
        // clearing the host logs, so no state piles up across iterations.
        KexResourceManager::Initialize();
        KexFile In;
        In.Open("resources.kxr", KEX_FILE_READ | KEX_FILE_BINARY);
        const KEXBOOL Ok = KexResourceManager::LoadResourceFile(&In, TRUE);
        benchmark::DoNotOptimize(Ok);
        In.Close();
        KexResourceManager::destroyall();
        KexHostIoLog().clear();
        KexHostPostedChanges().clear();
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.size()));
}
BENCHMARK(BM_LoadDemoResourceFile)->Unit(benchmark::kMillisecond);

void BM_InflateSameStreamsOnly(benchmark::State& State)
{
    const std::vector<uint8_t>& File = DemoFile();
    if (File.empty()) {
        State.SkipWithError("resources.kxr not built");
        return;
    }
    // Parsing and buffer allocation happen before the timed loop, so only inflating and copying
    // are measured.
    const std::vector<Block> List = Blocks(File);
    std::vector<std::vector<uint8_t>> Buffers;
    for (const Block& b : List) Buffers.emplace_back(b.Size);
    for (auto _ : State) {
        for (size_t i = 0; i < List.size(); i++) {
            if (List[i].Zipped) {
                // Len goes in as the buffer's capacity, and uncompress sets it to the number of
                // bytes written.
                uLongf Len = List[i].Size;
                uncompress(Buffers[i].data(), &Len, List[i].pData, List[i].StoredSize);
            } else {
                memcpy(Buffers[i].data(), List[i].pData, List[i].Size);
            }
            benchmark::DoNotOptimize(Buffers[i].data());
        }
    }
    State.counters["blocks"] = double(List.size());
    // Both benchmarks count the whole file size as bytes processed, so their rates compare
    // directly.
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.size()));
}
BENCHMARK(BM_InflateSameStreamsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// Every file of the fuzzing corpus (fuzz/resources/corpus) loaded,
// installed and drawn the way the fuzz target does it: bitmaps through
// Bitmap, BitmapFill and a bitmap brush, fonts and strings through the text
// calls. Under the address sanitizer this keeps the fault files of the
// corpus covered in every build, also without clang.
#include "fuzz/resources/KexFuzzUse.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(CorpusDraw, EveryCorpusFileIsDrawnAsTheFirmwareDrawsIt)
{
    std::vector<std::string> Files;
    if (DIR* d = opendir(KEX_FUZZ_CORPUS_DIR)) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') Files.push_back(std::string(KEX_FUZZ_CORPUS_DIR "/") + e->d_name);
        }
        closedir(d);
    }
    std::sort(Files.begin(), Files.end());
    ASSERT_GE(Files.size(), 5u);
    kexfuzz::Screen Screen;
    for (const std::string& Path : Files) {
        std::ifstream In(Path, std::ios::binary);
        const std::vector<uint8_t> Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        KexResourceManager::Initialize();
        const bool Loaded = kexfuzz::LoadAndUse(Screen, Data.data(), Data.size());
        const bool Fault = Path.find("/fault-") != std::string::npos;
        EXPECT_TRUE(Loaded || Fault) << Path;
        KexResourceManager::destroyall();
    }
}

}  // namespace

// Every file of the fuzzing corpus (fuzz/resources/corpus) loaded,
// installed and drawn the way the fuzz target does it: bitmaps through
// Bitmap, BitmapFill and a bitmap brush, fonts and strings through the text
// calls. Under the address sanitizer this keeps the fault files of the
// corpus covered in every build, also without clang.
#include "CorpusFiles.h"
#include "fuzz/resources/KexFuzzUse.h"

#include <gtest/gtest.h>

namespace {

TEST(CorpusDraw, EveryCorpusFileIsDrawnAsTheFirmwareDrawsIt)
{
    const std::vector<std::string> Files = restest::CorpusFiles();
    ASSERT_GE(Files.size(), 5u);
    kexfuzz::Screen Screen;
    for (const std::string& Path : Files) {
        const std::vector<uint8_t> Data = restest::FileBytes(Path);
        KexResourceManager::Initialize();
        const bool Loaded = kexfuzz::LoadAndUse(Screen, Data.data(), Data.size());
        EXPECT_TRUE(Loaded || restest::IsFaultFile(Path)) << Path;
        KexResourceManager::destroyall();
    }
}

}  // namespace

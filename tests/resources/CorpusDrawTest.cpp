// Every file of the fuzzing corpus (fuzz/resources/corpus) loaded,
// installed and drawn the way the fuzz target does it: bitmaps through
// Bitmap, BitmapFill and a bitmap brush, fonts and strings through the text
// calls. Under the address sanitizer this keeps the fault files of the
// corpus covered in every build, also without clang; in every build each
// file loads or is refused with the reason it was refused for when it was
// added.
#include "CorpusFiles.h"
#include "fuzz/resources/KexFuzzUse.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The loader's report of one load of Data into a fresh manager: "" when it
// loaded, else its line for the file "fuzz.kxr".
std::string LoadReport(const std::vector<uint8_t>& Data)
{
    KexResourceManager::Initialize();
    kexfuzz::MemoryFile File(Data.data(), Data.size());
    KexLoadReport Report;
    const bool Loaded = KexResourceManager::LoadResourceFile(&File, TRUE, &Report);
    char Line[KEX_LOAD_REPORT_LINE] = "";
    if (!Loaded) KexFormatLoadReport(&Report, "fuzz.kxr", Line, sizeof(Line));
    KexResourceManager::destroyall();
    return Line;
}

TEST(CorpusDraw, EveryCorpusFileIsDrawnAsTheFirmwareDrawsIt)
{
    // File name: what the loader says of it ("" = it loads and is drawn).
    // Seeds are kxrc output and load; a fault file keeps its outcome.
    const std::map<std::string, std::string> Expected = {
        {"empty-bitmap.kxr", ""},
        {"fault-alpha8-image.kxr", ""},
        {"fault-bitspix-0-12.kxr", ""},
        {"fault-install-frames.kxr", ""},
        {"fault-kxrdump-few-strings.kxr", ""},
        {"fault-many-languages.kxr", ""},
        {"fault-reload.kxr", ""},
        {"fault-short-pixels.kxr",
         "fuzz.kxr: size mismatch at offset 58 in image 68 (record at 18, theme 0)"},
        {"fonts-little.kxr", ""},
        {"fonts.kxr", ""},
        {"images-big.kxr", ""},
        {"images.kxr", ""},
        {"themes.kxr", ""},
    };
    const std::vector<std::string> Files = restest::CorpusFiles();
    ASSERT_GE(Files.size(), 5u);
    kexfuzz::Screen Screen;
    for (const std::string& Path : Files) {
        const std::string Name = Path.substr(Path.rfind('/') + 1);
        const std::vector<uint8_t> Data = restest::FileBytes(Path);
        const std::string Report = LoadReport(Data);
        const auto Entry = Expected.find(Name);
        if (Entry == Expected.end()) {
            ADD_FAILURE() << Name << " has no expected outcome; it gives: \"" << Report << "\"";
        } else {
            EXPECT_EQ(Entry->second, Report) << Name;
            if (!restest::IsFaultFile(Path)) {
                EXPECT_EQ("", Entry->second) << Name << " is a seed";
            }
        }
        KexResourceManager::Initialize();
        EXPECT_EQ(Report.empty(), kexfuzz::LoadAndUse(Screen, Data.data(), Data.size())) << Name;
        KexResourceManager::destroyall();
    }
}

}  // namespace

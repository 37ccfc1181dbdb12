// Replays the fuzzing corpus (fuzz/resources/corpus) through the loader:
// the seeds are kxrc output and must load; everything loaded must be usable.
#include "ResTestUtil.h"
#include "tools/common/KexImageIo.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> Files;
    if (DIR* d = opendir(KEX_FUZZ_CORPUS_DIR)) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') Files.push_back(std::string(KEX_FUZZ_CORPUS_DIR "/") + e->d_name);
        }
        closedir(d);
    }
    std::sort(Files.begin(), Files.end());
    return Files;
}

// Files named fault-* reproduce faults found in the loader; they need not
// load, but whatever loads of them must be usable. Every other file is a
// seed written by kxrc and must load.
TEST(CorpusReplay, EverySeedLoadsAndDecodes)
{
    const std::vector<std::string> Files = CorpusFiles();
    ASSERT_GE(Files.size(), 5u);
    for (const std::string& Path : Files) {
        std::ifstream In(Path, std::ios::binary);
        const std::vector<uint8_t> Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        const bool Fault = Path.find("/fault-") != std::string::npos;
        KexResourceManager::Initialize();
        const bool Loaded = restest::Load(Data);
        if (Fault) {
            for (KEXINT t = 0; Loaded && t < KexResourceManager::GetResThemeCount(); t++) {
                const KexResourceTable* pTable = KexResourceManager::GetResourceTable(t);
                for (const KexBitmapTableEntry* e = pTable->pBitmapTable; e && e->pBitmap; e++) {
                    EXPECT_EQ(kexhost::ComposeOnBlack(*e->pBitmap).size(),
                              size_t(e->pBitmap->Width) * e->pBitmap->Height);
                }
            }
            KexResourceManager::destroyall();
            continue;
        }
        EXPECT_TRUE(Loaded) << Path;
        ASSERT_GE(KexResourceManager::GetResThemeCount(), 1) << Path;
        size_t Things = 0;
        for (KEXINT t = 0; t < KexResourceManager::GetResThemeCount(); t++) {
            const KexResourceTable* pTable = KexResourceManager::GetResourceTable(t);
            for (const KexBitmapTableEntry* e = pTable->pBitmapTable; e && e->pBitmap; e++, Things++) {
                EXPECT_EQ(kexhost::ComposeOnBlack(*e->pBitmap).size(),
                          size_t(e->pBitmap->Width) * e->pBitmap->Height);
            }
            for (const KexFontTableEntry* e = pTable->pFontTable; e && e->pFont; e++) Things++;
            for (const KexColorTableEntry* c = pTable->pColorTable; c && c->ColorId; c++) Things++;
        }
        EXPECT_GT(Things, 0u) << Path;
        KexResourceManager::destroyall();
    }
}

}  // namespace

// Replays the fuzzing corpus (fuzz/resources/corpus) through the loader:
// the seeds are kxrc output and must load; everything loaded must be usable.
#include "CorpusFiles.h"
#include "ResTestUtil.h"
#include "tools/common/KexImageIo.h"

#include <gtest/gtest.h>

namespace {

using restest::CorpusFiles;

// Files named fault-* reproduce faults found in the loader; they need not
// load, but whatever loads of them must be usable. Every other file is a
// seed written by kxrc and must load.
TEST(CorpusReplay, EverySeedLoadsAndDecodes)
{
    const std::vector<std::string> Files = CorpusFiles();
    ASSERT_GE(Files.size(), 5u);
    for (const std::string& Path : Files) {
        const std::vector<uint8_t> Data = restest::FileBytes(Path);
        const bool Fault = restest::IsFaultFile(Path);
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

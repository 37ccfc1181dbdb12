// kxrdump on files the loader accepts but that are unusual at their edges:
// fewer strings than ids, images without pixels, glyphs as wide as their
// strip; and on every file of the fuzzing corpus, in each of its ways.
#include "CorpusFiles.h"
#include "ResTestUtil.h"
#include "fuzz/resources/KexFuzzDump.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using restest::Bytes;
using restest::Words;

struct Dumped
{
    int Status;
    std::string Out, Err;
    std::vector<std::string> Written;  // pictures, by name
};

Dumped DumpBytes(const std::vector<uint8_t>& File, bool Json, bool Extract)
{
    kexfuzz::MemoryStream Out, Err;
    kxrdump::Options Opt;
    Opt.Json = Json;
    Dumped d;
    if (Extract) {
        Opt.Extract = "x";
        Opt.Open = [&d](const std::string& Path) {
            d.Written.push_back(Path);
            return kexfuzz::NullFile();
        };
    }
    d.Status = kexfuzz::DumpBytes(File.data(), File.size(), Opt, Out.File(), Err.File());
    d.Out = Out.Text();
    d.Err = Err.Text();
    return d;
}

TEST(Kxrdump, DescribesFilesAtTheirEdges)
{
    // 204 bytes: a string table that claims 65535 ids in one language but
    // holds three entries ("Hi", none, "Yo").
    Bytes FewStrings;
    FewStrings.FileHeader(0, 1).StringTable(1, 65535).Language("English", {u"Hi", u"", u"Yo"});
    ASSERT_EQ(FewStrings.b.size(), 12u + 128 + 50 + 14);
    // An image without pixels between two that have some.
    Bytes Empty;
    Empty.FileHeader(1, 0).Theme()
        .ImageModule(64, 1, false).Frame(0x00, 32, 1, 1, 0, Words({0xFF102030}), false)
        .ImageModule(65, 1, false).Frame(0x00, 32, 8, 0, 0, {}, false)
        .ImageModule(66, 1, true).Frame(0x01, 32, 0, 5, 0, {}, true)
        .ImageModule(67, 1, false).Frame(0x80, 8, 2, 1, 0, {1, 2}, false);
    // A mono font page of 16 characters whose first glyph is 65535 pixels
    // wide, beside an ordinary page: the sheet of the first would be 16
    // cells of 65536 x 5 pixels.
    std::vector<uint16_t> Wide(17, 65535);
    Wide[0] = 0;
    Bytes WideGlyph;
    WideGlyph.FileHeader(1, 0).Theme().FontModule(2)
        .FontPage(0x01, 4, 8192, 32, 47, Wide, true).FontPage(0x01, 2, 1, 48, 49, {0, 3, 8});

    struct Case {
        const char* What;
        std::vector<uint8_t> File;
        bool Json, Extract;
        std::vector<std::string> Says, Notes, Written;
    };
    const Case Cases[] = {
        {"few strings, listing", FewStrings.b, false, false, {"strings: 2 with text", "  100 | Hi\n", "  102 | Yo\n"},
         {}, {}},
        {"few strings, json", FewStrings.b, true, false, {"\"id\": 102", "\"Yo\""}, {}, {}},
        {"empty images", Empty.b, false, true, {"id 65 frame 0  8x0", "id 66 frame 0  0x5"},
         {"theme 0 bitmap 65 frame 0 is empty (8x0); no PNG is written", "theme 0 bitmap 66 frame 0 is empty (0x5)"},
         {"x/theme0_bitmap64_frame0.png", "x/theme0_bitmap67_frame0.png"}},
        {"empty images, json", Empty.b, true, true, {"\"png\": null", "\"png\": \"x/theme0_bitmap67_frame0.png\""},
         {"theme 0 bitmap 65 frame 0 is empty"}, {"x/theme0_bitmap64_frame0.png", "x/theme0_bitmap67_frame0.png"}},
        {"wide glyph", WideGlyph.b, true, true, {"65535", "\"png\": null"},
         {"theme 0 font 32 page 0: a sheet of its glyphs would be 1048577x6 pixels"},
         {"x/theme0_font32_page1.png"}},
    };
    for (const Case& c : Cases) {
        const Dumped d = DumpBytes(c.File, c.Json, c.Extract);
        EXPECT_EQ(d.Status, 0) << c.What << ": " << d.Err;
        for (const std::string& s : c.Says) {
            EXPECT_NE(d.Out.find(s), std::string::npos) << c.What << ": \"" << s << "\" not in:\n" << d.Out;
        }
        for (const std::string& s : c.Notes) {
            EXPECT_NE(d.Err.find("kxrdump: note: fuzz.kxr: " + s), std::string::npos)
                << c.What << ": \"" << s << "\" not in:\n" << d.Err;
        }
        EXPECT_EQ(d.Written, c.Written) << c.What;
        if (c.Json) {
            EXPECT_TRUE(nlohmann::json::accept(d.Out)) << c.What;
        }
    }
}

TEST(Kxrdump, AnExtractedPictureThatCannotBeWrittenFailsTheRun)
{
    Bytes One;
    One.FileHeader(1, 0).Theme().ImageModule(64, 1, false).Frame(0x00, 32, 1, 1, 0, Words({0xFF102030}), false);
    kexfuzz::MemoryStream Out, Err;
    kxrdump::Options Opt;
    Opt.Extract = "/nonexistent-folder";
    EXPECT_EQ(kexfuzz::DumpBytes(One.b.data(), One.b.size(), Opt, Out.File(), Err.File()), 1);
    EXPECT_EQ(Err.Text(), "kxrdump: /nonexistent-folder/theme0_bitmap64_frame0.png: cannot write: "
                          "No such file or directory\n");
}

// Every corpus file in each of kxrdump's ways: the ways agree, the JSON is
// valid, and kxrdump refuses exactly the files the loader refuses.
TEST(CorpusReplay, KxrdumpDescribesEveryFileInEveryWay)
{
    for (const std::string& Path : restest::CorpusFiles()) {
        const std::vector<uint8_t> Data = restest::FileBytes(Path);
        KexResourceManager::Initialize();
        const bool Loads = restest::Load(Data);
        KexResourceManager::destroyall();
        const kexfuzz::DumpResult r = kexfuzz::DumpEveryWay(Data.data(), Data.size());
        EXPECT_EQ(r.Check(), "") << Path;
        EXPECT_EQ(r.Listing, Loads ? 0 : 1) << Path;
    }
}

}  // namespace

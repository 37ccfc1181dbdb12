// Round trips through kxrc and the loader: pictures come back pixel for
// pixel in every encoding and byte order, font pages with the font's widths
// and cells; broken manifests are refused with a message naming the entry.
#include "ResTestUtil.h"
#include "tools/common/KexImageIo.h"
#include "tools/kxrc/KxrManifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The font test builds its manifest around this path; the broken-manifest cases spell the same
// path out inline, so a host without this face fails both.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Each test gets its own temporary directory and a freshly initialized resource manager. Every
// file made inside the directory must be recorded in mFiles, because TearDown can only remove the
// directory once it is empty.
class RoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/kex-roundtrip-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so Template holds the real directory name
        // afterwards; a failed ASSERT here stops the test before any file is written.
        ASSERT_NE(mkdtemp(Template), nullptr);
        mDir = Template;
        KexResourceManager::Initialize();
    }
    void TearDown() override
    {
        KexResourceManager::destroyall();
        // Files go before the directory, since rmdir refuses a non-empty one. Loops that rewrite
        // m.json push the same path many times; the later unlinks of it fail, and their result is
        // ignored.
        for (const std::string& f : mFiles) unlink(f.c_str());
        rmdir(mDir.c_str());
    }
    std::string Write(const std::string& Name, const std::string& Text)
    {
        const std::string Path = mDir + "/" + Name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is handed to the manifest reader or to kxrc.
        std::ofstream(Path) << Text;
        mFiles.push_back(Path);
        return Path;
    }
    // A 37 x 5 picture: runs, single pixels, every kind of alpha, and one
    // pixel in the key colour #ff00ff.
    std::string WritePicture(kexhost::RgbaImage& Pic)
    {
        Pic.Width = 37;
        Pic.Height = 5;
        std::vector<uint32_t> Argb;
        for (uint32_t y = 0; y < Pic.Height; y++) {
            for (uint32_t x = 0; x < Pic.Width; x++) {
                // Alpha by column: 0–9 opaque, 10–14 fully transparent, 15–19 at 100, 20–24 at
                // 200, 25–36 opaque again.
                uint32_t a = x < 10 ? 255 : x < 15 ? 0 : x < 20 ? 100 : x < 25 ? 200 : 255;
                // Columns 0–7 share one colour and make a run of eight opaque pixels per row for
                // rle. The rest vary with x and y; x=10, y=0 gives 0x0A0B0C*10 = 0x646E78.
                uint32_t rgb = x < 8 ? 0x204060 : (x * 0x0A0B0C + y * 0x113355) & 0xFFFFFF;
                if (x == 30 && y == 2) { rgb = 0xFF00FF; a = 255; }
                Argb.push_back(a << 24 | rgb);
            }
        }
        const std::string Path = mDir + "/pic.png";
        kexhost::WritePng(Path, Pic.Width, Pic.Height, Argb);
        mFiles.push_back(Path);
        // Reading the PNG back makes Pic the RGBA bytes actually stored in the file, which is what
        // Expected is compared against.
        Pic = kexhost::ReadPng(Path);
        return Path;
    }

    std::string mDir;
    std::vector<std::string> mFiles;
};

// What the loaded pixel of an RGBA source pixel must be.
uint32_t Expected(const uint8_t* p, const std::string& Encoding, const std::string& Trans)
{
    // p is one RGBA pixel. alpha8 keeps only alpha over white. "alpha" zeroes fully transparent
    // pixels, and "color" maps alpha below 128 to the opaque key colour. The opaque case scales
    // each channel by alpha with integer division: channel 0x60 at alpha 100 gives 96*100/255 =
    // 37.
    const uint32_t a = p[3], rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    if (Encoding == "alpha8") return a << 24 | 0xFFFFFF;
    if (Trans == "alpha") return a ? (a << 24 | rgb) : 0;
    if (Trans == "color") return a < 128 ? 0xFFFF00FFu : (0xFF000000u | rgb);
    return 0xFF000000u | (p[0] * a / 255) << 16 | (p[1] * a / 255) << 8 | (p[2] * a / 255);
}

TEST_F(RoundTripTest, PicturesComeBackPixelForPixelInEveryEncodingAndByteOrder)
{
    kexhost::RgbaImage Pic;
    WritePicture(Pic);
    // In these expected flags, rle sets 0x01, the colour key 0x10 and alpha 0x80. alpha8 also
    // carries 0x80 but stores 8 bits per pixel.
    struct Kind { const char* Encoding; const char* Trans; uint8_t Flags; uint8_t Bits; };
    const Kind Kinds[] = {
        {"native", "opaque", 0x00, 32}, {"native", "color", 0x10, 32}, {"native", "alpha", 0x80, 32},
        {"rle", "opaque", 0x01, 32},    {"rle", "color", 0x11, 32},    {"rle", "alpha", 0x81, 32},
        {"alpha8", "opaque", 0x80, 8},
    };
    // 7 kinds × raw/zip × two byte orders make 28 round trips, and each one rewrites m.json and
    // reloads.
    for (const Kind& k : Kinds) {
        for (bool Compress : {false, true}) {
            for (const char* Order : {"little", "big"}) {
                const std::string Where = std::string(k.Encoding) + "/" + k.Trans + "/" +
                                          (Compress ? "zip" : "raw") + "/" + Order;
                // alpha8 gets no "transparency" key; its expected pixels depend on alpha alone.
                const std::string Manifest = Write("m.json",
                    std::string("{\"byte_order\":\"") + Order + "\",\"themes\":[{\"images\":[{\"id\":64,"
                    "\"source\":\"pic.png\",\"width\":37,\"height\":5,\"encoding\":\"" + k.Encoding +
                    "\"" + (std::string(k.Encoding) == "alpha8" ? "" : std::string(",\"transparency\":\"") + k.Trans + "\"") +
                    ",\"compress\":" + (Compress ? "true" : "false") + "}]}]}");
                // FromManifest takes the byte order from the manifest's "byte_order" value, so
                // both orders go through the same path.
                const std::vector<uint8_t> Bytes =
                    kxr::Serialize(kxr::ReadManifest(Manifest, kxr::ByteOrder::FromManifest).File);
                ASSERT_TRUE(restest::Load(Bytes)) << Where;
                // The manifest has one theme with one single-frame image, so it is entry 0 of
                // theme 0's bitmap table.
                const KexBitmap* Map = KexResourceManager::GetResourceTable(0)->pBitmapTable[0].pBitmap;
                EXPECT_EQ(Map->Flags, k.Flags) << Where;
                EXPECT_EQ(Map->BitsPix, k.Bits) << Where;
                EXPECT_EQ(Map->Width, 37) << Where;
                EXPECT_EQ(Map->Height, 5) << Where;
                // Only the colour-key kinds carry a transparent colour; all other kinds must leave
                // it 0.
                EXPECT_EQ(Map->TransColor, std::string(k.Trans) == "color" ? 0xFFFF00FFu : 0u) << Where;
                // Got is row-major like Pic, one ARGB word per four RGBA bytes, so i%37 and i/37
                // give x and y. ASSERT stops at the first wrong pixel.
                const std::vector<uint32_t> Got = kexhost::DecodeBitmap(*Map);
                for (size_t i = 0; i < Got.size(); i++) {
                    ASSERT_EQ(Got[i], Expected(&Pic.Rgba[i * 4], k.Encoding, k.Trans))
                        << Where << " pixel " << i % 37 << "," << i / 37;
                }
            }
        }
    }
}

TEST_F(RoundTripTest, SvgIsRenderedAtTheGivenSize)
{
    // The SVG declares 10×10, while the manifest asks for 24×7, so matching sizes prove the
    // picture was rendered at the manifest's size.
    Write("r.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                   "<rect width=\"10\" height=\"10\" fill=\"#336699\"/></svg>");
    // Listing the same file under "frames" yields two table entries that share id 65.
    const std::string Manifest = Write("m.json",
        "{\"themes\":[{\"images\":[{\"id\":65,\"frames\":[\"r.svg\",\"r.svg\"],\"width\":24,\"height\":7}]}]}");
    ASSERT_TRUE(restest::Load(kxr::Serialize(kxr::ReadManifest(Manifest, kxr::ByteOrder::Big).File)));
    const KexBitmapTableEntry* e = KexResourceManager::GetResourceTable(0)->pBitmapTable;
    for (int f = 0; f < 2; f++) {
        ASSERT_NE(e[f].pBitmap, nullptr);
        EXPECT_EQ(e[f].BitmapId, 65u);
        EXPECT_EQ(e[f].pBitmap->Width, 24);
        EXPECT_EQ(e[f].pBitmap->Height, 7);
        // Index 3*24+12 is row 3, column 12, inside the filled rect; the colour comes back opaque.
        EXPECT_EQ(kexhost::DecodeBitmap(*e[f].pBitmap)[3 * 24 + 12], 0xFF336699u);
    }
}

// DejaVu Sans (2048 units to the em: ascender 1901, descender 483) at 14
// pixels anti-aliased, and at 11 pixels in 1 bit and in outline.
TEST_F(RoundTripTest, FontPagesCarryTheFontsWidthsAndCells)
{
    // Three fonts: "a" at 14 px with two aa4 pages (ASCII and three private-use characters), then
    // two unnamed 11 px fonts with one page each, 'A' to 'Z'.
    const std::string Manifest = Write("m.json", std::string(
        "{\"themes\":[{\"fonts\":["
        "{\"name\":\"a\",\"source\":\"") + kFont + "\",\"pixel_size\":14,\"compress\":true,\"pages\":["
        "{\"first\":32,\"last\":126,\"type\":\"aa4\"},{\"first\":57344,\"last\":57346,\"type\":\"aa4\"}]},"
        "{\"source\":\"" + kFont + "\",\"pixel_size\":11,\"pages\":[{\"first\":65,\"last\":90,\"type\":\"mono\"}]},"
        "{\"source\":\"" + kFont + "\",\"pixel_size\":11,\"pages\":[{\"first\":65,\"last\":90,\"type\":\"outline\"}]}"
        "]}]}");
    ASSERT_TRUE(restest::Load(kxr::Serialize(kxr::ReadManifest(Manifest, kxr::ByteOrder::Big).File)));
    const KexFontTableEntry* Fonts = KexResourceManager::GetResourceTable(0)->pFontTable;
    // pOffsets has one entry more than the page has characters, and a glyph's width is the gap
    // between its offset and the next one.
    auto Width = [](const KexFont* Page, unsigned ch) {
        return Page->pOffsets[ch - Page->FirstChar + 1] - Page->pOffsets[ch - Page->FirstChar];
    };

    // Cells: ascender and descender scaled to the size, each rounded up
    // (14 px: 12.99 -> 13 and 3.30 -> 4; 11 px: 10.21 -> 11 and 2.59 -> 3);
    // the outline's ring adds a row above and below.
    struct Cell { int Font; uint8_t Type; int Ascent, Descent, CharHeight; };
    // CharHeight is Ascent + Descent: 13+4 = 17 and 11+3 = 14. The outline adds one row to each of
    // mono's values, giving 12+4 = 16.
    const Cell Cells[] = {{0, 0x04, 13, 4, 17}, {1, 0x01, 11, 3, 14}, {2, 0x02, 12, 4, 16}};
    for (const Cell& c : Cells) {
        const KexFont* Page = Fonts[c.Font].pFont;
        ASSERT_NE(Page, nullptr) << c.Font;
        // The expected ids are 32, 33 and 34, in manifest order, named or not.
        EXPECT_EQ(Fonts[c.Font].FontId, 32u + c.Font);
        EXPECT_EQ(Page->Type, c.Type) << c.Font;
        EXPECT_EQ(Page->Ascent, c.Ascent) << c.Font;
        EXPECT_EQ(Page->Descent, c.Descent) << c.Font;
        EXPECT_EQ(Page->CharHeight, c.CharHeight) << c.Font;
        bool AnyInk = false;
        // The scan covers BytesPerLine × CharHeight bytes, the whole strip; one nonzero byte shows
        // glyphs were drawn.
        for (unsigned i = 0; i < unsigned(Page->BytesPerLine) * Page->CharHeight; i++) {
            AnyInk = AnyInk || Page->pData[i];
        }
        EXPECT_TRUE(AnyInk) << c.Font;
    }

    // Anti-aliased glyphs are as wide as their advance in font units
    // x 14 / 2048, rounded (hand-computed from the font's metrics table).
    const struct { char Ch; int Width; } Wide[] = {
        {' ', 4},   // 651 units: 4.45
        {'!', 6},   // 821: 5.61
        {'0', 9},   // 1303: 8.91
        {'A', 10},  // 1401: 9.58
        {'I', 4},   // 604: 4.13
        {'M', 12},  // 1767: 12.08
        {'W', 14},  // 2025: 13.84
        {'i', 4},   // 569: 3.89
        {'m', 14},  // 1995: 13.64
        {'w', 11},  // 1675: 11.45
        {'~', 12},  // 1716: 11.73
    };
    // The first page of font 0 covers 32–126, so every character in Wide falls within it.
    const KexFont* Aa = Fonts[0].pFont;
    for (const auto& w : Wide) {
        EXPECT_EQ(Width(Aa, w.Ch), w.Width) << "'" << w.Ch << "'";
    }
    // 1-bit glyphs are as wide as the hinted advance they are drawn with:
    // hinting narrows 'A' (7.52 unhinted) and 'W' (10.88) at 11 pixels.
    const KexFont* Mono = Fonts[1].pFont;
    const struct { char Ch; int Width; } Narrow[] = {{'A', 7}, {'I', 3}, {'M', 9}, {'W', 9}};
    for (const auto& w : Narrow) {
        EXPECT_EQ(Width(Mono, w.Ch), w.Width) << "'" << w.Ch << "'";
    }
    // An outline glyph has a pixel of ring on each side of the 1-bit glyph.
    const KexFont* Outline = Fonts[2].pFont;
    for (unsigned ch = 'A'; ch <= 'Z'; ch++) {
        EXPECT_EQ(Width(Outline, ch), Width(Mono, ch) + 2) << "'" << char(ch) << "'";
    }
    // Private-use characters the face has no glyph for take no space.
    const KexFont* Pua = Aa->pNext;
    ASSERT_NE(Pua, nullptr);
    EXPECT_EQ(Pua->FirstChar, 57344);
    // pOffsets[3] is the end offset of the page's three characters, 57344 to 57346; 0 there means
    // the page gives them no columns.
    EXPECT_EQ(Pua->pOffsets[3], 0);
}

TEST_F(RoundTripTest, StringsInSeveralLanguages)
{
    // Id 100 has an empty second text, and id 103 has none in language 0 (null) but one in
    // language 1.
    Write("s.json", "{\"100\":{\"name\":\"SID_A\",\"text\":[\"Zur\\u00fcck\",\"\"]},"
                    "\"103\":{\"text\":[null,\"\\u20ac\"]}}");
    const std::string Manifest = Write("m.json",
        "{\"languages\":[\"English\",\"Deutsch\"],\"strings\":\"s.json\",\"themes\":[]}");
    ASSERT_TRUE(restest::Load(kxr::Serialize(kxr::ReadManifest(Manifest, kxr::ByteOrder::Big).File)));
    EXPECT_EQ(restest::Str(KexResourceManager::LookupString(100)), u"Zur\u00fcck");
    // Id 101 never appears in the strings file, so the lookup yields null, shown by Str as
    // "<null>".
    EXPECT_EQ(restest::Str(KexResourceManager::LookupString(101)), u"<null>");
    // A null text stays missing in language 0; it is not filled from another language.
    EXPECT_EQ(restest::Str(KexResourceManager::LookupString(103)), u"<null>");
    KexResourceManager::SetCurrentLanguage(1);
    // An empty translation is filled with language 0's text.
    EXPECT_EQ(restest::Str(KexResourceManager::LookupString(100)), u"Zur\u00fcck");
    EXPECT_EQ(restest::Str(KexResourceManager::LookupString(103)), u"\u20ac");
    // The language is set back to 0 before the count and name checks.
    KexResourceManager::SetCurrentLanguage(0);
    EXPECT_EQ(KexResourceManager::GetResStringCount(), 4);
    EXPECT_STREQ(KexResourceManager::GetLanguageName(1), "Deutsch");
}

TEST_F(RoundTripTest, BrokenManifestsNameTheEntryAndTheFault)
{
    kexhost::RgbaImage Pic;
    WritePicture(Pic);
    // Each fragment in Says must appear somewhere in the exception text, in any order.
    struct Case { const char* Json; std::vector<const char*> Says; };
    const Case Cases[] = {
        {"{\"themes\":[{\"images\":[{\"id\":64,\"name\":\"BID_X\",\"source\":\"pic.png\",\"width\":36,\"height\":5}]}]}",
         {"themes[0].images[0] (BID_X)", "37x5", "36x5"}},
        {"{\"themes\":[{\"images\":[{\"id\":64,\"source\":\"none.png\"}]}]}", {"themes[0].images[0]", "none.png"}},
        {"{\"themes\":[{\"images\":[{\"id\":64,\"source\":\"x.svg\"}]}]}", {"SVG source needs \"width\""}},
        {"{\"themes\":[{\"images\":[{\"id\":64,\"sorce\":\"pic.png\"}]}]}", {"unknown key \"sorce\""}},
        {"{\"themes\":[{\"images\":[{\"id\":0,\"source\":\"pic.png\"}]}]}", {"\"id\" is 0"}},
        {"{\"themes\":[{\"images\":[{\"id\":64,\"source\":\"pic.png\",\"encoding\":\"jpeg\"}]}]}", {"\"encoding\" is \"jpeg\""}},
        {"{\"themes\":[{\"colors\":[{\"id\":0,\"name\":\"CID_BLACK\",\"value\":\"#000000\"}]}]}", {"colors[0] (CID_BLACK)", "\"id\" is 0"}},
        {"{\"themes\":[{\"colors\":[{\"id\":90,\"value\":\"red\"}]}]}", {"colors[0]", "#rrggbb"}},
        {"{\"themes\":[{\"fonts\":[{\"source\":\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\",\"pixel_size\":9,"
         "\"pages\":[{\"first\":32,\"last\":90,\"type\":\"aa4\"},{\"first\":80,\"last\":100,\"type\":\"aa4\"}]}]}]}",
         {"fonts[0] pages[1]", "overlaps"}},
        {"{\"languages\":[\"E\"],\"strings\":{\"100\":{\"name\":\"SID_SMILE\",\"text\":[\"\xF0\x9F\x98\x80\"]}},\"themes\":[]}",
         {"SID_SMILE", "U+1F600", "16-bit"}},
        {"{\"languages\":[\"E\"],\"strings\":{\"100\":{\"text\":[\"a\",\"b\"]}},\"themes\":[]}", {"2 texts for 1 languages"}},
        {"{\"strings\":{},\"themes\":[]}", {"needs \"languages\""}},
        {"{\"themes\":[}", {"not valid JSON", "line 1"}},
        {"{\"themes\":[{\"fonts\":[{\"source\":\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\",\"pixel_size\":9,"
         "\"pages\":[{\"first\":32,\"last\":90,\"type\":\"aa4\"},{\"first\":91,\"last\":100,\"type\":\"mono\"}]}]}]}",
         {"fonts[0] pages[1]", "\"mono\"", "pages[0] is \"aa4\""}},
        {"{\"themes\":[{\"fonts\":[{\"name\":\"Small\",\"source\":\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\",\"pixel_size\":9,"
         "\"pages\":[{\"first\":32,\"last\":90,\"type\":\"mono\"},{\"first\":91,\"last\":100,\"type\":\"outline\"}]}]}]}",
         {"fonts[0] (Small) pages[1]", "\"outline\"", "pages[0] is \"mono\""}},
        {"{\"themes\":[{\"fonts\":[{\"source\":\"nofont.ttf\",\"pixel_size\":9,"
         "\"pages\":[{\"first\":32,\"last\":90,\"type\":\"aa4\"}]}]}]}",
         {"fonts[0]", "nofont.ttf: not found"}},
        {"{\"themes\":[{\"images\":[{\"id\":64,\"source\":\"pic.png\"},{\"id\":64,\"name\":\"BID_Y\",\"source\":\"pic.png\"}]}]}",
         {"images[1] (BID_Y)", "image id 64 is given twice", "\"frames\""}},
        {"{}", {"\"themes\" must be a list"}},
    };
    // Every case must throw from ReadManifest itself, before any serializing.
    for (const Case& c : Cases) {
        const std::string Manifest = Write("bad.json", c.Json);
        try {
            kxr::ReadManifest(Manifest, kxr::ByteOrder::FromManifest);
            ADD_FAILURE() << "accepted: " << c.Json;
        } catch (const std::exception& e) {
            const std::string What = e.what();
            // rfind with position 0 only matches at the start, so the message must begin with the
            // manifest's path.
            EXPECT_EQ(What.rfind(Manifest, 0), 0u) << What;
            for (const char* s : c.Says) {
                EXPECT_NE(What.find(s), std::string::npos) << "\"" << s << "\" not in: " << What;
            }
        }
    }
}

// No pErr means kxrc's error output goes to /dev/null. Standard output is never captured here and
// goes wherever the test's own does.
int RunKxrc(const std::vector<std::string>& Args, std::string* pErr = nullptr)
{
    return restest::RunTool(KEX_KXRC_PATH, Args, pErr);
}

TEST_F(RoundTripTest, KxrcWritesTheWholeFileOrLeavesTheOldOne)
{
    kexhost::RgbaImage Pic;
    WritePicture(Pic);
    const std::string Good = Write("good.json",
        "{\"themes\":[{\"images\":[{\"id\":64,\"source\":\"pic.png\",\"encoding\":\"rle\",\"compress\":true}]}]}");
    const std::string Bad = Write("bad.json", "{\"themes\":[{\"images\":[{\"id\":64,\"source\":\"missing.png\"}]}]}");
    const std::string Out = mDir + "/out.kxr";
    mFiles.push_back(Out);

    // Exit 0 and a byte-for-byte match with the in-process Serialize show that --big-endian
    // selects the same order as ByteOrder::Big.
    ASSERT_EQ(RunKxrc({Good, "-o", Out, "--big-endian"}), 0);
    std::ifstream In(Out, std::ios::binary);
    const std::vector<uint8_t> Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Written, kxr::Serialize(kxr::ReadManifest(Good, kxr::ByteOrder::Big).File));
    EXPECT_TRUE(restest::Load(Written));

    // A failing manifest exits 1 and must leave the earlier out.kxr exactly as it was.
    EXPECT_EQ(RunKxrc({Bad, "-o", Out}), 1);
    std::ifstream Again(Out, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(Again)), std::istreambuf_iterator<char>()),
              Written);
    const std::string Fresh = mDir + "/fresh.kxr";
    EXPECT_EQ(RunKxrc({Bad, "-o", Fresh}), 1);
    // With no earlier file, a failed run must not create one at all.
    EXPECT_NE(access(Fresh.c_str(), F_OK), 0);
    EXPECT_EQ(RunKxrc({Good}), 2);  // no output named
}

// The inputs cover the empty message, multi-block input (a million bytes), and exactly 64 bytes,
// where the padding needs a second block.
TEST(Sha256, KnownVectors)
{
    struct Case { std::string In; const char* Hex; };
    const Case Cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const Case& c : Cases) {
        // Failures are labelled by input length, since the long inputs are not worth printing.
        EXPECT_EQ(kexhost::Sha256Hex(reinterpret_cast<const uint8_t*>(c.In.data()), c.In.size()), c.Hex)
            << c.In.size();
    }
}

}  // namespace

namespace {

// The search restarts one past each hit, so overlapping matches count; an empty What counts
// Text.size()+1.
size_t Occurrences(const std::string& Text, const std::string& What)
{
    size_t n = 0;
    for (size_t At = Text.find(What); At != std::string::npos; At = Text.find(What, At + 1)) n++;
    return n;
}

TEST_F(RoundTripTest, KxrcSpeaksFirstNamesTheManifestOnceAndWarnsOfFilledTranslations)
{
    const std::string Out = mDir + "/out.kxr";
    mFiles.push_back(Out);
    // The SVG text is cut off inside its opening tag, so the renderer fails on it.
    Write("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\"");
    struct Case { const char* Name; const char* Json; int Exit; std::vector<const char*> Says; };
    const Case Cases[] = {
        {"json.json", "{\"themes\":[}", 1, {"kxrc: error: ", "not valid JSON"}},
        {"svg.json", "{\"themes\":[{\"images\":[{\"id\":64,\"source\":\"broken.svg\",\"width\":4,\"height\":4}]}]}",
         1, {"kxrc: error: ", "broken.svg", "rsvg-convert could not render"}},
        {"fill.json", "{\"languages\":[\"English\",\"Deutsch\"],\"strings\":{\"100\":{\"text\":[\"Back\"]},"
                      "\"101\":{\"text\":[\"Yes\",\"Ja\"]}},\"themes\":[]}",
         0, {"kxrc: warning: ", "string 100", "language 1 (Deutsch)"}},
    };
    for (const Case& c : Cases) {
        const std::string Manifest = Write(c.Name, c.Json);
        std::string Err;
        // Both error cases must exit 1; the missing-translation case only warns and exits 0.
        EXPECT_EQ(RunKxrc({Manifest, "-o", Out}, &Err), c.Exit) << c.Name;
        // kxrc's own line comes first, and names the manifest once.
        EXPECT_EQ(Err.rfind("kxrc: ", 0), 0u) << Err;
        // Err must contain the manifest path exactly once, however many lines kxrc writes.
        EXPECT_EQ(Occurrences(Err, Manifest), 1u) << Err;
        for (const char* s : c.Says) {
            EXPECT_NE(Err.find(s), std::string::npos) << "\"" << s << "\" not in: " << Err;
        }
    }
}

}  // namespace

namespace {

TEST_F(RoundTripTest, KxrdumpPrintsWhyTheLoaderRefusedAFile)
{
    // A whole file made by kxrc, then damaged in several ways.
    kexhost::RgbaImage Pic;
    WritePicture(Pic);
    const std::string Manifest = Write("m.json",
        "{\"languages\":[\"E\"],\"strings\":{\"100\":{\"text\":[\"Hi\"]}},\"themes\":[{\"images\":["
        "{\"id\":64,\"source\":\"pic.png\",\"compress\":true}]},{}]}");
    // Little-endian so the damage below can change a field's low byte first.
    std::vector<uint8_t> Whole = kxr::Serialize(kxr::ReadManifest(Manifest, kxr::ByteOrder::Little).File);
    // Offsets: header 12, string table 128, language block 50 + 6, theme 6,
    // image module 16, frame header 10 and bitmap header 14, then the stream.
    const size_t Image = 12 + 128 + 56 + 6, Stream = Image + 16 + 24;
    std::vector<uint8_t> BadStream = Whole;
    // Flipping a byte five bytes into the deflate stream makes inflating fail.
    BadStream[Stream + 5] ^= 0xFF;
    std::vector<uint8_t> BadSize = Whole;
    // Image+16 is the frame header; 6 bytes into it are its magic and ZipSize, which puts this at
    // UnzipSize's lowest byte.
    BadSize[Image + 16 + 6] += 4;  // UnzipSize one word more
    // The file ends 4 bytes into the frame header, at offset 222.
    std::vector<uint8_t> Cut(Whole.begin(), Whole.begin() + Image + 20);
    // The last 6 bytes are the second theme's header, so the file ends exactly at a record
    // boundary while the file header still counts two themes.
    std::vector<uint8_t> CutBetween(Whole.begin(), Whole.end() - 6);  // without the second theme
    struct Case { const char* Name; std::vector<uint8_t> Bytes; std::vector<std::string> Says; };
    // std::to_string(Image) puts 202 into the expected text, the offset of the image module's
    // record.
    const Case Cases[] = {
        {"stream.kxr", BadStream, {"inflate error (zlib ", "in image 64 (record at " + std::to_string(Image) + ", theme 0)"}},
        {"size.kxr", BadSize, {"size mismatch at offset", "in image 64"}},
        {"cut.kxr", Cut, {"short read at offset " + std::to_string(Image + 20), "in image 64"}},
        {"between.kxr", CutBetween, {"short read at offset " + std::to_string(Whole.size() - 6),
                                     "in theme header", "theme 1)", "the file ends between records",
                                     "warning", "announces more records"}},
        {"missing.kxr", {}, {"missing.kxr: cannot open: No such file or directory"}},
    };
    for (const Case& c : Cases) {
        const std::string Path = mDir + "/" + c.Name;
        // An empty byte list means the file is never written, so the missing.kxr case really opens
        // a file that does not exist.
        if (!c.Bytes.empty()) {
            std::ofstream(Path, std::ios::binary).write((const char*)c.Bytes.data(), c.Bytes.size());
            mFiles.push_back(Path);
        }
        std::string Err;
        EXPECT_EQ(restest::RunTool(KEX_KXRDUMP_PATH, {Path}, &Err), 1) << c.Name;
        // Every kxrdump message must start with the tool name and the file path, followed by ": ".
        EXPECT_EQ(Err.rfind("kxrdump: " + Path + ": ", 0), 0u) << Err;
        for (const std::string& s : c.Says) {
            EXPECT_NE(Err.find(s), std::string::npos) << "\"" << s << "\" not in: " << Err;
        }
    }
}

}  // namespace

// The loader on hand-made files: layout, byte order, ids, and the sound
// handling of damaged or hostile files.
#include "ResTestUtil.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>
#include <zlib.h>
#if defined(__SANITIZE_ADDRESS__)
// Part of the sanitizer runtime's allocator interface.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using restest::Bytes;
using restest::Load;
using restest::Str;
using restest::Words;

namespace {

// Each test starts from a freshly initialized manager and ends with destroyall, so the tables and
// strings of one test never reach the next. Tests that load several times in one body reset the
// manager themselves.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KexResourceManager::Initialize();
        // Cleared after Initialize, so the language changes that tests count are only those posted
        // by their own loads and calls.
        KexHostPostedChanges().clear();
    }
    void TearDown() override { KexResourceManager::destroyall(); }

    // Gives the loaded table of theme i. The tests expect nullptr for a negative index, for an
    // index at or past the theme count, and for every index after a load that holds no theme.
    static const KexResourceTable* Table(int i) { return KexResourceManager::GetResourceTable(i); }
    // Counts entries up to the first one whose pBitmap is null, and gives 0 for a theme without a
    // bitmap table. For example, a table holding only image 64 has a null pBitmap at index 1, so
    // the count is 1.
    static size_t BitmapCount(const KexResourceTable* t)
    {
        size_t n = 0;
        while (t->pBitmapTable && t->pBitmapTable[n].pBitmap) n++;
        return n;
    }
};

// A small valid theme: one 2x1 native image (id 64), a one-page font, two
// colours and a palette.
Bytes& SmallTheme(Bytes& b)
{
    b.Theme();
    // The first 32-bit word is 0xFF112233. Its low byte 0x33 is what the two-theme test reads back
    // from pStart[0], in both byte orders.
    b.ImageModule(64, 1, false).Frame(0, 32, 2, 1, 0, Words({0xFF112233, 0xFF445566}), false);
    // Two characters, 65 and 66, need three offsets (Last - First + 2). The glyphs span pixels 0
    // to 3 and 3 to 7 of a strip one byte wide.
    b.FontModule(1).FontPage(0x01, 4, 1, 65, 66, {0, 3, 7});
    b.Colors({{90, 0xFF0000AA}, {91, 0xFF0000BB}});
    // The palette is read back at its index 767, so it holds at least 768 entries, each set to 7.
    b.Palette(7);
    return b;
}

TEST_F(LoaderTest, HeaderByteOrderAndVersion)
{
    struct Case { const char* What; std::vector<uint8_t> Header; bool Loads; };
    // The 12-byte header is tag 0xBEEF, then version 0x0201, then six zero bytes, then the mark
    // 0x1234, each written in the file's byte order. A file swaps as a whole: tag and mark must
    // agree. Only version 0x0201 is accepted, and 11 bytes are too few.
    const Case Cases[] = {
        {"own order", {0xEF, 0xBE, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0x34, 0x12}, true},
        {"swapped", {0xBE, 0xEF, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0x12, 0x34}, true},
        {"swapped tag, own mark", {0xBE, 0xEF, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0x34, 0x12}, false},
        {"version 0x0200", {0xEF, 0xBE, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0x34, 0x12}, false},
        {"version 0x0202", {0xEF, 0xBE, 0x02, 0x02, 0, 0, 0, 0, 0, 0, 0x34, 0x12}, false},
        {"short header", {0xEF, 0xBE, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0x34}, false},
    };
    for (const Case& c : Cases) {
        EXPECT_EQ(Load(c.Header), c.Loads) << c.What;
        // Every header here claims zero themes, so even the two accepted ones leave no table
        // behind.
        EXPECT_EQ(Table(0), nullptr) << c.What;
    }
}

TEST_F(LoaderTest, ThemesEndAtTheNextThemeOrTheEndOfTheFile)
{
    Bytes Empty;
    Empty.FileHeader(1, 0).Theme();
    ASSERT_TRUE(Load(Empty.b));
    const KexResourceTable* t = Table(0);
    ASSERT_NE(t, nullptr);
    // An empty theme gets a table whose every part is null. Callers must check each pointer before
    // use.
    EXPECT_EQ(t->pBitmapTable, nullptr);
    EXPECT_EQ(t->pFontTable, nullptr);
    EXPECT_EQ(t->pColorTable, nullptr);
    EXPECT_EQ(t->pThemePalette, nullptr);
    EXPECT_EQ(t->pStringTable, nullptr);
    EXPECT_EQ(Table(1), nullptr);
    EXPECT_EQ(Table(-1), nullptr);

    // Bytes(true) writes the same file in swapped byte order, and every expectation must hold both
    // ways.
    for (bool Big : {false, true}) {
        Bytes Two(Big);
        Two.FileHeader(2, 0);
        SmallTheme(Two);
        Two.Theme(1).Colors({{95, 0xFF00FF00}});
        ASSERT_TRUE(Load(Two.b)) << Big;
        ASSERT_NE(Table(1), nullptr);
        EXPECT_EQ(BitmapCount(Table(0)), 1u);
        EXPECT_EQ(Table(0)->pBitmapTable[0].pBitmap->pStart[0], 0x33);  // 32-bit words as stored
        EXPECT_EQ(Table(0)->pColorTable[1].Color, 0xFF0000BBu);
        EXPECT_EQ(Table(0)->pThemePalette[767], 7);
        EXPECT_EQ(Table(1)->pBitmapTable, nullptr);
        // A colour table ends with an entry whose ColorId is 0. The one-colour theme therefore has
        // exactly one real entry before it.
        EXPECT_EQ(Table(1)->pColorTable[0].ColorId, 95u);
        EXPECT_EQ(Table(1)->pColorTable[1].ColorId, 0u);
        EXPECT_EQ(Table(2), nullptr);
    }

    Bytes None;
    // Zero themes and no string table is still a valid file, and it yields no table.
    None.FileHeader(0, 0);
    EXPECT_TRUE(Load(None.b));
    EXPECT_EQ(Table(0), nullptr);
}

TEST_F(LoaderTest, RecordTypesThatDoNotBelongInAThemeFailTheLoad)
{
    for (uint32_t Type : {1u, 2u, 8u, 0u}) {
        Bytes b;
        // A record starts with the tag 0xBEEF and a 16-bit type. None of the types 1, 2, 8 or 0 is
        // accepted inside a theme, even with 64 bytes of padding after it.
        b.FileHeader(1, 0).Theme().U16(0xBEEF).U16(Type).Zeros(64);
        EXPECT_FALSE(Load(b.b)) << Type;
        EXPECT_EQ(Table(0), nullptr);
    }
    Bytes WrongTag;
    WrongTag.FileHeader(1, 0).Theme().U16(0xBEEE).U16(3).Zeros(64);
    EXPECT_FALSE(Load(WrongTag.b));
    // One to three bytes after a module are a record cut short.
    for (size_t Extra = 1; Extra <= 3; Extra++) {
        Bytes Cut;
        Cut.FileHeader(1, 0).Theme().Colors({{90, 1}}).Zeros(Extra);
        EXPECT_FALSE(Load(Cut.b)) << Extra;
    }
}

TEST_F(LoaderTest, StringTableGivesIdsFromOneHundredInEveryLanguage)
{
    for (bool Big : {false, true}) {
        KexHostPostedChanges().clear();
        Bytes b(Big);
        // StringTable(2, 4) claims two languages and four ids, 100 to 103. The English block holds
        // only three entries.
        b.FileHeader(0, 1).StringTable(2, 4);
        b.Language("English", {u"Yes", u"", u"No"});       // id 103 missing at the end
        b.Language("Deutsch", {u"Ja", u"Leer", u"Nein", u"\u00fcber"});
        ASSERT_TRUE(Load(b.b)) << Big;

        EXPECT_EQ(Str(KexResourceManager::LookupString(100)), u"Yes");
        // An empty entry and an id past a language's data both look up as "<null>", the same as an
        // id past the claimed count.
        EXPECT_EQ(Str(KexResourceManager::LookupString(101)), u"<null>");
        EXPECT_EQ(Str(KexResourceManager::LookupString(102)), u"No");
        EXPECT_EQ(Str(KexResourceManager::LookupString(103)), u"<null>");
        EXPECT_EQ(Str(KexResourceManager::LookupString(104)), u"<null>");
        // Ids below 100 still come from the built-in page, so loading a table does not hide system
        // strings such as 7.
        EXPECT_EQ(Str(KexResourceManager::LookupString(7)), u"Close");
        // A successful load that brings languages posts exactly one language change.
        ASSERT_EQ(KexHostPostedChanges().size(), 1u);
        EXPECT_EQ(KexHostPostedChanges()[0], PM_LANGUAGE_CHANGE);
        KexResourceManager::SetCurrentLanguage(1);
        EXPECT_EQ(Str(KexResourceManager::LookupString(101)), u"Leer");
        EXPECT_EQ(Str(KexResourceManager::LookupString(103)), u"\u00fcber");
        KexResourceManager::SetCurrentLanguage(0);
        // Choosing a language announces it, once per change.
        EXPECT_EQ(KexHostPostedChanges(),
                  (std::vector<uint16_t>{PM_LANGUAGE_CHANGE, PM_LANGUAGE_CHANGE, PM_LANGUAGE_CHANGE}));
        // Choosing the language already in use posts nothing: the count stays at 3.
        KexResourceManager::SetCurrentLanguage(0);
        EXPECT_EQ(KexHostPostedChanges().size(), 3u);

        EXPECT_EQ(KexResourceManager::GetNumLanguages(), 2u);
        EXPECT_STREQ(KexResourceManager::GetLanguageName(1), "Deutsch");
        // Gives the claimed id count of 4, not the number of texts held.
        EXPECT_EQ(KexResourceManager::GetResStringCount(), 4);
    }
    // The second load retired the first load's page: one system page, one loaded.
    int Pages = 0;
    // Counted after both loops, so only the latest load's page may remain beside the built-in one.
    for (const KexStringTablePage* p = KexResourceManager::StringPages(); p; p = p->pNext) Pages++;
    EXPECT_EQ(Pages, 2);
}

TEST_F(LoaderTest, AFailedLoadLeavesStringsLanguagesAndThemesAsTheyWere)
{
    Bytes Good;
    Good.FileHeader(1, 1).StringTable(1, 1).Language("English", {u"Old"});
    SmallTheme(Good);
    ASSERT_TRUE(Load(Good.b));
    const KexResourceTable* pTheme = Table(0);
    KexHostPostedChanges().clear();

    struct Case { const char* What; Bytes File; };
    std::vector<Case> Cases(4);
    Cases[0].What = "bad theme after a good string table";
    // The string table is complete and valid. The failure comes afterwards, from record type 9 in
    // the theme, so the new strings must not survive it.
    Cases[0].File.FileHeader(1, 1).StringTable(1, 1).Language("Other", {u"New"}).Theme().U16(0xBEEF).U16(9);
    Cases[1].What = "string without its terminator";
    // A language record is tag, type 2, a 40-byte name, a 16-bit field and a 32-bit byte count: 50
    // bytes in all. Here four bytes of text follow with no terminating zero.
    Cases[1].File.FileHeader(0, 1).StringTable(1, 1).U16(0xBEEF).U16(2).Zeros(40).U16(0).U32(4).U16('N').U16('o');
    Cases[2].What = "string data shorter than stated";
    // The count claims 0x7FFFFFF0 bytes of text, but only 2 remain in the file.
    Cases[2].File.FileHeader(0, 1).StringTable(1, 1).U16(0xBEEF).U16(2).Zeros(40).U16(0).U32(0x7FFFFFF0).U16('N');
    Cases[3].What = "second language block with a wrong type";
    // The first language is valid. The second block has type 3 where 2 is expected, and 46 zero
    // bytes make up the rest of its 50-byte header.
    Cases[3].File.FileHeader(0, 1).StringTable(2, 1).Language("A", {u"a"}).U16(0xBEEF).U16(3).Zeros(46);
    for (const Case& c : Cases) {
        EXPECT_FALSE(Load(c.File.b)) << c.What;
        EXPECT_EQ(Str(KexResourceManager::LookupString(100)), u"Old") << c.What;
        EXPECT_STREQ(KexResourceManager::GetLanguageName(0), "English") << c.What;
        EXPECT_EQ(KexResourceManager::GetNumLanguages(), 1u) << c.What;
        EXPECT_EQ(KexResourceManager::GetResThemeCount(), 1) << c.What;
        // The same pointer as before: a failed load neither replaces nor frees the theme already
        // loaded.
        EXPECT_EQ(Table(0), pTheme) << c.What;
    }
    EXPECT_EQ(Table(0)->pColorTable[0].ColorId, 90u);
    EXPECT_TRUE(KexHostPostedChanges().empty());
}

TEST_F(LoaderTest, FramesShareTheirIdAndTheLastOneIsInstalled)
{
    Bytes b;
    // ImageModule takes an id, a frame count and whether its frames are compressed. Each frame
    // becomes a table entry of its own with the module's id.
    b.FileHeader(1, 0).Theme().ImageModule(70, 2, true);
    b.Frame(0, 32, 1, 1, 0, Words({0xFF0000FF}), true);
    b.Frame(0x10, 32, 1, 2, 0xFFFF00FF, Words({0xFFFF00FF, 0xFF00FF00}), true);
    ASSERT_TRUE(Load(b.b));
    const KexResourceTable* t = Table(0);
    ASSERT_EQ(BitmapCount(t), 2u);
    EXPECT_EQ(t->pBitmapTable[0].BitmapId, 70u);
    EXPECT_EQ(t->pBitmapTable[1].BitmapId, 70u);
    // The table entry's Flags stay 0, while the frame's own flags (0x10) are kept only in the
    // bitmap.
    EXPECT_EQ(t->pBitmapTable[1].Flags, 0);
    const KexBitmap* Second = t->pBitmapTable[1].pBitmap;
    EXPECT_EQ(Second->Flags, 0x10);
    EXPECT_EQ(Second->Height, 2);
    EXPECT_EQ(Second->TransColor, 0xFFFF00FFu);

    // Both entries share id 70, so installing them in table order leaves the second frame
    // installed under that id.
    KexResourceManager::InstallResourcesFromTable(t, FALSE);
    EXPECT_EQ(KexResourceManager::GetBitmap(70), Second);
}

TEST_F(LoaderTest, FontsTakeIdsFromThirtyTwoWhateverTheirHeaderSays)
{
    Bytes b(true);
    b.FileHeader(1, 0).Theme();
    for (uint32_t i = 0; i < 3; i++) {
        // The id passed to FontModule (7) is ignored: fonts are numbered 32, 33, 34 in file order.
        // Each page covers characters 32 to 126, so it carries 126 - 32 + 2 = 96 offsets. The
        // second module is stored compressed.
        b.FontModule(1, 7).FontPage(0x04, 5, 8, 32, 126, std::vector<uint16_t>(96, 0), i == 1);
    }
    // A module without pages takes no id. The two-page font after it therefore gets 35, not 36.
    b.FontModule(0, 99);  // no pages: no font
    b.FontModule(2).FontPage(0x01, 3, 1, 'a', 'b', {0, 2, 5}).FontPage(0x01, 3, 1, 'x', 'x', {0, 8});
    ASSERT_TRUE(Load(b.b));
    const KexFontTableEntry* f = Table(0)->pFontTable;
    ASSERT_NE(f, nullptr);
    for (uint32_t i = 0; i < 4; i++) {
        ASSERT_NE(f[i].pFont, nullptr) << i;
        EXPECT_EQ(f[i].FontId, 32u + i);
    }
    EXPECT_EQ(f[4].pFont, nullptr);
    EXPECT_EQ(f[1].pFont->Type, 0x04);  // the compressed bit is cleared
    EXPECT_EQ(f[1].pFont->pData[39], 0x5A);
    EXPECT_EQ(f[0].pFont->LastChar, 126);
    const KexFont* p = f[3].pFont;
    // The pages of one font stay apart: the first page's offsets {0, 2, 5} are kept as given, and
    // the second page hangs on pNext.
    EXPECT_EQ(p->pOffsets[2], 5);
    ASSERT_NE(p->pNext, nullptr);
    EXPECT_EQ(p->pNext->FirstChar, 'x');
    EXPECT_EQ(p->pNext->pNext, nullptr);
}

TEST_F(LoaderTest, MalformedFontPagesAreRefused)
{
    struct Case {
        const char* What; uint8_t Type; uint16_t Bpl, First, Last; std::vector<uint16_t> Offsets;
    };
    // The offset count must be exactly Last - First + 2, which is 96 for 32 to 126, and offsets
    // must not decrease. The last offset must lie within the strip's pixel width, BytesPerLine x 8
    // / bits per pixel. For example, type 0x04 with 2 bytes a line is 4 pixels wide, so an end of
    // 5 is refused.
    const Case Cases[] = {
        {"offset count one short", 0x01, 1, 32, 126, std::vector<uint16_t>(95, 0)},
        {"offset count one long", 0x01, 1, 32, 126, std::vector<uint16_t>(97, 0)},
        {"range backwards", 0x01, 1, 5, 3, {0, 0, 0, 0, 0}},
        {"offsets decrease", 0x01, 2, 1, 2, {0, 5, 4}},
        {"glyph beyond the 1-bit strip", 0x01, 1, 1, 1, {0, 9}},
        {"glyph beyond the 4-bit strip", 0x04, 2, 1, 1, {0, 5}},
        {"glyph beyond the 2-bit strip", 0x02, 2, 1, 1, {2, 9}},
    };
    for (const Case& c : Cases) {
        Bytes b;
        b.FileHeader(1, 0).Theme().FontModule(1).FontPage(c.Type, 2, c.Bpl, c.First, c.Last, c.Offsets);
        EXPECT_FALSE(Load(b.b)) << c.What;
    }
    // A second page deeper than the first is drawn at the first's depth.
    Bytes Mixed;
    // The first page is four bits a pixel, two bytes a line: 4 pixels. The second page's end at 16
    // would fit its own one-bit strip, but at the first page's depth it is past 4, so the font is
    // refused.
    Mixed.FileHeader(1, 0).Theme().FontModule(2).FontPage(0x04, 2, 2, 1, 1, {0, 4})
        .FontPage(0x01, 2, 2, 2, 2, {0, 16});
    EXPECT_FALSE(Load(Mixed.b));
    // Stored glyph size must match BytesPerLine x CharHeight.
    Bytes Size;
    Size.FileHeader(1, 0).Theme().FontModule(1);
    Size.U8(1).U8(2).U8(0).U8(2).U8(0).U8(0).U8(2).U16(1).U16(1).U16(1).Zeros(12).U16(2).U16(0).U16(8);
    // The page claims 3 bytes of glyph data, a size that differs from BytesPerLine x CharHeight in
    // its header. The 3 bytes present do not rescue it.
    Size.U32(3).Zeros(3);
    EXPECT_FALSE(Load(Size.b));
}

TEST_F(LoaderTest, SixteenBitPixelsAreReversedInASwappedFileAndThirtyTwoBitAreNot)
{
    for (bool Big : {false, true}) {
        Bytes b(Big);
        b.FileHeader(1, 0).Theme().ImageModule(80, 2, false);
        b.Frame(0, 16, 1, 1, 0, {0x12, 0x34, 0x56, 0x78}, false);
        b.Frame(0, 32, 1, 1, 0, {0x12, 0x34, 0x56, 0x78}, false);
        ASSERT_TRUE(Load(b.b));
        const KexBitmap* p16 = Table(0)->pBitmapTable[0].pBitmap;
        const KexBitmap* p32 = Table(0)->pBitmapTable[1].pBitmap;
        // In a swapped file each 16-bit pixel is byte-reversed: 12 34 56 78 becomes 34 12 78 56.
        // The 32-bit data keeps its file order in both cases.
        const std::vector<uint8_t> Expect16 = Big ? std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56}
                                                  : std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78};
        EXPECT_EQ(std::vector<uint8_t>(p16->pStart, p16->pStart + 4), Expect16) << Big;
        EXPECT_EQ(std::vector<uint8_t>(p32->pStart, p32->pStart + 4),
                  (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78})) << Big;
    }
}

TEST_F(LoaderTest, OnlyTheLastColourModuleAndPaletteCount)
{
    Bytes b;
    // A second colour module and a second palette replace the first ones instead of adding to
    // them.
    b.FileHeader(1, 0).Theme().Colors({{90, 1}, {91, 2}}).Palette(1).Colors({{92, 3}}).Palette(2);
    ASSERT_TRUE(Load(b.b));
    const KexColorTableEntry* c = Table(0)->pColorTable;
    EXPECT_EQ(c[0].ColorId, 92u);
    EXPECT_EQ(c[0].Color, 3u);
    EXPECT_EQ(c[1].ColorId, 0u);
    EXPECT_EQ(Table(0)->pThemePalette[0], 2);
}

TEST_F(LoaderTest, UnzipMeasuresInflatesAndReportsTooSmall)
{
    std::vector<uint8_t> Data(20000);
    // A repeating byte pattern, so the deflated stream is much shorter than 20000 bytes.
    for (size_t i = 0; i < Data.size(); i++) Data[i] = uint8_t(i * 7 / 3);
    const std::vector<uint8_t> Z = kxr::Deflate(Data);

    KEXULONG Len = 0;
    // With no output buffer and Len 0, KexUnzip only measures: it returns 0 and sets Len to the
    // inflated size.
    EXPECT_EQ(KexUnzip(nullptr, &Len, Z.data(), KEXULONG(Z.size())), 0);
    EXPECT_EQ(Len, 20000u);

    std::vector<uint8_t> Out(20000);
    Len = 20000;
    EXPECT_EQ(KexUnzip(Out.data(), &Len, Z.data(), KEXULONG(Z.size())), 0);
    EXPECT_EQ(Out, Data);

    // One byte too little room for the output gives Z_BUF_ERROR.
    Len = 19999;
    EXPECT_EQ(KexUnzip(Out.data(), &Len, Z.data(), KEXULONG(Z.size())), Z_BUF_ERROR);

    std::vector<uint8_t> Bad = Z;
    // Flipping the first byte breaks the zlib stream header, which gives Z_DATA_ERROR.
    Bad[0] ^= 0xFF;
    Len = 20000;
    EXPECT_EQ(KexUnzip(Out.data(), &Len, Bad.data(), KEXULONG(Bad.size())), Z_DATA_ERROR);
    Len = 0;
    // Measuring half a stream fails with Z_BUF_ERROR instead of reporting a partial size.
    EXPECT_EQ(KexUnzip(nullptr, &Len, Z.data(), KEXULONG(Z.size() / 2)), Z_BUF_ERROR);

    unsigned char Odd[5] = {1, 2, 3, 4, 5};
    // SWAP_BUFFER swaps each byte pair and leaves an odd last byte where it is.
    SWAP_BUFFER(Odd, 5);
    EXPECT_EQ(std::vector<uint8_t>(Odd, Odd + 5), (std::vector<uint8_t>{2, 1, 4, 3, 5}));
}

TEST_F(LoaderTest, SizesTheFileCannotHoldFailWithoutAllocatingThem)
{
    // Under the address sanitizer an attempt to allocate such sizes is
    // itself reported, so these cases also prove nothing was allocated.
    struct Case { const char* What; Bytes File; };
    std::vector<Case> Cases(6);
    Cases[0].What = "4 GB of stored pixels";
    // The frame header is 24 bytes: tag, compressed size, uncompressed size, flags, bits a pixel,
    // width, height and two 32-bit words. This one states 0xFFFFFFF0 stored bytes, but only 100
    // follow.
    Cases[0].File.FileHeader(1, 0).Theme().ImageModule(64, 1, false)
        .U16(0xBEEF).U32(0).U32(0xFFFFFFF0).U8(0).U8(32).U16(65535).U16(65535).U32(0).U32(0).Zeros(100);
    Cases[1].What = "compressed pixels claiming 4 GB";
    // 16 compressed bytes claim 0xFFFFFFF0 bytes once inflated. The load must refuse this before
    // allocating that much.
    Cases[1].File.FileHeader(1, 0).Theme().ImageModule(64, 1, true)
        .U16(0xBEEF).U32(16).U32(0xFFFFFFF0).U8(0).U8(32).U16(65535).U16(65535).U32(0).U32(0)
        .Raw(kxr::Deflate(std::vector<uint8_t>(4, 0)));
    Cases[2].What = "a 4 GB compressed stream";
    // The stated compressed size of 0xFFFFFFF0 is far beyond the 10 bytes that remain.
    Cases[2].File.FileHeader(1, 0).Theme().ImageModule(64, 1, true)
        .U16(0xBEEF).U32(0xFFFFFFF0).U32(4).U8(0).U8(32).U16(1).U16(1).U32(0).U32(0).Zeros(10);
    Cases[3].What = "65535 frames of nothing";
    // 65535 frames are claimed, but not one frame header follows.
    Cases[3].File.FileHeader(1, 0).Theme().ImageModule(64, 65535, false);
    Cases[4].What = "65535 colours";
    // A colour module of type 5 claims 65535 entries and holds 8 bytes.
    Cases[4].File.FileHeader(1, 0).Theme().U16(0xBEEF).U16(5).U16(65535).Zeros(8);
    Cases[5].What = "a huge strip";
    Cases[5].File.FileHeader(1, 0).Theme().FontModule(1);
    // The page states 65535 x 255 bytes of glyph data, but ten bytes follow.
    Cases[5].File.U8(1).U8(0).U8(0).U8(255).U8(0).U8(0).U8(0).U16(65535).U16(1).U16(1).Zeros(12)
        .U16(2).U16(0).U16(1).U32(65535u * 255u).Zeros(10);
    for (const Case& c : Cases) {
        EXPECT_FALSE(Load(c.File.b)) << c.What;
        EXPECT_EQ(Table(0), nullptr) << c.What;
    }
}

TEST_F(LoaderTest, PixelDataMustBeCompleteAndInflateToItsStatedSize)
{
    const std::vector<uint8_t> Px = Words({0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    std::vector<uint8_t> Z = kxr::Deflate(Px);
    std::vector<uint8_t> Corrupt = Z;
    Corrupt[Corrupt.size() / 2] ^= 0x55;
    Corrupt.back() ^= 0x55;  // the checksum at least

    struct Case { const char* What; uint32_t ZipSize, UnzipSize; std::vector<uint8_t> Data; bool Zipped; uint16_t W, H; };
    const Case Cases[] = {
        {"stored data cut short", 0, 16, std::vector<uint8_t>(Px.begin(), Px.begin() + 12), false, 2, 2},
        {"stored data smaller than the image", 0, 12, std::vector<uint8_t>(Px.begin(), Px.begin() + 12), false, 2, 2},
        {"stream inflates to less", uint32_t(Z.size()), 20, Z, true, 2, 2},
        {"stream inflates to more", uint32_t(Z.size()), 12, Z, true, 2, 2},
        {"corrupt stream", uint32_t(Z.size()), 16, Corrupt, true, 2, 2},
        {"stream cut short", uint32_t(Z.size()), 16, std::vector<uint8_t>(Z.begin(), Z.end() - 3), true, 2, 2},
    };
    for (const Case& c : Cases) {
        Bytes b;
        b.FileHeader(1, 0).Theme().ImageModule(64, 1, c.Zipped)
            .U16(0xBEEF).U32(c.ZipSize).U32(c.UnzipSize).U8(0).U8(32).U16(c.W).U16(c.H).U32(0).U32(0)
            .Raw(c.Data);
        EXPECT_FALSE(Load(b.b)) << c.What;
    }
    Bytes Good;
    Good.FileHeader(1, 0).Theme().ImageModule(64, 1, true).Frame(0, 32, 2, 2, 0, Px, true);
    ASSERT_TRUE(Load(Good.b));
    EXPECT_EQ(memcmp(Table(0)->pBitmapTable[0].pBitmap->pStart, Px.data(), 16), 0);
}

TEST_F(LoaderTest, RunLengthStreamsAreCheckedAtLoad)
{
    const uint32_t L = 0x8000;  // literal flag
    struct Case { const char* What; uint16_t W, H; std::vector<uint32_t> Stream; bool Loads; };
    const Case Cases[] = {
        {"repeat and literal rows", 3, 2, {2, 0xFFAA0000, L | 1, 1, 2, 0, 9}, true},
        {"1000-pixel repeat", 1000, 1, {999, 7}, true},
        {"1001-pixel repeat", 1001, 1, {1000, 7}, false},
        {"run across the row end", 2, 2, {3, 7}, false},
        {"upper bits in a control word", 2, 1, {0x10001, 7}, false},
        {"literal beyond the data", 4, 1, {L | 3, 1, 2}, false},
        {"rows missing", 2, 2, {1, 7}, false},
        {"repeat without its pixel", 2, 1, {1}, false},
        {"empty stream for a real image", 1, 1, {}, false},
        {"no pixels, no words", 0, 3, {}, true},
        {"words after the last row", 1, 1, {0, 7, 9}, true},
    };
    for (bool Zipped : {false, true}) {
        for (const Case& c : Cases) {
            Bytes b;
            b.FileHeader(1, 0).Theme().ImageModule(64, 1, Zipped)
                .Frame(0x01, 32, c.W, c.H, 0, Words(c.Stream), Zipped);
            EXPECT_EQ(Load(b.b), c.Loads) << c.What << " zipped " << Zipped;
        }
    }
    // A stream whose byte count is not a whole number of words.
    Bytes Odd;
    Odd.FileHeader(1, 0).Theme().ImageModule(64, 1, false);
    // Nine bytes: two whole words and one byte left over.
    std::vector<uint8_t> Data = Words({0, 7});
    Data.push_back(0);
    Odd.Frame(0x01, 32, 1, 1, 0, Data, false);
    EXPECT_FALSE(Load(Odd.b));
}

TEST_F(LoaderTest, EveryCutOfAFileInsideARecordFails)
{
    Bytes Whole;
    Whole.FileHeader(1, 1).StringTable(1, 2).Language("English", {u"One", u"Two"});
    // Where the theme begins. The offsets of module ends are measured from here, because the
    // string table before it has a fixed size.
    const size_t ThemeStart = Whole.b.size();
    SmallTheme(Whole);
    std::vector<size_t> Ends;  // where a module ends: a clean end of the file
    {
        Bytes Probe;
        Probe.Theme();
        Ends.push_back(ThemeStart + Probe.b.size());
        // Only sizes matter here: the pixel and colour values differ from SmallTheme's, but the
        // modules are equally long.
        Probe.ImageModule(64, 1, false).Frame(0, 32, 2, 1, 0, Words({0, 0}), false);
        Ends.push_back(ThemeStart + Probe.b.size());
        Probe.FontModule(1).FontPage(0x01, 4, 1, 65, 66, {0, 3, 7});
        Ends.push_back(ThemeStart + Probe.b.size());
        Probe.Colors({{90, 0}, {91, 0}});
        Ends.push_back(ThemeStart + Probe.b.size());
        Ends.push_back(Whole.b.size());
    }
    ASSERT_TRUE(Load(Whole.b));
    for (size_t Cut = 0; Cut < Whole.b.size(); Cut++) {
        std::vector<uint8_t> Part(Whole.b.begin(), Whole.b.begin() + Cut);
        // Only a cut at the end of a theme header or a module is a clean end. Every other cut,
        // including those inside the file header and the string table, must fail.
        const bool Clean = std::find(Ends.begin(), Ends.end(), Cut) != Ends.end();
        EXPECT_EQ(Load(Part), Clean) << "cut at " << Cut;
        // Holds at every cut. A failed load keeps the strings of the load before it, and a clean
        // cut reloads the same table.
        EXPECT_EQ(Str(KexResourceManager::LookupString(101)), u"Two") << "cut at " << Cut;
    }
}

}  // namespace

namespace {

TEST_F(LoaderTest, ALoadedBitmapOrFontFreedThroughTheManagerIsNotFreedAgainAtTeardown)
{
    // Under the address sanitizer a second free at destroyall is reported.
    Bytes b;
    b.FileHeader(1, 0).Theme().ImageModule(64, 1, false).Frame(0, 32, 1, 1, 0, Words({1}), false);
    b.ImageModule(65, 1, false).Frame(0, 32, 1, 1, 0, Words({2}), false);
    b.FontModule(1).FontPage(0x01, 1, 1, 'a', 'a', {0, 1});
    ASSERT_TRUE(Load(b.b));
    KexResourceManager::InstallResourcesFromTable(Table(0), FALSE);
    const KexBitmap* pSecond = KexResourceManager::GetBitmap(65);
    // Destroying an installed resource also removes its entry from the loaded table. The entries
    // behind it move down, so image 65 is now first.
    KexResourceManager::DestroyBitmap(64);
    KexResourceManager::DestroyFont(32);
    ASSERT_EQ(BitmapCount(Table(0)), 1u);
    EXPECT_EQ(Table(0)->pBitmapTable[0].pBitmap, pSecond);
    EXPECT_EQ(Table(0)->pFontTable[0].pFont, nullptr);
    // Replacing with DeleteOld frees through the same path.
    KexBitmap* pNew = new KexBitmap{0, 32, 1, 1, 0, new KEXUBYTE[4]};
    // With DeleteOld TRUE, the bitmap that pNew replaces is freed and its table entry removed.
    // That leaves the loaded table without bitmaps.
    KexResourceManager::AddResource(65, pNew, 0, TRUE);
    EXPECT_EQ(BitmapCount(Table(0)), 0u);
    // pNew belongs only to the manager's tables, so it is freed here.
    KexResourceManager::DestroyBitmap(65);
}

}  // namespace

namespace {

TEST_F(LoaderTest, ANewLoadKeepsWhatIsInstalledAndFreesTheRestOfTheOldOne)
{
    // Under the address sanitizer a freed installed bitmap would be a
    // use after free below, and anything not freed a leak at exit.
    Bytes First;
    First.FileHeader(2, 0).Theme().ImageModule(64, 2, false)
        .Frame(0, 32, 1, 1, 0, Words({0xFF000011}), false)
        .Frame(0, 32, 1, 1, 0, Words({0xFF000022}), false);
    First.FontModule(1).FontPage(0x01, 1, 1, 'a', 'a', {0, 1}).Colors({{90, 5}}).Palette(3);
    First.Theme(1).ImageModule(65, 1, false).Frame(0, 32, 1, 1, 0, Words({0xFF000033}), false);
    ASSERT_TRUE(Load(First.b));
    KexResourceManager::InstallResourcesFromTable(Table(0), FALSE);

    Bytes Second;
    Second.FileHeader(1, 0).Theme().Colors({{91, 6}});
    // The new load replaces the old tables: theme 1 of the first file is gone, and theme 0 holds
    // only colour 91.
    ASSERT_TRUE(Load(Second.b));
    EXPECT_EQ(Table(1), nullptr);
    EXPECT_EQ(Table(0)->pColorTable[0].ColorId, 91u);
    const KexBitmap* Installed = KexResourceManager::GetBitmap(64);
    ASSERT_NE(Installed, nullptr);
    // What was installed stays valid after the new load. 0x22 is the second frame, which was
    // installed last.
    EXPECT_EQ(Installed->pStart[0], 0x22);
    EXPECT_EQ(KexResourceManager::GetFont(32)->Type, 0x01);
    // Installed colours remain until something else is installed over them.
    EXPECT_EQ(KexResourceManager::GetColor(90), 5u);
    // The installed ones now belong to the manager's tables alone.
    KexResourceManager::DestroyBitmap(64);
    KexResourceManager::DestroyFont(32);
}

}  // namespace

namespace {

TEST_F(LoaderTest, AStringTableWithoutLanguagesLoadsAndIsFreedAtTeardown)
{
    // The leak check of the sanitizer build sees whether teardown frees it.
    Bytes b;
    b.FileHeader(0, 1).StringTable(0, 3);
    ASSERT_TRUE(Load(b.b));
    EXPECT_EQ(KexResourceManager::GetNumLanguages(), 0u);
    EXPECT_EQ(Str(KexResourceManager::LookupString(100)), u"<null>");
    // Id 1 still comes from the built-in page.
    EXPECT_EQ(Str(KexResourceManager::LookupString(1)), u"OK");
}

}  // namespace

namespace {

// Pixel data must hold what the renderer reads: Width x Height bytes for an
// 8-bit alpha map, Width x Height 32-bit words for every other plain bitmap,
// whatever BitsPix says.
TEST_F(LoaderTest, PlainBitmapsNeedTheDataTheRendererReads)
{
    struct Case { const char* What; uint8_t Flags, BitsPix; uint16_t W, H; size_t Bytes; bool Loads; };
    // An alpha map (flag 0x80, 8 bits) needs W x H bytes: 3 x 2 = 6. Every other plain bitmap
    // needs W x H words: 24 bytes. A shortfall fails with KEX_LOAD_SIZE_MISMATCH, and surplus data
    // is accepted.
    const Case Cases[] = {
        {"alpha map of W x H bytes", 0x80, 8, 3, 2, 6, true},
        {"alpha map one byte short", 0x80, 8, 3, 2, 5, false},
        {"alpha 32-bit words", 0x80, 32, 3, 2, 24, true},
        {"alpha 32-bit with bytes only", 0x80, 32, 3, 2, 6, false},
        {"8 bits without the alpha flag", 0x00, 8, 3, 2, 6, false},
        {"8 bits without the alpha flag, whole words", 0x00, 8, 3, 2, 24, true},
        {"16 bits, two bytes a pixel", 0x00, 16, 3, 2, 12, false},
        {"32 bits one word short", 0x10, 32, 3, 2, 20, false},
        {"BitsPix 0 with whole words", 0x00, 0, 3, 2, 24, true},
        {"BitsPix 12 with whole words", 0x10, 12, 3, 2, 24, true},
        {"BitsPix 12 with 12-bit data", 0x00, 12, 3, 2, 9, false},
        {"more data than needed", 0x00, 32, 1, 1, 8, true},
    };
    for (bool Zipped : {false, true}) {
        for (const Case& c : Cases) {
            Bytes b;
            std::vector<uint8_t> Px(c.Bytes);
            // Distinct bytes, so the check below can show that the data reaches pStart unchanged.
            for (size_t i = 0; i < Px.size(); i++) Px[i] = uint8_t(i * 37 + 1);
            b.FileHeader(1, 0).Theme().ImageModule(70, 1, Zipped).Frame(c.Flags, c.BitsPix, c.W, c.H, 0, Px, Zipped);
            KexLoadReport Report;
            EXPECT_EQ(Load(b.b, true, &Report), c.Loads) << c.What << " zipped " << Zipped;
            if (c.Loads) {
                const KexBitmap* p = Table(0)->pBitmapTable[0].pBitmap;
                EXPECT_EQ(std::vector<uint8_t>(p->pStart, p->pStart + Px.size()), Px) << c.What;
                EXPECT_EQ(Report.Fault, KEX_LOAD_OK) << c.What;
            } else {
                EXPECT_EQ(Report.Fault, KEX_LOAD_SIZE_MISMATCH) << c.What;
                EXPECT_EQ(Report.RecordType, KEX_RECORD_IMAGE) << c.What;
                EXPECT_EQ(Report.ResourceId, 70) << c.What;
            }
        }
    }
}

// A table with a two-frame image 70 and images 71 and 72, and two fonts.
Bytes FramesAndFonts()
{
    Bytes b;
    b.FileHeader(1, 0).Theme().ImageModule(70, 2, false)
        .Frame(0, 32, 1, 1, 0, Words({0xFF000070}), false)
        .Frame(0, 32, 1, 1, 0, Words({0xFF000170}), false);
    b.ImageModule(71, 1, false).Frame(0, 32, 1, 1, 0, Words({0xFF000071}), false);
    b.ImageModule(72, 1, false).Frame(0, 32, 1, 1, 0, Words({0xFF000072}), false);
    b.FontModule(1).FontPage(0x01, 1, 1, 'a', 'a', {0, 1});
    b.FontModule(1).FontPage(0x01, 2, 1, 'a', 'a', {0, 1});
    return b;
}

KEXULONG Pixel(KEXUINT Id)
{
    // Reads the first 4 bytes of the installed bitmap. It gives 0 when none is installed under Id.
    const KexBitmap* p = KexResourceManager::GetBitmap(Id);
    KEXULONG v = 0;
    if (p) memcpy(&v, p->pStart, 4);
    return v;
}

TEST_F(LoaderTest, InstallingALoadedTableAgainAndAgainInstallsEveryEntryAndFreesOnlyWhatIsReplaced)
{
    // Under the address sanitizer a freed entry read below, or a bitmap
    // freed twice at teardown, is reported.
    const std::vector<std::vector<KEXBOOL>> Orders = {
        {TRUE}, {TRUE, TRUE}, {FALSE, TRUE}, {TRUE, FALSE, TRUE}, {FALSE, FALSE}};
    for (const auto& Order : Orders) {
        // Each order starts from a fresh manager and load, so earlier rounds cannot leave entries
        // behind.
        KexResourceManager::destroyall();
        KexResourceManager::Initialize();
        ASSERT_TRUE(Load(FramesAndFonts().b));
        for (KEXBOOL DeleteOld : Order) {
            KexResourceManager::InstallResourcesFromTable(Table(0), DeleteOld);
            // Every install must leave the last frame of image 70 installed, whether or not
            // DeleteOld is set and however often the table was installed before.
            EXPECT_EQ(Pixel(70), 0xFF000170u);
            EXPECT_EQ(Pixel(71), 0xFF000071u);
            EXPECT_EQ(Pixel(72), 0xFF000072u);
            ASSERT_NE(KexResourceManager::GetFont(32), nullptr);
            ASSERT_NE(KexResourceManager::GetFont(33), nullptr);
            EXPECT_EQ(KexResourceManager::GetFont(32)->CharHeight, 1);
            EXPECT_EQ(KexResourceManager::GetFont(33)->CharHeight, 2);
        }
    }
}

TEST_F(LoaderTest, BuiltInFontsAreNeverFreed)
{
    // Freeing static data is reported by the address sanitizer.
    KexFont* pSys = KexResourceManager::GetFont(FID_SYSFONT);
    ASSERT_NE(pSys, nullptr);
    // A heap copy with offsets and data of its own, sized LastChar - FirstChar + 2 offsets as a
    // page needs. Only this copy's memory is released.
    KexFont* pOwn = new KexFont(*pSys);
    pOwn->pNext = nullptr;
    pOwn->pOffsets = new KEXUSHORT[pSys->LastChar - pSys->FirstChar + 2]();
    pOwn->pData = new KEXUBYTE[1]();
    // Replaces FID_DEFAULT with DeleteOld set. After the restart, FID_DEFAULT is pSys again, so
    // the built-in font stood there before.
    KexResourceManager::AddResource(FID_DEFAULT, pOwn, 0, TRUE);
    EXPECT_EQ(KexResourceManager::GetFont(FID_DEFAULT), pOwn);
    KexResourceManager::DestroyFont(FID_SYSFONT);
    // The id is released, but the static font behind it must stay untouched.
    EXPECT_EQ(KexResourceManager::GetFont(FID_SYSFONT), nullptr);
    KexResourceManager::DestroyFont(pSys);
    KexResourceManager::DestroyFont(FID_MENU);
    // The static fonts are intact for a new start.
    KexResourceManager::destroyall();
    KexResourceManager::Initialize();
    EXPECT_EQ(KexResourceManager::GetFont(FID_DEFAULT), pSys);
    // The static font's fields are unchanged after every destroy call above.
    EXPECT_EQ(pSys->CharHeight, 16);
    EXPECT_NE(pSys->pOffsets, nullptr);
    KexResourceManager::DestroyFont(pOwn);
}

TEST_F(LoaderTest, EverythingSeveralLoadsAllocatedIsFreedOnceAtTeardown)
{
    // The leak checker of the sanitizer build sees whatever teardown misses;
    // a second free is reported as well.
    for (bool DelOldStrs : {false, true}) {
        KexResourceManager::destroyall();
        KexResourceManager::Initialize();
        Bytes b = FramesAndFonts();
        // Byte 8 of the header is the string-table count. The table is inserted after the 12-byte
        // header, ahead of the theme.
        b.b[8] = 1;  // with a string table
        Bytes Strings;
        Strings.StringTable(2, 2).Language("One", {u"a", u"b"}).Language("Two", {u"c"});
        b.b.insert(b.b.begin() + 12, Strings.b.begin(), Strings.b.end());
        for (int Round = 0; Round < 3; Round++) {
            // The second argument of Load is set both ways, so old string pages must be freed
            // exactly once whether a load retires them or teardown does.
            ASSERT_TRUE(Load(b.b, DelOldStrs)) << Round;
            KexResourceManager::InstallResourcesFromTable(Table(0), FALSE);
            EXPECT_EQ(Pixel(71), 0xFF000071u);
            EXPECT_EQ(Str(KexResourceManager::LookupString(101)), u"b");
        }
        // One of the kept ones replaced by hand is freed then, not again.
        KexResourceManager::AddResource(71, new KexBitmap{0, 32, 1, 1, 0, new KEXUBYTE[4]()}, 0, TRUE);
        KexResourceManager::DestroyBitmap(71);
    }
}

size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizer its own count is used, otherwise the glibc heap's bytes in use.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST_F(LoaderTest, StringMemoryFollowsTheDataTheFileHolds)
{
    // 500 languages that claim 65535 ids each but hold one text or none.
    Bytes b;
    b.FileHeader(0, 1).StringTable(500, 65535);
    for (int L = 0; L < 500; L++) {
        // Odd languages hold one text, "x" and the last digit of their number: L = 1 gives "x1", L
        // = 499 gives "x9". Even languages hold nothing.
        if (L % 2) b.Language("L" + std::to_string(L), {u"x" + std::u16string(1, char16_t('0' + L % 10))});
        else b.Language("L" + std::to_string(L), {});
    }
    ASSERT_LT(b.b.size(), 40000u);
    const size_t Before = HeapInUse();
    ASSERT_TRUE(Load(b.b));
    // 500 x 65535 claimed ids make 32,767,500 slots. Memory must follow the texts present instead:
    // under 1 MiB in all.
    EXPECT_LT(HeapInUse() - Before, size_t(1) << 20);
    struct Case { KEXUINT Language, Id; std::u16string Text; };
    const Case Cases[] = {{1, 100, u"x1"}, {499, 100, u"x9"}, {0, 100, u"<null>"},
                          {1, 101, u"<null>"}, {1, 65634, u"<null>"}, {600, 100, u"<null>"}};
    for (const Case& c : Cases) {
        KexResourceManager::SetCurrentLanguage(c.Language);
        EXPECT_EQ(Str(KexResourceManager::LookupString(c.Id)), c.Text) << c.Language << " " << c.Id;
    }
    EXPECT_EQ(KexResourceManager::GetResStringCount(), 65535);
    // Language by language, only the ids its data holds.
    const KEXUINT Counts[][2] = {{0, 0}, {1, 1}, {499, 1}, {500, 0}};
    for (const auto& c : Counts) {
        EXPECT_EQ(KexResourceManager::GetResStringCount(c[0]), c[1]) << "language " << c[0];
    }
    // A file that claims 65535 languages but ends after the header.
    Bytes Claim;
    Claim.FileHeader(0, 1).StringTable(65535, 65535);
    KexLoadReport Report;
    EXPECT_FALSE(Load(Claim.b, true, &Report));
    EXPECT_EQ(Report.Fault, KEX_LOAD_SHORT_READ);
    EXPECT_EQ(Report.RecordType, KEX_RECORD_LANGUAGE);
    // The header promised a language record, and the file ends exactly where that record would
    // start.
    EXPECT_TRUE(Report.AtBoundary);
}

}  // namespace

namespace {

TEST_F(LoaderTest, AFailedLoadReportsWhereAndWhy)
{
    struct Case { const char* What; Bytes File; KEXINT Fault, Type, Theme; KEXLONG Id; size_t Offset, Record; };
    std::vector<Case> Cases(8);
    // 12 bytes of file header plus 6 of theme header.
    const size_t T0 = 12 + 6;  // the first record after the theme header
    // A bad version is caught after the whole 12-byte header is read: offset 12, record 0, with no
    // theme or resource.
    Cases[0] = {"version", Bytes(), KEX_LOAD_BAD_HEADER, KEX_RECORD_FILE_HEADER, -1, -1, 12, 0};
    Cases[0].File.FileHeader(1, 0, 0x0202);
    Cases[1] = {"unknown module", Bytes(), KEX_LOAD_UNKNOWN_MODULE, 2, 0, -1, T0, T0};
    Cases[1].File.FileHeader(1, 0).Theme().U16(0xBEEF).U16(2).Zeros(4);
    // The run 3 paints four pixels in a row of two. The fault is reported at the end of the 8 data
    // bytes: 16 bytes of module header, 24 of frame header, then the data.
    Cases[2] = {"run-length", Bytes(), KEX_LOAD_BAD_RLE, KEX_RECORD_IMAGE, 0, 65, T0 + 16 + 24 + 8, T0};
    Cases[2].File.FileHeader(1, 0).Theme().ImageModule(65, 1, false).Frame(0x01, 32, 2, 1, 0, Words({3, 7}), false);
    Cases[3] = {"font offsets", Bytes(), KEX_LOAD_BAD_FONT_PAGE, KEX_RECORD_FONT, 0, 32, T0 + 52 + 27 + 4, T0};
    Cases[3].File.FileHeader(1, 0).Theme().FontModule(1).FontPage(0x01, 1, 1, 'a', 'a', {0, 9});
    Cases[4] = {"second theme's colours cut", Bytes(), KEX_LOAD_SHORT_READ, KEX_RECORD_COLORS, 1, -1, 0, 0};
    Cases[4].File.FileHeader(2, 0).Theme().Theme(1).U16(0xBEEF).U16(5).U16(2).U32(90);
    Cases[4].Offset = Cases[4].File.b.size();
    // The colour record is tag, type, count and one 32-bit entry: 10 bytes, ending where the file
    // does. It starts 10 bytes before the fault.
    Cases[4].Record = Cases[4].Offset - 10;
    // The string table header takes 128 bytes, so the language record starts at 140. The fault
    // lies after its 50-byte header and the 4 bytes of text.
    Cases[5] = {"unterminated string", Bytes(), KEX_LOAD_BAD_STRINGS, KEX_RECORD_LANGUAGE, -1, 0, 12 + 128 + 50 + 4, 140};
    Cases[5].File.FileHeader(0, 1).StringTable(1, 1).U16(0xBEEF).U16(2).Zeros(40).U16(0).U32(4).U16('a').U16('b');
    // Offset T0 + 40 is the end of the 16-byte module header and the 24-byte frame header, where
    // the pixel data would begin.
    Cases[6] = {"4 GB of pixels", Bytes(), KEX_LOAD_TOO_LARGE, KEX_RECORD_IMAGE, 0, 64, T0 + 40, T0};
    Cases[6].File.FileHeader(1, 0).Theme().ImageModule(64, 1, false)
        .U16(0xBEEF).U32(0).U32(0xFFFFFFF0).U8(0).U8(32).U16(2).U16(2).U32(0).U32(0).Zeros(16);
    Cases[7] = {"bad tag in a frame", Bytes(), KEX_LOAD_BAD_TAG, KEX_RECORD_IMAGE, 0, 66, T0 + 26, T0};
    Cases[7].File.FileHeader(1, 0).Theme().ImageModule(66, 1, false).U16(0xBEEE).Zeros(8);
    for (Case& c : Cases) {
        KexLoadReport Report;
        EXPECT_FALSE(Load(c.File.b, true, &Report)) << c.What;
        EXPECT_EQ(Report.Fault, c.Fault) << c.What;
        EXPECT_EQ(Report.RecordType, c.Type) << c.What;
        EXPECT_EQ(Report.Theme, c.Theme) << c.What;
        EXPECT_EQ(Report.ResourceId, c.Id) << c.What;
        EXPECT_EQ(Report.Offset, c.Offset) << c.What;
        EXPECT_EQ(Report.RecordOffset, c.Record) << c.What;
    }
    // A load that succeeds clears an old report.
    KexLoadReport Report;
    // A stale fault, which a successful load must overwrite with KEX_LOAD_OK.
    Report.Fault = KEX_LOAD_BAD_RLE;
    Bytes Good;
    SmallTheme(Good.FileHeader(1, 0));
    EXPECT_TRUE(Load(Good.b, true, &Report));
    EXPECT_EQ(Report.Fault, KEX_LOAD_OK);
}

TEST_F(LoaderTest, TheReportIsOneBoundedLine)
{
    KexLoadReport Report;
    KexClearLoadReport(&Report);
    Report.Fault = KEX_LOAD_INFLATE_ERROR;
    Report.Detail = -3;
    Report.Offset = 1234;
    Report.RecordOffset = 1200;
    Report.RecordType = KEX_RECORD_IMAGE;
    Report.Theme = 0;
    Report.ResourceId = 70;
    char Line[KEX_LOAD_REPORT_LINE];
    const std::string Want = "resources.kxr: inflate error (zlib -3) at offset 1234 in image 70 (record at 1200, theme 0)";
    // Returns the length of the line written, without the terminating zero.
    EXPECT_EQ(KexFormatLoadReport(&Report, "resources.kxr", Line, sizeof(Line)), Want.size());
    EXPECT_EQ(std::string(Line), Want);
    char Small[12];
    memset(Small, 'x', sizeof(Small));
    // A 12-byte buffer keeps 11 characters and the terminator. The call returns the 11 written,
    // not the 89 of the whole line.
    EXPECT_EQ(KexFormatLoadReport(&Report, "resources.kxr", Small, sizeof(Small)), 11u);
    EXPECT_EQ(std::string(Small), "resources.k");
    // A cannot-open report prints only the file name and the reason. The offset, record and theme
    // from before are dropped.
    KexSetLoadReportCannotOpen(&Report, "file not found");
    KexFormatLoadReport(&Report, "resources.kxr", Line, sizeof(Line));
    EXPECT_STREQ(Line, "resources.kxr: cannot open: file not found");
}

}  // namespace

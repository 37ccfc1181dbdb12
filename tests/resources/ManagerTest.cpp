// The resource manager's tables: defaults, growth, lookups, string pages,
// installation and languages.
#include "resources/KexResourceManager.h"
#include "screendrv/KexSysFonts.h"
#include "tools/common/KexHostIo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::u16string Text(const KEXCHAR* p)
{
    // Null maps to "<null>" so the expectations can tell a missing string apart from an empty one;
    // otherwise the KEXCHAR characters are read as char16_t up to the terminating zero.
    return p ? std::u16string(reinterpret_cast<const char16_t*>(p)) : u"<null>";
}

class ManagerTest : public ::testing::Test {
protected:
    // Every test starts from the default tables that Initialize installs, and the host's
    // posted-change log is emptied so a test counts only the changes it causes.
    void SetUp() override
    {
        KexResourceManager::Initialize();
        KexHostPostedChanges().clear();
    }
    // Language 0 is restored and all tables are destroyed, so a language or resource set by one
    // test never leaks into the next.
    void TearDown() override
    {
        KexResourceManager::SetCurrentLanguage(0);
        KexResourceManager::destroyall();
    }

    // Returns a heap bitmap one row high and Width pixels wide, with a Width * 4 byte pixel
    // buffer; the manager frees it once installed and then destroyed or replaced with DeleteOld.
    static KexBitmap* NewBitmap(KEXUSHORT Width)
    {
        KexBitmap* p = new KexBitmap{0, 32, Width, 1, 0, new KEXUBYTE[Width * 4u]};
        return p;
    }
};

TEST_F(ManagerTest, InitializeInstallsTheDefaultTables)
{
    // The defaults hold 80 bitmap slots, 101 colour slots and 48 font slots.
    EXPECT_EQ(KexResourceManager::BitmapTableSize(), 80u);
    EXPECT_EQ(KexResourceManager::ColorTableSize(), 101u);
    EXPECT_EQ(KexResourceManager::FontTableSize(), 48u);

    struct Case { KEXUINT Id; KEXCOLOR Color; };
    // Id 84 is the last one checked with a non-black default; 85 and 100 read black, and ids past
    // the 101-entry table (101, 100000) also read black instead of failing.
    const Case Colors[] = {
        {CID_BLACK, 0xFF000000}, {CID_RED, 0xFFBF0000}, {CID_CURSOR, 0xFF0000FF},
        {CID_COMBOBOX_TEXTBACK, 0xFF0000FF}, {CID_MENUBTN, 0xFFFFFFFF},
        {CID_MENUBAR_HOV, 0xFF00FFFF}, {CID_MENUBTN_DIS, 0xFFC0C0C0},
        {CID_TITLE_GRAD4_SEL, 0xFF00BFBF}, {84, 0xFF00BFBF}, {85, 0xFF000000},
        {100, 0xFF000000}, {101, 0xFF000000}, {100000, 0xFF000000},
    };
    for (const Case& c : Colors) {
        EXPECT_EQ(KexResourceManager::GetColor(c.Id), c.Color) << c.Id;
    }

    // Only ids below 21 plus 30 and 31 have default fonts, each either SysFont or MenuFont; every
    // other id up to 47 is null.
    for (KEXUINT Id = 0; Id < 48; Id++) {
        KexFont* pExpected = nullptr;
        if (Id < 21 || Id == 30 || Id == 31) {
            const bool Sys = Id == 0 || Id == 2 || Id == 9 || Id == 10 || Id == 11 ||
                             Id == 15 || Id == 19 || Id == 20 || Id == 30;
            pExpected = Sys ? &SysFont : &MenuFont;
        }
        EXPECT_EQ(KexResourceManager::GetFont(Id), pExpected) << Id;
    }
    for (KEXUINT Id = 0; Id < 80; Id++) {
        EXPECT_EQ(KexResourceManager::GetBitmap(Id), nullptr);
    }
}

TEST_F(ManagerTest, TablesGrowInStepsOfSixteenUntilTheIdFits)
{
    // Growth adds 16 slots at a time until the id fits: 80 + 7 * 16 = 192 is still too small for
    // id 200, so the table stops at 80 + 8 * 16 = 208.
    KexBitmap* pMap = NewBitmap(7);
    KexResourceManager::AddResource(200, pMap, 0, FALSE);
    EXPECT_EQ(KexResourceManager::BitmapTableSize(), 208u);
    for (KEXUINT Id = 0; Id < 208; Id++) {
        EXPECT_EQ(KexResourceManager::GetBitmap(Id), Id == 200 ? pMap : nullptr) << Id;
    }
    EXPECT_EQ(KexResourceManager::GetBitmapWidth(200), 7);
    EXPECT_EQ(KexResourceManager::GetBitmapHeight(200), 1);
    KEXSHORT w = -1, h = -1;
    // A slot with no bitmap reports width and height 0, and so does an id beyond the table, as the
    // 5000 case shows.
    KexResourceManager::GetBitmapWidthHeight(201, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(KexResourceManager::GetBitmapWidth(5000), 0);

    // Id 110 needs one step, 101 + 16 = 117; new slots such as 105 read black, and old entries
    // such as 84 keep their values.
    KexResourceManager::AddResource(110, 0xFF123456u);
    EXPECT_EQ(KexResourceManager::ColorTableSize(), 117u);
    EXPECT_EQ(KexResourceManager::GetColor(105), 0xFF000000u);
    EXPECT_EQ(KexResourceManager::GetColor(110), 0xFF123456u);
    EXPECT_EQ(KexResourceManager::GetColor(84), 0xFF00BFBFu);

    // A font at id 48 just overflows the 48-slot table, so one step gives 64, and existing
    // defaults stay in place.
    KexResourceManager::AddResource(48, &SysFont, 0, FALSE);
    EXPECT_EQ(KexResourceManager::FontTableSize(), 64u);
    EXPECT_EQ(KexResourceManager::GetFont(48), &SysFont);
    EXPECT_EQ(KexResourceManager::GetFont(0), &SysFont);
    KexResourceManager::DestroyBitmap(200);
    EXPECT_EQ(KexResourceManager::GetBitmap(200), nullptr);

    // The largest id grows the tables once; beyond it nothing changes.
    KexResourceManager::AddResource(KEX_MAX_RESOURCE_ID, 0xFF0000FFu);
    // The colour table grows in steps of 16 to the first size that fits the largest id, here 4090
    // steps beyond the default 101.
    EXPECT_EQ(KexResourceManager::ColorTableSize(), 101u + 4090u * 16u);
    EXPECT_EQ(KexResourceManager::GetColor(KEX_MAX_RESOURCE_ID), 0xFF0000FFu);
    KexBitmap Other{};
    // Ids above the limit, including values with the top bit set and 0xFFFFFFFF, are ignored by
    // all three overloads: lookups give null or black and neither table size changes. Other lives
    // on the stack, so it must never be kept.
    for (KEXUINT Id : {KEX_MAX_RESOURCE_ID + 1, 0x80000043u, 0xFFFFFFFFu}) {
        KexResourceManager::AddResource(Id, &Other, 0, FALSE);
        KexResourceManager::AddResource(Id, 0xFF0000FFu);
        KexResourceManager::AddResource(Id, &SysFont, 0, FALSE);
        EXPECT_EQ(KexResourceManager::GetBitmap(Id), nullptr) << Id;
        EXPECT_EQ(KexResourceManager::GetColor(Id), 0xFF000000u) << Id;
        EXPECT_EQ(KexResourceManager::GetFont(Id), nullptr) << Id;
    }
    EXPECT_EQ(KexResourceManager::BitmapTableSize(), 208u);
    EXPECT_EQ(KexResourceManager::FontTableSize(), 64u);
}

TEST_F(ManagerTest, DeleteOldFreesTheReplacedBitmapAndFont)
{
    // The sanitizer build reports a leak if a replaced object is not freed.
    KexBitmap* pFirst = NewBitmap(1);
    KexBitmap* pSecond = NewBitmap(2);
    // Replacing with DeleteOld TRUE frees pFirst, and DestroyBitmap then frees pSecond, so neither
    // bitmap leaks.
    KexResourceManager::AddResource(64, pFirst, 0, FALSE);
    KexResourceManager::AddResource(64, pSecond, 0, TRUE);
    EXPECT_EQ(KexResourceManager::GetBitmap(64), pSecond);
    KexResourceManager::DestroyBitmap(64);

    // The font is a chain: DeleteOld must free the first font, the one linked through pNext and
    // that font's pData buffer.
    KexFont* pFont = new KexFont{};
    pFont->pNext = new KexFont{};
    pFont->pNext->pData = new KEXUBYTE[4];
    KexResourceManager::AddResource(40, pFont, 0, FALSE);
    KexResourceManager::AddResource(40, &MenuFont, 0, TRUE);
    EXPECT_EQ(KexResourceManager::GetFont(40), &MenuFont);
    // Without DeleteOld the old entry is only overwritten.
    KexResourceManager::AddResource(40, (KexFont*)nullptr, 0, FALSE);
    EXPECT_EQ(KexResourceManager::GetFont(40), nullptr);
}

TEST_F(ManagerTest, StringLookupBySystemPageAndLanguage)
{
    struct Case { KEXUINT Id; std::u16string Text; };
    // The system page maps 1 to "OK" and 7 to "Close"; id 0 and ids such as 16, 40 and 42 have no
    // string, while 12 is empty but present.
    const Case Cases[] = {
        {0, u"<null>"}, {1, u"OK"}, {7, u"Close"}, {12, u""}, {14, u" "},
        {16, u"<null>"}, {40, u"<null>"}, {41, u"..."}, {42, u"<null>"},
    };
    for (const Case& c : Cases) {
        EXPECT_EQ(Text(KexResourceManager::LookupString(c.Id)), c.Text) << c.Id;
    }

    static const KEXCHAR kHello[] = {'H', 'i', 0};
    static const KEXCHAR kHallo[] = {'H', 'a', 'l', 'l', 'o', 0};
    static const KEXCHAR* const kEnglish[] = {kHello, nullptr};
    static const KEXCHAR* const kGerman[] = {kHallo, nullptr};
    static const KEXCHAR* const* const kTwo[] = {kEnglish, kGerman};
    static const KEXCHAR* const* const kOne[] = {kEnglish};
    // Page fields as used here: first id, last id, language count, per-language arrays indexed by
    // id minus first id, and a next link. With language 1, id 100 reads kTwo[1][0] = "Hallo", and
    // id 101 reads kTwo[1][1], which is null.
    KexStringTablePage Two = {100, 101, 2, kTwo, nullptr};
    KexStringTablePage One = {200, 200, 1, kOne, nullptr};
    KexResourceManager::AddResource(&Two, FALSE);
    KexResourceManager::AddResource(&One, FALSE);

    // A language index at or beyond a page's language count falls back to language 0: page One has
    // one language, and language 2 on page Two yields "Hi".
    KexResourceManager::SetCurrentLanguage(1);
    EXPECT_EQ(Text(KexResourceManager::LookupString(100)), u"Hallo");
    EXPECT_EQ(Text(KexResourceManager::LookupString(101)), u"<null>");
    EXPECT_EQ(Text(KexResourceManager::LookupString(200)), u"Hi");  // one language: 0
    EXPECT_EQ(Text(KexResourceManager::LookupString(7)), u"Close");
    KexResourceManager::SetCurrentLanguage(2);
    EXPECT_EQ(Text(KexResourceManager::LookupString(100)), u"Hi");
}

TEST_F(ManagerTest, StringPagesWithTheSameFirstIdReplaceOnlyWithDeleteOld)
{
    static const KEXCHAR kOld[] = {'o', 'l', 'd', 0};
    static const KEXCHAR kNew[] = {'n', 'e', 'w', 0};
    static const KEXCHAR* const kOldIds[] = {kOld};
    static const KEXCHAR* const kNewIds[] = {kNew};
    static const KEXCHAR* const* const kOldTable[] = {kOldIds};
    static const KEXCHAR* const* const kNewTable[] = {kNewIds};
    KexStringTablePage Old = {300, 300, 1, kOldTable, nullptr};
    KexStringTablePage New = {300, 300, 1, kNewTable, nullptr};

    KexResourceManager::AddResource(&Old, FALSE);
    // Without DeleteOld, both pages with first id 300 stay installed and the one added first
    // answers the lookup.
    KexResourceManager::AddResource(&New, FALSE);
    EXPECT_EQ(Text(KexResourceManager::LookupString(300)), u"old");
    KexResourceManager::AddResource(&New, TRUE);  // removes the first (old) page
    EXPECT_EQ(Text(KexResourceManager::LookupString(300)), u"new");

    // The system page shadows an overlapping page; DeleteOld with FirstSID 1
    // removes the system page itself.
    static const KEXCHAR* const kShadowIds[] = {kNew, kNew};
    static const KEXCHAR* const* const kShadowTable[] = {kShadowIds};
    // Shadow covers ids 1 and 2, which the system page also covers, so the system page answers id
    // 1 until it is removed.
    KexStringTablePage Shadow = {1, 2, 1, kShadowTable, nullptr};
    KexResourceManager::AddResource(&Shadow, FALSE);
    EXPECT_EQ(Text(KexResourceManager::LookupString(1)), u"OK");
    KexResourceManager::AddResource(&Shadow, TRUE);
    EXPECT_EQ(Text(KexResourceManager::LookupString(1)), u"new");
    // With the system page gone, ids outside Shadow's range, such as 7, have no string.
    EXPECT_EQ(Text(KexResourceManager::LookupString(7)), u"<null>");
}

TEST_F(ManagerTest, InstallingATableSetsEveryEntryAndPostsOneChange)
{
    KexBitmap* pA = NewBitmap(3);
    KexBitmap* pB = NewBitmap(4);
    // Bitmap and font lists end at an entry with a null pointer; the colour list ends at the entry
    // with id 0, so id 91 after it is never installed.
    const KexBitmapTableEntry Bitmaps[] = {{pA, 70, 0}, {pB, 70, 0}, {nullptr, 0, 0}};
    const KexFontTableEntry Fonts[] = {{&MenuFont, 32, 0}, {&SysFont, 33, 0}, {nullptr, 0, 0}};
    const KexColorTableEntry Colors[] = {{0xFF010203, 90}, {0xFF040506, 120}, {0xFFFFFFFF, 0},
                                         {0xFF070809, 91}};
    KexResourceTable Table = {nullptr, Fonts, Bitmaps, Colors, nullptr, nullptr};
    // Installing the whole table posts a single PM_RESOURCE_CHANGE rather than one per entry.
    KexResourceManager::InstallResourcesFromTable(&Table, FALSE);

    EXPECT_EQ(KexResourceManager::GetBitmap(70), pB);  // the last frame wins
    EXPECT_EQ(KexResourceManager::GetFont(32), &MenuFont);
    EXPECT_EQ(KexResourceManager::GetFont(33), &SysFont);
    EXPECT_EQ(KexResourceManager::GetColor(90), 0xFF010203u);
    EXPECT_EQ(KexResourceManager::GetColor(120), 0xFF040506u);
    EXPECT_EQ(KexResourceManager::GetColor(91), 0xFF000000u);  // after the terminator
    ASSERT_EQ(KexHostPostedChanges().size(), 1u);
    EXPECT_EQ(KexHostPostedChanges()[0], PM_RESOURCE_CHANGE);

    // The terminator comes first, so nothing is installed and id 5 keeps its default colour; a
    // change is still posted.
    const KexColorTableEntry Empty[] = {{0xFFFFFFFF, 0}, {0xFF00FF00, 5}};
    KexResourceTable EmptyTable = {nullptr, nullptr, nullptr, Empty, nullptr, nullptr};
    KexResourceManager::InstallResourcesFromTable(&EmptyTable, FALSE);
    EXPECT_EQ(KexResourceManager::GetColor(5), 0xFFBF00BFu);
    EXPECT_EQ(KexHostPostedChanges().size(), 2u);

    // pA was overwritten without DeleteOld, so the test frees it itself; DestroyBitmap frees pB.
    KexResourceManager::FreeBitmap(pA);  // the first frame is not installed
    KexResourceManager::DestroyBitmap(70);
}

TEST_F(ManagerTest, LanguageNames)
{
    // The names are writable arrays so the test can change one afterwards and show that the
    // manager copied it.
    char English[] = "English";
    char German[] = "Deutsch";
    // Before SetNumLanguages there is no name list, so setting a name fails even though the count
    // reports one language.
    EXPECT_FALSE(KexResourceManager::SetLanguageName(0, English));  // no list yet
    EXPECT_EQ(KexResourceManager::GetNumLanguages(), 1u);

    KexResourceManager::SetNumLanguages(2);
    EXPECT_TRUE(KexResourceManager::SetLanguageName(0, English));
    EXPECT_TRUE(KexResourceManager::SetLanguageName(1, German));
    EXPECT_TRUE(KexResourceManager::SetLanguageName(1, English));  // replaces
    // With two languages, index 2 is out of range, and a null name is rejected.
    EXPECT_FALSE(KexResourceManager::SetLanguageName(2, German));
    EXPECT_FALSE(KexResourceManager::SetLanguageName(0, nullptr));
    English[0] = 'X';  // the manager holds its own copy
    EXPECT_STREQ(KexResourceManager::GetLanguageName(0), "English");
    EXPECT_STREQ(KexResourceManager::GetLanguageName(1), "English");

    // A count of zero drops the list, so any later name is refused.
    KexResourceManager::SetNumLanguages(0);
    EXPECT_EQ(KexResourceManager::GetNumLanguages(), 0u);
    EXPECT_FALSE(KexResourceManager::SetLanguageName(0, German));
}

}  // namespace

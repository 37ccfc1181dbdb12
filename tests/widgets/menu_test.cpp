// Menus: order and size from a description, layout, submenu placement near
// the screen's edges, the reports of plain, check and dot entries to the
// owner, and taps through the pen in pop-up and non-focus menus.
#include <string>

#include "WidgetTestSupport.h"
#include "widgets/KexMenuButton.h"

using namespace kextest;

namespace {

const KEXCHAR* K(const char16_t* s) { return reinterpret_cast<const KEXCHAR*>(s); }

KexMenuDescription Sub[] = {
    {K(u"S3"), 23, STYLE_ENABLED, NULL},
    {K(u"S2"), 22, STYLE_ENABLED, NULL},
    {K(u"S1"), 21, STYLE_ENABLED, NULL},
    {NULL, 0, 0, NULL},
};

// Shown top to bottom: Check, -, Dot A, Dot B, -, Dot C, Plain, Zero, More.
KexMenuDescription Items[] = {
    {K(u"More"), 0, STYLE_ENABLED, Sub},
    {K(u"Zero"), 0, STYLE_ENABLED, NULL},
    {K(u"Plain"), 5, STYLE_ENABLED, NULL},
    {K(u"Dot C"), 4, STYLE_ENABLED | MB_DOTABLE | MB_DOTTED, NULL},
    {NULL, 0, MB_SEPARATOR, NULL},
    {K(u"Dot B"), 3, STYLE_ENABLED | MB_DOTABLE, NULL},
    {K(u"Dot A"), 2, STYLE_ENABLED | MB_DOTABLE | MB_DOTTED, NULL},
    {NULL, 0, MB_SEPARATOR, NULL},
    {K(u"Check"), 1, STYLE_ENABLED | MB_CHECKABLE, NULL},
    {NULL, 0, 0, NULL},
};

class Menus : public WidgetFixture {
protected:
    void SetUp() override
    {
        KexWindow* w = Screen();
        owner = new Probe(KexRect(0, 200, 100, 271), 77);
        w->Add(owner, TRUE);
        fw.Pump();
    }
    KexMenu* Open(KexMenuDescription* d, KEXBOOL Popup, int x, int y)
    {
        KexMenu* m = new KexMenu(d, Popup);
        m->SetOwner(owner);
        KexRect r = m->GetMinSize();
        r.MoveTo(x, y);
        KexMessage Size(m, PM_SIZE);
        Size.Rect = r;
        m->Message(Size);
        fw.PM()->Add(m, TRUE);
        fw.Pump();
        return m;
    }
    KexMenuButton* Entry(KexMenu* m, const char16_t* text)
    {
        for (KexThing* p = m->First(); p; p = p->Next()) {
            const KEXCHAR* t = static_cast<KexMenuButton*>(p)->DataGet();
            if (t && KexStrCmp(t, K(text)) == 0) return static_cast<KexMenuButton*>(p);
        }
        return nullptr;
    }
    void Press(KexThing* e)
    {
        KexMessage m(e, PM_LBUTTONDOWN);
        m.Point.Set(e->GetReal().Left + 5, e->GetReal().Top + 3);
        e->Message(m);
        fw.Pump();
    }
    Probe* owner = nullptr;
};

TEST_F(Menus, DescriptionIsShownBottomUp)
{
    KexMenu* m = Open(Items, FALSE, 50, 40);
    std::vector<std::u16string> shown;
    for (KexThing* p = m->First(); p; p = p->Next()) {
        const KEXCHAR* t = static_cast<KexMenuButton*>(p)->DataGet();
        shown.push_back(t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"-");
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Check", u"-", u"Dot A", u"Dot B", u"-", u"Dot C",
                                                  u"Plain", u"Zero", u"More"}));
    KexThing* sep = m->First()->Next();
    EXPECT_EQ(sep->GetSignals(), 0);
    EXPECT_FALSE(sep->StatusIs(STAT_ACCEPTS_POINTER));
}

// E1, E2, a separator and E3, in the menu font (13 rows high; 'A' 7 and
// the digits 6 pixels wide): texts 40, 60 and 50 wide. Worked by hand: the
// widest entry is 60 + 41 = 101, the menu 107 wide; entries of 16, 7, 16 and
// 16 rows (55) make it 62 high, and each entry is 103 wide from two pixels in.
TEST_F(Menus, SizeAndLayoutFollowTheTextsInTheMenuFont)
{
    KexMenuDescription Worked[] = {
        {K(u"AAAA00"), 1, STYLE_ENABLED, NULL},      // E1: 4 x 7 + 2 x 6 = 40
        {K(u"0000000000"), 2, STYLE_ENABLED, NULL},  // E2: 10 x 6 = 60
        {NULL, 0, MB_SEPARATOR, NULL},
        {K(u"AA000000"), 3, STYLE_ENABLED, NULL},    // E3: 2 x 7 + 6 x 6 = 50
        {NULL, 0, 0, NULL},
    };
    KexMenu* m = Open(Worked, FALSE, 50, 40);
    EXPECT_EQ(m->GetReal(), KexRect(50, 40, 156, 101));
    // Top to bottom: E3, the separator, E2, E1; the shadow row is 101.
    const KexRect Entries[] = {KexRect(52, 42, 154, 57), KexRect(52, 58, 154, 64), KexRect(52, 65, 154, 80),
                               KexRect(52, 81, 154, 96)};
    KexThing* p = m->First();
    for (const KexRect& e : Entries) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetReal(), e) << e.Top;
        p = p->Next();
    }
    EXPECT_EQ(p, nullptr);
}

// A submenu of 80 x 60 pixels (texts 6 and 33 wide, 3 x 7 + 6 for its
// frame: 6 + 41 + 6 wide and 16 + 7 + 7 + 7 + 16 + 7 high) on the 480 x 272
// screen, placed as worked out by hand.
TEST_F(Menus, SubmenuOpensBesideItsEntryAndStaysOnTheScreen)
{
    KexMenuDescription Sized[] = {
        {K(u"0"), 22, STYLE_ENABLED, NULL},      // 6 wide
        {NULL, 0, MB_SEPARATOR, NULL},
        {NULL, 0, MB_SEPARATOR, NULL},
        {NULL, 0, MB_SEPARATOR, NULL},
        {K(u"AAA00"), 21, STYLE_ENABLED, NULL},  // 3 x 7 + 2 x 6 = 33 wide
        {NULL, 0, 0, NULL},
    };
    KexMenuDescription One[] = {{K(u"More"), 0, STYLE_ENABLED, Sized}, {NULL, 0, 0, NULL}};
    KexMenu* m = new KexMenu(One, FALSE);
    KexMenuButton* e = static_cast<KexMenuButton*>(m->First());
    EXPECT_EQ(e->SubMenu()->GetMinSize(), KexRect(0, 0, 79, 59));
    struct Case {
        KexRect entry, placed;
    } cases[] = {
        // Beside, over the entry's last column, four rows higher.
        {KexRect(100, 50, 150, 68), KexRect(150, 46, 229, 105)},
        // Past the right edge (470 to 549): on the left, by 51 + 80 + 1.
        {KexRect(420, 100, 470, 118), KexRect(338, 96, 417, 155)},
        // Past the bottom (226 to 285): up by 15, one row above the last.
        {KexRect(200, 230, 300, 248), KexRect(300, 211, 379, 270)},
        // Its bottom exactly on the last row (212 to 271): still up by one.
        {KexRect(200, 216, 300, 234), KexRect(300, 211, 379, 270)},
    };
    for (const Case& c : cases) {
        e->Resize(c.entry);
        Press(e);
        KexMenu* s = e->SubMenu();
        ASSERT_TRUE(e->IsSubMenuOpen());
        EXPECT_EQ(s->Parent(), fw.PM());
        EXPECT_EQ(s->GetReal(), c.placed) << c.entry.Left << "," << c.entry.Top;
        Press(e);  // pressing an entry whose submenu is open does nothing
        EXPECT_EQ(s->Parent(), fw.PM());
        e->CloseMenu();
        EXPECT_EQ(s->Parent(), nullptr);
    }
    // A recursive search through the menu reaches the closed submenu's entries.
    EXPECT_NE(m->Find(22, TRUE), nullptr);
    delete m;
}

TEST_F(Menus, ChosenEntriesReportToTheOwner)
{
    KexMenu* m = Open(Items, FALSE, 50, 20);
    KexMenuButton* check = Entry(m, u"Check");
    Press(check);
    EXPECT_TRUE(check->IsChecked());
    Press(check);
    EXPECT_FALSE(check->IsChecked());
    Press(Entry(m, u"Dot B"));
    EXPECT_TRUE(Entry(m, u"Dot B")->IsDotted());
    EXPECT_FALSE(Entry(m, u"Dot A")->IsDotted());
    EXPECT_TRUE(Entry(m, u"Dot C")->IsDotted());  // another group, between other separators
    Press(Entry(m, u"Plain"));
    Press(Entry(m, u"Zero"));  // id 0: chosen, but reports nothing
    EXPECT_EQ(owner->mSignals, (std::vector<KEXUSHORT>{KexSignalType(1, PSF_CHECK_ON), KexSignalType(1, PSF_CHECK_OFF),
                                                      KexSignalType(3, PSF_DOT_ON), KexSignalType(5, PSF_CLICKED)}));
    // Choosing moves the focus to the owner.
    EXPECT_EQ(fw.PM()->GetCurrentThing(), owner);
}

TEST_F(Menus, PopupTapReportsOnceAndTheMenuCloses)
{
    KexMenu* m = Open(Items, TRUE, 150, 20);
    EXPECT_TRUE(m->StatusIs(STAT_CURRENT));
    EXPECT_TRUE(Entry(m, u"Check")->IsPointerOver());  // first enabled entry highlighted
    const KexRect& r = Entry(m, u"Plain")->GetReal();
    Tap(r.Left + 10, r.Top + 3);
    EXPECT_EQ(owner->mSignals, std::vector<KEXUSHORT>{KexSignalType(5, PSF_CLICKED)});
    EXPECT_EQ(m->Parent(), nullptr);  // closed, kept for the next time
    delete m;
}

TEST_F(Menus, NonFocusMenuReportsThePressOrTheReleaseAfterSliding)
{
    KexMenu* m = Open(Items, FALSE, 150, 20);
    const KexRect a = Entry(m, u"Plain")->GetReal();
    Tap(a.Left + 10, a.Top + 3);  // press and release on one entry: one report
    EXPECT_EQ(owner->mSignals, std::vector<KEXUSHORT>{KexSignalType(5, PSF_CLICKED)});
    EXPECT_EQ(m->Parent(), fw.PM());  // stays open
    owner->Clear();
    // Pressing on a separator (the pointer passes to the menu), sliding onto
    // an entry and lifting there chooses that entry.
    const KexRect sep = m->First()->Next()->GetReal();
    const KexRect c = Entry(m, u"Check")->GetReal();
    Down(sep.Left + 10, sep.Top + 3);
    Move(c.Left + 10, c.Top + 3);
    Move(c.Left + 11, c.Top + 3);
    Up(c.Left + 11, c.Top + 3);
    EXPECT_EQ(owner->mSignals, std::vector<KEXUSHORT>{KexSignalType(1, PSF_CHECK_ON)});
}

}  // namespace

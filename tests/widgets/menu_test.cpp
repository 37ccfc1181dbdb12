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

TEST_F(Menus, DescriptionIsShownBottomUpAndSizedFromTheFont)
{
    KexMenu* m = Open(Items, FALSE, 50, 40);
    std::vector<std::u16string> shown;
    for (KexThing* p = m->First(); p; p = p->Next()) {
        const KEXCHAR* t = static_cast<KexMenuButton*>(p)->DataGet();
        shown.push_back(t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"-");
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Check", u"-", u"Dot A", u"Dot B", u"-", u"Dot C",
                                                  u"Plain", u"Zero", u"More"}));
    const KexFont* f = KexResourceManager::GetFont(FID_MENU);
    int th = fw.Screen()->TextHeight(f);
    int widest = 0;
    for (const char16_t* s : {u"Check", u"Dot A", u"Dot B", u"Dot C", u"Plain", u"Zero", u"More"})
        widest = std::max<int>(widest, fw.Screen()->TextWidth(K(s), f));
    const KexRect& r = m->GetReal();
    EXPECT_EQ(r.Width(), widest + 41 + 6);
    EXPECT_EQ(r.Height(), 7 * (th + 3) + 2 * 7 + 7);
    // Entries stack from two rows below the top, each the menu's width less 4.
    int top = r.Top + 2;
    for (KexThing* p = m->First(); p; p = p->Next()) {
        EXPECT_EQ(p->GetReal().Top, top);
        EXPECT_EQ(p->GetReal().Left, r.Left + 2);
        EXPECT_EQ(p->GetReal().Width(), r.Width() - 4);
        top = p->GetReal().Bottom + 1;
    }
    EXPECT_EQ(r.Bottom, top - 1 + 5);  // the shadow row
    KexThing* sep = m->First()->Next();
    EXPECT_EQ(sep->GetSignals(), 0);
    EXPECT_FALSE(sep->StatusIs(STAT_ACCEPTS_POINTER));
    EXPECT_EQ(sep->GetReal().Height(), 7);
}

TEST_F(Menus, SubmenuOpensBesideItsEntryAndStaysOnTheScreen)
{
    KexMenuDescription One[] = {{K(u"More"), 0, STYLE_ENABLED, Sub}, {NULL, 0, 0, NULL}};
    KexMenu* m = new KexMenu(One, FALSE);
    KexMenuButton* e = static_cast<KexMenuButton*>(m->First());
    KexRect size = e->SubMenu()->GetMinSize();
    int H = size.Height(), W = size.Width();
    struct Case {
        KexRect entry;
        int left, top;
    } cases[] = {
        {KexRect(100, 50, 150, 68), 150, 46},                    // beside, four rows higher
        {KexRect(420, 100, 470, 118), 417 - W + 1, 96},          // past the right edge: on the left
        {KexRect(200, 230, 300, 248), 300, 270 - H + 1},         // past the bottom: one row above it
        {KexRect(200, 276 - H, 300, 294 - H), 300, 270 - H + 1}, // bottom exactly on the last row
    };
    for (const Case& c : cases) {
        e->Resize(c.entry);
        Press(e);
        KexMenu* s = e->SubMenu();
        ASSERT_TRUE(e->IsSubMenuOpen());
        EXPECT_EQ(s->Parent(), fw.PM());
        EXPECT_EQ(s->GetReal(), KexRect(c.left, c.top, c.left + W - 1, c.top + H - 1))
            << c.entry.Left << "," << c.entry.Top;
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

// Golden pictures of the widget gallery: every page, and the states that
// need the pen or the timer (an open menu with its submenu, a scrolled text,
// a window fading and one sliding in, moved sliders, a scrolled list), drawn by the 32-bit renderer with the
// resources of the built gallery.kxr and compared pixel for pixel with the
// PNGs in tests/widgets/golden/. A mismatch writes <name>_err.png beside the
// reference; KEX_UPDATE_GOLDENS=1 rewrites the references.
#include <cstdio>
#include <cstdlib>

#include "WidgetTestSupport.h"
#include "gallery/gallery.h"
#include "tests/support/Golden.h"
#include "tests/support/HostFile.h"
#include "widgets/KexListBox.h"
#include "widgets/KexScroll.h"
#include "widgets/KexSlider.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTransition.h"

using namespace kextest;

namespace {

// The middle of the navigation button of a page.
int NavX(int Page)
{
    return 3 + GALLERY_NAV_PITCH * Page + GALLERY_NAV_PITCH / 2;
}

class Gallery : public WidgetFixture {
protected:
    void SetUp() override
    {
        HostFile File(KEX_RESOURCE_FILE);
        ASSERT_TRUE(File.IsOpen()) << KEX_RESOURCE_FILE;
        ASSERT_TRUE(KexResourceManager::LoadResourceFile(&File, 0));
        KexResourceTable* pTable = KexResourceManager::GetResourceTable(0);
        ASSERT_NE(pTable, nullptr);
        KexResourceManager::InstallResourcesFromTable(pTable, 0);
        fw.Pump();
        main = new gallery_main();
        fw.PM()->Add(main, TRUE);
        Settle();
    }
    void Settle()
    {
        fw.Pump();
        Redraw();
    }
    void Page(KEXINT n)
    {
        Tap(NavX(n), 255);
        Settle();
        ASSERT_EQ(main->Page(), n);
    }
    // Compares the composed frame with golden/<name>.png.
    void Check(const std::string& Name)
    {
        Settle();
        EXPECT_TRUE(MatchesGolden(fw.Screen()->mFrame, 480, 272, std::string(KEX_GOLDEN_DIR) + "/" + Name + ".png"));
    }
    gallery_main* main = nullptr;
};

TEST_F(Gallery, ButtonsPage)
{
    Check("gallery_buttons");
    // Holding the repeating button counts on the press and on timer 1: the
    // first repeat after 8 ticks, the next after 4 more.
    Down(80, 205);
    for (int t = 0; t < 12; t++) Tick();
    Up(80, 205);
    Check("gallery_buttons_repeat");
}

TEST_F(Gallery, TextPageAndItsScrollingBox)
{
    Page(PAGE_TEXT);
    Check("gallery_text");
    // The long box has grown a scroll bar; two taps on its down arrow.
    KexThing* pPage = main->pPAGE;
    KexTextBox* pLong = nullptr;
    for (KexThing* p = pPage->First(); p; p = p->Next())
        if (p->Type() == OBJ_TEXT_BOX && p->GetReal().Left == 368) pLong = static_cast<KexTextBox*>(p);
    ASSERT_NE(pLong, nullptr);
    ASSERT_NE(pLong->VScroll(), nullptr);
    const KexRect& Bar = pLong->VScroll()->GetReal();
    Tap(Bar.Left + 8, Bar.Bottom - 4);
    Tap(Bar.Left + 8, Bar.Bottom - 4);
    EXPECT_EQ(pLong->TopLine(), 2);
    Check("gallery_text_scrolled");
}

TEST_F(Gallery, ScrollPage)
{
    Page(PAGE_SCROLL);
    Check("gallery_scroll");
}

TEST_F(Gallery, MenusPageWithTheMenuAndSubmenuOpen)
{
    Page(PAGE_MENUS);
    Check("gallery_menus");
    Tap(330, 25);  // "Open menu"
    Settle();
    // The pen slides onto "More", which opens its submenu.
    KexThing* pMenu = fw.PM()->First();
    ASSERT_EQ(pMenu->Type(), OBJ_MENU);
    KexThing* pMore = nullptr;
    for (KexThing* p = pMenu->First(); p; p = p->Next())
        if (p->Type() == OBJ_MENU_BUTTON && static_cast<KexTextThing*>(p)->DataGet() &&
            static_cast<KexTextThing*>(p)->DataGet()[0] == 'M')
            pMore = p;
    ASSERT_NE(pMore, nullptr);
    Move(pMore->GetReal().Left + 10, pMore->GetReal().Top + 5);
    Move(pMore->GetReal().Left + 12, pMore->GetReal().Top + 5);
    Check("gallery_menus_open");
}

TEST_F(Gallery, DialogPage)
{
    Page(PAGE_DIALOG);
    Check("gallery_dialog");
}

TEST_F(Gallery, MotionPageMidwayAndAtRest)
{
    Page(PAGE_MOTION);
    for (int t = 0; t < 4; t++) Tick();
    Check("gallery_motion_midway");
    for (int t = 0; t < 10; t++) Tick();
    Check("gallery_motion_done");
}

TEST_F(Gallery, SliderPageAndADrag)
{
    Page(PAGE_SLIDER);
    Check("gallery_slider");
    // A tap on the track of the tenths slider, then a drag of the vertical
    // one to its top: the values beside them follow.
    Tap(60, 145);
    Down(455, 170);
    Move(455, 100);
    Move(455, 20);
    Up(455, 20);
    KexSlider* pHeight = nullptr;
    for (KexThing* p = main->pPAGE->First(); p; p = p->Next())
        if (p->Type() == OBJ_SLIDER && (static_cast<KexSlider*>(p)->GetStyle() & SLIDER_VERTICAL))
            pHeight = static_cast<KexSlider*>(p);
    ASSERT_NE(pHeight, nullptr);
    EXPECT_EQ(pHeight->GetValue(), 100);
    Check("gallery_slider_moved");
}

TEST_F(Gallery, ListPageChosenAndScrolled)
{
    Page(PAGE_LIST);
    Check("gallery_list");
    KexListBox* pList = nullptr;
    for (KexThing* p = main->pPAGE->First(); p; p = p->Next())
        if (p->Type() == OBJ_LIST_BOX) pList = static_cast<KexListBox*>(p);
    ASSERT_NE(pList, nullptr);
    // Drag the rows up by three, then choose the row under the pen.
    Down(100, 180);
    Move(100, 150);
    Move(100, 114);
    Up(100, 114);
    EXPECT_EQ(pList->TopItem(), 3);
    Tap(100, pList->GetClient().Top + pList->RowHeight() + 5);
    EXPECT_EQ(pList->GetSelected(), 4);
    Check("gallery_list_scrolled");
}

// Leaving pages with menus open and transitions running tears everything
// down cleanly: only the gallery stays on the presentation manager.
TEST_F(Gallery, PagesCanBeLeftInTheMiddleOfAnything)
{
    for (int round = 0; round < 2; round++) {
        Page(PAGE_MENUS);
        Tap(330, 25);        // the pop-up menu
        Tap(18 + 6, 16 + 6); // the window's system menu
        Page(PAGE_MOTION);
        Tick();
        Page(PAGE_DIALOG);
        Page(PAGE_TEXT);
        Page(PAGE_BUTTONS);
        Down(80, 205);       // hold the repeating button, lift the pen elsewhere
        Tick();
        Up(NavX(PAGE_SCROLL), 255);
        Page(PAGE_SLIDER);
        Down(150, 50);       // drag a slider, lift the pen elsewhere
        Move(250, 50);
        Up(NavX(PAGE_LIST), 255);
        Page(PAGE_LIST);
        Down(100, 100);      // drag the rows, lift the pen elsewhere
        Move(100, 160);
        Up(NavX(PAGE_SCROLL), 255);
        Page(PAGE_SCROLL);
        for (int t = 0; t < 12; t++) Tick();
    }
    fw.Pump();
    EXPECT_EQ(fw.PM()->First(), main);
    EXPECT_EQ(main->Next(), nullptr);
    EXPECT_EQ(main->Page(), PAGE_SCROLL);
}

}  // namespace

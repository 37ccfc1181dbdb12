// Every kind of widget draws the things it holds over itself: a thing
// placed in the middle of a widget shows in a full redraw of the screen, as
// it does in its own redraw (a widget that drew its own content after its
// children, or left them out, showed them only until the next full redraw).
#include <functional>
#include <string>

#include "WidgetTestSupport.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexDecoratedWindow.h"
#include "widgets/KexIcon.h"
#include "widgets/KexIconButton.h"
#include "widgets/KexListBox.h"
#include "widgets/KexMenuButton.h"
#include "widgets/KexSlider.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"
#include "widgets/KexTitle.h"

using namespace kextest;

namespace {

const KEXCHAR* K(const char16_t* s) { return reinterpret_cast<const KEXCHAR*>(s); }

KexMenuDescription Entry = {K(u"Entry"), 30, STYLE_ENABLED, NULL};

struct Kind {
    const char* Name;
    std::function<KexThing*(const KexRect&)> Make;
};

class Children : public WidgetFixture, public ::testing::WithParamInterface<Kind> {};

TEST_P(Children, AThingAWidgetHoldsShowsOverItInAFullRedraw)
{
    const KexRect Where(100, 60, 299, 159);
    const KEXCOLOR Colour = 0xFF13579Bu;
    KexWindow* w = Screen();
    KexThing* t = GetParam().Make(Where);
    t->Resize(Where);
    w->Add(t, TRUE);
    t->Add(new Patch(KexRect(190, 100, 209, 119), Colour), TRUE);
    fw.Pump();
    Redraw();
    EXPECT_EQ(Colour, fw.Screen()->SurfacePixel(200, 110)) << "its own redraw";
    fw.PM()->KexThing::Invalidate();
    Redraw();
    EXPECT_EQ(Colour, fw.Screen()->SurfacePixel(200, 110)) << "a full redraw";
}

const Kind Kinds[] = {
    {"window", [](const KexRect& r) -> KexThing* { return new KexWindow(r, FRAME_THIN); }},
    {"decorated_window",
     [](const KexRect& r) -> KexThing* {
         KexDecoratedWindow* d = new KexDecoratedWindow(FRAME_THICK);
         d->Resize(r);
         d->InitClient();
         d->Add(new KexTitle(K(u"Title"), STYLE_COPY_TEXT), TRUE);
         return d;
     }},
    {"text_box",
     [](const KexRect& r) -> KexThing* {
         KexTextBox* b = new KexTextBox(r, 0, 0, FRAME_THIN | STYLE_COPY_TEXT, 0);
         b->DataSet(K(u"Words over the whole box, line after line, wider than it is"));
         return b;
     }},
    {"list_box",
     [](const KexRect& r) -> KexThing* {
         KexListBox* l = new KexListBox(r, 0, STYLE_ENABLED | FRAME_THIN);
         for (int i = 0; i < 8; i++) l->AddItem(K(u"A row of the list"));
         l->SetSelected(2);
         return l;
     }},
    {"plain_button", [](const KexRect& r) -> KexThing* { return new KexButton(r, 0, 7, STYLE_ENABLED, 0); }},
    {"text_button",
     [](const KexRect& r) -> KexThing* { return new KexTextButton(r, K(u"Button"), 7, STYLE_ENABLED | STYLE_COPY_TEXT); }},
    {"icon_button", [](const KexRect& r) -> KexThing* { return new KexIconButton(r, 0, 7, STYLE_ENABLED); }},
    {"bitmap_button", [](const KexRect& r) -> KexThing* { return new KexBitmapButton(r, 0, 0, 0, 7, STYLE_ENABLED); }},
    {"menu_button", [](const KexRect& r) -> KexThing* { return new KexMenuButton(&Entry); }},
    {"icon", [](const KexRect& r) -> KexThing* { return new KexIcon(r, 0, 7, 0); }},
    {"slider", [](const KexRect& r) -> KexThing* { return new KexSlider(r, 7, STYLE_ENABLED, 0, 10, 1); }},
};
// Title and scroll bars are left out: they place what they hold themselves
// (their buttons and thumb), and their own tests draw those.

INSTANTIATE_TEST_SUITE_P(EveryKind, Children, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.Name); });

}  // namespace

// List boxes: rows and their scroll bar, a tap that selects and signals, a
// drag that scrolls and selects nothing, the bar's arrows and paging, rows
// removed under the selection, rows of the string table, and the drawing of
// the selected row, the icons and the texts beside them.
#include "WidgetTestSupport.h"
#include "widgets/KexListBox.h"
#include "widgets/KexScroll.h"
#include "widgets/KexScrollThumb.h"

using namespace kextest;

namespace {

const KEXUSHORT LIST_ID = 9;
const KEXUSHORT SELECTED = KexSignalType(LIST_ID, PSF_LIST_SELECT);
const KEXUINT ICON = 70;

const KEXCHAR* K(const char16_t* s) { return reinterpret_cast<const KEXCHAR*>(s); }

std::string Narrow(const KEXCHAR* s)
{
    std::string out;
    for (; s && *s; s++) out += static_cast<char>(*s);
    return out;
}

// A list at (100, 20, 299, 219) with a recessed frame: its client area is
// (102, 22, 297, 217), rows of 22 pixels (the 16-pixel icons and 3 above and
// below), eight of them in view.
class List : public WidgetFixture {
protected:
    void SetUp() override
    {
        pixels.assign(12 * 10, 0xFF00A000u);
        icon = {0, 32, 12, 10, 0, reinterpret_cast<KEXUBYTE*>(pixels.data())};
        KexResourceManager::AddResource(ICON, &icon, 0, FALSE);
    }
    void TearDown() override { KexResourceManager::AddResource(ICON, (const KexBitmap*)nullptr, 0, FALSE); }

    KexListBox* Make(int Rows, KEXULONG Style = STYLE_ENABLED)
    {
        host = new ScrollProbe(KexRect(0, 0, 479, 271));
        fw.PM()->Add(host, TRUE);
        KexListBox* l = new KexListBox(KexRect(100, 20, 299, 219), LIST_ID, FRAME_RECESSED | Style);
        host->Add(l, TRUE);
        for (int i = 0; i < Rows; i++) {
            std::u16string text = u"Row " + std::u16string(1, char16_t('A' + i));
            l->AddItem(reinterpret_cast<const KEXCHAR*>(text.c_str()));
        }
        fw.Pump();
        Redraw();
        return l;
    }
    std::vector<std::pair<long, long>> Selections()
    {
        fw.Pump();
        std::vector<std::pair<long, long>> out;
        for (const auto& r : host->Reports) {
            if (r.Type == SELECTED) out.push_back({r.New, r.Old});
        }
        host->Reports.clear();
        return out;
    }
    // The middle of row Index as it is shown now.
    int RowY(KexListBox* l, int Index) { return 22 + (Index - l->TopItem()) * 22 + 11; }

    ScrollProbe* host = nullptr;
    std::vector<KEXCOLOR> pixels;
    KexBitmap icon;
};

TEST_F(List, TheBarComesAndGoesWithTheRows)
{
    KexListBox* l = Make(8);
    EXPECT_EQ(8, l->VisibleRows());
    EXPECT_EQ(nullptr, l->VScroll()) << "eight rows fit";
    l->AddItem(K(u"Row I"));
    ASSERT_NE(nullptr, l->VScroll());
    EXPECT_EQ(281, l->GetClient().Right) << "the bar takes its strip";
    l->SetTopItem(5);
    EXPECT_EQ(1, l->TopItem()) << "the rows fill the view";
    l->RemoveItem(0);
    EXPECT_EQ(nullptr, l->VScroll());
    EXPECT_EQ(297, l->GetClient().Right);
    EXPECT_EQ(0, l->TopItem());
    l->Clear();
    EXPECT_EQ(0, l->ItemCount());
    EXPECT_EQ(nullptr, l->ItemText(0));
}

TEST_F(List, ATapSelectsARowAndTellsTheParent)
{
    KexListBox* l = Make(5);
    Tap(150, RowY(l, 2));
    EXPECT_EQ(2, l->GetSelected());
    Tap(150, RowY(l, 4));
    Tap(150, RowY(l, 4));  // again: the parent hears it again
    Tap(150, 200);         // below the last row: nothing
    // Pressed on one row and lifted on another: no choice.
    Down(150, RowY(l, 0));
    Up(150, RowY(l, 1));
    EXPECT_EQ(4, l->GetSelected());
    EXPECT_EQ(Selections(), (std::vector<std::pair<long, long>>{{2, -1}, {4, 2}, {4, 4}}));
    EXPECT_EQ(0, fw.PM()->PointerCaptures());
    // The program's own choice is not signalled.
    l->SetSelected(1);
    l->SetSelected(17);
    EXPECT_EQ(-1, l->GetSelected());
    EXPECT_TRUE(Selections().empty());
}

TEST_F(List, DraggingTheRowsScrollsThemAndChoosesNothing)
{
    KexListBox* l = Make(20);
    Down(150, 200);
    Move(150, 197);  // within the slack: still a tap
    EXPECT_FALSE(l->Dragging());
    Move(150, 150);  // 50 pixels up: two rows, to the nearest
    EXPECT_TRUE(l->Dragging());
    EXPECT_EQ(2, l->TopItem());
    Move(150, 420);  // far down: back to the first row
    EXPECT_EQ(0, l->TopItem());
    Move(150, -300);  // far up: the last rows fill the view
    EXPECT_EQ(12, l->TopItem());
    Up(150, -300);
    EXPECT_EQ(-1, l->GetSelected());
    EXPECT_TRUE(Selections().empty());
    // The bar's position follows the rows.
    ASSERT_NE(nullptr, l->VScroll());
    EXPECT_EQ(12, l->VScroll()->GetScrollInfo().Current);
}

TEST_F(List, TheBarsArrowsAndTrackMoveTheRows)
{
    KexListBox* l = Make(20);
    ASSERT_NE(nullptr, l->VScroll());
    const KexRect bar = l->VScroll()->GetReal();
    Tap(bar.Left + 8, bar.Bottom - 4);  // down arrow
    Tap(bar.Left + 8, bar.Bottom - 4);
    EXPECT_EQ(2, l->TopItem());
    Tap(bar.Left + 8, bar.Bottom - 30);  // the track below the thumb: a page
    EXPECT_EQ(10, l->TopItem());
    Tap(bar.Left + 8, bar.Top + 4);  // up arrow
    EXPECT_EQ(9, l->TopItem());
    // The rows under the pen are the ones now shown.
    Tap(150, RowY(l, 9));
    EXPECT_EQ(9, l->GetSelected());
    // Choosing a row out of view brings it into view.
    l->SetSelected(19);
    EXPECT_EQ(12, l->TopItem());
    l->SetSelected(0);
    EXPECT_EQ(0, l->TopItem());
}

TEST_F(List, RemovedRowsTakeTheSelectionAlong)
{
    KexListBox* l = Make(6);
    l->SetSelected(3);
    l->RemoveItem(1);
    EXPECT_EQ(2, l->GetSelected());
    EXPECT_EQ("Row D", Narrow(l->ItemText(2)));
    l->RemoveItem(2);
    EXPECT_EQ(-1, l->GetSelected());
    l->RemoveItem(40);  // no such row
    EXPECT_EQ(4, l->ItemCount());
    // Rows of the string table are read when shown: they follow the language.
    l->AddItem(SID_CANCEL);
    EXPECT_EQ("Cancel", Narrow(l->ItemText(4)));
}

TEST_F(List, DisabledTakesNoChoiceButStillScrolls)
{
    KexListBox* l = Make(20, 0);
    Tap(150, RowY(l, 1));
    EXPECT_EQ(-1, l->GetSelected());
    const KexRect bar = l->VScroll()->GetReal();
    Tap(bar.Left + 8, bar.Bottom - 4);
    EXPECT_EQ(1, l->TopItem());
}

TEST_F(List, DrawsTheSelectedRowTheIconsAndTheTexts)
{
    KexListBox* l = Make(0);
    l->AddItem(K(u"Plain"));
    l->AddItem(K(u"With icon"), ICON);
    l->SetSelected(1);
    fw.Pump();
    Redraw();
    MemScreen* scr = fw.Screen();
    auto at = [&](int x, int y) { return scr->Pixel(x, y) & 0xFFFFFF; };
    const KEXCOLOR client = KexResourceManager::GetColor(CID_CLIENT) & 0xFFFFFF;
    const KEXCOLOR selected = KexResourceManager::GetColor(CID_HIGH_TEXT_BACK) & 0xFFFFFF;
    // Row 0 on the client colour, row 1 on the selection's.
    EXPECT_EQ(client, at(290, 30));
    EXPECT_EQ(selected, at(290, 52));
    EXPECT_EQ(client, at(290, 70)) << "no third row";
    // The icon: 12 x 10, in the icon column of row 1 (x 106, centred in 22 rows).
    EXPECT_EQ(0x00A000u, at(106, 44 + 6));
    EXPECT_EQ(0x00A000u, at(117, 44 + 15));
    EXPECT_EQ(selected, at(106, 44 + 17));
    // Both texts start after the icon column, the plain row's too.
    auto inked = [&](int y0, int y1, KEXCOLOR back) {
        int first = -1;
        for (int x = 102; x < 297 && first < 0; x++)
            for (int y = y0; y <= y1; y++)
                if (at(x, y) != back && !(x >= 106 && x <= 117 && y0 > 40)) {
                    first = x;
                    break;
                }
        return first;
    };
    for (int first : {inked(22, 43, client), inked(44, 65, selected)}) {
        EXPECT_GE(first, 106 + 12 + 4);
        EXPECT_LE(first, 106 + 12 + 6);
    }
}

// A thing the list holds lies over the rows: a full redraw paints it over
// them, as its own redraw does, and the selected row under it stays hidden.
TEST_F(List, AThingItHoldsLiesOverTheRows)
{
    KexListBox* l = Make(5);
    l->SetSelected(1);
    l->Add(new Patch(KexRect(150, 40, 180, 60), 0xFF2060A0u), TRUE);
    fw.Pump();
    Redraw();
    MemScreen* scr = fw.Screen();
    EXPECT_EQ(0xFF2060A0u, scr->Pixel(160, 50));  // over row 1
    fw.PM()->KexThing::Invalidate();
    Redraw();
    EXPECT_EQ(0xFF2060A0u, scr->Pixel(160, 50)) << "after a full redraw";
}

}  // namespace

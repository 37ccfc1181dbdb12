// Text box: line breaking with and without word wrap against fixed strings,
// line ends, long texts through the line-start cache, alignment on the
// screen, and scrolling that moves pixels and draws only the new lines.
#include <string>

#include "WidgetTestSupport.h"
#include "widgets/KexScroll.h"
#include "widgets/KexTextBox.h"

using namespace kextest;

namespace {

typedef std::u16string Text;

const KEXCHAR* K(const Text& t) { return reinterpret_cast<const KEXCHAR*>(t.c_str()); }

class TextBox : public WidgetFixture {
protected:
    // A frameless box whose lines may be MaxWidth pixels wide.
    KexTextBox* Make(const Text& t, KEXINT MaxWidth, KEXULONG Style, int Height = 200)
    {
        KexTextBox* b = new KexTextBox(KexRect(10, 10, 10 + MaxWidth + 3, 10 + Height - 1), 0, 7,
                                       FRAME_NONE | STYLE_COPY_TEXT | Style, 0);
        b->DataSet(K(t));
        return b;
    }
    KEXINT Width(const Text& t)
    {
        return fw.Screen()->TextWidth(K(t), KexResourceManager::GetFont(FID_TEXTBOX));
    }
    std::vector<Text> Lines(KexTextBox* b)
    {
        std::vector<Text> out;
        for (KEXINT i = 0; i < b->TotalLines(); i++) {
            KEXINT Len = 0;
            const KEXCHAR* p = b->GetLineStart(i, &Len);
            out.push_back(p ? Text(reinterpret_cast<const char16_t*>(p), Len) : u"<null>");
        }
        return out;
    }
};

TEST_F(TextBox, WrapBreaksAfterSpacesCommasAndHyphensAndInsideLongWords)
{
    struct Case {
        Text text;
        Text fits;  // the line may be as wide as this text, less one pixel
        KEXULONG style;
        std::vector<Text> lines;
    } cases[] = {
        {u"alpha beta gamma", u"alpha beta g", TB_WORD_WRAP, {u"alpha beta ", u"gamma"}},
        {u"one,two-three", u"one,two-t", TB_WORD_WRAP, {u"one,two-", u"three"}},
        {u"WWWWWWWWWW", u"WWWW", TB_WORD_WRAP, {u"WWW", u"WWW", u"WWW", u"W"}},
        {u"WW", u"", TB_WORD_WRAP, {u"W", u"W"}},  // a character wider than the box
        {u"alpha beta gamma", u"alpha", 0, {u"alpha beta gamma"}},  // no wrap: one line
        {u"a\r\nb\rc\nd", u"alpha", 0, {u"a", u"b", u"c", u"d"}},
        {u"ab cd\n\nef", u"ab c", TB_WORD_WRAP, {u"ab ", u"cd", u"", u"ef"}},
    };
    for (const Case& c : cases) {
        KexTextBox* b = Make(c.text, c.fits.empty() ? 1 : Width(c.fits), c.style);
        EXPECT_EQ(Lines(b), c.lines) << std::string(c.text.begin(), c.text.end());
        delete b;
    }
}

TEST_F(TextBox, LongTextsAreCountedAndReachedThroughTheCache)
{
    Text t;
    for (int i = 0; i < 120; i++) {
        t += u"L" + Text(1, (char16_t)('0' + i % 10));
        if (i < 119) t += u"\n";
    }
    KexTextBox* b = Make(t, 100, 0, 60);
    EXPECT_EQ(b->TotalLines(), 120);
    KexScrollInfo v;
    b->GetVScrollInfo(&v);
    EXPECT_EQ(v.Max, 119);
    EXPECT_EQ(v.Visible, b->VisibleLines());
    // Lines far past the first cache window, then back before it.
    for (int line : {110, 119, 3, 57, 0}) {
        KEXINT Len = 0;
        const KEXCHAR* p = b->GetLineStart(line, &Len);
        ASSERT_NE(p, nullptr) << line;
        EXPECT_EQ(Len, 2);
        EXPECT_EQ(p[1], (KEXCHAR)('0' + line % 10)) << line;
        EXPECT_EQ(p - b->DataGet(), line * 3);
    }
    EXPECT_EQ(b->GetLineStart(120, nullptr), nullptr);
    b->SetTopLine(500);  // clamped so that the last line is the last visible one
    EXPECT_EQ(b->TopLine(), 120 - b->VisibleLines());
    delete b;
}

KexRect Ink(MemScreen* s, const KexRect& Area, KEXCOLOR Back);

// Bounds of the pixels that differ from the background inside Area.
KexRect Ink(MemScreen* s, const KexRect& Area, KEXCOLOR Back)
{
    KexRect r(10000, 10000, -1, -1);
    for (int y = Area.Top; y <= Area.Bottom; y++)
        for (int x = Area.Left; x <= Area.Right; x++)
            if (s->SurfacePixel(x, y) != Back) {
                r.Left = std::min<int>(r.Left, x);
                r.Right = std::max<int>(r.Right, x);
                r.Top = std::min<int>(r.Top, y);
                r.Bottom = std::max<int>(r.Bottom, y);
            }
    return r;
}

TEST_F(TextBox, AlignmentPlacesEachLineInTheClientArea)
{
    Screen();
    KEXCOLOR Back = KexResourceManager::GetColor(CID_CLIENT);
    struct Case {
        KEXULONG style;
    } cases[] = {{0}, {JUSTIFY_CENTER}, {JUSTIFY_RIGHT}};
    std::vector<KexRect> ink;
    for (const Case& c : cases) {
        KexTextBox* b = Make(u"WW", 200, c.style, 40);
        fw.PM()->First()->Add(b, TRUE);
        fw.Pump();
        Redraw();
        ink.push_back(Ink(fw.Screen(), b->GetClient(), Back));
        const KexRect& cl = b->GetClient();
        SCOPED_TRACE(c.style);
        ASSERT_GE(ink.back().Right, ink.back().Left);
        if (c.style == JUSTIFY_CENTER) {
            int left = ink.back().Left - cl.Left, right = cl.Right - ink.back().Right;
            EXPECT_LE(std::abs(left - right), 2);
        }
        b->Parent()->Destroy(b);
        fw.Pump();
        Redraw();
    }
    EXPECT_LE(ink[0].Left, 10 + 2 + 1);   // left: at the inner margin
    EXPECT_GE(ink[2].Right, 10 + 203 - 2 - 4);  // right: at the inner margin
    EXPECT_LT(ink[0].Left, ink[1].Left);
    EXPECT_LT(ink[1].Left, ink[2].Left);
    // The same glyphs wherever they are placed.
    EXPECT_EQ(ink[0].Width(), ink[1].Width());
    EXPECT_EQ(ink[1].Width(), ink[2].Width());
}

TEST_F(TextBox, EmptyTextDrawsOnlyTheBackground)
{
    Screen();
    KexTextBox* b = new KexTextBox(KexRect(20, 20, 120, 80), 0, 0, FRAME_THIN, 0);
    fw.PM()->First()->Add(b, TRUE);
    fw.Pump();
    Redraw();
    EXPECT_EQ(b->DataGet(), nullptr);
    EXPECT_EQ(b->TotalLines(), 0);
    KexRect ink = Ink(fw.Screen(), b->GetClient(), KexResourceManager::GetColor(CID_CLIENT));
    EXPECT_LT(ink.Right, ink.Left);  // nothing but background inside the frame
}

// Lines wider than the box grow a horizontal bar; scrolling by pixels moves
// every line to the left.
TEST_F(TextBox, WideLinesScrollSidewaysWithTheirBar)
{
    KexWindow* w = Screen();
    KexTextBox* b = new KexTextBox(KexRect(10, 10, 109, 89), 0, 0, FRAME_THIN | STYLE_COPY_TEXT, 0);
    b->SetScrollMode(WSM_AUTOHSCROLL);
    b->DataSet(K(u"a line much wider than the box\nWW"));
    w->Add(b, TRUE);
    fw.Pump();
    Redraw();
    ASSERT_NE(b->HScroll(), nullptr);
    EXPECT_EQ(b->GetClient().Bottom, 88 - 16);
    KexScrollInfo h;
    b->GetHScrollInfo(&h);
    EXPECT_EQ(h.Max, b->WidestLine() + 2);
    EXPECT_GT(h.Max - h.Min, h.Visible);
    KEXCOLOR Back = KexResourceManager::GetColor(CID_CLIENT);
    int lh = b->LineHeight();
    KexRect second(b->GetClient().Left, b->GetClient().Top + 2 + lh, b->GetClient().Right,
                   b->GetClient().Top + 1 + 2 * lh);
    KexRect before = Ink(fw.Screen(), second, Back);
    // The right arrow steps by a sixteenth of the client width, plus one.
    const KexRect& bar = b->HScroll()->GetReal();
    Down(bar.Right - 4, bar.Top + 4);
    Up(bar.Right - 4, bar.Top + 4);
    Redraw();
    int step = b->GetClient().Width() / 16 + 1;
    EXPECT_EQ(b->LeftOffset(), step);
    KexRect after = Ink(fw.Screen(), second, Back);
    EXPECT_EQ(after.Right, before.Right - step);
    EXPECT_EQ(after.Left, b->GetClient().Left + 2);  // cut at the inner margin
}

// Scrolling by whole lines moves the drawn pixels and draws the uncovered
// lines; the result equals a box drawn afresh at the new top line.
TEST_F(TextBox, ScrolledPixelsEqualAFreshDrawing)
{
    Text t;
    for (int i = 0; i < 30; i++) t += u"Line " + Text(1, (char16_t)('A' + i % 26)) + u"\n";
    KexWindow* w = Screen();
    KexRect Where(10, 10, 150, 120);
    auto Pixels = [&](const KexRect& r) {
        std::vector<KEXCOLOR> out;
        for (int y = r.Top; y <= r.Bottom; y++)
            for (int x = r.Left; x <= r.Right; x++) out.push_back(fw.Screen()->SurfacePixel(x, y));
        return out;
    };
    KexTextBox* a = new KexTextBox(Where, 0, 0, FRAME_THIN | STYLE_COPY_TEXT, 0);
    a->DataSet(K(t));
    w->Add(a, TRUE);
    fw.Pump();
    Redraw();
    ASSERT_GT(a->VisibleLines(), 3);
    std::vector<std::vector<KEXCOLOR>> scrolled;
    for (int top : {3, 1}) {  // down by three (new lines at the bottom), up by two
        KexMessage m(a, PM_VSCROLL);
        m.ExtParams[0] = top;
        m.ExtParams[1] = a->TopLine();
        a->Message(m);
        EXPECT_EQ(a->TopLine(), top);
        fw.Pump();
        Redraw();
        scrolled.push_back(Pixels(a->GetReal()));
    }
    w->Destroy(a);
    const int tops[2] = {3, 1};
    for (int i = 0; i < 2; i++) {
        int top = tops[i];
        KexTextBox* b = new KexTextBox(Where, 0, 0, FRAME_THIN | STYLE_COPY_TEXT, 0);
        b->DataSet(K(t));
        b->SetTopLine(top);
        w->Add(b, TRUE);
        fw.Pump();
        Redraw();
        EXPECT_EQ(Pixels(b->GetReal()), scrolled[i]) << "top line " << top;
        w->Destroy(b);
    }
}

// A scroll moves the box's pixels only where they all move with the text:
// not in a transparent box (what lies behind stays), nor under a part that
// stays where it is (here a bar-like thing squeezed over the client), nor
// from below the screen's edge (no pixels there to move). In every case the
// screen after the scroll is what a full redraw paints.
TEST_F(TextBox, ScrollsLeaveWhatAFullRedrawPaints)
{
    Text t;
    for (int i = 0; i < 30; i++) t += u"Line " + Text(1, (char16_t)('A' + i % 26)) + u" and a tail wider than the box\n";
    struct Case {
        const char* name;
        KEXULONG style;
        bool partOverClient;
        KexRect where;
    } cases[] = {
        {"plain", 0, false, KexRect(10, 10, 150, 120)},
        {"transparent", STYLE_TRANSPARENT, false, KexRect(10, 10, 150, 120)},
        {"a part over the client", 0, true, KexRect(10, 10, 150, 120)},
        {"partly below the screen", 0, false, KexRect(10, 200, 150, 310)},
    };
    auto Pixels = [&](const KexRect& r) {
        std::vector<KEXCOLOR> out;
        for (int y = r.Top; y <= r.Bottom; y++)
            for (int x = r.Left; x <= r.Right; x++) out.push_back(fw.Screen()->SurfacePixel(x, y));
        return out;
    };
    KexWindow* w = Screen();
    for (const Case& c : cases) {
        for (KEXUSHORT type : {PM_VSCROLL, PM_HSCROLL}) {
            SCOPED_TRACE(std::string(c.name) + (type == PM_VSCROLL ? ", down" : ", sideways"));
            KexTextBox* b = new KexTextBox(c.where, 0, 0, FRAME_THIN | STYLE_COPY_TEXT | c.style, 0);
            b->DataSet(K(t));
            if (c.partOverClient) {
                Patch* part = new Patch(KexRect(20, 30, 60, 40));
                part->AddStatus(STAT_NONCLIENT);
                b->Add(part, TRUE);
            }
            w->Add(b, TRUE);
            fw.Pump();
            Redraw();
            KexMessage m(b, type);
            m.ExtParams[0] = type == PM_VSCROLL ? 2 : 7;
            m.ExtParams[1] = 0;
            b->Message(m);
            fw.Pump();
            Redraw();
            const std::vector<KEXCOLOR> scrolled = Pixels(b->GetClip());
            fw.PM()->KexThing::Invalidate();
            Redraw();
            EXPECT_TRUE(scrolled == Pixels(b->GetClip()));
            w->Destroy(b);
            fw.Pump();
        }
    }
}

}  // namespace

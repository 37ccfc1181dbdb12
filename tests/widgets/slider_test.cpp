// Sliders: the track's geometry in both directions, steps and limits, the
// pen (a tap on the track jumps, a drag follows from where the thumb was
// taken), the signal with its values, a disabled slider, and the drawing of
// the filled track and the tick marks.
#include "WidgetTestSupport.h"
#include "widgets/KexButton.h"
#include "widgets/KexSlider.h"

using namespace kextest;

namespace {

const KEXUSHORT SLIDER_ID = 7;
const KEXUSHORT CHANGED = KexSignalType(SLIDER_ID, PSF_SLIDER_CHANGE);

class Slider : public WidgetFixture {
protected:
    // A slider on a full-screen window that records its signals.
    KexSlider* Make(const KexRect& Rect, KEXULONG Style, int Min, int Max, int Step)
    {
        host = new ScrollProbe(KexRect(0, 0, 479, 271));
        fw.PM()->Add(host, TRUE);
        KexSlider* s = new KexSlider(Rect, SLIDER_ID, Style, Min, Max, Step);
        host->Add(s, TRUE);
        fw.Pump();
        Redraw();
        return s;
    }
    std::vector<std::pair<long, long>> Changes() const
    {
        std::vector<std::pair<long, long>> out;
        for (const auto& r : host->Reports) {
            EXPECT_EQ(CHANGED, r.Type);
            out.push_back({r.New, r.Old});
        }
        return out;
    }
    ScrollProbe* host = nullptr;
};

const KexRect kHorizontal(100, 50, 299, 79);  // track from x 106 to 293
const KexRect kVertical(100, 20, 129, 219);    // track from y 213 up to 26

TEST_F(Slider, PositionsAndValuesAlongTheTrack)
{
    struct Case {
        bool vertical;
        int min, max, step;
        int pos, value;  // ValueAt(pos) == value
        int value2, pos2;  // PosOf(value2) == pos2
    } cases[] = {
        {false, 0, 100, 1, 106, 0, 0, 106},
        {false, 0, 100, 1, 293, 100, 100, 293},
        {false, 0, 100, 1, 200, 50, 50, 200},
        {false, 0, 100, 1, 20, 0, -5, 106},       // before the track: the least
        {false, 0, 100, 1, 400, 100, 100, 293},   // beyond it: the most
        {false, 0, 100, 10, 204, 50, 60, 218},    // on steps of ten
        {false, 0, 100, 30, 293, 90, 90, 274},    // the last step lies below Max
        {false, -50, 50, 5, 200, 0, -50, 106},
        {true, 0, 100, 1, 213, 0, 0, 213},        // vertical: the least at the bottom
        {true, 0, 100, 1, 26, 100, 100, 26},
        {true, 0, 100, 1, 120, 50, 25, 166},
        {false, 5, 5, 1, 250, 5, 5, 106},         // an empty range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.min << ".." << c.max
                                        << " step " << c.step << " pos " << c.pos);
        KexSlider s(c.vertical ? kVertical : kHorizontal, SLIDER_ID,
                    STYLE_ENABLED | (c.vertical ? SLIDER_VERTICAL : 0), c.min, c.max, c.step);
        EXPECT_EQ(c.value, s.ValueAt(c.pos));
        EXPECT_EQ(c.pos2, s.PosOf(c.value2));
    }
}

TEST_F(Slider, SetValueAndSetRangeKeepTheValueOnAStep)
{
    KexSlider* s = Make(kHorizontal, STYLE_ENABLED, 0, 100, 5);
    const struct {
        int set, expect;
    } values[] = {{42, 40}, {43, 45}, {-7, 0}, {1000, 100}, {97, 95}};
    for (const auto& v : values) {
        s->SetValue(v.set);
        EXPECT_EQ(v.expect, s->GetValue()) << v.set;
    }
    // The thumb sits where the value is.
    EXPECT_EQ(s->PosOf(95), (s->ThumbRect().Left + s->ThumbRect().Right) / 2);
    s->SetRange(10, 50, 20);
    EXPECT_EQ(50, s->GetValue());
    s->SetRange(10, 5, 0);  // a bad range becomes one value, a bad step 1
    EXPECT_EQ(10, s->GetMax());
    EXPECT_EQ(1, s->GetStep());
    EXPECT_EQ(10, s->GetValue());
    fw.Pump();
    EXPECT_TRUE(Changes().empty()) << "the program's own changes are not signalled";
}

TEST_F(Slider, ATapJumpsADragFollowsAndEachChangeIsSignalled)
{
    KexSlider* s = Make(kHorizontal, STYLE_ENABLED, 0, 100, 10);
    // A tap on the track: the thumb comes under the pen at once.
    Down(200, 64);
    EXPECT_EQ(50, s->GetValue());
    EXPECT_TRUE(s->Dragging());
    EXPECT_TRUE(s->StatusIs(STAT_POINTER_CAPTURED));
    // The pen moves on: the value follows, outside the slider too.
    Move(219, 64);
    Move(222, 10);
    Move(600, 10);
    Move(650, 10);  // already at the end: nothing to signal
    Up(650, 10);
    EXPECT_FALSE(s->Dragging());
    EXPECT_FALSE(s->StatusIs(STAT_POINTER_CAPTURED));
    EXPECT_EQ(100, s->GetValue());
    EXPECT_EQ(Changes(), (std::vector<std::pair<long, long>>{{50, 0}, {60, 50}, {100, 60}}));

    // Taken by the thumb off its middle, the thumb keeps under the same
    // point of the pen: no jump on the press.
    host->Reports.clear();
    s->SetValue(50);
    const KexRect t = s->ThumbRect();
    Down(t.Right - 1, 64);
    EXPECT_EQ(50, s->GetValue());
    Move(t.Right - 1 + s->PosOf(70) - s->PosOf(50), 64);
    EXPECT_EQ(70, s->GetValue());
    Up(0, 0);
    EXPECT_EQ(Changes(), (std::vector<std::pair<long, long>>{{70, 50}}));
}

// The thumb's face is a child, and like any child it may be destroyed by
// others: the slider then goes on without it, still moving and signalling.
TEST_F(Slider, GoesOnWhenItsThumbIsDestroyed)
{
    KexSlider* s = Make(kHorizontal, STYLE_ENABLED, 0, 100, 10);
    ASSERT_NE(s->First(), nullptr);
    s->Destroy(s->First());
    fw.Pump();
    EXPECT_EQ(s->First(), nullptr);
    s->SetValue(30);
    s->Disable();
    s->Enable();
    Down(200, 64);
    Up(200, 64);
    Redraw();
    EXPECT_EQ(50, s->GetValue());
    EXPECT_EQ(Changes(), (std::vector<std::pair<long, long>>{{50, 30}}));
    EXPECT_EQ(s->ThumbRect().Left, s->PosOf(50) - 6);
}

TEST_F(Slider, VerticalGrowsUpwards)
{
    KexSlider* s = Make(kVertical, STYLE_ENABLED | SLIDER_VERTICAL, 0, 10, 1);
    Tap(114, 30);
    EXPECT_EQ(10, s->GetValue());
    Tap(114, 210);
    EXPECT_EQ(0, s->GetValue());
    EXPECT_EQ(Changes(), (std::vector<std::pair<long, long>>{{10, 0}, {0, 10}}));
}

TEST_F(Slider, DisabledTakesNoPenAndHiddenEndsADrag)
{
    KexSlider* s = Make(kHorizontal, 0, 0, 100, 1);
    Tap(250, 64);
    EXPECT_EQ(0, s->GetValue());
    s->Enable();
    Down(250, 64);
    EXPECT_TRUE(s->Dragging());
    s->Disable();  // in the middle of a drag
    EXPECT_FALSE(s->Dragging());
    EXPECT_EQ(0, fw.PM()->PointerCaptures());
    s->Enable();
    Down(250, 64);
    host->Hide(s);
    EXPECT_FALSE(s->Dragging());
    EXPECT_EQ(0, fw.PM()->PointerCaptures());
    Move(120, 64);
    EXPECT_EQ(s->ValueAt(250), s->GetValue()) << "a hidden slider follows no pen";
}

TEST_F(Slider, DrawsTheFilledTrackTheThumbAndTheTicks)
{
    KexSlider* s = Make(kHorizontal, STYLE_ENABLED, 0, 100, 1);
    s->SetTicks(25);
    s->SetValue(40);
    fw.Pump();
    Redraw();
    MemScreen* scr = fw.Screen();
    const KEXCOLOR fill = KexResourceManager::GetColor(CID_WIDGET_FILL) & 0xFFFFFF;
    const KEXCOLOR done = KexResourceManager::GetColor(CID_HIGH_TEXT_BACK) & 0xFFFFFF;
    const KEXCOLOR rest = KexResourceManager::GetColor(CID_CLIENT) & 0xFFFFFF;
    const KEXCOLOR tick = KexResourceManager::GetColor(CID_NORMAL_TEXT) & 0xFFFFFF;
    auto at = [&](int x, int y) { return scr->Pixel(x, y) & 0xFFFFFF; };
    // The band above the ticks is 23 rows high; the groove runs through its
    // middle, filled up to the thumb.
    const int groove = (50 + 72 + 1) / 2 - 1;
    EXPECT_EQ(done, at(120, groove));
    EXPECT_EQ(rest, at(280, groove));
    EXPECT_EQ(fill, at(120, 55));
    // The thumb is a button face in the slider colours, over the groove.
    const KexRect t = s->ThumbRect();
    EXPECT_EQ(s->PosOf(40), (t.Left + t.Right) / 2);
    EXPECT_NE(done, at((t.Left + t.Right) / 2, groove));
    EXPECT_NE(rest, at((t.Left + t.Right) / 2, groove));
    // A tick under every 25, nothing between them.
    for (int v : {0, 25, 50, 75, 100}) {
        EXPECT_EQ(tick, at(s->PosOf(v), 76)) << v;
    }
    EXPECT_EQ(fill, at(s->PosOf(12), 76));
}

}  // namespace

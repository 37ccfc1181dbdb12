// Buttons: the push, check-box and radio state machines, the signals they
// post, auto-repeat on timer 1, and the face and border of each state.
#include "WidgetTestSupport.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexTextButton.h"

using namespace kextest;

namespace {

const KEXUSHORT kId = 10;

// Colours equal within the rounding of a gradient ramp.
bool Near(KEXCOLOR a, KEXCOLOR b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        if (d < -3 || d > 3) return false;
    }
    return true;
}

KEXUSHORT Sig(KEXUBYTE Signal) { return KexSignalType(kId, Signal); }

class Buttons : public WidgetFixture {
protected:
    void SetUp() override
    {
        parent = new Probe(KexRect(0, 0, 479, 271), 0);
        fw.PM()->Add(parent, TRUE);
        fw.Pump();
    }
    KexButton* Make(KEXULONG Style, int x = 20, KEXUSHORT Id = kId)
    {
        KexButton* b = new KexTextButton(KexRect(x, 20, x + 79, 49), (KEXUINT)0, Id,
                                         STYLE_ENABLED | Style);
        parent->Add(b, TRUE);
        fw.Pump();
        return b;
    }
    Probe* parent = nullptr;
};

TEST_F(Buttons, PushButtonClicksOnReleaseEvenOutside)
{
    KexButton* b = Make(0);
    Down(30, 30);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(b->StatusIs(STAT_POINTER_CAPTURED));
    EXPECT_TRUE(parent->mSignals.empty());
    Up(300, 200);  // lifted far outside the button
    EXPECT_FALSE(b->IsSelected());
    EXPECT_FALSE(b->StatusIs(STAT_POINTER_CAPTURED));
    EXPECT_EQ(parent->mSignals, std::vector<KEXUSHORT>{Sig(PSF_CLICKED)});
    EXPECT_EQ(Sig(PSF_CLICKED), 0x80A4);
}

TEST_F(Buttons, SignalOnDownWithAutoRepeatFiresEveryFourTicksWhilePressed)
{
    KexButton* b = Make(BTN_SIGNAL_ON_DOWN | BTN_AUTO_REPEAT);
    Down(30, 30);
    EXPECT_EQ(parent->mSignals.size(), 1u);  // on the press itself
    std::vector<size_t> counts;
    for (int t = 1; t <= 17; t++) {
        Tick();
        counts.push_back(parent->mSignals.size());
    }
    // First repeat eight ticks (400 ms) after the press, then every fourth.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4}));
    Up(30, 30);
    for (int t = 0; t < 8; t++) Tick();
    EXPECT_EQ(parent->mSignals.size(), 4u);  // nothing after the release
    EXPECT_FALSE(b->IsSelected());
    for (KEXUSHORT s : parent->mSignals) EXPECT_EQ(s, Sig(PSF_CLICKED));
}

// A tap counts once however the ticks fall during it; only a hold repeats.
TEST_F(Buttons, TapsOnARepeatingButtonCountOnce)
{
    struct Case {
        int ticks;  // timer ticks (50 ms) while the pen is down
        size_t clicks;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {7, 1}, {8, 2}, {12, 3}};
    KexButton* b = Make(BTN_SIGNAL_ON_DOWN | BTN_AUTO_REPEAT);
    for (const Case& c : cases) {
        parent->Clear();
        Down(30, 30);
        for (int t = 0; t < c.ticks; t++) Tick();
        Up(30, 30);
        for (int t = 0; t < 10; t++) Tick();
        EXPECT_EQ(parent->mSignals.size(), c.clicks) << c.ticks << " ticks";
        EXPECT_FALSE(b->IsSelected());
    }
}

// A button disabled while it is held sends nothing more: no repeat, no
// click on the release; it is no longer pressed and holds no capture.
TEST_F(Buttons, DisabledWhileHeldSendsNothing)
{
    struct Case {
        const char* what;
        KEXULONG style;
        bool bySetStyle;
    } cases[] = {
        {"repeating, Disable", BTN_SIGNAL_ON_DOWN | BTN_AUTO_REPEAT, false},
        {"repeating, SetStyle", BTN_SIGNAL_ON_DOWN | BTN_AUTO_REPEAT, true},
        {"clicks on release", 0, false},
    };
    for (const Case& c : cases) {
        KexButton* b = Make(c.style);
        parent->Clear();
        Down(30, 30);
        const size_t onPress = parent->mSignals.size();
        for (int t = 0; t < 3; t++) Tick();
        if (c.bySetStyle) {
            b->SetStyle(b->GetStyle() & ~STYLE_ENABLED);
        } else {
            b->Disable();
        }
        for (int t = 0; t < 30; t++) Tick();
        Up(30, 30);
        EXPECT_EQ(parent->mSignals.size(), onPress) << c.what;
        EXPECT_FALSE(b->IsSelected()) << c.what;
        EXPECT_FALSE(b->StatusIs(STAT_POINTER_CAPTURED)) << c.what;
        EXPECT_EQ(0, fw.PM()->PointerCaptures()) << c.what;
        parent->Destroy(b);
    }
}

TEST_F(Buttons, CheckBoxTogglesAndReportsOnAndOff)
{
    KexButton* b = Make(BTN_CHECKBOX);
    Tap(30, 30);
    EXPECT_TRUE(b->IsSelected());
    Tap(30, 30);
    EXPECT_FALSE(b->IsSelected());
    Tap(30, 30);
    EXPECT_EQ(parent->mSignals,
              (std::vector<KEXUSHORT>{Sig(PSF_CHECK_ON), Sig(PSF_CHECK_OFF), Sig(PSF_CHECK_ON)}));
}

TEST_F(Buttons, RadioGroupKeepsOneSelectedAndOnlyTheNewOneReports)
{
    KexButton* r[3];
    for (int i = 0; i < 3; i++) r[i] = Make(BTN_RADIO, 20 + 100 * i, (KEXUSHORT)(kId + i));
    // A push button among the siblings is not part of the group.
    KexButton* push = Make(0, 350, 99);
    push->SetSelected(TRUE);  // a push button reports this as a click
    fw.Pump();
    EXPECT_EQ(parent->mSignals, std::vector<KEXUSHORT>{KexSignalType(99, PSF_CLICKED)});
    parent->Clear();
    const int order[] = {1, 0, 2, 2};
    for (int pick : order) {
        Tap(30 + 100 * pick, 30);
        for (int i = 0; i < 3; i++) EXPECT_EQ(r[i]->IsSelected() != 0, i == pick) << pick;
    }
    EXPECT_TRUE(push->IsSelected());
    EXPECT_EQ(parent->mSignals,
              (std::vector<KEXUSHORT>{KexSignalType(kId + 1, PSF_DOT_ON), KexSignalType(kId, PSF_DOT_ON),
                                      KexSignalType(kId + 2, PSF_DOT_ON)}));
}

TEST_F(Buttons, HiddenDisabledAndOutOfRangeRequestsChangeNothingVisible)
{
    KexButton* check = Make(BTN_CHECKBOX);
    KexButton* push = Make(0, 200);
    parent->Hide(check);
    check->SetSelected(TRUE);  // state changes, no signal from a hidden button
    EXPECT_TRUE(check->IsSelected());
    push->Disable();
    EXPECT_FALSE(push->StatusIs(STAT_ACCEPTS_POINTER));
    Tap(210, 30);
    EXPECT_FALSE(push->IsSelected());
    push->SetColor(20, CID_RED);
    for (KEXUBYTE i = 0; i < 20; i++) EXPECT_NE(push->GetColor(i), (KEXUINT)CID_RED);
    fw.Pump();
    EXPECT_TRUE(parent->mSignals.empty());
    push->Enable();
    Tap(210, 30);
    EXPECT_EQ(parent->mSignals, std::vector<KEXUSHORT>{Sig(PSF_CLICKED)});
}

TEST_F(Buttons, LosingTheFocusWhilePressedReleasesWithoutClick)
{
    KexButton* b = Make(BTN_AUTO_REPEAT | BTN_SIGNAL_ON_DOWN);
    Down(30, 30);
    parent->mSignals.clear();
    KexMessage Off(b, PM_NONCURRENT);
    b->Message(Off);
    EXPECT_FALSE(b->IsSelected());
    EXPECT_FALSE(b->StatusIs(STAT_POINTER_CAPTURED));
    for (int t = 0; t < 16; t++) Tick();  // past the first repeat and two more
    EXPECT_TRUE(parent->mSignals.empty());
}

TEST_F(Buttons, BitmapButtonFallsBackToNormalForFocusAndDisabled)
{
    KexBitmapButton b(KexRect(0, 0, 9, 9), 5, 6, 0, 1, STYLE_ENABLED);
    EXPECT_EQ(b.GetBitmap(PBMI_FOCUS), 5u);
    EXPECT_EQ(b.GetBitmap(PBMI_DISABLED), 5u);
    EXPECT_EQ(b.GetBitmap(PBMI_PRESSED), 6u);
    EXPECT_EQ(b.GetBitmap(4), 0u);
    EXPECT_EQ(b.Type(), OBJ_BITMAP_BUTTON);
}

// The face and the rounded two-line border of each state, read back from the
// screen: corner pixels keep the background, the border lines take the
// state's outer and inner colours, the face its gradient.
TEST_F(Buttons, FaceAndBorderFollowTheState)
{
    struct Case {
        const char* name;
        KEXULONG style;
        KEXUINT outer, inner, grad1, grad2;
    } cases[] = {
        {"normal", STYLE_ENABLED, CID_BTN_BORDER1, CID_BTN_BORDER2, CID_BTN_GRAD1, CID_BTN_GRAD2},
        {"pressed", STYLE_ENABLED | BTN_PRESSED, CID_BTN_BORDER1_PSH, CID_BTN_BORDER2_PSH,
         CID_BTN_GRAD1_PSH, CID_BTN_GRAD2_PSH},
        {"focused", STYLE_ENABLED | BTN_FOCUSED, CID_BTN_BORDER1_FOC, CID_BTN_BORDER2_FOC,
         CID_BTN_GRAD1_FOC, CID_BTN_GRAD2_FOC},
        {"disabled", 0, CID_BTN_BORDER1_DIS, CID_BTN_BORDER2_DIS, CID_BTN_GRAD1_DIS,
         CID_BTN_GRAD2_DIS},
    };
    // Distinct colours for every role, so that a wrong pick shows.
    KEXCOLOR seed = 0x102030;
    for (const Case& c : cases) {
        for (KEXUINT id : {c.outer, c.inner, c.grad1, c.grad2}) {
            KexResourceManager::AddResource(id, 0xFF000000u | seed);
            seed = (seed * 7 + 0x253911) & 0xFFFFFF;
        }
    }
    KexResourceManager::AddResource(CID_DESKTOP, 0xFF000000);
    int x = 10;
    std::vector<KexButton*> made;
    for (const Case& c : cases) {
        KexButton* b = new KexButton(KexRect(x, 100, x + 59, 139), 0, 0, c.style, 0);
        parent->Add(b, TRUE);
        made.push_back(b);
        x += 70;
    }
    fw.Pump();
    Redraw();
    MemScreen* s = fw.Screen();
    for (size_t i = 0; i < made.size(); i++) {
        const Case& c = cases[i];
        const KexRect& r = made[i]->GetReal();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s->SurfacePixel(r.Left, r.Top), s->SurfacePixel(r.Left - 1, r.Top));
        EXPECT_EQ(s->SurfacePixel(r.Right, r.Bottom), s->SurfacePixel(r.Right + 1, r.Bottom));
        EXPECT_EQ(s->SurfacePixel(r.Left + 10, r.Top), KexResourceManager::GetColor(c.outer));
        EXPECT_EQ(s->SurfacePixel(r.Left, r.Top + 10), KexResourceManager::GetColor(c.outer));
        EXPECT_EQ(s->SurfacePixel(r.Left + 1, r.Top + 1), KexResourceManager::GetColor(c.outer));
        EXPECT_EQ(s->SurfacePixel(r.Left + 10, r.Top + 1), KexResourceManager::GetColor(c.inner));
        EXPECT_EQ(s->SurfacePixel(r.Right - 1, r.Top + 10), KexResourceManager::GetColor(c.inner));
        EXPECT_EQ(s->SurfacePixel(r.Left + 2, r.Top + 2), KexResourceManager::GetColor(c.inner));
        // Vertical gradient: first colour at the top row of the face, second
        // at the bottom.
        EXPECT_PRED2(Near, s->SurfacePixel(r.Left + 20, r.Top + 2), KexResourceManager::GetColor(c.grad1));
        EXPECT_PRED2(Near, s->SurfacePixel(r.Left + 20, r.Bottom - 2),
                     KexResourceManager::GetColor(c.grad2));
    }
}

}  // namespace

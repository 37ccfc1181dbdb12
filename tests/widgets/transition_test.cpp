// Window transitions and blending: slides paced by timer 1001, fades in and
// out through a surface of the window's own or a supplied one, exits that
// detach or destroy, and the blend operations on their own.
#include "WidgetTestSupport.h"
#include "widgets/KexIcon.h"
#include "widgets/KexTransition.h"

using namespace kextest;

namespace {

class Mover : public KexWindow {
public:
    explicit Mover(const KexRect& Rect) : KexWindow(Rect, FRAME_NONE) { sAlive++; }
    ~Mover() override { sAlive--; }
    void EnterTransitionComplete() override { mEntered++; }
    void ExitTransitionComplete() override
    {
        mExited++;
        KexWindow::ExitTransitionComplete();
    }
    int mEntered = 0;
    int mExited = 0;
    static int sAlive;
};
int Mover::sAlive = 0;

class Transitions : public WidgetFixture {
protected:
    Mover* Make(const KexRect& Rect, KEXUBYTE Enter, KEXUBYTE Exit, KEXUBYTE Steps, KEXUBYTE Begin = 0,
                KEXUBYTE End = 255, KEXBOOL Destroy = FALSE, KEXINT Hard = 0)
    {
        Mover* w = new Mover(Rect);
        w->SetTransitionMode(Enter, Exit, Steps, 1, Begin, End, Destroy, Hard);
        return w;
    }
};

TEST_F(Transitions, SlideLeftMovesThirtySevenPixelsAStepAndLandsOnTheTarget)
{
    Mover* w = Make(KexRect(100, 50, 199, 149), TRANSITION_MODE_SLIDE_LEFT, 0, 10);
    EXPECT_EQ(w->TransControl()->State, TRANSITION_STATE_NONE);
    fw.PM()->Add(w, TRUE);
    EXPECT_EQ(w->GetReal().Left, 479);  // starts on the parent's right edge
    EXPECT_EQ(w->GetReal().Width(), 100);
    EXPECT_EQ(w->TransControl()->XStep, -37);
    EXPECT_EQ(w->TransControl()->State, TRANSITION_STATE_ENTERING);
    std::vector<int> lefts;
    for (int t = 0; t < 13; t++) {
        Tick();
        lefts.push_back(w->GetReal().Left);
    }
    EXPECT_EQ(lefts, (std::vector<int>{442, 405, 368, 331, 294, 257, 220, 183, 146, 109, 100, 100, 100}));
    EXPECT_EQ(w->mEntered, 1);
    EXPECT_EQ(w->TransControl()->State, TRANSITION_STATE_NONE);
    EXPECT_EQ(w->GetReal(), KexRect(100, 50, 199, 149));
}

TEST_F(Transitions, FadeInRisesByTwentyFiveAndFinishesAtTheEleventhExpiry)
{
    KexResourceManager::AddResource(CID_CLIENT, 0xFFFFFFFF);
    KexResourceManager::AddResource(CID_DESKTOP, 0xFF000000);
    Mover* w = Make(KexRect(100, 50, 199, 149), TRANSITION_MODE_FADE_IN, 0, 10, 0, 255);
    fw.PM()->Add(w, TRUE);
    KEXINT Surface = w->BlendSurface();
    ASSERT_GT(Surface, 0);
    EXPECT_EQ(w->GetSurface(), Surface);
    EXPECT_EQ(w->BlendMode(), BLEND_MODE_ALPHA);
    EXPECT_TRUE(w->StatusIs(STAT_TOPMOST));
    EXPECT_EQ(w->BlendRatio(), 0);
    std::vector<int> ratios;
    for (int t = 0; t < 10; t++) {
        Tick();
        ratios.push_back(w->BlendRatio());
        if (t == 4) {  // alpha 125: white over black composes to grey 125
            Redraw();
            KEXCOLOR px = fw.Screen()->Pixel(150, 100);
            EXPECT_NEAR((int)(px & 0xFF), 125, 3);
            EXPECT_EQ(fw.Screen()->Pixel(50, 100) & 0xFFFFFF, 0u);
        }
    }
    EXPECT_EQ(ratios, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 250}));
    EXPECT_EQ(w->mEntered, 0);
    Tick();  // the eleventh: 250 + 25 >= 255
    EXPECT_EQ(w->mEntered, 1);
    EXPECT_EQ(w->BlendMode(), BLEND_MODE_NONE);
    EXPECT_EQ(w->BlendSurface(), 0);
    EXPECT_EQ(w->BlendRatio(), 255);
    EXPECT_EQ(w->GetSurface(), fw.PM()->GetSurface());
    EXPECT_EQ(fw.Screen()->FindSurface(Surface), nullptr);
    Redraw();
    EXPECT_EQ(fw.Screen()->Pixel(150, 100) & 0xFFFFFF, 0xFFFFFFu);  // drawn in the base surface
}

TEST_F(Transitions, FadeOutLowersByFiftyOneAndDetachesAtTheEnd)
{
    Mover* w = Make(KexRect(100, 50, 199, 149), TRANSITION_MODE_NONE, TRANSITION_MODE_FADE_OUT, 5, 255, 0);
    fw.PM()->Add(w, TRUE);
    w->SetBlendMode(BLEND_MODE_ALPHA, 255);
    w->BeginExitTransition();
    EXPECT_EQ(w->TransControl()->State, TRANSITION_STATE_EXITING);
    std::vector<int> ratios;
    for (int t = 0; t < 4; t++) {
        Tick();
        ratios.push_back(w->BlendRatio());
    }
    EXPECT_EQ(ratios, (std::vector<int>{204, 153, 102, 51}));
    EXPECT_EQ(w->mExited, 0);
    Tick();  // 0 >= 51 - 51
    EXPECT_EQ(w->mExited, 1);
    EXPECT_EQ(w->Parent(), nullptr);  // detached, still allocated
    EXPECT_EQ(w->BlendMode(), BLEND_MODE_NONE);
    delete w;
}

TEST_F(Transitions, ExitSlideWithDestroyLeavesOverTheEdgeAndDeletesTheWindow)
{
    Mover* w = Make(KexRect(100, 50, 199, 149), TRANSITION_MODE_NONE, TRANSITION_MODE_SLIDE_RIGHT, 4, 0, 0,
                    TRUE);
    fw.PM()->Add(new KexWindow(KexRect(0, 0, 479, 271)), TRUE);  // something stays on screen
    fw.PM()->Add(w, TRUE);
    int alive = Mover::sAlive;
    w->BeginExitTransition();
    int last = w->GetReal().Left;
    for (int t = 0; t < 4 && Mover::sAlive == alive; t++) {
        Tick();
        if (Mover::sAlive == alive) {
            EXPECT_GT(w->GetReal().Left, last);
            last = w->GetReal().Left;
        }
    }
    Tick();
    EXPECT_EQ(Mover::sAlive, alive - 1);
}

TEST_F(Transitions, BlendingWindowTakesItsSurfaceAlongWhenMoved)
{
    KexResourceManager::AddResource(CID_CLIENT, 0xFFFFFFFF);
    KexResourceManager::AddResource(CID_DESKTOP, 0xFF000000);
    KexWindow* w = new KexWindow(KexRect(100, 50, 199, 149));
    fw.PM()->Add(w, TRUE);
    w->SetBlendMode(BLEND_MODE_OVERLAY, 255);
    fw.Pump();
    Redraw();
    EXPECT_EQ(fw.Screen()->Pixel(150, 100), 0xFFFFFFFFu);
    KexMessage Size(w, PM_SIZE);
    Size.Rect = KexRect(300, 150, 399, 249);
    w->Message(Size);
    fw.Pump();
    Redraw();
    EXPECT_EQ(fw.Screen()->Pixel(350, 200), 0xFFFFFFFFu);
    EXPECT_EQ(fw.Screen()->Pixel(150, 100), 0xFF000000u);
    // Leaving the blend mode draws the window back into the base surface.
    w->SetBlendMode(BLEND_MODE_NONE, 0);
    Redraw();
    EXPECT_EQ(w->BlendSurface(), 0);
    EXPECT_EQ(fw.Screen()->SurfacePixel(350, 200), 0xFFFFFFFFu);
}

// A window that paints itself in one colour.
class Painted : public KexWindow {
public:
    Painted(const KexRect& Rect, KEXCOLOR Color) : KexWindow(Rect), mColor(Color) {}
    void Draw(const KexRect& Invalid) override
    {
        BeginDraw(Invalid);
        KexBrush Brush(mColor, mColor, BRUSH_FILL, 1);
        Rectangle(mReal, Brush);
        EndDraw();
    }
    KEXCOLOR mColor;
};

TEST_F(Transitions, BlendingChildFollowsItsParentsMove)
{
    KexResourceManager::AddResource(CID_CLIENT, 0xFFFFFFFF);
    KexResourceManager::AddResource(CID_DESKTOP, 0xFF000000);
    const KEXCOLOR RED = 0xFFFF0000;
    KexWindow* Parent = new KexWindow(KexRect(100, 50, 299, 199));
    fw.PM()->Add(Parent, TRUE);
    Painted* Child = new Painted(KexRect(120, 70, 169, 119), RED);
    Parent->Add(Child, TRUE);
    Child->SetBlendMode(BLEND_MODE_OVERLAY, 255);
    fw.Pump();
    Redraw();
    EXPECT_EQ(fw.Screen()->Pixel(145, 95), RED);
    KexMessage Size(Parent, PM_SIZE);
    Size.Rect = KexRect(250, 100, 449, 249);
    Parent->Message(Size);
    fw.Pump();
    Redraw();
    const DrawSurface* p = fw.Screen()->FindSurface(Child->BlendSurface());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Child->GetReal(), KexRect(270, 120, 319, 169));
    EXPECT_EQ(p->DrawOffsetX, 270);
    EXPECT_EQ(p->DrawOffsetY, 120);
    EXPECT_EQ(fw.Screen()->Pixel(295, 145), RED);
    // No ghost where the child was: the desktop shows there now.
    EXPECT_EQ(fw.Screen()->Pixel(145, 95), 0xFF000000u);
    EXPECT_EQ(fw.Screen()->Pixel(200, 60), 0xFF000000u);
}

// After it or its parent moves, and after it grows, a blending window
// redraws at its new place and size: its viewports follow its surface.
TEST_F(Transitions, ABlendingWindowRedrawsWhereItIsNow)
{
    KexResourceManager::AddResource(CID_CLIENT, 0xFFFFFFFF);
    KexResourceManager::AddResource(CID_DESKTOP, 0xFF000000);
    const KEXCOLOR RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;
    for (KEXUBYTE Mode : {BLEND_MODE_OVERLAY, BLEND_MODE_ALPHA}) {
        KexWindow* Parent = new KexWindow(KexRect(100, 50, 299, 199));
        fw.PM()->Add(Parent, TRUE);
        Painted* Child = new Painted(KexRect(120, 70, 169, 119), RED);
        Parent->Add(Child, TRUE);
        Child->SetBlendMode(Mode, 255);
        fw.Pump();
        Redraw();
        // The child moves, then repaints itself.
        Child->Resize(KexRect(140, 90, 189, 139));
        Child->mColor = GREEN;
        Child->Invalidate();
        fw.Pump();
        Redraw();
        EXPECT_EQ(fw.Screen()->Pixel(185, 135), GREEN) << (int)Mode;
        EXPECT_EQ(fw.Screen()->Pixel(145, 95), GREEN) << (int)Mode;
        // Its parent moves it along, then it repaints itself.
        KexMessage Size(Parent, PM_SIZE);
        Size.Rect = KexRect(200, 100, 399, 249);
        Parent->Message(Size);
        Child->mColor = BLUE;
        Child->Invalidate();
        fw.Pump();
        Redraw();
        EXPECT_EQ(Child->GetReal(), KexRect(240, 140, 289, 189));
        EXPECT_EQ(fw.Screen()->Pixel(288, 188), BLUE) << (int)Mode;
        // It grows: the new strip is painted, not composed as cleared pixels.
        Child->Resize(KexRect(240, 140, 329, 219));
        fw.Pump();
        Redraw();
        EXPECT_EQ(fw.Screen()->Pixel(320, 210), BLUE) << (int)Mode;
        EXPECT_EQ(fw.Screen()->Pixel(245, 145), BLUE) << (int)Mode;
        fw.PM()->Destroy(Parent);
        fw.Pump();
        Redraw();
    }
}

TEST_F(Transitions, SuppliedSurfaceIsUsedAndLeftInPlace)
{
    KEXINT Hard = fw.Screen()->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 100, 100, 100, 50, -1, NULL);
    ASSERT_GT(Hard, 0);
    Mover* w = Make(KexRect(100, 50, 199, 149), TRANSITION_MODE_FADE_IN, 0, 10, 0, 255, FALSE, Hard);
    fw.PM()->Add(w, TRUE);
    EXPECT_EQ(w->BlendSurface(), Hard);
    for (int t = 0; t < 11; t++) Tick();
    EXPECT_EQ(w->mEntered, 1);
    EXPECT_EQ(w->BlendSurface(), 0);
    EXPECT_NE(fw.Screen()->FindSurface(Hard), nullptr);
}

TEST_F(Transitions, EdgeCasesOfModesStepsAndBlendCalls)
{
    // No entry mode: no timer, no state.
    Mover* still = Make(KexRect(10, 10, 59, 59), TRANSITION_MODE_NONE, 0, 10);
    fw.PM()->Add(still, TRUE);
    EXPECT_EQ(still->TransControl()->State, TRANSITION_STATE_NONE);
    for (int t = 0; t < 3; t++) Tick();
    EXPECT_EQ(still->GetReal(), KexRect(10, 10, 59, 59));
    EXPECT_EQ(still->mEntered, 0);

    // A fade whose step comes out below one finishes at its first expiry.
    Mover* quick = Make(KexRect(70, 10, 119, 59), TRANSITION_MODE_FADE_IN, 0, 10, 250, 255);
    fw.PM()->Add(quick, TRUE);
    Tick();
    EXPECT_EQ(quick->mEntered, 1);
    EXPECT_EQ(quick->BlendRatio(), 255);

    // A slide shorter than its number of steps still arrives.
    Mover* near = Make(KexRect(130, 10, 179, 59), TRANSITION_MODE_SLIDE_DN, 0, 200);
    fw.PM()->Add(near, TRUE);
    EXPECT_EQ(near->GetReal().Top, -50);
    for (int t = 0; t < 61 && !near->mEntered; t++) Tick();
    EXPECT_EQ(near->mEntered, 1);
    EXPECT_EQ(near->GetReal().Top, 10);

    // Blend calls on a window that does not blend.
    KexWindow* plain = new KexWindow(KexRect(200, 10, 249, 59));
    fw.PM()->Add(plain, TRUE);
    int surfaces = 0;
    for (DrawSurface* s = fw.Screen()->GetSurfaceList(); s; s = s->pNext) surfaces++;
    plain->SetBlendMode(BLEND_MODE_NONE, 7);
    EXPECT_EQ(plain->BlendRatio(), 255);
    plain->SetBlendRatio(40);
    EXPECT_EQ(plain->BlendRatio(), 40);
    int after = 0;
    for (DrawSurface* s = fw.Screen()->GetSurfaceList(); s; s = s->pNext) after++;
    EXPECT_EQ(after, surfaces);

    // An exit that would destroy an invisible window leaves it alone.
    Mover* hidden = Make(KexRect(10, 100, 59, 149), 0, TRANSITION_MODE_NONE, 10, 0, 0, TRUE);
    int alive = Mover::sAlive;
    hidden->BeginExitTransition();
    fw.Pump();
    EXPECT_EQ(hidden->mExited, 1);
    EXPECT_EQ(Mover::sAlive, alive);
    delete hidden;
}

// A step time of 0 paces a transition at every tick: entries arrive and
// exits complete as with a step time of 1.
TEST_F(Transitions, AStepTimeOfZeroStepsAtEveryTick)
{
    struct Case {
        const char* what;
        KEXUBYTE enter, exit;
        bool leave;  // start the exit once shown
    } cases[] = {
        {"slide in", TRANSITION_MODE_SLIDE_LEFT, TRANSITION_MODE_NONE, false},
        {"fade in", TRANSITION_MODE_FADE_IN, TRANSITION_MODE_NONE, false},
        {"slide out", TRANSITION_MODE_NONE, TRANSITION_MODE_SLIDE_DN, true},
        {"fade out", TRANSITION_MODE_NONE, TRANSITION_MODE_FADE_OUT, true},
    };
    for (const Case& c : cases) {
        Mover* w = new Mover(KexRect(100, 60, 199, 139));
        w->SetTransitionMode(c.enter, c.exit, 4, 0, c.leave ? 255 : 0, c.leave ? 0 : 255, FALSE, 0);
        fw.PM()->Add(w, TRUE);
        if (c.leave) {
            w->BeginExitTransition();
        }
        for (int t = 0; t < 8; t++) Tick();
        EXPECT_EQ(w->mEntered, c.leave ? 0 : 1) << c.what;
        EXPECT_EQ(w->mExited, c.leave ? 1 : 0) << c.what;
        EXPECT_EQ(w->TransControl()->State, TRANSITION_STATE_NONE) << c.what;
        if (!c.leave) {
            EXPECT_EQ(w->GetReal(), KexRect(100, 60, 199, 139)) << c.what;
        }
        if (w->Parent()) {
            w->Parent()->Remove(w);
        }
        delete w;
    }
}

// A window that starts to blend is drawn into its new surface at the next
// draw pass: the frame shows it, not an empty surface.
TEST_F(Transitions, AWindowThatStartsToBlendIsDrawnIntoItsSurface)
{
    KexResourceManager::AddResource(CID_CLIENT, 0xFF3060A0);
    for (KEXUBYTE mode : {BLEND_MODE_OVERLAY, BLEND_MODE_ALPHA}) {
        KexWindow* w = new KexWindow(KexRect(100, 60, 199, 139));
        fw.PM()->Add(w, TRUE);
        Redraw();
        w->SetBlendMode(mode, 255);
        Redraw();
        EXPECT_EQ(fw.Screen()->Pixel(150, 100), 0xFF3060A0u) << int(mode);
        fw.PM()->Destroy(w);
        fw.Pump();
    }
}

int Surfaces(MemScreen* screen)
{
    int n = 0;
    for (DrawSurface* s = screen->GetSurfaceList(); s; s = s->pNext) n++;
    return n;
}

// A window that a slide took out of the parent keeps the rectangle it had
// when its exit began, and comes back there when added again.
TEST_F(Transitions, ADetachedWindowComesBackWhereItWas)
{
    const KEXUBYTE modes[] = {TRANSITION_MODE_SLIDE_LEFT, TRANSITION_MODE_SLIDE_RIGHT, TRANSITION_MODE_SLIDE_UP,
                              TRANSITION_MODE_SLIDE_DN};
    const KexRect home(100, 50, 199, 149);
    for (KEXUBYTE mode : modes) {
        Mover* w = Make(home, TRANSITION_MODE_NONE, mode, 4);
        fw.PM()->Add(w, TRUE);
        w->BeginExitTransition();
        for (int t = 0; t < 12 && w->Parent(); t++) Tick();
        ASSERT_EQ(w->Parent(), nullptr) << (int)mode;
        EXPECT_EQ(w->GetReal(), home) << (int)mode;
        // Leaving halfway, taken out by hand: the same.
        w->SetTransitionMode(TRANSITION_MODE_NONE, mode, 4, 1, 0, 0, FALSE, 0);
        fw.PM()->Add(w, TRUE);
        EXPECT_EQ(w->GetReal(), home);
        w->BeginExitTransition();
        Tick();
        fw.PM()->Remove(w);
        EXPECT_EQ(w->GetReal(), home) << (int)mode;
        for (int t = 0; t < 6; t++) Tick();  // nothing moves it while it is out
        EXPECT_EQ(w->GetReal(), home) << (int)mode;
        delete w;
    }
    // Sliding in, re-added after an exit, it slides to the same place again.
    Mover* w = Make(home, TRANSITION_MODE_SLIDE_LEFT, TRANSITION_MODE_SLIDE_UP, 4);
    fw.PM()->Add(w, TRUE);
    for (int t = 0; t < 8; t++) Tick();
    ASSERT_EQ(w->GetReal(), home);
    w->BeginExitTransition();
    for (int t = 0; t < 8; t++) Tick();
    ASSERT_EQ(w->Parent(), nullptr);
    fw.PM()->Add(w, TRUE);
    for (int t = 0; t < 8; t++) Tick();
    EXPECT_EQ(w->GetReal(), home);
    EXPECT_EQ(w->mEntered, 2);
    fw.PM()->Destroy(w);
}

// A blending window out of the tree, or hidden, composes nothing: its own
// surface goes, and comes back when the window is shown again.
TEST_F(Transitions, ABlendingWindowThatLeavesDrawsNothing)
{
    KexResourceManager::AddResource(CID_CLIENT, 0xFFFFFFFF);
    KexResourceManager::AddResource(CID_DESKTOP, 0xFF000000);
    // Blending asked for before the window is in the tree waits for it to
    // be shown.
    KexWindow* early = new KexWindow(KexRect(300, 50, 399, 149));
    early->SetBlendMode(BLEND_MODE_ALPHA, 100);
    EXPECT_EQ(early->BlendSurface(), 0);
    EXPECT_EQ(Surfaces(fw.Screen()), 1);
    fw.PM()->Add(early, TRUE);
    fw.Pump();
    Redraw();
    EXPECT_EQ(Surfaces(fw.Screen()), 2);
    EXPECT_NEAR((int)(fw.Screen()->Pixel(350, 100) & 0xFF), 100, 3);
    fw.PM()->Destroy(early);
    fw.Pump();

    enum How { REMOVE, HIDE, MINIMISE, EXIT };
    for (How how : {REMOVE, HIDE, MINIMISE, EXIT}) {
        for (KEXUBYTE mode : {BLEND_MODE_OVERLAY, BLEND_MODE_ALPHA}) {
            SCOPED_TRACE(testing::Message() << "how " << how << " mode " << (int)mode);
            Mover* w = Make(KexRect(100, 50, 199, 149), TRANSITION_MODE_NONE, TRANSITION_MODE_SLIDE_DN, 2);
            w->AddStatus(STAT_SIZEABLE);
            fw.PM()->Add(w, TRUE);
            w->SetBlendMode(mode, 200);
            fw.Pump();
            Redraw();
            ASSERT_EQ(Surfaces(fw.Screen()), 2);
            ASSERT_NE(fw.Screen()->Pixel(150, 100) & 0xFFFFFF, 0u);
            KexIcon* icon = nullptr;
            if (how == REMOVE) {
                fw.PM()->Remove(w);
            } else if (how == HIDE) {
                fw.PM()->Hide(w);
            } else if (how == MINIMISE) {
                KexMessage min(w, PM_MINIMIZE);
                w->Message(min);
                fw.Pump();
                icon = static_cast<KexIcon*>(fw.PM()->First());
                ASSERT_EQ(icon->Type(), OBJ_ICON);
            } else {
                w->BeginExitTransition();
                for (int t = 0; t < 6; t++) Tick();
                ASSERT_EQ(w->Parent(), nullptr);
            }
            fw.Pump();
            Redraw();
            EXPECT_EQ(Surfaces(fw.Screen()), 1);
            EXPECT_EQ(fw.Screen()->Pixel(150, 100) & 0xFFFFFF, 0u);
            // Back in the tree it blends again, as before.
            if (how == HIDE) {
                fw.PM()->Show(w);
            } else if (how == MINIMISE) {
                KexMessage up(icon, PM_LBUTTONUP);
                icon->Message(up);
            } else {
                fw.PM()->Add(w, TRUE);
            }
            fw.Pump();
            Redraw();
            EXPECT_EQ(w->BlendMode(), mode);
            EXPECT_EQ(w->GetSurface(), w->BlendSurface());
            EXPECT_EQ(Surfaces(fw.Screen()), 2);
            KEXCOLOR px = fw.Screen()->Pixel(150, 100) & 0xFF;
            EXPECT_NEAR((int)px, mode == BLEND_MODE_ALPHA ? 200 : 255, 3);
            fw.PM()->Destroy(w);
            fw.Pump();
            EXPECT_EQ(Surfaces(fw.Screen()), 1);
        }
    }
}

// An exit whose mode is the fade in still ends as an exit.
TEST_F(Transitions, AnExitThatFadesInEndsAsAnExit)
{
    Mover* w = Make(KexRect(100, 50, 199, 149), TRANSITION_MODE_NONE, TRANSITION_MODE_FADE_IN, 4, 0, 255);
    fw.PM()->Add(w, TRUE);
    w->BeginExitTransition();
    for (int t = 0; t < 8; t++) Tick();
    EXPECT_EQ(w->mExited, 1);
    EXPECT_EQ(w->mEntered, 0);
    EXPECT_EQ(w->Parent(), nullptr);
    EXPECT_EQ(w->TransControl()->State, TRANSITION_STATE_NONE);
    EXPECT_EQ(Surfaces(fw.Screen()), 1);
    delete w;
}

// A surface lent for a fade stays with its owner however the fade ends.
TEST_F(Transitions, ALentSurfaceIsNeverDestroyedByTheWindow)
{
    enum End { DESTROY, LEAVE_BLENDING, REMOVE };
    for (End end : {DESTROY, LEAVE_BLENDING, REMOVE}) {
        KEXINT Hard = fw.Screen()->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 100, 100, 100, 50, -1, NULL);
        ASSERT_GT(Hard, 0);
        Mover* w = Make(KexRect(100, 50, 199, 149), TRANSITION_MODE_FADE_IN, 0, 10, 0, 255, FALSE, Hard);
        fw.PM()->Add(w, TRUE);
        for (int t = 0; t < 3; t++) Tick();
        ASSERT_EQ(w->BlendSurface(), Hard);
        if (end == DESTROY) {
            fw.PM()->Destroy(w);
        } else if (end == LEAVE_BLENDING) {
            w->SetBlendMode(BLEND_MODE_NONE, 0);
            EXPECT_EQ(w->BlendSurface(), 0);
            fw.PM()->Destroy(w);
        } else {
            fw.PM()->Remove(w);
            EXPECT_EQ(w->BlendSurface(), 0);
            delete w;
        }
        fw.Pump();
        EXPECT_NE(fw.Screen()->FindSurface(Hard), nullptr) << end;
        fw.Screen()->DestroyDrawSurface(Hard);
    }
}

}  // namespace

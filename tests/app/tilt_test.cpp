// The tilt maze: the 3-2-1-GO count-down on the start button, the ball at
// rest on a level board, the clamp at the playfield's edge, a trap that
// loses and the goal that wins, each followed by a fresh maze.
#include "AppHarness.h"
#include "gui_files/resources_ids.h"
#include "gui_files/tilt_game.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"

using namespace apptest;

namespace {

const KexRect kBallStart(313, 63, 360, 110);

struct TiltState {
    tilt_game* game = nullptr;
    KEXUINT shown = 0;  // the start button's disabled image
    bool enabled = false;
    KexRect ball{};
    std::vector<Screen> screens;
};

TiltState Capture()
{
    TiltState s;
    s.screens = Screens();
    s.game = static_cast<tilt_game*>(FindScreen(Screen::Tilt));
    if (!s.game) return s;
    s.shown = s.game->StartButton()->GetBitmap(PBMI_DISABLED);
    s.enabled = (s.game->StartButton()->GetStyle() & STYLE_ENABLED) != 0;
    s.ball = s.game->Ball()->GetReal();
    return s;
}

}  // namespace

// The start button counts 3, 2, 1 and GO, 750 ms apart, disabled all along;
// on a level board the ball stays where it is.
TEST(TiltMaze, CountDownThenTheBallRestsOnALevelBoard)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 5000);
    TiltState ready, counts[4], later;
    run.Tap(t, kGotoTilt.x, kGotoTilt.y);
    run.At(t + 500, [&] { ready = Capture(); });
    run.Shot(t + 500, "tilt_ready");
    run.Tap(t + 600, kTiltStart.x, kTiltStart.y);
    // The press is seen within one touch poll, the release 100 ms later.
    for (int i = 0; i < 4; i++) {
        run.At(t + 1000 + 750 * i, [&counts, i] { counts[i] = Capture(); });
    }
    run.Shot(t + 1000, "tilt_counting");
    run.At(t + 4900, [&] { later = Capture(); });
    ASSERT_TRUE(run.Run());

    EXPECT_TRUE(ready.enabled);
    EXPECT_EQ(kBallStart, ready.ball);
    EXPECT_TRUE(MatchesGolden(run.Frame("tilt_ready"), "tilt_ready"));
    const KEXUINT expected[4] = {BID_BUTTON_START_3, BID_BUTTON_START_2, BID_BUTTON_START_1,
                                 BID_BUTTON_START_GO};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(expected[i], counts[i].shown) << "step " << i;
        EXPECT_FALSE(counts[i].enabled) << "step " << i;
    }
    EXPECT_TRUE(MatchesGolden(run.Frame("tilt_counting"), "tilt_counting"));
    EXPECT_EQ(static_cast<KEXUINT>(BID_BUTTON_START_GO), later.shown);
    EXPECT_EQ(kBallStart, later.ball);
    EXPECT_EQ(std::vector<Screen>{Screen::Tilt}, later.screens) << "the start is clear of the traps";
}

// Held tilted to the right, the ball runs to the right edge and stays
// there, inside the playfield.
TEST(TiltMaze, TiltedRightTheBallStopsAtTheEdge)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 6000);
    TiltState edge;
    run.Tap(t, kGotoTilt.x, kGotoTilt.y);
    run.Tap(t + 600, kTiltStart.x, kTiltStart.y);
    run.Tilt(t + 3500, 25, -3);
    run.At(t + 5900, [&] { edge = Capture(); });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(336, edge.ball.Left);
    EXPECT_EQ(336 + 48, edge.ball.Right);
    EXPECT_GE(edge.ball.Top, 32);
    EXPECT_LE(edge.ball.Top, 224);
    EXPECT_EQ(std::vector<Screen>{Screen::Tilt}, edge.screens);
}

// Rolling left from the start runs into trap A: the lost picture, and after
// Back a fresh maze takes the old one's place.
TEST(TiltMaze, ATrapLosesAndAFreshMazeFollows)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 7000);
    TiltState before, after;
    std::vector<Screen> atResult;
    run.Tap(t, kGotoTilt.x, kGotoTilt.y);
    run.At(t + 500, [&] { before = Capture(); });
    run.Tap(t + 600, kTiltStart.x, kTiltStart.y);
    run.Tilt(t + 3500, -20, 1);
    run.At(t + 5000, [&] { atResult = Screens(); });
    run.Shot(t + 5000, "tilt_lost");
    run.Tap(t + 5100, kWinnerBack.x, kWinnerBack.y);
    run.At(t + 5600, [&] { after = Capture(); });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ((std::vector<Screen>{Screen::Winner, Screen::Tilt}), atResult);
    EXPECT_TRUE(MatchesGoldenOf(run.Frame("tilt_lost"), "endings/tilt_lost"));  // as the script's loss
    EXPECT_EQ(std::vector<Screen>{Screen::Tilt}, after.screens);
    ASSERT_NE(nullptr, after.game);
    EXPECT_NE(before.game, after.game);
    EXPECT_TRUE(after.enabled);
    EXPECT_EQ(kBallStart, after.ball);
}

// Up to the top edge, left along it past trap A (22 pixels from its centre),
// then down onto the goal: the won picture, then a fresh maze.
TEST(TiltMaze, TheGoalWins)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 19500);
    TiltState alongTop, after;
    std::vector<Screen> atResult;
    run.Tap(t, kGotoTilt.x, kGotoTilt.y);
    run.Tap(t + 600, kTiltStart.x, kTiltStart.y);
    run.Tilt(t + 3000, 0.5, 20);
    run.Tilt(t + 3600, -4.5, 2);  // one pixel a step, to the left
    run.At(t + 10000, [&] { alongTop = Capture(); });
    run.Tilt(t + 17400, 0.5, -8);
    run.At(t + 18500, [&] { atResult = Screens(); });
    run.Shot(t + 18500, "tilt_won");
    run.Tap(t + 18600, kWinnerBack.x, kWinnerBack.y);
    run.At(t + 19200, [&] { after = Capture(); });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(32, alongTop.ball.Top);
    EXPECT_LT(alongTop.ball.Left, 313);
    EXPECT_EQ((std::vector<Screen>{Screen::Winner, Screen::Tilt}), atResult);
    EXPECT_TRUE(MatchesGolden(run.Frame("tilt_won"), "tilt_won"));
    EXPECT_EQ(std::vector<Screen>{Screen::Tilt}, after.screens);
    EXPECT_EQ(kBallStart, after.ball);
    EXPECT_TRUE(after.enabled);
}

// While the about screen is open the maze stands still: the count-down does
// not advance, and a tilted board does not move the ball (nor can a trap
// end the game behind the about screen). Closed, both carry on as they were.
TEST(TiltMaze, TheMazeStandsStillUnderTheAboutScreen)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 14000);
    TiltState counting, countingLater, resumed, rolling, paused, pausedLater, moving;
    std::vector<Screen> underAbout;
    run.Tap(t, kGotoTilt.x, kGotoTilt.y);
    run.Tap(t + 600, kTiltStart.x, kTiltStart.y);
    run.Tap(t + 1000, kTiltInfo.x, kTiltInfo.y);  // the count-down shows 3
    run.At(t + 1300, [&] { counting = Capture(); });
    run.At(t + 3900, [&] { countingLater = Capture(); });
    run.Tap(t + 4000, kAboutBack.x, kAboutBack.y);
    run.At(t + 6900, [&] { resumed = Capture(); });
    // Running: tilted slowly to the left, towards trap A.
    run.Tilt(t + 7000, -6, 0.5);
    run.At(t + 8000, [&] { rolling = Capture(); });
    run.Tap(t + 8050, kTiltInfo.x, kTiltInfo.y);
    run.At(t + 8300, [&] { paused = Capture(); });
    run.At(t + 11300, [&] {
        pausedLater = Capture();
        underAbout = Screens();
    });
    run.Tap(t + 11400, kAboutBack.x, kAboutBack.y);
    run.At(t + 12200, [&] { moving = Capture(); });
    ASSERT_TRUE(run.Run());

    EXPECT_EQ(static_cast<KEXUINT>(BID_BUTTON_START_3), counting.shown);
    EXPECT_EQ(static_cast<KEXUINT>(BID_BUTTON_START_3), countingLater.shown);
    EXPECT_EQ(static_cast<KEXUINT>(BID_BUTTON_START_GO), resumed.shown);
    EXPECT_LT(rolling.ball.Left, kBallStart.Left);
    EXPECT_EQ(paused.ball, pausedLater.ball) << "the ball rolled under the about screen";
    EXPECT_EQ((std::vector<Screen>{Screen::About, Screen::Tilt}), underAbout);
    EXPECT_LT(moving.ball.Left, pausedLater.ball.Left);
    EXPECT_EQ(std::vector<Screen>{Screen::Tilt}, moving.screens);
}

// A steep tilt moves the ball tens of pixels a tick: its path, not only where
// each tick ends, is tested against the traps. Rolling left from the start
// at 25 degrees, the ball would jump over trap A in one tick and land on the
// goal; it stops at the trap instead, and the game is lost.
TEST(TiltMaze, AFastBallCannotJumpOverATrap)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 6000);
    TiltState atResult;
    run.Tap(t, kGotoTilt.x, kGotoTilt.y);
    run.Tap(t + 600, kTiltStart.x, kTiltStart.y);
    run.Tilt(t + 3500, -25, 0.5);
    run.At(t + 5500, [&] { atResult = Capture(); });
    ASSERT_TRUE(run.Run());
    ASSERT_EQ((std::vector<Screen>{Screen::Winner, Screen::Tilt}), atResult.screens);
    // Trap A's centre is (227, 78); the goal's (62, 88).
    const KexRect& b = atResult.ball;
    float dx = (b.Left + b.Right) / 2.0f - 227, dy = (b.Top + b.Bottom) / 2.0f - 78;
    EXPECT_LT(dx * dx + dy * dy, 15.0f * 15.0f) << b.Left << "," << b.Top;
}

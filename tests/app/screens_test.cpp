// The screen flow: the title screen's buttons open each game, a game's exit
// button brings a fresh title screen back, the info button runs the about
// screen modally over the game.
#include "AppHarness.h"
#include "gui_files/c4_game.h"
#include "gui_files/resources_ids.h"
#include "gui_files/winner_scr.h"

using namespace apptest;

// Each result kind has its picture (3: the computer won a game of one
// player); any other kind shows the draw picture.
TEST(Screens, ResultKindsPickTheirWallpaper)
{
    struct Case {
        KEXINT kind;
        KEXUINT wallpaper;
    } cases[] = {{0, BID_WINNER_BG_DRAW},     {1, BID_WINNER_BG_P1},
                 {2, BID_WINNER_BG_P2},       {10, BID_WINNER_BG_TILT_LOSE},
                 {11, BID_WINNER_BG_TILT_WIN}, {3, BID_WINNER_BG_COMPUTER},
                 {4, BID_WINNER_BG_DRAW},
                 {-1, BID_WINNER_BG_DRAW},    {12, BID_WINNER_BG_DRAW}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.wallpaper, winner_scr::Wallpaper(c.kind)) << "kind " << c.kind;
    }
}

// Title -> game -> exit -> title, for the three games in turn. The replaced
// screen is gone each time: exactly one screen remains.
TEST(Screens, TitleOpensEachGameAndExitComesBack)
{
    struct Step {
        Point tap;
        Screen expected;
    } steps[] = {{kGotoTilt, Screen::Tilt}, {kTiltExit, Screen::Title},
                 {kGotoC4, Screen::C4},     {kExit, Screen::Title},
                 {kGotoTtt, Screen::Ttt},   {kExit, Screen::Title}};
    const size_t n = sizeof(steps) / sizeof(steps[0]);
    AppRun run(kTitleUp + 600 * (n + 1));
    std::vector<std::vector<Screen>> seen(n);
    for (size_t i = 0; i < n; i++) {
        uint64_t t = kTitleUp + 600 * i;
        run.Tap(t, steps[i].tap.x, steps[i].tap.y);
        run.At(t + 550, [&seen, i] { seen[i] = Screens(); });
    }
    ASSERT_TRUE(run.Run());
    for (size_t i = 0; i < n; i++) {
        EXPECT_EQ(std::vector<Screen>{steps[i].expected}, seen[i]) << "after step " << i;
    }
}

// A game key held down shows its pressed face, its words four rows lower,
// and opens nothing yet; lifting the pen opens the game.
TEST(Screens, AHeldGameKeyShowsItsPressedFaceAndOpensOnRelease)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 1500);
    std::vector<Screen> held, released;
    run.Tap(t, kGotoC4.x, kGotoC4.y, 800);
    run.Shot(t + 600, "title_c4_pressed");
    run.At(t + 600, [&] { held = Screens(); });
    run.At(t + 1400, [&] { released = Screens(); });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(std::vector<Screen>{Screen::Title}, held);
    EXPECT_EQ(std::vector<Screen>{Screen::C4}, released);
    EXPECT_TRUE(MatchesGolden(run.Frame("title_c4_pressed"), "title_c4_pressed"));
}

// The info button of a game runs the about screen modally on top of it; Back
// closes it and the game goes on underneath, unchanged.
TEST(Screens, InfoRunsTheAboutScreenOverTheGame)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 3000);
    std::vector<Screen> during, after;
    KexThing *pGameBefore = nullptr, *pGameAfter = nullptr;
    run.Tap(t, kGotoTtt.x, kGotoTtt.y);
    run.At(t + 500, [&] { pGameBefore = FindScreen(Screen::Ttt); });
    run.Tap(t + 600, kInfo.x, kInfo.y);
    run.At(t + 1200, [&] { during = Screens(); });
    run.Shot(t + 1200, "about");
    run.Tap(t + 1300, kAboutBack.x, kAboutBack.y);
    run.At(t + 1900, [&] {
        after = Screens();
        pGameAfter = FindScreen(Screen::Ttt);
    });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ((std::vector<Screen>{Screen::About, Screen::Ttt}), during);
    EXPECT_EQ(std::vector<Screen>{Screen::Ttt}, after);
    EXPECT_EQ(pGameBefore, pGameAfter);
    EXPECT_TRUE(MatchesGoldenOf(run.Frame("about"), "screens/about"));  // as kexsim shows it
}

// A game left through its exit button in two-player mode comes back fresh,
// in one-player mode, when it is chosen again.
TEST(Screens, ChoosingAGameAgainStartsAFreshOnePlayerGame)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 4000);
    KexThing *pLeft = nullptr, *pAgain = nullptr;
    bool leftTwoPlayers = false, againTwoPlayers = true;
    int againTokens = -1;
    auto twoPlayers = [](KexThing* pGame) {
        return (pGame->Find(12, FALSE)->GetStyle() & BTN_PRESSED) != 0;  // NUM_PLAYER_BUTTON
    };
    run.Tap(t, kGotoC4.x, kGotoC4.y);
    run.Tap(t + 500, kPlayers.x, kPlayers.y);
    run.Tap(t + 1000, 136, 136);  // a red token in column 4
    run.At(t + 1900, [&] {
        pLeft = FindScreen(Screen::C4);
        leftTwoPlayers = twoPlayers(pLeft);
    });
    run.Tap(t + 2000, kExit.x, kExit.y);
    run.Tap(t + 2500, kGotoC4.x, kGotoC4.y);
    run.At(t + 3000, [&] {
        pAgain = FindScreen(Screen::C4);
        if (!pAgain) return;
        againTwoPlayers = twoPlayers(pAgain);
        againTokens = 0;
        for (KexThing* p = pAgain->Find(1, FALSE)->First(); p; p = p->Next()) {
            againTokens += p->GetId() == 0;
        }
    });
    ASSERT_TRUE(run.Run());
    ASSERT_NE(nullptr, pLeft);
    EXPECT_TRUE(leftTwoPlayers);
    ASSERT_NE(nullptr, pAgain);
    EXPECT_FALSE(againTwoPlayers);
    EXPECT_EQ(0, againTokens);
}

// Screens replace one another without leaving memory behind: after a round
// through the three games (with marks, tokens, the about screen and the
// count-down) the heap in use on the title screen is the same every round.
TEST(Screens, RoundsThroughTheGamesLeaveNoMemoryBehind)
{
    const uint64_t round = 7000;
    const int rounds = 3;
    AppRun run(kTitleUp + round * rounds + 100);
    std::vector<size_t> inUse;
    for (int r = 0; r < rounds; r++) {
        uint64_t t = kTitleUp + round * r;
        run.Tap(t, kGotoTtt.x, kGotoTtt.y);
        run.Tap(t + 500, 137, 135);  // X in the centre, the computer answers
        run.Tap(t + 1000, kInfo.x, kInfo.y);
        run.Tap(t + 1500, kAboutBack.x, kAboutBack.y);
        run.Tap(t + 2000, kExit.x, kExit.y);
        run.Tap(t + 2500, kGotoC4.x, kGotoC4.y);
        run.Tap(t + 3000, 136, 136);  // red, then the computer's blue
        run.Tap(t + 4500, kExit.x, kExit.y);
        run.Tap(t + 5000, kGotoTilt.x, kGotoTilt.y);
        run.Tap(t + 5500, kTiltStart.x, kTiltStart.y);
        run.Tap(t + 6300, kTiltExit.x, kTiltExit.y);
        run.At(t + round - 50, [&] {
            EXPECT_EQ(std::vector<Screen>{Screen::Title}, Screens());
            inUse.push_back(run.kernel().Heap().in_use);
        });
    }
    ASSERT_TRUE(run.Run());
    ASSERT_EQ(static_cast<size_t>(rounds), inUse.size());
    if (inUse[0] == 0) {
        GTEST_SKIP() << "operator new is the sanitizer's in this build, not the RTOS heap";
    }
    EXPECT_EQ(inUse[1], inUse[2]) << inUse[0] << " " << inUse[1];
}

// A press and release quicker than one touch poll (a click of a scripting
// tool, a touchpad's tap) still reaches the firmware, as on a controller
// that latches the pen: each of these opens the tic-tac-toe screen.
TEST(Screens, AQuickClickIsNotLost)
{
    for (uint64_t hold : {0, 1, 30}) {
        SCOPED_TRACE(hold);
        AppRun run(kTitleUp + 1000);
        std::vector<Screen> after;
        run.Tap(kTitleUp + 17, kGotoTtt.x, kGotoTtt.y, hold);
        run.At(kTitleUp + 900, [&] { after = Screens(); });
        ASSERT_TRUE(run.Run());
        EXPECT_EQ(std::vector<Screen>{Screen::Ttt}, after);
    }
}

// A double tap takes effect once: the second tap lands on the screen that
// the first one opened, which takes no tap begun before it was shown (the
// about screen's Back under the info button; a Connect Four column under
// the title's button). A tap made once the screen can be seen acts.
TEST(Screens, ADoubleTapActsOnce)
{
    const uint64_t t0 = kTitleUp + 100;
    AppRun run(t0 + 4000);
    run.Tap(t0, kGotoC4.x, kGotoC4.y, 60);
    run.Tap(t0 + 120, kGotoC4.x, kGotoC4.y, 60);
    run.Tap(t0 + 1000, kInfo.x, kInfo.y, 60);
    run.Tap(t0 + 1120, kInfo.x, kInfo.y, 60);
    std::vector<Screen> afterFirst, afterSecond, afterBack;
    int tokens = -1;
    run.At(t0 + 900, [&] {
        afterFirst = Screens();
        auto* pGame = static_cast<c4_game*>(FindScreen(Screen::C4));
        tokens = 0;
        for (int i = 0; pGame && i < 49; i++) tokens += pGame->Board()[i] != 0;
    });
    run.At(t0 + 2000, [&] { afterSecond = Screens(); });
    run.Tap(t0 + 2200, kAboutBack.x, kAboutBack.y);
    run.At(t0 + 3000, [&] { afterBack = Screens(); });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(std::vector<Screen>{Screen::C4}, afterFirst);
    EXPECT_EQ(0, tokens) << "the second tap dropped no token";
    EXPECT_EQ((std::vector<Screen>{Screen::About, Screen::C4}), afterSecond);
    EXPECT_EQ(std::vector<Screen>{Screen::C4}, afterBack);
}

// A calibration corner touched where the previous one was (a mis-tap) is
// refused and asked for again; the corner touched next is taken, and taps
// after calibration land where they were aimed.
TEST(Screens, AMisTappedCalibrationCornerIsAskedForAgain)
{
    AppRun run(10000, true, false);
    // Target centres: the targets are 31 pixels square, in the corners,
    // then the check target in the middle.
    const Point ul{15, 15}, ur{463, 15}, lr{463, 255}, ll{15, 255}, check{239, 135};
    const Point taps[] = {ul, ul, ur, lr, ll, check};
    uint64_t t = 1000;
    for (const Point& p : taps) {
        run.Tap(t, p.x, p.y, 200);
        t += 1000;
    }
    std::vector<Screen> calibrated, after;
    run.At(8000, [&] { calibrated = Screens(); });
    run.Tap(8100, kGotoTtt.x, kGotoTtt.y);
    run.At(9000, [&] { after = Screens(); });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(std::vector<Screen>{Screen::Title}, calibrated);
    EXPECT_EQ(std::vector<Screen>{Screen::Ttt}, after);
}

// Tic-tac-toe: the computer's answers in one-player mode, a two-player game
// to X's win with the result screen, the finished board, and the player-count
// button before and after the first mark.
#include "AppHarness.h"
#include "gui_files/resources_ids.h"
#include "gui_files/ttt_game.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"

using namespace apptest;

namespace {

// Screen point of square i_j (i: column from the left, j: row from the top).
Point Square(int i, int j)
{
    const int x[3] = {49, 137, 225}, y[3] = {45, 135, 226};
    return Point{x[i], y[j]};
}

struct TttState {
    ttt_game* game = nullptr;
    int marks[3] = {0, 0, 0};  // empty, X, O
    KEXINT cells[3][3] = {};
    KEXINT turn = 0;
    KEXUINT indicator = 0;
    bool over = false;
    bool twoPlayers = false;
    std::vector<Screen> screens;
};

TttState Capture()
{
    TttState s;
    s.screens = Screens();
    s.game = static_cast<ttt_game*>(FindScreen(Screen::Ttt));
    if (!s.game) return s;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            KEXINT v = s.game->Cell(i, j);
            s.cells[i][j] = v;
            s.marks[v == 0 ? 0 : v == 1 ? 1 : 2]++;
        }
    }
    s.turn = s.game->Turn();
    s.over = s.game->Over();
    s.indicator = static_cast<KexIcon*>(s.game->Find(ttt_game::WHOISTURN, FALSE))->GetIcon();
    s.twoPlayers = static_cast<KexBitmapButton*>(s.game->Find(ttt_game::NUM_PLAYER_BUTTON, FALSE))
                       ->IsSelected();
    return s;
}

}  // namespace

// One player: every X that neither wins nor fills the board is answered by
// an O without a tap, and the indicator is back on player 1.
TEST(TicTacToe, TheComputerAnswersEachMark)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 2000);
    TttState first, second;
    run.Tap(t, kGotoTtt.x, kGotoTtt.y);
    run.Tap(t + 500, Square(1, 1).x, Square(1, 1).y);
    run.At(t + 1000, [&] { first = Capture(); });
    run.Tap(t + 1100, Square(2, 0).x, Square(2, 0).y);
    run.At(t + 1600, [&] { second = Capture(); });
    run.Shot(t + 1600, "ttt_answered");
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(1, first.cells[1][1]);
    EXPECT_EQ((std::vector<int>{7, 1, 1}), std::vector<int>(first.marks, first.marks + 3));
    EXPECT_EQ(1, first.turn);
    // Player 1's indicator shows X, the mark player 1 plays.
    EXPECT_EQ(static_cast<KEXUINT>(BID_TTT_TURN_P1), first.indicator);
    EXPECT_EQ(-1, first.cells[0][0]) << "the engine takes a corner";
    EXPECT_EQ(1, second.cells[2][0]);
    EXPECT_EQ((std::vector<int>{5, 2, 2}), std::vector<int>(second.marks, second.marks + 3));
    EXPECT_FALSE(first.twoPlayers);
    // The computer's marks are drawn too, not only the tapped ones.
    EXPECT_TRUE(MatchesGolden(run.Frame("ttt_answered"), "ttt_answered"));
}

// Two players: the player-count button on a fresh board only toggles it; X
// and O alternate; X's column wins, the result screen shows player 1, and
// after Back the finished board stays and ignores further taps.
TEST(TicTacToe, TwoPlayersToXsWin)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 7000);
    TttState fresh, afterO, finished, ignored;
    std::vector<Screen> atResult;
    run.Tap(t, kGotoTtt.x, kGotoTtt.y);
    run.At(t + 500, [&] { fresh.game = static_cast<ttt_game*>(FindScreen(Screen::Ttt)); });
    run.Tap(t + 600, kPlayers.x, kPlayers.y);
    const int moves[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}};
    uint64_t m = t + 1200;
    for (int k = 0; k < 5; k++, m += 500) {
        run.Tap(m, Square(moves[k][0], moves[k][1]).x, Square(moves[k][0], moves[k][1]).y);
        if (k == 1) run.At(m + 400, [&] { afterO = Capture(); });
    }
    run.At(m + 400, [&] { atResult = Screens(); });
    run.Shot(m + 400, "ttt_result_p1");
    run.Tap(m + 500, kWinnerBack.x, kWinnerBack.y);
    run.At(m + 1000, [&] { finished = Capture(); });
    run.Tap(m + 1100, Square(2, 2).x, Square(2, 2).y);
    run.At(m + 1600, [&] { ignored = Capture(); });
    run.Shot(m + 1600, "ttt_finished");
    ASSERT_TRUE(run.Run());

    EXPECT_EQ(fresh.game, afterO.game) << "toggling on a fresh board keeps the game";
    EXPECT_TRUE(afterO.twoPlayers);
    EXPECT_EQ(-1, afterO.cells[1][0]);
    EXPECT_EQ((std::vector<int>{7, 1, 1}), std::vector<int>(afterO.marks, afterO.marks + 3));
    EXPECT_EQ(1, afterO.turn);
    EXPECT_EQ((std::vector<Screen>{Screen::Winner, Screen::Ttt}), atResult);
    EXPECT_TRUE(MatchesGolden(run.Frame("ttt_result_p1"), "ttt_result_p1"));
    EXPECT_EQ(std::vector<Screen>{Screen::Ttt}, finished.screens);
    EXPECT_TRUE(finished.over);
    EXPECT_EQ(1, finished.game->Winner());
    EXPECT_EQ(static_cast<KEXUINT>(BID_TURN_GAME_OVER), finished.indicator);
    EXPECT_EQ(0, ignored.cells[2][2]);
    EXPECT_TRUE(MatchesGolden(run.Frame("ttt_finished"), "ttt_finished"));
}

// After the first mark the player-count button starts a new game with the
// toggled count in place of the old one.
TEST(TicTacToe, PlayerCountAfterAMarkStartsANewGame)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 2500);
    TttState before, after;
    run.Tap(t, kGotoTtt.x, kGotoTtt.y);
    run.Tap(t + 500, Square(2, 2).x, Square(2, 2).y);
    run.At(t + 1000, [&] { before = Capture(); });
    run.Tap(t + 1100, kPlayers.x, kPlayers.y);
    run.At(t + 1600, [&] { after = Capture(); });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(2, before.marks[1] + before.marks[2]);
    EXPECT_FALSE(before.twoPlayers);
    EXPECT_EQ(std::vector<Screen>{Screen::Ttt}, after.screens);
    ASSERT_NE(nullptr, after.game);
    EXPECT_NE(before.game, after.game);
    EXPECT_TRUE(after.twoPlayers);
    EXPECT_EQ(9, after.marks[0]);
    EXPECT_FALSE(after.game->InProgress());
}

// Two-player games to each end: X completing a line with the ninth mark wins
// (the win test comes before the draw test), O wins with the eighth, and a
// full board without a line is a draw; the result screen shows each, as
// the same games played by script end (their pictures, endings/).
TEST(TicTacToe, TwoPlayerGamesEndInTheirResult)
{
    struct Case {
        const char* golden;
        KEXINT winner;
        std::vector<std::pair<int, int>> moves;
    } cases[] = {
        {nullptr, 1, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 0}, {2, 2}}},
        {"endings/ttt_2p_o_wins", 2, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {1, 1}, {2, 0}, {2, 1}}},
        {"endings/ttt_2p_draw", 0, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}, {1, 2}, {2, 2}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        const uint64_t t = kTitleUp;
        AppRun run(t + 6500);
        run.Tap(t, kGotoTtt.x, kGotoTtt.y);
        run.Tap(t + 500, kPlayers.x, kPlayers.y);
        uint64_t m = t + 1000;
        for (const auto& mv : c.moves) {
            run.Tap(m, Square(mv.first, mv.second).x, Square(mv.first, mv.second).y);
            m += 450;
        }
        TttState end;
        run.At(m + 300, [&] { end = Capture(); });
        run.Shot(m + 300, "result");
        ASSERT_TRUE(run.Run());
        EXPECT_EQ((std::vector<Screen>{Screen::Winner, Screen::Ttt}), end.screens);
        ASSERT_NE(nullptr, end.game);
        EXPECT_TRUE(end.over);
        EXPECT_EQ(c.winner, end.game->Winner());
        EXPECT_EQ(static_cast<int>(c.moves.size()), end.marks[1] + end.marks[2]);
        if (c.golden) {
            EXPECT_TRUE(MatchesGoldenOf(run.Frame("result"), c.golden));
        }
    }
}

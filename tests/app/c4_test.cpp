// Connect Four: falling tokens, taps ignored during a fall, the computer's
// answer, a two-player game to red's win, a full column.
#include "AppHarness.h"
#include "gamelib/GameLib.h"
#include "gui_files/c4_game.h"
#include "gui_files/resources_ids.h"
#include "widgets/KexIcon.h"

using namespace apptest;

namespace {

// Screen point over column 1..7.
Point Column(int k)
{
    const int x[7] = {25, 62, 99, 136, 173, 210, 246};
    return Point{x[k - 1], 136};
}

struct C4State {
    c4_game* game = nullptr;
    std::vector<KEXUBYTE> board;
    int tokens = 0;  // token icons on the board
    int red = 0, blue = 0;
    KEXINT turn = 0;
    bool falling = false;
    KexRect last{};
    std::vector<Screen> screens;
};

C4State Capture()
{
    C4State s;
    s.screens = Screens();
    s.game = static_cast<c4_game*>(FindScreen(Screen::C4));
    if (!s.game) return s;
    s.board.assign(s.game->Board(), s.game->Board() + C4_CELLS);
    for (KEXUBYTE v : s.board) {
        s.red += v == 1;
        s.blue += v == 2;
    }
    KexThing* pBoard = s.game->Find(c4_game::GAME_BOARD, FALSE);
    for (KexThing* p = pBoard->First(); p; p = p->Next()) s.tokens += p->GetId() == 0;
    s.turn = s.game->Turn();
    s.falling = s.game->Falling();
    if (s.game->LastToken()) s.last = s.game->LastToken()->GetReal();
    return s;
}

}  // namespace

// One player: red's token falls behind the board front into row 1 (taps
// meanwhile are ignored), then the computer's blue token falls, and it is
// red's turn again.
TEST(ConnectFour, RedFallsThenTheComputerAnswers)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 3000);
    C4State falling, landed;
    run.Tap(t, kGotoC4.x, kGotoC4.y);
    run.Tap(t + 500, Column(4).x, Column(4).y);
    run.At(t + 800, [&] { falling = Capture(); });
    run.Shot(t + 800, "c4_falling");
    run.Tap(t + 850, Column(1).x, Column(1).y);
    C4State computerFalling;
    run.At(t + 1250, [&] { computerFalling = Capture(); });
    run.Tap(t + 1260, Column(7).x, Column(7).y);
    run.At(t + 2500, [&] { landed = Capture(); });
    run.Shot(t + 2500, "c4_answered");
    ASSERT_TRUE(run.Run());

    EXPECT_TRUE(falling.falling);
    EXPECT_EQ(1, falling.tokens);
    EXPECT_EQ(119, falling.last.Left);
    EXPECT_LT(falling.last.Top, 230);
    EXPECT_EQ(35, falling.last.Bottom - falling.last.Top);
    EXPECT_TRUE(MatchesGolden(run.Frame("c4_falling"), "c4_falling"));

    EXPECT_TRUE(computerFalling.falling);
    EXPECT_EQ(2, computerFalling.turn);
    EXPECT_EQ(0, landed.board[get_index(1, 7)]) << "the tap during the computer's fall was taken";
    EXPECT_FALSE(landed.falling);
    EXPECT_EQ(1, landed.board[get_index(1, 4)]);
    EXPECT_EQ(0, landed.board[get_index(1, 1)]) << "the tap during the fall was taken";
    EXPECT_EQ(1, landed.red);
    EXPECT_EQ(1, landed.blue);
    EXPECT_EQ(2, landed.tokens);
    EXPECT_EQ(1, landed.turn);
    EXPECT_TRUE(MatchesGolden(run.Frame("c4_answered"), "c4_answered"));
}

// Two players: red fills column 1 while blue plays column 2; red's vertical
// four ends the game with the result screen for player 1; after Back the
// board stays and column taps do nothing.
TEST(ConnectFour, TwoPlayersToRedsWin)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 9000);
    std::vector<Screen> atResult;
    C4State finished, ignored;
    run.Tap(t, kGotoC4.x, kGotoC4.y);
    run.Tap(t + 600, kPlayers.x, kPlayers.y);
    uint64_t m = t + 1200;
    for (int k = 0; k < 7; k++, m += 800) {
        Point p = Column(k % 2 == 0 ? 1 : 2);
        run.Tap(m, p.x, p.y);
    }
    run.At(m + 200, [&] { atResult = Screens(); });
    run.Shot(m + 200, "c4_result_p1");
    run.Tap(m + 300, kWinnerBack.x, kWinnerBack.y);
    run.At(m + 800, [&] { finished = Capture(); });
    run.Tap(m + 900, Column(5).x, Column(5).y);
    run.At(m + 1800, [&] { ignored = Capture(); });
    ASSERT_TRUE(run.Run());

    EXPECT_EQ((std::vector<Screen>{Screen::Winner, Screen::C4}), atResult);
    EXPECT_TRUE(MatchesGolden(run.Frame("c4_result_p1"), "c4_result_p1"));
    EXPECT_EQ(std::vector<Screen>{Screen::C4}, finished.screens);
    ASSERT_NE(nullptr, finished.game);
    EXPECT_TRUE(finished.game->Over());
    EXPECT_EQ(1, finished.game->Winner());
    EXPECT_EQ(4, finished.red);
    EXPECT_EQ(3, finished.blue);
    EXPECT_EQ(7, ignored.tokens);
}

// A full column takes no more tokens, but the tap counts as the game having
// started: a change of the player count then starts a new game.
TEST(ConnectFour, AFullColumnTakesNoToken)
{
    const uint64_t t = kTitleUp;
    AppRun run(t + 10000);
    C4State full, after, restarted;
    bool onePlayer = false;
    run.Tap(t, kGotoC4.x, kGotoC4.y);
    run.Tap(t + 600, kPlayers.x, kPlayers.y);
    uint64_t m = t + 1200;
    for (int k = 0; k < 7; k++, m += 800) run.Tap(m, Column(3).x, Column(3).y);
    run.At(m, [&] { full = Capture(); });
    run.Tap(m + 100, Column(3).x, Column(3).y);
    // Read while this game is shown: the restart below deletes it.
    bool afterOver = true;
    run.At(m + 800, [&] {
        after = Capture();
        afterOver = !after.game || after.game->Over();
    });
    run.Tap(m + 900, kPlayers.x, kPlayers.y);
    run.At(m + 1500, [&] {
        restarted = Capture();
        if (!restarted.game) return;
        KexThing* pCount = restarted.game->Find(c4_game::NUM_PLAYER_BUTTON, FALSE);
        onePlayer = pCount && !static_cast<KexButton*>(pCount)->IsSelected();
    });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(7, full.tokens);
    EXPECT_EQ(4, full.red);
    EXPECT_EQ(3, full.blue);
    EXPECT_EQ(2, full.turn);
    EXPECT_EQ(7, after.tokens);
    EXPECT_EQ(2, after.turn);
    EXPECT_FALSE(after.falling);
    EXPECT_FALSE(afterOver);

    EXPECT_EQ(std::vector<Screen>{Screen::C4}, restarted.screens);
    ASSERT_NE(nullptr, restarted.game);
    EXPECT_EQ(0, restarted.tokens) << "the player count only toggled: the game was not restarted";
    EXPECT_EQ(std::vector<KEXUBYTE>(C4_CELLS, 0), restarted.board);
    EXPECT_EQ(1, restarted.turn);
    EXPECT_TRUE(onePlayer);
}

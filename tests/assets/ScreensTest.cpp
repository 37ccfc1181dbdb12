// The demo's screens put together through the 32-bit renderer from the
// pictures of the built resources.kxr, each picture at the place its screen
// gives it, and compared pixel for pixel with the reference PNGs in
// tests/assets/golden/. A mismatch writes <name>_err.png beside the reference;
// KEX_UPDATE_GOLDENS=1 rewrites the references (look at them before
// committing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "assets/resources_ids.h"
#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "screendrv/DrawSurface.h"
#include "screendrv/L32Screen.h"
#include "tests/support/Golden.h"
#include "tests/support/HostFile.h"

namespace {

// The renderer on a plain block of memory; the screens are drawn into an
// off-screen surface of the full panel size and read back from there.
class MemoryScreen : public L32Screen
{
public:
    MemoryScreen() : L32Screen(KexRect(0, 0, 479, 271)), mFrame(480 * 272, 0)
    {
        CreateDrawSurface(SURF_SCREEN, 480, 272, 0, 0, -1, nullptr);
    }
    KEXUBYTE* GetVideoAddress() override { return reinterpret_cast<KEXUBYTE*>(mFrame.data()); }
    void MemoryToScreen() override {}

private:
    std::vector<KEXCOLOR> mFrame;
};

struct Layer
{
    KEXUINT Id;
    int x, y;
};

class Screens : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        KexResourceManager::Initialize();
        kextest::HostFile File(KEX_RESOURCE_FILE);
        ASSERT_TRUE(File.IsOpen()) << "missing " << KEX_RESOURCE_FILE;
        ASSERT_TRUE(KexResourceManager::LoadResourceFile(&File, FALSE));
        const KexResourceTable* pTable = KexResourceManager::GetResourceTable(0);
        ASSERT_NE(pTable, nullptr);
        KexResourceManager::InstallResourcesFromTable(pTable, FALSE);
    }
    static void TearDownTestSuite() { KexResourceManager::destroyall(); }

    // Draws the layers in order, as the screens' draw pass does: every
    // picture through KexScreen::Bitmap at its top-left corner.
    static std::vector<KEXCOLOR> Compose(const std::vector<Layer>& Layers)
    {
        MemoryScreen Screen;
        KEXINT Id = Screen.CreateDrawSurface(0, 480, 272, 0, 0, -1, nullptr);
        DrawSurface* pSurface = Screen.FindSurface(Id);
        Screen.BeginDraw(nullptr, KexRect(0, 0, 479, 271), Id);
        for (const Layer& l : Layers) {
            const KexBitmap* pMap = KexResourceManager::GetBitmap(l.Id);
            EXPECT_NE(pMap, nullptr) << "bitmap id " << l.Id;
            if (pMap) {
                Screen.Bitmap(KexPoint(l.x, l.y), pMap);
            }
        }
        std::vector<KEXCOLOR> Out;
        for (int y = 0; y < 272; ++y) {
            for (int x = 0; x < 480; ++x) {
                Out.push_back(pSurface->pScanPointers[y - pSurface->DrawOffsetY][x]);
            }
        }
        Screen.EndDraw();
        Screen.DestroyDrawSurface(Id);
        return Out;
    }

    static void ExpectGolden(const std::string& Name, const std::vector<KEXCOLOR>& Pixels)
    {
        EXPECT_TRUE(kextest::MatchesGolden(Pixels, 480, 272, std::string(KEX_GOLDEN_DIR) + "/" + Name + ".png"));
    }
};

std::vector<Layer> Title(KEXUINT Tilt, KEXUINT C4, KEXUINT Ttt)
{
    return {{BID_BACKGROUND, 0, 0}, {BID_KEX_TITLE, 21, 15}, {BID_TORBA_LOGO, 379, 17},
            {Tilt, 14, 70}, {C4, 116, 134}, {Ttt, 214, 197}};
}

// Reset, player count, info and exit, the heading and the turn indicator of
// the two board games.
void RightPanel(std::vector<Layer>& l, KEXUINT Heading, KEXUINT Players, KEXUINT Turn)
{
    l.insert(l.end(), {{Heading, 278, 0}, {BID_BUTTON_RESET, 282, 93}, {Players, 362, 93},
                       {BID_BUTTON_INFO, 312, 171}, {BID_BUTTON_EXIT, 392, 171}, {Turn, 306, 46}});
}

std::vector<Layer> TicTacToe(KEXUINT Turn)
{
    std::vector<Layer> l = {{BID_BACKGROUND, 0, 0}, {BID_TTT_BOARD, 0, 0}};
    const int Cols[3] = {10, 98, 186}, Rows[3] = {6, 96, 187};
    const char* Marks = "X.XOO..X.";  // square i_j at i * 3 + j
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            char m = Marks[i * 3 + j];
            l.push_back({m == 'X' ? BID_TTT_X : m == 'O' ? BID_TTT_O : BID_TTT_Blank, Cols[i], Rows[j]});
        }
    }
    RightPanel(l, BID_GAME_TITLE_TTT, BID_BUTTON_1P, Turn);
    return l;
}

std::vector<Layer> ConnectFour()
{
    std::vector<Layer> l = {{BID_BACKGROUND, 0, 0}, {BID_C4_BOARD, 0, 0}};
    struct Token { int Column, Row, Player; };
    const Token Tokens[] = {{4, 1, 1}, {4, 2, 2}, {3, 1, 1}, {5, 1, 2}, {2, 1, 1}, {4, 3, 2},
                            {1, 1, 1}, {6, 1, 2}, {3, 2, 1}, {7, 1, 2}, {4, 4, 1}};
    for (const Token& t : Tokens) {
        l.push_back({t.Player == 1 ? BID_C4_RED : BID_C4_BLUE, 37 * t.Column - 29, 230 - 37 * (t.Row - 1)});
    }
    l.push_back({BID_C4_BLUE, 37 * 5 - 29, 110});  // a token on its way down column 5
    l.push_back({BID_C4_BOARD_OVERLAY, 0, 0});
    for (int k = 1; k <= 7; ++k) {
        l.push_back({BID_Null, k == 7 ? 229 : 37 * k - 29, 0});
    }
    RightPanel(l, BID_GAME_TITLE_C4, BID_BUTTON_2P, BID_TURN_P2);
    return l;
}

std::vector<Layer> TiltMaze(KEXUINT Start, int BallX, int BallY)
{
    return {{BID_BACKGROUND, 0, 0}, {BID_TILT_BOARD, 0, 32}, {BID_TILT_GOAL, 32, 58},
            {BID_TILT_TRAP, 197, 48}, {BID_TILT_TRAP, 151, 201}, {BID_TILT_TRAP, 48, 168},
            {BID_TILT_TRAP, 246, 162}, {BID_TILT_TRAP, 125, 112}, {BID_TILT_BALL, BallX, BallY},
            {BID_GAME_TITLE_TILT, 11, 1}, {Start, 389, 33}, {BID_BUTTON_INFO, 389, 114},
            {BID_BUTTON_EXIT, 389, 193}};
}

TEST_F(Screens, TitleNormalAndWithConnectFourPressed)
{
    ExpectGolden("title", Compose(Title(BID_GAME_SELECT_TILT, BID_GAME_SELECT_C4, BID_GAME_SELECT_TTT)));
    ExpectGolden("title_c4_pressed",
                 Compose(Title(BID_GAME_SELECT_TILT, BID_GAME_SELECT_C4_sel, BID_GAME_SELECT_TTT)));
}

TEST_F(Screens, GameScreens)
{
    ExpectGolden("tic_tac_toe", Compose(TicTacToe(BID_TURN_P2)));
    ExpectGolden("connect_four", Compose(ConnectFour()));
    ExpectGolden("tilt_maze", Compose(TiltMaze(BID_BUTTON_START, 313, 63)));
    ExpectGolden("tilt_maze_counting", Compose(TiltMaze(BID_BUTTON_START_2, 200, 140)));
}

TEST_F(Screens, ResultAndAboutOverAGame)
{
    std::vector<Layer> l = TicTacToe(BID_TURN_GAME_OVER);
    l.push_back({BID_WINNER_BG_P1, 66, 46});
    ExpectGolden("result_player1", Compose(l));

    l = TiltMaze(BID_BUTTON_START_GO, 140, 128);
    l.push_back({BID_WINNER_BG_TILT_LOSE, 66, 46});
    ExpectGolden("result_tilt_lost", Compose(l));

    l = ConnectFour();
    l.push_back({BID_ABOUT_BG, 39, 29});
    l.push_back({BID_TORBA_LOGO, 338, 93});
    ExpectGolden("about", Compose(l));
}

}  // namespace

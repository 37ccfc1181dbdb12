// The title, tic-tac-toe, about and result screens built from the library's
// own widgets (window wallpapers, icons, bitmap and icon buttons, the text box
// and text buttons) with the pictures and texts of the built resources.kxr,
// drawn by the presentation manager's draw pass. Checks that the about text
// fits its box in every language, and compares the frames with the reference
// PNGs in tests/assets/golden/ (KEX_UPDATE_GOLDENS=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KexTestSupport.h"
#include "assets/resources_ids.h"
#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "tests/support/Golden.h"
#include "tests/support/HostFile.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"
#include "widgets/KexIconButton.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"
#include "widgets/KexWindow.h"

namespace {

// Style words of the screens' children.
const KEXULONG kPlain = 0x00000001;           // FRAME_NONE
const KEXULONG kSeeThrough = 0x40000001;      // STYLE_TRANSPARENT, FRAME_NONE
const KEXULONG kPictureButton = 0xC0400181;   // enabled, transparent, button part, centred
const KEXULONG kTextButton = 0x80400080;      // enabled, button part, centred
const KEXULONG kAboutText = 0x10000408;       // copy text, word wrap, recessed frame

// Builds a top-level window with the given bitmap as its wallpaper and takes away its sizeable and
// moveable status so it stays where its rect puts it. The caller hands it on with Add.
KexWindow* ScreenWindow(const KexRect& Rect, KEXUINT Wallpaper)
{
    KexWindow* w = new KexWindow(Rect, kPlain);
    w->SetWallpaper(static_cast<KEXINT>(Wallpaper), FALSE);
    w->RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);
    return w;
}

// Normal is passed as both the first and the third picture, so only the pressed state shows a
// different bitmap. The corners are inclusive: 14, 70, 217, 134 is a box 204 wide and 65 high,
// just as 0, 0, 479, 271 covers the 480 by 272 panel.
KexBitmapButton* PictureButton(KEXINT l, KEXINT t, KEXINT r, KEXINT b, KEXUINT Normal,
                               KEXUINT Pressed, KEXUSHORT Id)
{
    return new KexBitmapButton(KexRect(l, t, r, b), Normal, Pressed, Normal, Id, kPictureButton);
}

// Each child's top-left corner is the spot where the plain composition in ScreensTest draws the
// same picture. The ids 1 to 5 tell the children apart.
KexWindow* TitleScreen()
{
    KexWindow* w = ScreenWindow(KexRect(0, 0, 479, 271), BID_BACKGROUND);
    w->Add(new KexIcon(KexRect(21, 15, 361, 60), BID_KEX_TITLE, 1, kPlain), TRUE);
    w->Add(new KexIcon(KexRect(379, 17, 463, 116), BID_TORBA_LOGO, 2, kPlain), TRUE);
    w->Add(PictureButton(14, 70, 217, 134, BID_GAME_SELECT_TILT, BID_GAME_SELECT_TILT_sel, 3), TRUE);
    w->Add(PictureButton(116, 134, 319, 198, BID_GAME_SELECT_C4, BID_GAME_SELECT_C4_sel, 4), TRUE);
    w->Add(PictureButton(214, 197, 417, 261, BID_GAME_SELECT_TTT, BID_GAME_SELECT_TTT_sel, 5), TRUE);
    return w;
}

// A finished tic-tac-toe game: X has won along the first column.
KexWindow* TicTacToeScreen()
{
    KexWindow* w = ScreenWindow(KexRect(0, 0, 479, 271), BID_BACKGROUND);
    KexIcon* pBoard = new KexIcon(KexRect(0, 0, 275, 271), BID_TTT_BOARD, 1, kSeeThrough);
    // Each pair holds the inclusive first and last pixel of a square, so every square is 79 pixels
    // across (10 to 88). Column i takes Cols[i] and row j takes Rows[j].
    const int Cols[3][2] = {{10, 88}, {98, 176}, {186, 264}};
    const int Rows[3][2] = {{6, 84}, {96, 174}, {187, 265}};
    // Because i picks the column, the first three characters fill column 0 from top to bottom,
    // which gives the winning X line.
    const char* Marks = "XXXOO....";  // square i_j at i * 3 + j
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            char m = Marks[i * 3 + j];
            KEXUINT Bmp = m == 'X' ? BID_TTT_X : m == 'O' ? BID_TTT_O : BID_TTT_Blank;
            // The ids 2 + 3i + j run from 2 to 10. This leaves 1 for the board icon and 11 upward
            // for the panel beside it.
            pBoard->Add(new KexIconButton(KexRect(Cols[i][0], Rows[j][0], Cols[i][1], Rows[j][1]), Bmp,
                                          static_cast<KEXUSHORT>(2 + 3 * i + j), kPictureButton),
                        TRUE);
        }
    }
    w->Add(pBoard, TRUE);
    w->Add(new KexIcon(KexRect(278, 0, 479, 42), BID_GAME_TITLE_TTT, 11, kPlain), TRUE);
    w->Add(PictureButton(282, 93, 357, 168, BID_BUTTON_RESET, BID_BUTTON_RESET_sel, 12), TRUE);
    w->Add(PictureButton(362, 93, 437, 168, BID_BUTTON_1P, BID_BUTTON_2P, 13), TRUE);
    w->Add(PictureButton(312, 171, 387, 246, BID_BUTTON_INFO, BID_BUTTON_INFO_sel, 14), TRUE);
    w->Add(PictureButton(392, 171, 467, 246, BID_BUTTON_EXIT, BID_BUTTON_EXIT_sel, 15), TRUE);
    w->Add(new KexIcon(KexRect(306, 46, 449, 79), BID_TURN_GAME_OVER, 16, kPlain), TRUE);
    return w;
}

class WidgetScreens : public ::testing::Test
{
protected:
    // The resource file is loaded and installed again before every test. The framework is pumped
    // once after that, before any window is added.
    void SetUp() override
    {
        kextest::HostFile File(KEX_RESOURCE_FILE);
        ASSERT_TRUE(File.IsOpen()) << "missing " << KEX_RESOURCE_FILE;
        ASSERT_TRUE(KexResourceManager::LoadResourceFile(&File, FALSE));
        const KexResourceTable* pTable = KexResourceManager::GetResourceTable(0);
        ASSERT_NE(pTable, nullptr);
        KexResourceManager::InstallResourcesFromTable(pTable, FALSE);
        fw.Pump();
    }
    // Going back to language 0 keeps a German case from carrying its texts into the tests that run
    // after it.
    void TearDown() override { KexResourceManager::SetCurrentLanguage(0); }

    // The about screen over the title screen, in the current language.
    KexTextBox* ShowAbout()
    {
        // The title screen is added first, so the about window that follows lies over it in the
        // frame.
        fw.PM()->Add(TitleScreen(), TRUE);
        KexWindow* w = ScreenWindow(KexRect(39, 29, 447, 244), BID_ABOUT_BG);
        w->Add(new KexTextButton(KexRect(341, 197, 412, 221), SID_BACK, 1, kTextButton), TRUE);
        w->Add(new KexIcon(KexRect(338, 93, 422, 192), BID_TORBA_LOGO, 2, kPlain), TRUE);
        KexTextBox* pText = new KexTextBox(KexRect(61, 94, 324, 222), SID_ABOUT_TEXT, 3, kAboutText, 1000);
        pText->RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);
        w->Add(pText, TRUE);
        fw.PM()->Add(w, TRUE);
        // The pump comes before the draw pass, so Frame reads what DrawInvalid has just drawn.
        fw.Pump();
        fw.PM()->DrawInvalid();
        return pText;
    }

    std::vector<KEXCOLOR> Frame() const
    {
        // The pixels are pushed row by row, 480 per row for 272 rows. This is the row-major layout
        // that MatchesGolden is told about through its width and height.
        std::vector<KEXCOLOR> Out;
        for (int y = 0; y < 272; ++y) {
            for (int x = 0; x < 480; ++x) {
                Out.push_back(fw.Screen()->SurfacePixel(x, y));
            }
        }
        return Out;
    }

    void ExpectGolden(const std::string& Name) const
    {
        EXPECT_TRUE(kextest::MatchesGolden(Frame(), 480, 272, std::string(KEX_GOLDEN_DIR) + "/" + Name + ".png"));
    }

    kextest::Framework fw;
};

struct AboutCase
{
    const char* Name;
    KEXUINT Language;
};

class AboutText : public WidgetScreens, public ::testing::WithParamInterface<AboutCase>
{
};

TEST_P(AboutText, FitsItsBox)
{
    KexResourceManager::SetCurrentLanguage(GetParam().Language);
    KexTextBox* pText = ShowAbout();
    // At least three lines shows the text was wrapped. No more lines than the visible ones means
    // the whole text fits without scrolling.
    EXPECT_GE(pText->TotalLines(), 3);
    EXPECT_LE(pText->TotalLines(), pText->VisibleLines());
    ExpectGolden(std::string("widgets_about_") + GetParam().Name);
}

// The name generator turns each case into the test's suffix, for example FitsItsBox/german, and
// the same name picks the reference widgets_about_german.
INSTANTIATE_TEST_SUITE_P(Languages, AboutText,
                         ::testing::Values(AboutCase{"english", 0}, AboutCase{"german", 1}),
                         [](const ::testing::TestParamInfo<AboutCase>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST_F(WidgetScreens, ResultOverAFinishedGame)
{
    fw.PM()->Add(TicTacToeScreen(), TRUE);
    // The wallpaper is the bitmap id right after BID_WINNER_BG_DRAW. The frame is checked against
    // widgets_result_player1, drawn over the game in which X has won.
    KexWindow* w = ScreenWindow(KexRect(66, 46, 409, 221), BID_WINNER_BG_DRAW + 1);
    w->Add(new KexTextButton(KexRect(194, 169, 273, 188), SID_BACK, 1, kTextButton), TRUE);
    fw.PM()->Add(w, TRUE);
    fw.Pump();
    fw.PM()->DrawInvalid();
    ExpectGolden("widgets_result_player1");
}

}  // namespace

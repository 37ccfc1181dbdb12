// The demo's resource file as the build makes it (build/sdcard/resources.kxr),
// read with the system's own loader: every picture the screens and widgets
// draw is there with the size of its widget, the pictures that must be seen
// through are transparent where they are drawn over something, and the texts
// fit the boxes of the real screens. Pictures are looked at as the 32-bit
// renderer draws them and texts as the text box wraps them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KexTestSupport.h"
#include "assets/resources_ids.h"
#include "gui_files/about_scr.h"
#include "gui_files/winner_scr.h"
#include "resources/KexResourceIds.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexBitmap.h"
#include "screendrv/KexRle.h"
#include "tests/support/HostFile.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"

namespace {

// A picture as the renderer puts it on the screen: drawn once over black and
// once over white. A pixel where both grounds stay as they were lets
// everything through (clear); one that is the same over both lets nothing
// through (solid); anything else is blended.
class Drawn
{
public:
    Drawn(kextest::MemScreen* pScreen, const KexBitmap& b) : w(b.Width), h(b.Height)
    {
        for (int i = 0; i < 2; ++i) {
            KEXINT Id = pScreen->CreateDrawSurface(0, w, h, 0, 0, -1, nullptr);
            pScreen->BeginDraw(nullptr, KexRect(0, 0, w - 1, h - 1), Id);
            KexBrush Ground(kGround[i], kGround[i], BRUSH_FILL, 0);
            pScreen->Rectangle(KexRect(0, 0, w - 1, h - 1), Ground);
            pScreen->Bitmap(KexPoint(0, 0), &b);
            const KexBitmap* pMap = pScreen->FindSurface(Id)->pMap;
            const KEXCOLOR* p = reinterpret_cast<const KEXCOLOR*>(pMap->pStart);
            over[i].assign(p, p + static_cast<size_t>(w) * h);
            pScreen->EndDraw();
            pScreen->DestroyDrawSurface(Id);
        }
    }
    bool Clear(int x, int y) const { return at(0, x, y) == kGround[0] && at(1, x, y) == kGround[1]; }
    bool Solid(int x, int y) const { return at(0, x, y) == at(1, x, y); }

    const int w, h;

private:
    KEXCOLOR at(int i, int x, int y) const { return over[i][static_cast<size_t>(y) * w + x]; }
    static constexpr KEXCOLOR kGround[2] = {0xFF000000, 0xFFFFFFFF};
    std::vector<KEXCOLOR> over[2];
};

// The renderer trusts a run-length stream to cover its rows exactly; the
// loader refuses one that does not, and so must every picture loaded here.
bool WellFormed(const KexBitmap& b)
{
    return !(b.Flags & BITMAP_RLE) || KexRleStreamWords(&b, ~KEXULONG(0)) != 0;
}

std::string Narrow(const KEXCHAR* t)
{
    std::string s;
    for (; t && *t; ++t) {
        s += *t < 128 ? static_cast<char>(*t) : '?';
    }
    return s;
}

class ResourceFile : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A screen, the presentation manager and the resources without the
        // GUI task; the file's resources installed as start-up does.
        Fw.reset(new kextest::Framework);
        kextest::HostFile File(KEX_RESOURCE_FILE);
        ASSERT_TRUE(File.IsOpen()) << "missing " << KEX_RESOURCE_FILE;
        Loaded = KexResourceManager::LoadResourceFile(&File, FALSE);
        const KexResourceTable* pTable = KexResourceManager::GetResourceTable(0);
        if (pTable) {
            KexResourceManager::InstallResourcesFromTable(pTable, FALSE);
        }
        if (pTable && pTable->pBitmapTable) {
            for (const KexBitmapTableEntry* e = pTable->pBitmapTable; e->pBitmap; ++e) {
                Bitmaps[e->BitmapId] = e->pBitmap;  // the last frame of an id wins
                ++Frames[e->BitmapId];
            }
        }
        NumFonts = 0;
        if (pTable && pTable->pFontTable) {
            for (const KexFontTableEntry* e = pTable->pFontTable; e->pFont; ++e) {
                ++NumFonts;
            }
        }
    }
    static void TearDownTestSuite()
    {
        Bitmaps.clear();
        Frames.clear();
        Fw.reset();
    }

    static const KexBitmap* Get(KEXUINT Id)
    {
        auto it = Bitmaps.find(Id);
        return it == Bitmaps.end() ? nullptr : it->second;
    }

    static Drawn Draw(const KexBitmap& b) { return Drawn(Fw->Screen(), b); }

    static std::unique_ptr<kextest::Framework> Fw;
    static bool Loaded;
    static int NumFonts;
    static std::map<KEXUINT, const KexBitmap*> Bitmaps;
    static std::map<KEXUINT, int> Frames;
};

std::unique_ptr<kextest::Framework> ResourceFile::Fw;
bool ResourceFile::Loaded = false;
int ResourceFile::NumFonts = 0;
std::map<KEXUINT, const KexBitmap*> ResourceFile::Bitmaps;
std::map<KEXUINT, int> ResourceFile::Frames;

struct Expected
{
    KEXUINT Id;
    const char* Name;
    int Width, Height;
};

// Every application picture, with the size of the widget that shows it
// (title, about and result screens; tic-tac-toe, Connect Four, tilt maze),
// by the name the screens use; its id is the one the manifest gives it.
#define APP_BITMAP(Name, Width, Height) {Name, #Name, Width, Height}
const Expected kAppBitmaps[] = {
    APP_BITMAP(BID_ABOUT_BG, 409, 216),           // about window 39,29 - 447,244
    APP_BITMAP(BID_BACKGROUND, 480, 272),         // full-screen wallpaper
    APP_BITMAP(BID_BUTTON_1P, 76, 76),            // player count 362,93 - 437,168
    APP_BITMAP(BID_BUTTON_2P, 76, 76),
    APP_BITMAP(BID_BUTTON_EXIT, 76, 76),          // exit 392,171 - 467,246
    APP_BITMAP(BID_BUTTON_EXIT_sel, 76, 76),
    APP_BITMAP(BID_BUTTON_INFO, 76, 76),          // info 312,171 - 387,246
    APP_BITMAP(BID_BUTTON_INFO_sel, 76, 76),
    APP_BITMAP(BID_BUTTON_RESET, 76, 76),         // reset 282,93 - 357,168
    APP_BITMAP(BID_BUTTON_RESET_sel, 76, 76),
    APP_BITMAP(BID_BUTTON_START, 76, 76),         // start 389,33 - 464,108
    APP_BITMAP(BID_BUTTON_START_1, 76, 76),
    APP_BITMAP(BID_BUTTON_START_2, 76, 76),
    APP_BITMAP(BID_BUTTON_START_3, 76, 76),
    APP_BITMAP(BID_BUTTON_START_sel, 76, 76),
    APP_BITMAP(BID_C4_BLUE, 36, 36),              // token: left + 35, top + 35
    APP_BITMAP(BID_C4_BOARD, 276, 272),           // board 0,0 - 275,271
    APP_BITMAP(BID_C4_BOARD_OVERLAY, 276, 272),
    APP_BITMAP(BID_C4_RED, 36, 36),
    APP_BITMAP(BID_GAME_SELECT_C4, 204, 65),      // 116,134 - 319,198
    APP_BITMAP(BID_GAME_SELECT_C4_sel, 204, 65),
    APP_BITMAP(BID_GAME_SELECT_TILT, 204, 65),    // 14,70 - 217,134
    APP_BITMAP(BID_GAME_SELECT_TILT_sel, 204, 65),
    APP_BITMAP(BID_GAME_SELECT_TTT, 204, 65),     // 214,197 - 417,261
    APP_BITMAP(BID_GAME_SELECT_TTT_sel, 204, 65),
    APP_BITMAP(BID_GAME_TITLE_C4, 202, 43),       // heading 278,0 - 479,42
    APP_BITMAP(BID_GAME_TITLE_TILT, 150, 34),     // heading 11,1 - 160,34
    APP_BITMAP(BID_GAME_TITLE_TTT, 202, 43),
    APP_BITMAP(BID_KEX_TITLE, 341, 46),           // heading 21,15 - 361,60
    APP_BITMAP(BID_TORBA_LOGO, 85, 100),          // logo 379,17 - 463,116
    APP_BITMAP(BID_TILT_BALL, 48, 48),
    APP_BITMAP(BID_TILT_BOARD, 384, 240),         // playfield 0,32 - 383,271
    APP_BITMAP(BID_TILT_GOAL, 62, 62),
    APP_BITMAP(BID_TILT_TRAP, 62, 62),
    APP_BITMAP(BID_TTT_BOARD, 276, 272),          // board 0,0 - 275,271
    APP_BITMAP(BID_TURN_GAME_OVER, 144, 34),      // indicator 306,46 - 449,79
    APP_BITMAP(BID_TURN_P1, 144, 34),
    APP_BITMAP(BID_TURN_P2, 144, 34),
    APP_BITMAP(BID_WINNER_BG_DRAW, 344, 176),    // result window 66,46 - 409,221
    APP_BITMAP(BID_WINNER_BG_P1, 344, 176),
    APP_BITMAP(BID_WINNER_BG_P2, 344, 176),
    APP_BITMAP(BID_WINNER_BG_TILT_LOSE, 344, 176),
    APP_BITMAP(BID_WINNER_BG_TILT_WIN, 344, 176),
    APP_BITMAP(BID_Null, 35, 272),               // column button strips, 35 wide
    APP_BITMAP(BID_BUTTON_START_GO, 76, 76),
    APP_BITMAP(BID_TTT_Blank, 79, 79),           // squares are 79 x 79
    APP_BITMAP(BID_TTT_O, 79, 79),
    APP_BITMAP(BID_TTT_X, 79, 79),
    APP_BITMAP(BID_TTT_TURN_P1, 144, 34),        // turn indicators with X and O
    APP_BITMAP(BID_TTT_TURN_P2, 144, 34),
    APP_BITMAP(BID_WINNER_BG_COMPUTER, 344, 176),
    APP_BITMAP(BID_BUTTON_LANGUAGE, 120, 34),    // the title screen's language key
    APP_BITMAP(BID_BUTTON_LANGUAGE_sel, 120, 34),
};

TEST_F(ResourceFile, LoadsWithOneThemeAndOneFrameEach)
{
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(KexResourceManager::GetResThemeCount(), 1);
    // DejaVu Sans at 14 and 11 pixels, DejaVu Sans Bold at the sizes of
    // the words drawn over the pictures.
    EXPECT_EQ(NumFonts, 11);
    for (const auto& f : Frames) {
        EXPECT_EQ(f.second, 1) << "bitmap id " << f.first;
    }
}

TEST_F(ResourceFile, EveryApplicationPictureHasItsWidgetsSize)
{
    for (const Expected& e : kAppBitmaps) {
        const KexBitmap* b = Get(e.Id);
        ASSERT_NE(b, nullptr) << e.Name;
        EXPECT_EQ(b->Width, e.Width) << e.Name;
        EXPECT_EQ(b->Height, e.Height) << e.Name;
        EXPECT_EQ(b->BitsPix, 32) << e.Name << ": drawn through the 32-bit paths";
        EXPECT_TRUE(WellFormed(*b)) << e.Name << ": malformed run-length data";
    }
}

TEST_F(ResourceFile, EveryWidgetPictureIsThereAndFitsItsButton)
{
    for (KEXUINT Id = BID_WIN_ICON; Id < MAX_BIDS; ++Id) {
        const KexBitmap* b = Get(Id);
        ASSERT_NE(b, nullptr) << "system bitmap " << Id;
        EXPECT_TRUE(WellFormed(*b)) << "system bitmap " << Id;
    }
    // Title-bar and scroll buttons are 16 x 16 with a two-pixel face border:
    // their glyph is drawn inside the 12 x 12 client area.
    for (KEXUINT Id : {BID_SYS_BTN, BID_CLOSE_BTN, BID_MAX_BTN, BID_MIN_BTN, BID_RESTORE_BTN,
                       BID_UP_ARROW, BID_DOWN_ARROW, BID_LEFT_ARROW, BID_RIGHT_ARROW}) {
        EXPECT_LE(Get(Id)->Width, 12) << "system bitmap " << Id;
        EXPECT_LE(Get(Id)->Height, 12) << "system bitmap " << Id;
    }
    // Check boxes and radio buttons: all six states of a kind share one size.
    for (KEXUINT First : {BID_RADIO_ON, BID_CHECK_ON}) {
        for (KEXUINT Id = First; Id < First + 6; ++Id) {
            EXPECT_EQ(Get(Id)->Width, Get(First)->Width) << "system bitmap " << Id;
            EXPECT_EQ(Get(Id)->Height, Get(First)->Height) << "system bitmap " << Id;
        }
    }
}

TEST_F(ResourceFile, CalibrationCrossHairMeetsInTheCentrePixel)
{
    const KexBitmap* b = Get(BID_TOUCH_CAL_TARGET);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Width % 2, 1) << "an odd size has a centre pixel";
    ASSERT_EQ(b->Height % 2, 1);
    ASSERT_TRUE(WellFormed(*b));
    Drawn p = Draw(*b);
    int cx = b->Width / 2, cy = b->Height / 2;
    for (int x = 0; x < b->Width; ++x) {
        EXPECT_TRUE(p.Solid(x, cy)) << "horizontal hair at x " << x;
    }
    for (int y = 0; y < b->Height; ++y) {
        EXPECT_TRUE(p.Solid(cx, y)) << "vertical hair at y " << y;
    }
    // The hairs end one pixel thick, so their ends point at the centre; the
    // corners are clear.
    for (int d : {-1, 1}) {
        EXPECT_TRUE(p.Clear(cx + d, 0) && p.Clear(cx + d, b->Height - 1));
        EXPECT_TRUE(p.Clear(0, cy + d) && p.Clear(b->Width - 1, cy + d));
    }
    EXPECT_TRUE(p.Clear(0, 0) && p.Clear(b->Width - 1, b->Height - 1));
}

// The front of the Connect Four board is drawn over the tokens: it must be
// see-through at every token's centre and solid between the tokens.
TEST_F(ResourceFile, ConnectFourFrontHasHolesExactlyOverTheTokenCells)
{
    const KexBitmap* b = Get(BID_C4_BOARD_OVERLAY);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(WellFormed(*b));
    Drawn p = Draw(*b);
    const int Cells[7] = {8, 45, 82, 119, 156, 193, 230};  // left/top of the 36 x 36 tokens
    for (int cx : Cells) {
        for (int cy : Cells) {
            for (int dx : {17, 18}) {
                for (int dy : {17, 18}) {
                    EXPECT_TRUE(p.Clear(cx + dx, cy + dy))
                        << "token centre of the cell at " << cx << "," << cy;
                }
            }
            // A token's own corners lie outside the round hole.
            EXPECT_TRUE(p.Solid(cx, cy)) << "cell corner " << cx << "," << cy;
            EXPECT_TRUE(p.Solid(cx + 35, cy + 35)) << "cell corner " << cx << "," << cy;
            // The one-pixel gaps between neighbouring cells.
            if (cx + 36 < 276) {
                EXPECT_TRUE(p.Solid(cx + 36, cy + 18)) << "between columns at " << cx + 36;
            }
            if (cy + 36 < 272) {
                EXPECT_TRUE(p.Solid(cx + 18, cy + 36)) << "between rows at " << cy + 36;
            }
        }
    }
    // The border around the grid is solid as well.
    for (int y = 8; y < 266; ++y) {
        EXPECT_TRUE(p.Solid(4, y) && p.Solid(270, y)) << "side border at y " << y;
    }
}

TEST_F(ResourceFile, TokensAreRoundAndTheColumnStripsInvisible)
{
    for (KEXUINT Id : {79u, 82u}) {
        const KexBitmap* b = Get(Id);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(WellFormed(*b));
        Drawn p = Draw(*b);
        EXPECT_TRUE(p.Solid(18, 18) && p.Solid(18, 2) && p.Solid(2, 18));
        EXPECT_TRUE(p.Clear(0, 0) && p.Clear(35, 35));
    }
    const KexBitmap* b = Get(BID_Null);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(WellFormed(*b));
    Drawn p = Draw(*b);
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            ASSERT_TRUE(p.Clear(x, y)) << "BID_Null must draw nothing";
        }
    }
}

// A window wallpaper is drawn first, with nothing of the window under it, and
// the boards cover the screen behind them: they must not let anything through.
TEST_F(ResourceFile, WallpapersAndBoardsAreOpaque)
{
    for (KEXUINT Id : {64u, 65u, 95u, 98u, 102u, 103u, 104u, 105u, 106u}) {
        const KexBitmap* b = Get(Id);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(WellFormed(*b));
        Drawn p = Draw(*b);
        size_t Holes = 0;
        for (int y = 0; y < p.h; ++y) {
            for (int x = 0; x < p.w; ++x) {
                Holes += !p.Solid(x, y);
            }
        }
        EXPECT_EQ(Holes, 0u) << "bitmap id " << Id;
    }
}

// On the title screen the three game buttons overlap in one or two rows at
// their corners (tilt 14,70-217,134; Connect Four 116,134-319,198;
// tic-tac-toe 214,197-417,261). The button drawn later must be clear there,
// normal or pressed, so the one under it keeps its bottom edge.
TEST_F(ResourceFile, GameSelectButtonsAreClearWhereTheyOverlap)
{
    struct Overlap { KEXUINT Id; int Rows; int FromX, ToX; };
    const Overlap Cases[] = {
        {83, 1, 0, 217 - 116}, {84, 1, 0, 217 - 116},   // Connect Four over tilt
        {87, 2, 0, 319 - 214}, {88, 2, 0, 319 - 214},   // tic-tac-toe over Connect Four
    };
    for (const Overlap& o : Cases) {
        const KexBitmap* b = Get(o.Id);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(WellFormed(*b));
        Drawn p = Draw(*b);
        for (int y = 0; y < o.Rows; ++y) {
            for (int x = o.FromX; x <= o.ToX; ++x) {
                ASSERT_TRUE(p.Clear(x, y)) << "bitmap id " << o.Id << " at " << x << "," << y;
            }
        }
    }
}

// The about text as the about screen's own text box wraps it (at spaces,
// and after commas and hyphens), and the Back button's word on the result
// screen's button, the smaller of the two, with two pixels to spare on each
// side of its face.
TEST_F(ResourceFile, TextsInEveryLanguageFitTheirBoxes)
{
    ASSERT_EQ(KexResourceManager::GetNumLanguages(), 2u);
    for (KEXUINT Language = 0; Language < KexResourceManager::GetNumLanguages(); ++Language) {
        SCOPED_TRACE("language " + std::to_string(Language));
        KexResourceManager::SetCurrentLanguage(Language);
        const KEXCHAR* pAbout = KexResourceManager::LookupString(SID_ABOUT_TEXT);
        const KEXCHAR* pBack = KexResourceManager::LookupString(SID_BACK);
        ASSERT_NE(pAbout, nullptr);
        ASSERT_NE(pBack, nullptr);

        about_scr* pAboutScreen = new about_scr;
        Fw->PM()->Add(pAboutScreen, TRUE);
        winner_scr* pResult = new winner_scr(WINNER_DRAW);
        Fw->PM()->Add(pResult, TRUE);
        Fw->Pump();
        auto* pText = static_cast<KexTextBox*>(pAboutScreen->Find(about_scr::ABOUT_TEXT_BOX));
        ASSERT_NE(pText, nullptr);
        EXPECT_GE(pText->TotalLines(), 1) << Narrow(pAbout);
        EXPECT_LE(pText->TotalLines(), pText->VisibleLines()) << Narrow(pAbout);
        auto* pButton = static_cast<KexTextButton*>(pResult->Find(winner_scr::BACK_BUTTON));
        ASSERT_NE(pButton, nullptr);
        EXPECT_LE(Fw->Screen()->TextWidth(pBack, pButton->GetFont()), pButton->GetClient().Width() - 4)
            << Narrow(pBack);
        Fw->PM()->Destroy(pResult);
        Fw->PM()->Destroy(pAboutScreen);
        Fw->Pump();
    }
    KexResourceManager::SetCurrentLanguage(0);
    EXPECT_EQ(Narrow(KexResourceManager::LookupString(SID_BACK)), "Back");
}

}  // namespace

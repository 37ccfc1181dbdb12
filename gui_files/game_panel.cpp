/*
 * Builds and runs the command panel that tic-tac-toe and Connect Four share through game_screen.
 * AddPanel lays out the heading, four command buttons and the turn indicator at fixed offsets from
 * (L, T), numbers them FirstId..FirstId+5 and keeps the player-count button and the indicator in
 * mpPlayers and mpTurn. PanelCommand matches a clicked signal against the ids in mIds and acts on
 * it: reset and a count change once the game is in progress replace the screen with NewGame's
 * result, info runs the about screen between BeforeInfo and AfterInfo, and exit swaps in the title
 * screen.
 */
#include "gui_files/game_panel.h"

#include "gui_files/about_scr.h"
#include "gui_files/app_style.h"
#include "gui_files/resources_ids.h"
#include "gui_files/title_scr.h"

namespace {

// Shadows of the player-count labels: black at 45 % over the key's face.
const KEXCOLOR ONE_SHADOW = 0xFF4C3387;
const KEXCOLOR TWO_SHADOW = 0xFF845C0D;
// A pressed key's face sits this much lower.
const KEXINT PRESSED_DY = 4;

KexBitmapButton* CommandButton(KEXINT L, KEXINT T, KEXUINT Normal, KEXUINT Pressed, KEXUSHORT Id)
{
    // Inclusive corners: L to L+75 is 76 pixels square.
    return new KexBitmapButton(KexRect(L, T, L + 75, T + 75), Normal, Pressed, Normal, Id,
                               APP_STYLE_BUTTON);
}

}  // namespace

void game_screen::AddPanel(KEXINT L, KEXINT T, const game_panel_look& Look, KEXUSHORT FirstId,
                           KEXINT Players)
{
    Add(NewHeading(KexRect(L + 278, T, L + 479, T + 42), Look.HeadingBitmap, FirstId,
                   Look.HeadingText, Look.HeadingFont, Look.HeadingSmallFont, Look.HeadingBaseline),
        TRUE);
    Add(CommandButton(L + 282, T + 93, BID_BUTTON_RESET, BID_BUTTON_RESET_sel,
                      (KEXUSHORT)(FirstId + 1)),
        TRUE);
    // The player-count button shows 1P, and 2P while it is selected.
    caption_button* pPlayers = new caption_button(KexRect(L + 362, T + 93, L + 437, T + 168),
                                                  BID_BUTTON_1P, BID_BUTTON_2P,
                                                  (KEXUSHORT)(FirstId + 2), APP_STYLE_BUTTON);
    // x 38 centres the words on the 76-pixel key; MaxWidth 0 means the small font is never tried.
    pPlayers->AddCaption(BID_BUTTON_1P,
                         LabelCaption(SID_ONE_PLAYER, FID_BOLD_14, 0, 38, 64, 0, ONE_SHADOW, 1), 0);
    // The 2P words drop by PRESSED_DY, as that picture's face sits lower.
    pPlayers->AddCaption(BID_BUTTON_2P,
                         LabelCaption(SID_TWO_PLAYERS, FID_BOLD_14, 0, 38, 64, 0, TWO_SHADOW, 1),
                         PRESSED_DY);
    mpPlayers = pPlayers;
    Add(mpPlayers, TRUE);
    Add(CommandButton(L + 312, T + 171, BID_BUTTON_INFO, BID_BUTTON_INFO_sel,
                      (KEXUSHORT)(FirstId + 3)),
        TRUE);
    Add(CommandButton(L + 392, T + 171, BID_BUTTON_EXIT, BID_BUTTON_EXIT_sel,
                      (KEXUSHORT)(FirstId + 4)),
        TRUE);
    mpTurn = NewTurnIndicator(KexRect(L + 306, T + 46, L + 449, T + 79), Look.TurnP1, Look.TurnP2,
                              (KEXUSHORT)(FirstId + 5));
    mTurnP2 = Look.TurnP2;
    Add(mpTurn, TRUE);

    // As a checkbox the button keeps its selected state between taps, and that state is the player
    // count.
    mpPlayers->AddStyle(BTN_CHECKBOX);
    mpPlayers->SetSelected(Players == 2);
    ShowPlayers(Players);
}

void game_screen::ShowPlayers(KEXINT Players)
{
    if (mpTurn) {
        // Only the captions tied to player 2's picture change.
        mpTurn->SetCaptionText(mTurnP2, Players == 2 ? SID_TURN_P2 : SID_TURN_COMPUTER);
    }
}

game_screen::game_screen(const KexRect& Rect, const PanelIds& Ids)
    : app_screen(Rect, FRAME_NONE), mpPlayers(NULL), mpTurn(NULL), mTurnP2(0), mIds(Ids)
{
}

void game_screen::Replace(KexWindow* pNext)
{
    // The next screen joins the same parent before this one is destroyed.
    Parent()->Add(pNext, TRUE);
    Destroy(this);
}

KEXBOOL game_screen::PanelCommand(const KexMessage& Mesg, KEXBOOL InProgress, KEXINT* pResult)
{
    *pResult = 0;
    const KEXUSHORT Ids[4] = {mIds.Reset, mIds.Players, mIds.Info, mIds.Exit};
    KEXINT Which = -1;
    for (KEXINT i = 0; i < 4; i++) {
        // A zero id marks a button the game lacks and never matches.
        if (Ids[i] && Mesg.Type == AppClicked(Ids[i])) {
            Which = i;
        }
    }
    // The count is read from the button as it stands when the click is handled.
    KEXINT Players = mpPlayers && mpPlayers->IsSelected() ? 2 : 1;
    switch (Which) {
    case 0:
        Replace(NewGame(Players));
        return TRUE;
    case 1:
        // Before the first move a change of the count only toggles the
        // button; the fresh board goes on with the new count.
        if (InProgress) {
            Replace(NewGame(Players));
        } else {
            // Before the first move the board stays; only player 2's caption follows the new
            // count.
            ShowPlayers(Players);
        }
        return TRUE;
    case 2:
        BeforeInfo();
        RunAboutScreen();
        AfterInfo();
        return TRUE;
    case 3:
        Replace(new title_scr(0, 0));
        *pResult = mIds.Exit;
        return TRUE;
    default:
        return FALSE;
    }
}

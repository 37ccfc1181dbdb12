/*
 * Runs a Connect Four game on a board of seven columns by seven rows. A column click goes to
 * Drop_C4_Token, which writes the token into board_b and simulboard at once, creates a token icon
 * above the window and starts FALL_TIMER; each tick Animate_C4_Token moves it down until it
 * reaches its row, then Switch_C4_Player tests for a four or a full board and hands the turn over,
 * and in a one-player game asks the engine for player 2's column and drops that the same way.
 * C4_FALL refuses drops while a token falls, and C4_GAME_OVER refuses them after the end. EndGame
 * starts RESULT_TIMER, whose tick shows the result screen; panel buttons are left to game_screen.
 */
#include "gui_files/c4_game.h"

#include "core/kex.h"
#include "gamelib/GameLib.h"
#include "gui_files/game_panel.h"
#include "gui_files/resources_ids.h"
#include "gui_files/winner_scr.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"
#include "widgets/KexIconButton.h"

namespace {

// Left and right edges of the column buttons 1 to 7, relative to the window.
const KEXINT kColumnLeft[7] = {8, 45, 82, 119, 156, 193, 229};
const KEXINT kColumnRight[7] = {42, 79, 116, 153, 190, 227, 263};
const KEXINT kTokenSize = 36;

// Final screen position of a token in column 1..7 and row 1..7 (1 = bottom).
KEXINT TokenLeft(KEXINT Column) { return 37 * Column - 29; }
// Tokens are 36 px on a 37 px pitch: column 1 is at x 8 and column 7 at 230; row 1 is at y 230 and
// row 7 at 8.
KEXINT TokenTop(KEXINT Row) { return 230 - 37 * (Row - 1); }

}  // namespace

c4_game::c4_game(KEXINT L, KEXINT T, KEXINT Players)
    : game_screen(KexRect(L, T, L + 479, T + 271),
                  PanelIds{RESET_BUTTON, NUM_PLAYER_BUTTON, INFO_BUTTON, EXIT_BUTTON}),
      pToken(NULL)
{
    SetWallpaper(BID_BACKGROUND, 0);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);

    pBOARD = new KexIcon(KexRect(L, T, L + 275, T + 271), BID_C4_BOARD, GAME_BOARD,
                         APP_STYLE_OVERLAY);
    pBOARD_OVERLAY = new KexIcon(KexRect(L, T, L + 275, T + 271), BID_C4_BOARD_OVERLAY,
                                 BOARD_OVERLAY, APP_STYLE_OVERLAY);
    for (KEXINT k = 1; k <= 7; k++) {
        // Button ids 2 + k give 3..9, the ids C4_COLUMN1..C4_COLUMN7 that Message decodes.
        pBOARD_OVERLAY->Add(
            new KexIconButton(KexRect(L + kColumnLeft[k - 1], T, L + kColumnRight[k - 1], T + 271),
                              BID_Null, (KEXUSHORT)(2 + k), APP_STYLE_BUTTON),
            TRUE);
    }
    // The overlay is a child of the board, as every token is, so MoveToFront can keep it above the
    // tokens.
    pBOARD->Add(pBOARD_OVERLAY, TRUE);
    Add(pBOARD, TRUE);

    const game_panel_look Look = {BID_GAME_TITLE_C4, SID_C4_NAME, FID_BOLD_24, FID_BOLD_18, 30, BID_TURN_P1, BID_TURN_P2};
    AddPanel(L, T, Look, GAME_TITLE, Players);
    // Aliases of the panel's button and indicator that AddPanel has just set.
    pNUM_PLAYER_BUTTON = mpPlayers;
    pWHOISTURN = mpTurn;
    Init_C4_Board();
}

c4_game::~c4_game()
{
}

void c4_game::Init_C4_Board()
{
    for (KEXINT i = 0; i < C4_CELLS; i++) {
        board_b[i] = 0;
        simulboard[i] = 0;
    }
    // Player 1 always starts a fresh board.
    WhoIsTurn = 1;
    C4_FALL = 0;
    GAME_IN_PROGRESS = 0;
    C4_GAME_OVER = 0;
    C4_Winner = 0;
    ini_modify();
}

void c4_game::Drop_C4_Token(KEXINT column)
{
    // Set before the checks, so even a refused tap counts as the game having begun, and a later
    // change of the player count then starts a fresh game.
    GAME_IN_PROGRESS = 1;
    if (C4_FALL || C4_GAME_OVER || column < 1 || column > C4_SIDE) {
        return;
    }

    // The landing row is the one above the highest token of the column.
    KEXINT Row = 1;
    // Scans down from the top row; an empty column keeps Row 1, tokens in rows 1-3 give Row 4, and
    // a full column gives 8.
    for (KEXINT r = C4_SIDE; r >= 1; r--) {
        if (simulboard[get_index((KEXUBYTE)r, (KEXUBYTE)column)] != 0) {
            Row = r + 1;
            break;
        }
    }
    if (Row > C4_SIDE) {
        return;  // full column
    }

    KEXUBYTE Cell = get_index((KEXUBYTE)Row, (KEXUBYTE)column);
    // Both boards hold the move before the animation starts, so the win test and the engine see it
    // at once.
    board_b[Cell] = (KEXUBYTE)WhoIsTurn;
    simulboard[Cell] = (KEXUBYTE)WhoIsTurn;

    token_pos_x = TokenLeft(column);
    token_pos_y = TokenTop(Row);
    current_token_pos_y = FALL_START;
    TokenRect.Set(token_pos_x, FALL_START, token_pos_x + kTokenSize - 1,
                  FALL_START + kTokenSize - 1);

    pToken = new KexIcon(TokenRect, WhoIsTurn == 1 ? BID_C4_RED : BID_C4_BLUE, 0,
                         APP_STYLE_PLAIN);
    pBOARD->Add(pToken, TRUE);
    MoveToFront(pBOARD_OVERLAY);  // the falling token passes behind the board front

    C4_FALL = 1;
    SetTimer(FALL_TIMER, 1, 1);
}

void c4_game::Animate_C4_Token()
{
    // Falling to row 1 (y 230) from -40 takes nine ticks: -10, 20, ..., 230; to row 7 (y 8) it
    // takes two, the second at 20 overshooting.
    current_token_pos_y += FALL_STEP;
    if (current_token_pos_y < token_pos_y) {
        TokenRect = pToken->GetReal();
        TokenRect.MoveTo(token_pos_x, current_token_pos_y);
        pToken->Resize(TokenRect);
        return;
    }
    KillTimer(FALL_TIMER);
    // Snaps to the exact row top, since the last step may pass it.
    current_token_pos_y = token_pos_y;
    TokenRect = pToken->GetReal();
    TokenRect.MoveTo(token_pos_x, current_token_pos_y);
    pToken->Resize(TokenRect);
    // Cleared before Switch_C4_Player, so the computer's drop from within it is not refused.
    C4_FALL = 0;
    Switch_C4_Player();
}

void c4_game::EndGame(KEXINT Result)
{
    C4_GAME_OVER = 1;
    C4_Winner = Result;
    pWHOISTURN->SetIcon(BID_TURN_GAME_OVER);
    SetTimer(RESULT_TIMER, 1, 0);
}

void c4_game::Switch_C4_Player()
{
    // The player who has just moved is tested for a four first: a four made
    // with the last free cell wins rather than drawing.
    KEXUBYTE Mover = (KEXUBYTE)WhoIsTurn;
    // The mover is tested before the full-board check.
    if (search_winner(Mover, board_b, simulboard) == Mover) {
        EndGame(Mover == 1 ? WINNER_P1 : WINNER_P2);
        return;
    }
    if (board_full(board_b)) {
        EndGame(WINNER_DRAW);
        return;
    }
    if (WhoIsTurn == 1) {
        WhoIsTurn = 2;
        pWHOISTURN->SetIcon(BID_TURN_P2);
        // Not selected means one player, so the engine moves for player 2.
        if (!pNUM_PLAYER_BUTTON->IsSelected()) {
            // The engine answers 0 only in positions a game never reaches;
            // nothing is dropped for it.
            KEXUBYTE Column = play(board_b, simulboard);
            // Only a column in range is dropped; an empty return leaves the turn with player 2.
            if (Column >= 1 && Column <= C4_SIDE) {
                Drop_C4_Token(Column);
            }
        }
    } else {
        WhoIsTurn = 1;
        pWHOISTURN->SetIcon(BID_TURN_P1);
    }
}

KexWindow* c4_game::NewGame(KEXINT Players)
{
    return new c4_game(0, 0, Players);
}

KEXINT c4_game::Message(const KexMessage& Mesg)
{
    if (Mesg.Type == PM_TIMER) {
        if (Mesg.Param == FALL_TIMER) {
            Animate_C4_Token();
            return 0;
        }
        if (Mesg.Param == RESULT_TIMER) {
            // Against the computer, its win is the computer's, not player 2's.
            KEXBOOL OnePlayer = !pNUM_PLAYER_BUTTON->IsSelected();
            RunWinnerScreen(Parent(),
                            OnePlayer && C4_Winner == WINNER_P2 ? (KEXINT)WINNER_COMPUTER : C4_Winner,
                            FALSE);
            return 0;
        }
        return KexWindow::Message(Mesg);
    }
    if (EarlyTap(Mesg)) {
        return 0;
    }
    // Only a clicked signal of a column button is taken; other signals of those buttons fall
    // through.
    if (Mesg.Type >= AppClicked(C4_COLUMN1) && Mesg.Type <= AppClicked(C4_COLUMN7) &&
        (Mesg.Type & 0xF) == PSF_CLICKED) {
        // The decode reads the child id as (Type - 0x8000) >> 4, so C4_COLUMN3 (id 5) becomes
        // column 3.
        Drop_C4_Token(((Mesg.Type - 0x8000) >> 4) - 2);
        return 0;
    }
    KEXINT Result = 0;
    // Anything the panel does not claim goes to KexWindow.
    if (PanelCommand(Mesg, GAME_IN_PROGRESS, &Result)) {
        return Result;
    }
    return KexWindow::Message(Mesg);
}

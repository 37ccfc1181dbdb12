/*
 * Runs one tic-tac-toe game on a screen. The constructor lays nine square buttons over the board
 * picture, and Message turns each square click into TTT_Place_Token. That call stores 1 (X, player
 * 1) or -1 (O, player 2) in board and checks for a win through the global Winner; if there is
 * none, Switch_TTT_Player hands the turn over, detects a draw and, in one-player mode, posts the
 * computer's move as a click. A win or draw goes to EndGame, whose timer later makes Message open
 * the result screen; Init_TTT_Board resets the state these calls share.
 */
#include "gui_files/ttt_game.h"

#include "core/kex.h"
#include "gamelib/GameLib.h"
#include "gui_files/game_panel.h"
#include "gui_files/resources_ids.h"
#include "gui_files/winner_scr.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"
#include "widgets/KexIconButton.h"

namespace {

// Left and right edge of square column i, top and bottom of square row j,
// relative to the window's corner.
const KEXINT kColumnLeft[3] = {10, 98, 186};
const KEXINT kRowTop[3] = {6, 96, 187};
const KEXINT kSquareSize = 79;

}  // namespace

ttt_game::ttt_game(KEXINT L, KEXINT T, KEXINT Players)
    : game_screen(KexRect(L, T, L + 479, T + 271),
                  PanelIds{RESET_BUTTON, NUM_PLAYER_BUTTON, INFO_BUTTON, EXIT_BUTTON})
{
    SetWallpaper(BID_BACKGROUND, 0);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);

    pBOARD = new KexIcon(KexRect(L, T, L + 275, T + 271), BID_TTT_BOARD, GAME_BOARD,
                         APP_STYLE_OVERLAY);
    // Addresses of the nine square fields in index order 3 * i + j, the same order Square() reads
    // them back in.
    KexIconButton** Squares[9] = {&pTTT_0_0, &pTTT_0_1, &pTTT_0_2, &pTTT_1_0, &pTTT_1_1,
                                  &pTTT_1_2, &pTTT_2_0, &pTTT_2_1, &pTTT_2_2};
    for (KEXINT i = 0; i < 3; i++) {
        for (KEXINT j = 0; j < 3; j++) {
            // i picks the column and j the row; columns are 88 pixels apart, rows 90 or 91. Square
            // (1, 2) spans L+98..L+176 by T+187..T+265.
            KEXINT x = L + kColumnLeft[i];
            KEXINT y = T + kRowTop[j];
            // Child id TTT_0_0 + 3 * i + j, e.g. 7 (TTT_1_2) for i = 1, j = 2; Message inverts
            // this mapping.
            KexIconButton* pSquare =
                new KexIconButton(KexRect(x, y, x + kSquareSize - 1, y + kSquareSize - 1),
                                  BID_TTT_Blank, (KEXUSHORT)(TTT_0_0 + 3 * i + j),
                                  APP_STYLE_BUTTON);
            // A rounded gradient face, rendered once into the gradient cache.
            pSquare->SetGradientStyle(0x81);
            KexGradientStruct Grad = pSquare->GetGradient();
            Grad.Width = 34;
            Grad.Height = 34;
            Grad.Radius = 5;
            Grad.CenterX = 0;
            Grad.CenterY = 0;
            KexResourceManager::GetGradient(Grad);
            pSquare->SetGradient(Grad);
            pBOARD->Add(pSquare, TRUE);
            *Squares[3 * i + j] = pSquare;
        }
    }
    Add(pBOARD, TRUE);

    const game_panel_look Look = {BID_GAME_TITLE_TTT, SID_TTT_NAME, FID_BOLD_27, FID_BOLD_24, 31, BID_TTT_TURN_P1, BID_TTT_TURN_P2};
    // AddPanel creates the player button and turn indicator, so the two copies below must come
    // after it.
    AddPanel(L, T, Look, GAME_TITLE, Players);
    pNUM_PLAYER_BUTTON = mpPlayers;
    pWHOISTURN = mpTurn;
    Init_TTT_Board();
}

ttt_game::~ttt_game()
{
}

void ttt_game::Init_TTT_Board()
{
    for (KEXINT i = 0; i < 3; i++) {
        for (KEXINT j = 0; j < 3; j++) {
            board[i][j] = 0;
        }
    }
    WhoIsTurn = 1;
    GAME_OVER = 0;
    GAME_IN_PROGRESS = 0;
    TTT_Winner = 0;
}

// Precondition: i and j in 0..2; nothing is checked here, so callers must range-check first.
KexIconButton* ttt_game::Square(KEXINT i, KEXINT j) const
{
    KexIconButton* const Squares[9] = {pTTT_0_0, pTTT_0_1, pTTT_0_2, pTTT_1_0, pTTT_1_1,
                                       pTTT_1_2, pTTT_2_0, pTTT_2_1, pTTT_2_2};
    return Squares[3 * i + j];
}

void ttt_game::EndGame(KEXINT Result)
{
    GAME_OVER = 1;
    // The indicator keeps this icon, because after a win Switch_TTT_Player is not called.
    pWHOISTURN->SetIcon(BID_TURN_GAME_OVER);
    TTT_Winner = Result;
    // One tick later, so that the last mark and the indicator are drawn first.
    SetTimer(RESULT_TIMER, 1, 0);
}

void ttt_game::TTT_Place_Token(KEXUBYTE i, KEXUBYTE j)
{
    // Set before the checks, so even a rejected click counts as a started game for PanelCommand.
    GAME_IN_PROGRESS = 1;
    // i and j are unsigned, so only the upper bound needs checking; occupied squares and finished
    // games ignore the click.
    if (i > 2 || j > 2 || board[i][j] != 0 || GAME_OVER) {
        return;
    }
    KexIconButton* pSquare = Square(i, j);
    if (WhoIsTurn == 1) {
        board[i][j] = 1;
        pSquare->SetBitmap(BID_TTT_X);
        pSquare->Invalidate();
        // The leading :: reaches the global Winner(board), which the member Winner() would
        // otherwise hide.
        if (::Winner(board) == 1) {
            EndGame(WINNER_P1);
        } else {
            Switch_TTT_Player();
        }
    } else {
        board[i][j] = -1;
        pSquare->SetBitmap(BID_TTT_O);
        pSquare->Invalidate();
        if (::Winner(board) == -1) {
            EndGame(WINNER_P2);
        } else {
            Switch_TTT_Player();
        }
    }
}

void ttt_game::Switch_TTT_Player()
{
    if (WhoIsTurn == 1) {
        WhoIsTurn = 2;
        pWHOISTURN->SetIcon(BID_TTT_TURN_P2);
        // Checked only after X's move: X makes marks 1, 3, 5, 7 and 9, so the board can only fill
        // on one of them.
        if (Tie(board)) {
            EndGame(WINNER_DRAW);
        } else if (!pNUM_PLAYER_BUTTON->IsSelected()) {
            KEXINT Row = 0;
            KEXINT Col = 0;
            BestPosition(board, &Row, &Col);
            // The move enters the message queue as a click, so Message places it through the same
            // path as a player's tap.
            AI_Click((KEXUBYTE)Row, (KEXUBYTE)Col);
        }
    } else {
        WhoIsTurn = 1;
        pWHOISTURN->SetIcon(BID_TTT_TURN_P1);
    }
}

void ttt_game::AI_Click(KEXUBYTE i, KEXUBYTE j)
{
    KexMessage Click(AppClicked((KEXUSHORT)(TTT_0_0 + 3 * i + j)));
    Click.pSource = NULL;
    Click.pTarget = NULL;
    Click.Param = 0;
    Click.ExtParams[0] = 0;
    Click.ExtParams[1] = 0;
    MessageQueue()->Push(&Click);
}

KexWindow* ttt_game::NewGame(KEXINT Players)
{
    return new ttt_game(0, 0, Players);
}

KEXINT ttt_game::Message(const KexMessage& Mesg)
{
    if (Mesg.Type == PM_TIMER) {
        if (Mesg.Param == RESULT_TIMER) {
            // Against the computer, its win is the computer's, not player 2's.
            KEXBOOL OnePlayer = !pNUM_PLAYER_BUTTON->IsSelected();
            RunWinnerScreen(Parent(),
                            OnePlayer && TTT_Winner == WINNER_P2 ? (KEXINT)WINNER_COMPUTER : TTT_Winner,
                            TRUE);
            return 0;
        }
        return KexWindow::Message(Mesg);
    }
    if (EarlyTap(Mesg)) {
        return 0;
    }
    if (Mesg.Type >= AppClicked(TTT_0_0) && Mesg.Type <= AppClicked(TTT_2_2) &&
        (Mesg.Type & 0xF) == PSF_CLICKED) {
        // Subtracts 0x8000 and drops the low four bits to recover the child id, then splits it: id
        // 7 gives i = 5 / 3 = 1, j = 5 % 3 = 2.
        KEXINT Id = (Mesg.Type - 0x8000) >> 4;
        TTT_Place_Token((KEXUBYTE)((Id - TTT_0_0) / 3), (KEXUBYTE)((Id - TTT_0_0) % 3));
        return 0;
    }
    KEXINT Result = 0;
    // Handles the panel buttons; GAME_IN_PROGRESS tells PanelCommand whether a game has started.
    if (PanelCommand(Mesg, GAME_IN_PROGRESS, &Result)) {
        return Result;
    }
    return KexWindow::Message(Mesg);
}

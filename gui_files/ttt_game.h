// The tic-tac-toe screen: nine square buttons on the board picture, one
// player (X) against the computer (O) or two players taking turns.
#ifndef KEX_GUI_FILES_TTT_GAME_H
#define KEX_GUI_FILES_TTT_GAME_H

#include "gui_files/game_panel.h"

class KexIcon;
class KexIconButton;
class KexBitmapButton;

class ttt_game : public game_screen {
public:
    enum ChildIds {
        GAME_BOARD = 1,
        TTT_0_0 = 2,
        TTT_0_1 = 3,
        TTT_0_2 = 4,
        TTT_1_0 = 5,
        TTT_1_1 = 6,
        TTT_1_2 = 7,
        TTT_2_0 = 8,
        TTT_2_1 = 9,
        TTT_2_2 = 10,
        GAME_TITLE = 11,
        RESET_BUTTON = 12,
        NUM_PLAYER_BUTTON = 13,
        INFO_BUTTON = 14,
        EXIT_BUTTON = 15,
        WHOISTURN = 16
    };

    // Timer that opens the result screen one tick after the game ends.
    static const KEXUSHORT RESULT_TIMER = 13;

    ttt_game(KEXINT L, KEXINT T, KEXINT Players);
    ~ttt_game() override;

    KEXINT Message(const KexMessage& Mesg) override;

    void Init_TTT_Board();
    void TTT_Place_Token(KEXUBYTE i, KEXUBYTE j);
    void Switch_TTT_Player();
    void AI_Click(KEXUBYTE i, KEXUBYTE j);

    // State, readable by tests.
    KEXINT Cell(KEXINT i, KEXINT j) const { return board[i][j]; }
    KEXINT Turn() const { return WhoIsTurn; }
    KEXBOOL InProgress() const { return GAME_IN_PROGRESS; }
    KEXBOOL Over() const { return GAME_OVER; }
    KEXINT Winner() const { return TTT_Winner; }

protected:
    KexWindow* NewGame(KEXINT Players) override;

private:
    KexIconButton* Square(KEXINT i, KEXINT j) const;
    void EndGame(KEXINT Result);

    KexIcon*         pBOARD;
    KexIconButton*   pTTT_0_0;
    KexIconButton*   pTTT_0_1;
    KexIconButton*   pTTT_0_2;
    KexIconButton*   pTTT_1_0;
    KexIconButton*   pTTT_1_1;
    KexIconButton*   pTTT_1_2;
    KexIconButton*   pTTT_2_0;
    KexIconButton*   pTTT_2_1;
    KexIconButton*   pTTT_2_2;
    KexBitmapButton* pNUM_PLAYER_BUTTON;
    KexIcon*         pWHOISTURN;
    KEXINT           board[3][3];
    KEXINT           WhoIsTurn;
    KEXUBYTE         GAME_IN_PROGRESS;
    KEXUBYTE         GAME_OVER;
    KEXINT           TTT_Winner;
};

// The command panel (game_panel.h) numbers its children from GAME_TITLE on.
static_assert(ttt_game::RESET_BUTTON == ttt_game::GAME_TITLE + 1 && ttt_game::NUM_PLAYER_BUTTON == ttt_game::GAME_TITLE + 2 &&
                  ttt_game::INFO_BUTTON == ttt_game::GAME_TITLE + 3 && ttt_game::EXIT_BUTTON == ttt_game::GAME_TITLE + 4 &&
                  ttt_game::WHOISTURN == ttt_game::GAME_TITLE + 5,
              "panel ids in order");

#endif  // KEX_GUI_FILES_TTT_GAME_H

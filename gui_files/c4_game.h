// The Connect Four screen: seven invisible column buttons over the board,
// tokens that fall into place on a timer behind the board's front picture,
// one player (red) against the computer (blue) or two players.
#ifndef KEX_GUI_FILES_C4_GAME_H
#define KEX_GUI_FILES_C4_GAME_H

#include "gui_files/game_panel.h"

class KexIcon;
class KexBitmapButton;

class c4_game : public game_screen {
public:
    enum ChildIds {
        GAME_BOARD = 1,
        BOARD_OVERLAY = 2,
        C4_COLUMN1 = 3,
        C4_COLUMN2 = 4,
        C4_COLUMN3 = 5,
        C4_COLUMN4 = 6,
        C4_COLUMN5 = 7,
        C4_COLUMN6 = 8,
        C4_COLUMN7 = 9,
        GAME_TITLE = 10,
        RESET_BUTTON = 11,
        NUM_PLAYER_BUTTON = 12,
        INFO_BUTTON = 13,
        EXIT_BUTTON = 14,
        WHOISTURN = 15
    };

    // One fall step per tick; the result screen one tick after the end.
    static const KEXUSHORT FALL_TIMER = 10;
    static const KEXUSHORT RESULT_TIMER = 11;
    // Pixels a token falls per tick, and its top before the first step.
    static const KEXINT FALL_STEP = 30;
    static const KEXINT FALL_START = -40;

    c4_game(KEXINT L, KEXINT T, KEXINT Players);
    ~c4_game() override;

    KEXINT Message(const KexMessage& Mesg) override;

    void Init_C4_Board();
    void Drop_C4_Token(KEXINT column);
    void Animate_C4_Token();
    void Switch_C4_Player();

    // State, readable by tests.
    const KEXUBYTE* Board() const { return board_b; }
    KEXINT Turn() const { return WhoIsTurn; }
    KEXBOOL Falling() const { return C4_FALL; }
    KEXBOOL InProgress() const { return GAME_IN_PROGRESS; }
    KEXBOOL Over() const { return C4_GAME_OVER; }
    KEXINT Winner() const { return C4_Winner; }
    KexThing* LastToken() const { return pToken; }

protected:
    KexWindow* NewGame(KEXINT Players) override;

private:
    void EndGame(KEXINT Result);

    KexIcon*         pBOARD;
    KexIcon*         pBOARD_OVERLAY;
    KexBitmapButton* pNUM_PLAYER_BUTTON;
    KexIcon*         pWHOISTURN;
    KEXUBYTE         board_b[49];
    KEXUBYTE         simulboard[49];
    KEXINT           token_pos_x;
    KEXINT           token_pos_y;
    KEXINT           current_token_pos_y;
    KEXUBYTE         C4_FALL;
    KEXUBYTE         GAME_IN_PROGRESS;
    KEXUBYTE         C4_GAME_OVER;
    KEXINT           WhoIsTurn;
    KEXINT           C4_Winner;
    KexRect          TokenRect;
    KexThing*        pToken;
};

// The command panel (game_panel.h) numbers its children from GAME_TITLE on.
static_assert(c4_game::RESET_BUTTON == c4_game::GAME_TITLE + 1 && c4_game::NUM_PLAYER_BUTTON == c4_game::GAME_TITLE + 2 &&
                  c4_game::INFO_BUTTON == c4_game::GAME_TITLE + 3 && c4_game::EXIT_BUTTON == c4_game::GAME_TITLE + 4 &&
                  c4_game::WHOISTURN == c4_game::GAME_TITLE + 5,
              "panel ids in order");

#endif  // KEX_GUI_FILES_C4_GAME_H

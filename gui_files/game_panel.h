// The command panel right of the board of tic-tac-toe and Connect Four: the
// game's heading, the turn indicator and four 76 x 76 buttons (reset, player
// count, info, exit), laid out alike on both screens.
#ifndef KEX_GUI_FILES_GAME_PANEL_H
#define KEX_GUI_FILES_GAME_PANEL_H

#include "gui_files/app_screen.h"
#include "gui_files/app_text.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"
#include "widgets/KexWindow.h"

// How a game's panel looks: its heading (a wordless picture, the game's
// name over it) and the pictures of its turn indicator for players 1 and 2.
struct game_panel_look {
    KEXUINT HeadingBitmap;
    KEXUINT HeadingText;
    KEXUINT HeadingFont;
    KEXUINT HeadingSmallFont;  // for a name too wide in HeadingFont
    KEXINT  HeadingBaseline;
    KEXUINT TurnP1;
    KEXUINT TurnP2;
};

// The base of the three game screens: the commands of their panels, alike
// in every game. Reset and a change of the player count once the game has
// begun replace the game with a fresh one of the same kind; info shows the
// about screen over the game; exit goes back to the title screen.
class game_screen : public app_screen {
public:
    // The ids of the panel's buttons; 0 for a button the game has not.
    struct PanelIds {
        KEXUSHORT Reset;
        KEXUSHORT Players;
        KEXUSHORT Info;
        KEXUSHORT Exit;
    };

protected:
    game_screen(const KexRect& Rect, const PanelIds& Ids);

    // Adds the panel of tic-tac-toe and Connect Four, whose top-left corner
    // is (L, T): the heading gets the id FirstId; reset, player count, info,
    // exit and the turn indicator take the ids that follow, in that order.
    // Sets mpPlayers and mpTurn.
    void AddPanel(KEXINT L, KEXINT T, const game_panel_look& Look, KEXUSHORT FirstId,
                  KEXINT Players);

    // Carries out the panel command that Mesg is the clicked signal of:
    // TRUE with the screen's result in *pResult (the exit button's id for
    // exit, 0 otherwise); FALSE when Mesg is none. InProgress: the game has
    // begun, so that a change of the player count starts a fresh game.
    KEXBOOL PanelCommand(const KexMessage& Mesg, KEXBOOL InProgress, KEXINT* pResult);

    // A fresh game of the same kind for the given number of players.
    virtual KexWindow* NewGame(KEXINT Players) = 0;
    // Around the about screen: a game whose clock runs stops it meanwhile.
    virtual void BeforeInfo() {}
    virtual void AfterInfo() {}

    // The player-count button (null in a game without one): selected for
    // two players.
    KexBitmapButton* mpPlayers;
    // The turn indicator (null in a game without one).
    caption_icon* mpTurn;

private:
    // Player 2's pill says COMPUTER while one player plays.
    void ShowPlayers(KEXINT Players);
    KEXUINT mTurnP2;
    void Replace(KexWindow* pNext);
    PanelIds mIds;
};

#endif  // KEX_GUI_FILES_GAME_PANEL_H

// The result screen shown modally at the end of a game.
#ifndef KEX_GUI_FILES_WINNER_SCR_H
#define KEX_GUI_FILES_WINNER_SCR_H

#include "gui_files/app_screen.h"

// Result kinds.
enum {
    WINNER_DRAW = 0,
    WINNER_P1 = 1,
    WINNER_P2 = 2,
    WINNER_COMPUTER = 3,  // the computer won a game of one player
    WINNER_TILT_LOSE = 10,
    WINNER_TILT_WIN = 11
};

class winner_scr : public app_screen {
public:
    enum ChildIds {
        BACK_BUTTON = 1
    };

    // Marks: the game is played with X and O (the line under the heading
    // names the winner's mark rather than its colour).
    explicit winner_scr(KEXINT Kind, KEXBOOL Marks = FALSE);
    ~winner_scr() override;

    KEXINT Message(const KexMessage& Mesg) override;

    // The wallpaper of a result kind; the draw picture for unknown kinds.
    static KEXUINT Wallpaper(KEXINT Kind);
};

// Adds a result screen of the given kind to pParent and runs it modally
// until its Back button closes it.
void RunWinnerScreen(KexThing* pParent, KEXINT Kind, KEXBOOL Marks = FALSE);

#endif  // KEX_GUI_FILES_WINNER_SCR_H

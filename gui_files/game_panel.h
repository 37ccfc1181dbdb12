// The command panel right of the board of tic-tac-toe and Connect Four: the
// game's heading, the turn indicator and four 76 x 76 buttons (reset, player
// count, info, exit), laid out alike on both screens.
#ifndef KEX_GUI_FILES_GAME_PANEL_H
#define KEX_GUI_FILES_GAME_PANEL_H

#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"
#include "widgets/KexWindow.h"

struct game_panel {
    KexBitmapButton* pNumPlayers;  // a check box: selected for two players
    KexIcon*         pWhoIsTurn;
};

// Adds the panel to pScreen, whose top-left corner is (L, T). The heading
// shows HeadingId and gets the id FirstId; reset, player count, info, exit
// and the turn indicator take the ids that follow, in that order.
game_panel AddGamePanel(KexWindow* pScreen, KEXINT L, KEXINT T, KEXUINT HeadingId,
                        KEXUSHORT FirstId, KEXINT Players);

#endif  // KEX_GUI_FILES_GAME_PANEL_H

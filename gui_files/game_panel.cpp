#include "gui_files/game_panel.h"

#include "gui_files/resources_ids.h"

namespace {

KexBitmapButton* CommandButton(KEXINT L, KEXINT T, KEXUINT Normal, KEXUINT Pressed, KEXUSHORT Id)
{
    return new KexBitmapButton(KexRect(L, T, L + 75, T + 75), Normal, Pressed, Normal, Id,
                               APP_STYLE_BUTTON);
}

}  // namespace

game_panel AddGamePanel(KexWindow* pScreen, KEXINT L, KEXINT T, KEXUINT HeadingId,
                        KEXUSHORT FirstId, KEXINT Players)
{
    game_panel Panel;
    pScreen->Add(new KexIcon(KexRect(L + 278, T, L + 479, T + 42), HeadingId, FirstId,
                             APP_STYLE_PLAIN), TRUE);
    pScreen->Add(CommandButton(L + 282, T + 93, BID_BUTTON_RESET, BID_BUTTON_RESET_sel,
                               (KEXUSHORT)(FirstId + 1)), TRUE);
    // The player-count button shows 1P, and 2P while it is selected.
    Panel.pNumPlayers = CommandButton(L + 362, T + 93, BID_BUTTON_1P, BID_BUTTON_2P,
                                      (KEXUSHORT)(FirstId + 2));
    pScreen->Add(Panel.pNumPlayers, TRUE);
    pScreen->Add(CommandButton(L + 312, T + 171, BID_BUTTON_INFO, BID_BUTTON_INFO_sel,
                               (KEXUSHORT)(FirstId + 3)), TRUE);
    pScreen->Add(CommandButton(L + 392, T + 171, BID_BUTTON_EXIT, BID_BUTTON_EXIT_sel,
                               (KEXUSHORT)(FirstId + 4)), TRUE);
    Panel.pWhoIsTurn = new KexIcon(KexRect(L + 306, T + 46, L + 449, T + 79), BID_TURN_P1,
                                   (KEXUSHORT)(FirstId + 5), APP_STYLE_PLAIN);
    pScreen->Add(Panel.pWhoIsTurn, TRUE);

    Panel.pNumPlayers->AddStyle(BTN_CHECKBOX);
    Panel.pNumPlayers->SetSelected(Players == 2);
    return Panel;
}

#include "gui_files/game_panel.h"

#include "gui_files/about_scr.h"
#include "gui_files/resources_ids.h"
#include "gui_files/title_scr.h"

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

game_screen::game_screen(const KexRect& Rect, const PanelIds& Ids)
    : app_screen(Rect, FRAME_NONE), mpPlayers(NULL), mIds(Ids)
{
}

void game_screen::Replace(KexWindow* pNext)
{
    Parent()->Add(pNext, TRUE);
    Destroy(this);
}

KEXBOOL game_screen::PanelCommand(const KexMessage& Mesg, KEXBOOL InProgress, KEXINT* pResult)
{
    *pResult = 0;
    const KEXUSHORT Ids[4] = {mIds.Reset, mIds.Players, mIds.Info, mIds.Exit};
    KEXINT Which = -1;
    for (KEXINT i = 0; i < 4; i++) {
        if (Ids[i] && Mesg.Type == AppClicked(Ids[i])) {
            Which = i;
        }
    }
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

#include "gui_files/title_scr.h"

#include "gui_files/c4_game.h"
#include "gui_files/resources_ids.h"
#include "gui_files/tilt_game.h"
#include "gui_files/ttt_game.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"

title_scr::title_scr(KEXINT L, KEXINT T)
    : app_screen(KexRect(L, T, L + 479, T + 271), FRAME_NONE)
{
    SetWallpaper(BID_BACKGROUND, 0);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);

    Add(new KexIcon(KexRect(L + 21, T + 15, L + 361, T + 60), BID_KEX_TITLE, KEX_TITLE,
                    APP_STYLE_PLAIN), TRUE);
    Add(new KexIcon(KexRect(L + 379, T + 17, L + 463, T + 116), BID_TORBA_LOGO, TORBA_LOGO,
                    APP_STYLE_PLAIN), TRUE);
    Add(new KexBitmapButton(KexRect(L + 14, T + 70, L + 217, T + 134), BID_GAME_SELECT_TILT,
                            BID_GAME_SELECT_TILT_sel, BID_GAME_SELECT_TILT, GOTO_TILT,
                            APP_STYLE_BUTTON), TRUE);
    Add(new KexBitmapButton(KexRect(L + 116, T + 134, L + 319, T + 198), BID_GAME_SELECT_C4,
                            BID_GAME_SELECT_C4_sel, BID_GAME_SELECT_C4, GOTO_C4,
                            APP_STYLE_BUTTON), TRUE);
    Add(new KexBitmapButton(KexRect(L + 214, T + 197, L + 417, T + 261), BID_GAME_SELECT_TTT,
                            BID_GAME_SELECT_TTT_sel, BID_GAME_SELECT_TTT, GOTO_TTT,
                            APP_STYLE_BUTTON), TRUE);
}

title_scr::~title_scr()
{
}

// [guide:replace-screen]
KEXINT title_scr::ReplaceWith(KexThing* pNext, KEXINT Id)
{
    Parent()->Add(pNext, TRUE);
    Destroy(this);
    return Id;
}
// [/guide:replace-screen]

KEXINT title_scr::Message(const KexMessage& Mesg)
{
    if (EarlyTap(Mesg)) {
        return 0;
    }
    switch (Mesg.Type) {
    case AppClicked(GOTO_TILT):
        return ReplaceWith(new tilt_game(0, 0), GOTO_TILT);
    case AppClicked(GOTO_C4):
        return ReplaceWith(new c4_game(0, 0, 1), GOTO_C4);
    case AppClicked(GOTO_TTT):
        return ReplaceWith(new ttt_game(0, 0, 1), GOTO_TTT);
    default:
        return KexWindow::Message(Mesg);
    }
}

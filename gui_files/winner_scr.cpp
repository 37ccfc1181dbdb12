#include "gui_files/winner_scr.h"

#include "gui_files/resources_ids.h"
#include "widgets/KexTextButton.h"

winner_scr::winner_scr(KEXINT Kind) : app_screen(KexRect(66, 46, 409, 221), FRAME_NONE)
{
    SetWallpaper((KEXINT)Wallpaper(Kind), 0);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);
    Add(new KexTextButton(KexRect(194, 169, 273, 188), (KEXUINT)SID_BACK, BACK_BUTTON,
                          APP_STYLE_TEXT_BUTTON), TRUE);
}

winner_scr::~winner_scr()
{
}

KEXUINT winner_scr::Wallpaper(KEXINT Kind)
{
    switch (Kind) {
    case WINNER_P1:
        return BID_WINNER_BG_P1;
    case WINNER_P2:
        return BID_WINNER_BG_P2;
    case WINNER_TILT_LOSE:
        return BID_WINNER_BG_TILT_LOSE;
    case WINNER_TILT_WIN:
        return BID_WINNER_BG_TILT_WIN;
    default:
        return BID_WINNER_BG_DRAW;
    }
}

KEXINT winner_scr::Message(const KexMessage& Mesg)
{
    if (EarlyTap(Mesg)) {
        return 0;
    }
    if (Mesg.Type == AppClicked(BACK_BUTTON)) {
        Destroy(this);
        return BACK_BUTTON;
    }
    return KexWindow::Message(Mesg);
}

void RunWinnerScreen(KexThing* pParent, KEXINT Kind)
{
    winner_scr* pWinner = new winner_scr(Kind);
    pParent->Add(pWinner, TRUE);
    pWinner->Execute(TRUE);  // the screen has destroyed itself when this returns
}

/*
 * Builds the modal result card for a finished game and runs it. The constructor picks the
 * wallpaper through Wallpaper, takes the heading, subline and heading shadow from the kWords entry
 * whose Kind matches, and adds a Back button. RunWinnerScreen attaches the card to a parent and
 * executes it, and Message destroys the card when Back is clicked.
 */
#include "gui_files/winner_scr.h"

#include "gui_files/app_style.h"
#include "gui_files/resources_ids.h"
#include "widgets/KexTextButton.h"

namespace {

// The words of each result card: its heading, the line under it (with X
// and O in tic-tac-toe), and the shadow of the heading (black at 45 % over
// the card's header).
struct Words {
    KEXINT   Kind;
    KEXUINT  Heading;
    KEXUINT  Line;
    KEXUINT  MarksLine;
    KEXCOLOR Shadow;
};
// Only the two player rows have a MarksLine different from Line; every other kind shows the same
// subline either way.
const Words kWords[] = {
    {WINNER_DRAW, SID_RESULT_DRAW, SID_RESULT_DRAW_LINE, SID_RESULT_DRAW_LINE, 0xFF393F52},
    {WINNER_P1, SID_RESULT_P1, SID_RESULT_RED_WINS, SID_RESULT_X_WINS, 0xFF661220},
    {WINNER_P2, SID_RESULT_P2, SID_RESULT_BLUE_WINS, SID_RESULT_O_WINS, 0xFF103571},
    {WINNER_COMPUTER, SID_RESULT_COMPUTER, SID_RESULT_COMPUTER_LINE, SID_RESULT_COMPUTER_LINE,
     0xFF103571},
    {WINNER_TILT_LOSE, SID_RESULT_TILT_LOSE, SID_RESULT_TILT_LOSE_LINE, SID_RESULT_TILT_LOSE_LINE,
     0xFF6B2219},
    {WINNER_TILT_WIN, SID_RESULT_TILT_WIN, SID_RESULT_TILT_WIN_LINE, SID_RESULT_TILT_WIN_LINE,
     0xFF12532E},
};
const KEXCOLOR LINE_COLOUR = 0xFFD6DEF8;

}  // namespace

winner_scr::winner_scr(KEXINT Kind, KEXBOOL Marks)
    : app_screen(KexRect(66, 46, 409, 221), FRAME_NONE)
{
    SetWallpaper((KEXINT)Wallpaper(Kind), 0);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);
    // Children use the same coordinates as the card's own rectangle (66, 46)-(409, 221): heading
    // band 46..95, subline band 96..135, and the Back button near the bottom.
    Add(new KexTextButton(KexRect(194, 169, 273, 188), (KEXUINT)SID_BACK, BACK_BUTTON,
                          APP_STYLE_TEXT_BUTTON), TRUE);
    // An unknown kind falls back to the first entry, the draw, matching the default of Wallpaper.
    const Words* pWords = &kWords[0];
    for (const Words& w : kWords) {
        if (w.Kind == Kind) {
            pWords = &w;
        }
    }
    // The heading in the card's header, the line under it.
    Add(new caption_label(KexRect(66, 46, 409, 95),
                          LabelCaption(pWords->Heading, FID_BOLD_30, FID_BOLD_24, 172, 38, 320,
                                       pWords->Shadow, 2)),
        TRUE);
    Add(new caption_label(KexRect(66, 96, 409, 135),
                          PlainCaption(Marks ? pWords->MarksLine : pWords->Line,
                                       FID_DEJAVU_SANS_14, FID_SANS_11, 172, 30, 330, LINE_COLOUR)),
        TRUE);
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
    case WINNER_COMPUTER:
        return BID_WINNER_BG_COMPUTER;
    case WINNER_TILT_LOSE:
        return BID_WINNER_BG_TILT_LOSE;
    case WINNER_TILT_WIN:
        return BID_WINNER_BG_TILT_WIN;
    // WINNER_DRAW and any unlisted kind both land here.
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
        // After Destroy no member may be touched, so the id is returned directly.
        Destroy(this);
        return BACK_BUTTON;
    }
    return KexWindow::Message(Mesg);
}

void RunWinnerScreen(KexThing* pParent, KEXINT Kind, KEXBOOL Marks)
{
    winner_scr* pWinner = new winner_scr(Kind, Marks);
    pParent->Add(pWinner, TRUE);
    pWinner->Execute(TRUE);  // the screen has destroyed itself when this returns
}

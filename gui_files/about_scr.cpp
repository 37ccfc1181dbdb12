/*
 * Builds the about card at a fixed rectangle over its wallpaper: a Back text button, the logo
 * icon, a text box holding up to 1000 characters of the about text, and a heading in the header
 * band. The heading's x of 204 is half of the band's 408-pixel width (39 to 447). RunAboutScreen
 * adds the card to the presentation manager and runs it modally. Message drops early taps, closes
 * the card on Back, and hands every other message to KexWindow.
 */
#include "gui_files/about_scr.h"

#include "core/KexPresentationManager.h"
#include "gui_files/app_style.h"
#include "gui_files/resources_ids.h"
#include "widgets/KexIcon.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"

namespace {
const KEXINT ABOUT_TEXT_MAX = 1000;
const KEXCOLOR ABOUT_HEADING_SHADOW = 0xFF1A2753;
}

about_scr::about_scr() : app_screen(KexRect(39, 29, 447, 244), FRAME_NONE)
{
    SetWallpaper(BID_ABOUT_BG, 0);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);

    Add(new KexTextButton(KexRect(341, 197, 412, 221), (KEXUINT)SID_BACK, BACK_BUTTON,
                          APP_STYLE_TEXT_BUTTON), TRUE);
    Add(new KexIcon(KexRect(338, 93, 422, 192), BID_TORBA_LOGO, TORBA_LOGO, APP_STYLE_PLAIN),
        TRUE);
    KexTextBox* pText = new KexTextBox(KexRect(61, 94, 324, 222), SID_ABOUT_TEXT,
                                       ABOUT_TEXT_BOX, APP_STYLE_TEXT_BOX, ABOUT_TEXT_MAX);
    pText->RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);
    Add(pText, TRUE);
    // The heading in the card's header (white, a shadow two rows down).
    Add(new caption_label(KexRect(39, 29, 447, 75),
                          LabelCaption(SID_ABOUT_TITLE, FID_BOLD_26, FID_BOLD_24, 204, 35, 390,
                                       ABOUT_HEADING_SHADOW, 2)),
        TRUE);
}

about_scr::~about_scr()
{
}

KEXINT about_scr::Message(const KexMessage& Mesg)
{
    // Checked first, so a tap that began before the card was shown (such as one on the info button
    // lying under Back) cannot close it.
    if (EarlyTap(Mesg)) {
        return 0;
    }
    if (Mesg.Type == AppClicked(BACK_BUTTON)) {
        // Nothing after Destroy reads a member; only the constant is returned.
        Destroy(this);
        return BACK_BUTTON;
    }
    return KexWindow::Message(Mesg);
}

void RunAboutScreen()
{
    about_scr* pAbout = new about_scr();
    KexThing::Presentation()->Add(pAbout, TRUE);
    pAbout->Execute(TRUE);  // the screen has destroyed itself when this returns
}

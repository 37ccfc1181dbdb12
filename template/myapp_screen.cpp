// The screen of myapp.
#include "myapp_screen.h"

#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"

// A full-screen frameless window. Every child is added with TRUE, and pCOUNT stays the only
// pointer kept to a child.
myapp_screen::myapp_screen()
    : KexWindow(KexRect(0, 0, 479, 271), FRAME_NONE), pCOUNT(NULL), mTaps(0)
{
    // The background colour comes from myapp.kxr; the screen does not move.
    SetColor(0, CID_MYAPP_BACK);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);

    // Children are placed in screen coordinates; the window owns them.
    KexTextBox* pTitle = new KexTextBox(KexRect(40, 30, 439, 69), SID_MYAPP_TITLE, TITLE,
                                        FRAME_NONE | STYLE_TRANSPARENT | JUSTIFY_CENTER, 0);
    pTitle->SetFont(FID_MYAPP_TITLE);
    Add(pTitle, TRUE);
    Add(new KexTextBox(KexRect(140, 104, 239, 125), SID_MYAPP_TAPS, TAPS,
                       FRAME_NONE | STYLE_TRANSPARENT | JUSTIFY_RIGHT, 0),
        TRUE);
    // Id 0: the count is reached through pCOUNT, not found by id.
    pCOUNT = new KexTextBox(KexRect(250, 92, 339, 133), 0, COUNT,
                            FRAME_RECESSED | STYLE_COPY_TEXT | JUSTIFY_CENTER, 0);
    pCOUNT->SetFont(FID_MYAPP_TITLE);
    Add(pCOUNT, TRUE);
    Add(new KexTextButton(KexRect(160, 170, 319, 219), SID_MYAPP_TAP, TAP,
                          STYLE_ENABLED | JUSTIFY_CENTER),
        TRUE);
    // This must come after pCOUNT is made, because ShowTaps writes into it. It shows the starting
    // count of 0.
    ShowTaps();
}

KEXINT myapp_screen::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    // Each click of the TAP button adds one and redraws the count. Any other message goes to
    // KexWindow.
    case KexSignalType(TAP, PSF_CLICKED):
        mTaps++;
        ShowTaps();
        return 0;
    default:
        return KexWindow::Message(Mesg);
    }
}

void myapp_screen::ShowTaps()
{
    KEXCHAR Text[12];
    // The count is formatted into the local buffer, with its size of 12 passed along, before it
    // goes to the text box.
    KexFormatInt(Text, 12, mTaps);
    pCOUNT->DataSet(Text);
}

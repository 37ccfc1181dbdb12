// The stopwatch screen of the example application.
#include "example/stopwatch.h"

#include "core/KexFormat.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexIcon.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"

// [guide:custom-draw]
seconds_bar::seconds_bar(const KexRect& Rect, KEXUSHORT Id)
    : KexThing(Rect, Id, FRAME_NONE), mSeconds(0)
{
}

void seconds_bar::Draw(const KexRect& Invalid)
{
    // Everything drawn between BeginDraw and EndDraw is clipped to the parts
    // of Invalid where this thing is visible.
    BeginDraw(Invalid);
    KexBrush Back(0, KexResourceManager::GetColor(CID_EXAMPLE_BACK), BRUSH_FILL, 0);
    Rectangle(mReal, Back);
    KEXINT Width = mReal.Width() / 60;
    for (KEXINT i = 0; i < 60; i++) {
        KEXCOLOR Colour = i < mSeconds ? 0xFFE8394Au : 0xFFA8B4C2u;
        KexBrush Tick(0, Colour, BRUSH_FILL, 0);
        KEXINT Left = mReal.Left + i * Width;
        KEXINT Top = (i % 5 == 0) ? mReal.Top : mReal.Top + mReal.Height() / 3;
        Rectangle(KexRect(Left, Top, Left + Width - 3, mReal.Bottom), Tick);
    }
    EndDraw();
}

void seconds_bar::SetSeconds(KEXINT Seconds)
{
    if (Seconds != mSeconds) {
        mSeconds = Seconds;
        // Nothing is drawn here: the area is marked, and the draw pass that
        // runs when the message queue is empty redraws it.
        Invalidate();
    }
}
// [/guide:custom-draw]

// [guide:constructor]
stopwatch_scr::stopwatch_scr()
    : KexWindow(KexRect(0, 0, 479, 271), FRAME_NONE), pDISPLAY(NULL), pSTART_STOP(NULL),
      pSECONDS(NULL), mTenths(0), mRunning(FALSE)
{
    // The background: a colour id of example.kxr (colour 0 of a window is
    // its client fill).
    SetColor(0, CID_EXAMPLE_BACK);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);

    // Children are created with screen coordinates and handed to the
    // window, which owns them from then on.
    Add(new KexIcon(KexRect(24, 20, 87, 83), BID_STOPWATCH, PICTURE, FRAME_NONE), TRUE);

    KexTextBox* pTitle = new KexTextBox(KexRect(104, 34, 455, 69), SID_EXAMPLE_TITLE, TITLE,
                                        FRAME_NONE | STYLE_TRANSPARENT, 0);
    pTitle->SetFont(FID_EXAMPLE_TITLE);
    Add(pTitle, TRUE);

    pDISPLAY = new KexTextBox(KexRect(60, 100, 419, 169), 0, DISPLAY,
                              FRAME_RECESSED | STYLE_COPY_TEXT | JUSTIFY_CENTER, 16);
    pDISPLAY->SetFont(FID_EXAMPLE_DIGITS);
    Add(pDISPLAY, TRUE);
    pSECONDS = new seconds_bar(KexRect(60, 174, 419, 185), SECONDS);
    Add(pSECONDS, TRUE);

    const KEXULONG ButtonStyle = STYLE_ENABLED | JUSTIFY_CENTER;
    pSTART_STOP = new KexTextButton(KexRect(60, 200, 229, 247), SID_EXAMPLE_START,
                                    START_STOP, ButtonStyle);
    Add(pSTART_STOP, TRUE);
    Add(new KexTextButton(KexRect(250, 200, 419, 247), SID_EXAMPLE_RESET, RESET,
                          ButtonStyle), TRUE);
    ShowTime();
}
// [/guide:constructor]

// [guide:destructor]
stopwatch_scr::~stopwatch_scr()
{
    // Nothing to free: the children belong to the window and are deleted
    // with it, and Destroy has already cancelled this screen's timers and
    // purged its queued messages.
}
// [/guide:destructor]

// [guide:message]
KEXINT stopwatch_scr::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_TIMER:
        if (Mesg.Param == TENTHS_TIMER) {
            mTenths++;
            ShowTime();
            return 0;
        }
        return KexWindow::Message(Mesg);
    case KexSignalType(START_STOP, PSF_CLICKED):
        SetRunning(!mRunning);
        return 0;
    case KexSignalType(RESET, PSF_CLICKED):
        mTenths = 0;
        ShowTime();
        return 0;
    default:
        return KexWindow::Message(Mesg);
    }
}
// [/guide:message]

// [guide:timer]
void stopwatch_scr::SetRunning(KEXBOOL Run)
{
    mRunning = Run;
    if (Run) {
        // Two ticks of 50 ms: first expiry after 100 ms, then every 100 ms.
        SetTimer(TENTHS_TIMER, 2, 2);
    } else {
        KillTimer(TENTHS_TIMER);
    }
    pSTART_STOP->DataSet(Run ? SID_EXAMPLE_STOP : SID_EXAMPLE_START);
    pSTART_STOP->Invalidate();
}
// [/guide:timer]

// [guide:show-time]
void stopwatch_scr::ShowTime()
{
    KEXCHAR Text[16];
    ExampleFormatTime(mTenths, Text);
    // The box copies the text (STYLE_COPY_TEXT) and invalidates itself; the
    // next draw pass shows it.
    pDISPLAY->DataSet(Text);
    pSECONDS->SetSeconds((mTenths / 10) % 60);
}
// [/guide:show-time]

// [guide:format-time]
void ExampleFormatTime(KEXINT Tenths, KEXCHAR* Out)
{
    if (Tenths < 0) {
        Tenths = 0;
    }
    // Minutes, a colon, then the seconds as a fixed decimal of tenths with
    // two digits before the point: 34 tenths are "0:03.4".
    KEXINT n = KexFormatInt(Out, 16, Tenths / 600);
    n += KexFormatText(Out + n, 16 - n, ":");
    KexFormatFixed(Out + n, 16 - n, Tenths % 600, 1, 2);
}
// [/guide:format-time]

// Four-corner calibration of the touch device. It runs in the touch task and
// shows its message window and target through the GUI lock while the GUI
// task keeps the screen drawn (KexInputDevice::ReadyInputDevices).
#include "touchdrv/KexTouchDevice.h"

#include "core/KexPresentationManager.h"
#include "platform/kex_platform.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"
#include "rtos/KexRtos.h"
#include "touchdrv/TouchMesgWin.h"
#include "widgets/KexIcon.h"

namespace {

inline KEXINT Distance(KEXINT a, KEXINT b)
{
    return a > b ? a - b : b - a;
}

// Half of what the samples, taken Inset pixels nearer to each other than
// the screen edges (Full pixels apart), lack on either side: the samples
// sit about half a target in from the edges.
KEXINT EdgeExtension(KEXINT d, KEXINT Full, KEXINT Inset)
{
    KEXINT Between = Full - Inset;
    if (Between <= 0) {
        return 0;
    }
    return (Full * d / Between - d) / 2;
}

// [guide:lock]
void AddShown(KexThing* pWhat)
{
    EnterCriticalSection();
    KexThing::Presentation()->Add(pWhat, TRUE);
    ExitCriticalSection();
}
// [/guide:lock]

void RemoveShown(KexThing* pWhat)
{
    EnterCriticalSection();
    KexThing::Presentation()->Remove(pWhat);
    ExitCriticalSection();
}

void MoveBy(KexThing* pWhat, KEXINT dx, KEXINT dy)
{
    EnterCriticalSection();
    KexRect Moved = pWhat->GetReal();
    Moved.Shift(dx, dy);
    pWhat->Resize(Moved);
    ExitCriticalSection();
}

}  // namespace

// The target drawn with the renderer's own primitives when no resource file
// supplied the target bitmap: a red cross inside a white square on a dark,
// white-edged ground, the size of the usual target.
class KexBuiltInTarget : public KexThing {
public:
    KexBuiltInTarget()
        : KexThing(KexRect(0, 0, KEX_BUILTIN_TARGET_SIZE - 1, KEX_BUILTIN_TARGET_SIZE - 1), 0,
                   FRAME_NONE)
    {
    }

    void Draw(const KexRect& Invalid) override
    {
        BeginDraw(Invalid);
        const KEXCOLOR White = 0xFFFFFFFF;
        const KEXCOLOR Red = 0xFFE02020;
        KexBrush Ground(White, 0xFF202020, BRUSH_FILL, 1);
        Rectangle(mReal, Ground);
        KexBrush Ring(White, 0, 0, 1);
        Rectangle(KexRect(mReal.Left + 6, mReal.Top + 6, mReal.Right - 6, mReal.Bottom - 6), Ring);
        KEXINT cx = (mReal.Left + mReal.Right) / 2;
        KEXINT cy = (mReal.Top + mReal.Bottom) / 2;
        KexBrush Cross(Red, Red, BRUSH_FILL, 1);
        Rectangle(KexRect(mReal.Left + 2, cy - 1, mReal.Right - 2, cy + 1), Cross);
        Rectangle(KexRect(cx - 1, mReal.Top + 2, cx + 1, mReal.Bottom - 2), Cross);
        EndDraw();
    }
};

KexThing* KexTouchDevice::CreateCalibrationTarget()
{
    if (!KexResourceManager::GetBitmap(BID_TOUCH_CAL_TARGET)) {
        return new KexBuiltInTarget();
    }
    return new KexIcon(BID_TOUCH_CAL_TARGET, 0, FRAME_NONE);
}

TouchMesgWin* KexTouchDevice::CreateCalibrationWin()
{
    return new TouchMesgWin(0, 0);
}

void KexTouchDevice::SampleCorner(KEXINT& x, KEXINT& y)
{
    WaitForTouchState(TRUE);
    while (!AverageSample(x, y)) {
        _time_delay(KEX_TOUCH_RETRY_MS);
    }
}

void KexTouchDevice::SampleTarget(KexThing* pTarget, KEXINT Left, KEXINT Top, KEXINT& x, KEXINT& y)
{
    KexRect At = pTarget->GetReal();
    if (At.Left != Left || At.Top != Top) {
        // The target leaves, the pen lifts, the target shows in its new place.
        RemoveShown(pTarget);
        WaitForTouchState(FALSE);
        MoveBy(pTarget, Left - At.Left, Top - At.Top);
        AddShown(pTarget);
    }
    SampleCorner(x, y);
}

KEXBOOL KexTouchDevice::PlausibleCorner(KEXINT From, KEXINT To)
{
    KEXINT d = To > From ? To - From : From - To;
    return d >= KEX_TOUCH_MIN_CORNER_SPAN;
}

KEXINT KexTouchDevice::CheckCorners(const KEXINT x[4], const KEXINT y[4])
{
    enum { UL, UR, LR, LL };
    // Each corner in its own quadrant around the middle of the four.
    KEXINT mx = (x[UL] + x[UR] + x[LR] + x[LL]) / 4;
    KEXINT my = (y[UL] + y[UR] + y[LR] + y[LL]) / 4;
    if (x[UL] >= mx || y[UL] >= my || x[UR] <= mx || y[UR] >= my || x[LR] <= mx ||
        y[LR] <= my || x[LL] >= mx || y[LL] <= my) {
        return CORNERS_OUT_OF_QUADRANT;
    }
    // Spans between the targets, each of the right sign and long enough.
    KEXINT Top = x[UR] - x[UL];
    KEXINT Bottom = x[LR] - x[LL];
    KEXINT Left = y[LL] - y[UL];
    KEXINT Right = y[LR] - y[UR];
    if (Top < KEX_TOUCH_MIN_CORNER_SPAN || Bottom < KEX_TOUCH_MIN_CORNER_SPAN ||
        Left < KEX_TOUCH_MIN_CORNER_SPAN || Right < KEX_TOUCH_MIN_CORNER_SPAN) {
        return CORNERS_SHORT_SPAN;
    }
    // Close to a rectangle: the corners of a side agree, opposite spans too.
    KEXINT SlackX = (Top < Bottom ? Top : Bottom) / KEX_TOUCH_RECT_TOLERANCE;
    KEXINT SlackY = (Left < Right ? Left : Right) / KEX_TOUCH_RECT_TOLERANCE;
    if (Distance(x[UL], x[LL]) > SlackX || Distance(x[UR], x[LR]) > SlackX ||
        Distance(Top, Bottom) > SlackX || Distance(y[UL], y[UR]) > SlackY ||
        Distance(y[LL], y[LR]) > SlackY || Distance(Left, Right) > SlackY) {
        return CORNERS_NOT_RECTANGLE;
    }
    return CORNERS_OK;
}

void KexTouchDevice::Extrapolate(const KEXINT x[4], const KEXINT y[4], KEXINT w, KEXINT h)
{
    enum { UL, UR, LR, LL };
    const KEXINT W = mState.ScreenWidth;
    const KEXINT H = mState.ScreenHeight;
    KEXINT d = x[UR] - x[UL];
    KEXINT e = EdgeExtension(d, W, w);
    mState.RawXVals[0] = (KEXUSHORT)(x[UL] - e);
    mState.RawXVals[2] = (KEXUSHORT)(x[UR] + e);
    d = x[LR] - x[LL];
    e = EdgeExtension(d, W, w);
    mState.RawXVals[1] = (KEXUSHORT)(x[LL] - e);
    mState.RawXVals[3] = (KEXUSHORT)(x[LR] + e);
    d = y[LL] - y[UL];
    e = EdgeExtension(d, H, h);
    mState.RawYVals[0] = (KEXUSHORT)(y[UL] - e);
    mState.RawYVals[1] = (KEXUSHORT)(y[LL] + e);
    d = y[LR] - y[UR];
    e = EdgeExtension(d, H, h);
    mState.RawYVals[2] = (KEXUSHORT)(y[UR] - e);
    mState.RawYVals[3] = (KEXUSHORT)(y[LR] + e);
    mState.CenterX = ((KEXSHORT)mState.RawXVals[0] + (KEXSHORT)mState.RawXVals[3]) / 2;
    mState.CenterY = ((KEXSHORT)mState.RawYVals[0] + (KEXSHORT)mState.RawYVals[3]) / 2;
}

KEXBOOL KexTouchDevice::Calibrate()
{
    // The resource file brings the target bitmap; once the application says
    // that loading is over (ReadyInputDevices), a missing bitmap is replaced
    // by the built-in target.
    while (!KexResourceManager::GetBitmap(BID_TOUCH_CAL_TARGET) && !mMayCalibrate) {
        _time_delay(10);
    }
    KEXSHORT w = KEX_BUILTIN_TARGET_SIZE;
    KEXSHORT h = KEX_BUILTIN_TARGET_SIZE;
    if (KexResourceManager::GetBitmap(BID_TOUCH_CAL_TARGET)) {
        KexResourceManager::GetBitmapWidthHeight(BID_TOUCH_CAL_TARGET, w, h);
    }

    KexPresentationManager* pPM = KexThing::Presentation();
    mState.ScreenWidth = pPM->GetReal().Width();
    mState.ScreenHeight = pPM->GetReal().Height();
    mState.SwapAxis = FALSE;
    const KEXINT W = mState.ScreenWidth;
    const KEXINT H = mState.ScreenHeight;
    // Where the targets' top-left corners go: the corners, one pixel in on
    // the far sides, and the middle of the screen for the check.
    const KEXINT Lefts[4] = {0, W - w - 1, W - w - 1, 0};
    const KEXINT Tops[4] = {0, 0, H - h - 1, H - h - 1};
    const KEXINT CheckLeft = (W - w) / 2;
    const KEXINT CheckTop = (H - h) / 2;

    WaitForTouchState(FALSE);

    TouchMesgWin* pWin = CreateCalibrationWin();
    EnterCriticalSection();
    pPM->Center(pWin);
    pPM->Add(pWin, TRUE);
    ExitCriticalSection();
    // The window sits in the middle while the corners are asked for, and
    // below the check target while that is.
    const KEXINT WinMiddle = pWin->GetReal().Top;
    const KEXINT WinBelow = CheckTop + h + 1;
    KexThing* pTarget = CreateCalibrationTarget();
    AddShown(pTarget);

    KEXINT x[4], y[4];
    KEXINT First = KEX_CAL_UPPER_LEFT;  // the prompt already in the window
    for (;;) {
        // The four corners. A corner touched where the last one was is
        // refused at once and asked for again.
        for (KEXINT c = 0; c < 4; c++) {
            if (c > 0) {
                pWin->SetText(CalibrationText(KEX_CAL_UPPER_LEFT + c));
            } else if (First != KEX_CAL_UPPER_LEFT) {
                pWin->SetText(CalibrationText(First), CID_LIGHTRED, CID_YELLOW);
            }
            if (c == 0 && pWin->GetReal().Top != WinMiddle) {
                MoveBy(pWin, 0, WinMiddle - pWin->GetReal().Top);
            }
            SampleTarget(pTarget, Lefts[c], Tops[c], x[c], y[c]);
            while (c > 0 && !PlausibleCorner(c == 2 ? y[c - 1] : x[c - 1], c == 2 ? y[c] : x[c])) {
                pWin->SetText(CalibrationText(KEX_CAL_TOO_CLOSE), CID_LIGHTRED, CID_YELLOW);
                WaitForTouchState(FALSE);
                SampleCorner(x[c], y[c]);
            }
        }
        if (CheckCorners(x, y) != CORNERS_OK) {
            First = KEX_CAL_BAD_SET;
            continue;
        }
        Extrapolate(x, y, w, h);

        // One touch on a target in the middle, which the new calibration
        // must put where the target is.
        pWin->SetText(CalibrationText(KEX_CAL_CHECK));
        MoveBy(pWin, 0, WinBelow - pWin->GetReal().Top);
        KEXINT cx = 0;
        KEXINT cy = 0;
        SampleTarget(pTarget, CheckLeft, CheckTop, cx, cy);
        if (Distance(GetScaledXPos(cx), CheckLeft + w / 2) <= KEX_TOUCH_CHECK_TOLERANCE &&
            Distance(GetScaledYPos(cy), CheckTop + h / 2) <= KEX_TOUCH_CHECK_TOLERANCE) {
            break;
        }
        First = KEX_CAL_CHECK_MISSED;
    }

    EnterCriticalSection();
    pPM->Destroy(pWin);
    pPM->Destroy(pTarget);
    ExitCriticalSection();
    WaitForTouchState(FALSE);
    // The first touch after calibration is a press.
    mState.PenDown = FALSE;
    mState.LastMessage = PM_LBUTTONUP;
    mState.IsCalibrated = TRUE;
    return TRUE;
}

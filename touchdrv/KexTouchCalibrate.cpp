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

struct RawPoint {
    KEXINT x;
    KEXINT y;
};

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

KEXBOOL KexTouchDevice::PlausibleCorner(KEXINT From, KEXINT To)
{
    KEXINT d = To > From ? To - From : From - To;
    return d >= KEX_TOUCH_MIN_CORNER_SPAN;
}

void KexTouchDevice::SampleCorner(KEXINT& x, KEXINT& y, TouchMesgWin* pWin, const char* pPrompt,
                                  KEXINT From, KEXBOOL AlongX)
{
    for (;;) {
        SampleCorner(x, y);
        if (PlausibleCorner(From, AlongX ? x : y)) {
            return;
        }
        // Touched (nearly) where the last corner was: ask again.
        pWin->SetText(pPrompt);
        WaitForTouchState(FALSE);
    }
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
    const KEXINT AcrossX = mState.ScreenWidth - w - 1;
    const KEXINT AcrossY = mState.ScreenHeight - h - 1;

    WaitForTouchState(FALSE);

    TouchMesgWin* pWin = CreateCalibrationWin();
    EnterCriticalSection();
    pPM->Center(pWin);
    pPM->Add(pWin, TRUE);
    ExitCriticalSection();
    KexThing* pTarget = CreateCalibrationTarget();
    AddShown(pTarget);

    RawPoint UL, UR, LR, LL;
    SampleCorner(UL.x, UL.y);

    pWin->SetText(TouchCalPrompt2);
    RemoveShown(pTarget);
    WaitForTouchState(FALSE);
    MoveBy(pTarget, AcrossX, 0);
    AddShown(pTarget);
    SampleCorner(UR.x, UR.y, pWin, TouchCalPrompt2, UL.x, TRUE);

    pWin->SetText(TouchCalPrompt3);
    RemoveShown(pTarget);
    WaitForTouchState(FALSE);
    MoveBy(pTarget, 0, AcrossY);
    AddShown(pTarget);
    SampleCorner(LR.x, LR.y, pWin, TouchCalPrompt3, UR.y, FALSE);

    pWin->SetText(TouchCalPrompt4);
    RemoveShown(pTarget);
    WaitForTouchState(FALSE);
    // The first touch after calibration is a press.
    mState.PenDown = FALSE;
    mState.LastMessage = PM_LBUTTONUP;
    MoveBy(pTarget, -AcrossX, 0);
    AddShown(pTarget);
    SampleCorner(LL.x, LL.y, pWin, TouchCalPrompt4, LR.x, TRUE);

    EnterCriticalSection();
    pPM->Destroy(pWin);
    pPM->Destroy(pTarget);
    ExitCriticalSection();
    WaitForTouchState(FALSE);

    const KEXINT W = mState.ScreenWidth;
    const KEXINT H = mState.ScreenHeight;
    KEXINT d = UR.x - UL.x;
    KEXINT e = EdgeExtension(d, W, w);
    mState.RawXVals[0] = (KEXUSHORT)(UL.x - e);
    mState.RawXVals[2] = (KEXUSHORT)(UR.x + e);
    d = LR.x - LL.x;
    e = EdgeExtension(d, W, w);
    mState.RawXVals[1] = (KEXUSHORT)(LL.x - e);
    mState.RawXVals[3] = (KEXUSHORT)(LR.x + e);
    d = LL.y - UL.y;
    e = EdgeExtension(d, H, h);
    mState.RawYVals[0] = (KEXUSHORT)(UL.y - e);
    mState.RawYVals[1] = (KEXUSHORT)(LL.y + e);
    d = LR.y - UR.y;
    e = EdgeExtension(d, H, h);
    mState.RawYVals[2] = (KEXUSHORT)(UR.y - e);
    mState.RawYVals[3] = (KEXUSHORT)(LR.y + e);

    mState.CenterX = ((KEXSHORT)mState.RawXVals[0] + (KEXSHORT)mState.RawXVals[3]) / 2;
    mState.CenterY = ((KEXSHORT)mState.RawYVals[0] + (KEXSHORT)mState.RawYVals[3]) / 2;
    mState.IsCalibrated = TRUE;
    return TRUE;
}

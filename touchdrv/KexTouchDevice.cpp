// The touch device: polling, pointer messages and scaling. Calibration is in
// KexTouchCalibrate.cpp.
#include "touchdrv/KexTouchDevice.h"

#include "core/KexPresentationManager.h"
#include "core/KexThing.h"
#include "platform/kex_platform.h"
#include "rtos/KexRtos.h"

namespace {

// Raw edge values are kept as 16-bit words; an edge extrapolated past raw 0
// is negative, so the words are read back as signed.
inline KEXINT RawEdge(KEXUSHORT Stored)
{
    return (KEXSHORT)Stored;
}

inline KEXINT Distance(KEXINT a, KEXINT b)
{
    return a > b ? a - b : b - a;
}

}  // namespace

KEXBOOL KexInputDevice::ReadyInputDevices()
{
    while (!KexThing::TouchDevice()) {
        KexThing::Presentation()->DrawInvalid();
        _time_delay(5);
    }
    KexTouchDevice* pTouch = static_cast<KexTouchDevice*>(KexThing::TouchDevice());
    pTouch->AllowCalibration();
    while (!pTouch->IsCalibrated()) {
        KexThing::Presentation()->DrawInvalid();
        _time_delay(5);
    }
    return TRUE;
}

KexTouchDevice::KexTouchDevice() : mMayCalibrate(FALSE), mPolls(0), mPressPoll(0)
{
    _mem_zero(&mState, sizeof(mState));
}

KexTouchDevice::~KexTouchDevice()
{
}

void KexTouchDevice::Run()
{
    if (!mState.IsInitialized) {
        Initialize();
    }
    if (!mState.IsCalibrated) {
        Calibrate();
    }
    for (;;) {
        _time_delay(KEX_TOUCH_POLL_MS);
        Poll();
    }
}

KEXBOOL KexTouchDevice::Poll()
{
    mPolls++;
    if (DetectTouch()) {
        KEXINT x = 0;
        KEXINT y = 0;
        if (AverageSample(x, y) && DetectTouch()) {
            mState.PenDown = TRUE;
            mState.CurPos.Set(GetScaledXPos(x), GetScaledYPos(y));
            CheckSendTouchMessage();
            return TRUE;
        }
        return FALSE;
    }
    // A release still owed because the queue was full is sent now.
    if (mState.PenDown || mState.LastMessage == PM_LBUTTONDOWN ||
        mState.LastMessage == PM_POINTER_MOVE) {
        mState.PenDown = FALSE;
        CheckSendTouchMessage();
    }
    return FALSE;
}

void KexTouchDevice::CheckSendTouchMessage()
{
    KexMessage Mesg;
    Mesg.Param = 0;
    Mesg.ExtParams[0] = 0;
    Mesg.ExtParams[1] = 0;
    KexMessageQueue* pQueue = KexThing::MessageQueue();

    if (mState.PenDown) {
        if (mState.LastMessage == PM_LBUTTONUP) {
            Mesg.Type = PM_LBUTTONDOWN;
            Mesg.Point = mState.CurPos;
            // A press lost to a full queue is sent again by the next poll.
            if (pQueue->Push(&Mesg)) {
                mState.LastPos = mState.CurPos;
                mState.LastMessage = PM_LBUTTONDOWN;
                mPressPoll = mPolls;
            }
        } else if (Distance(mState.CurPos.x, mState.LastPos.x) >= KEX_TOUCH_MOVE_STEP ||
                   Distance(mState.CurPos.y, mState.LastPos.y) >= KEX_TOUCH_MOVE_STEP) {
            Mesg.Type = PM_POINTER_MOVE;
            Mesg.Point = mState.CurPos;
            mState.LastPos = mState.CurPos;
            mState.LastMessage = PM_POINTER_MOVE;
            pQueue->Fold(&Mesg);
        }
    } else if (mState.LastMessage != PM_LBUTTONUP) {
        Mesg.Type = PM_LBUTTONUP;
        Mesg.Point = mState.LastPos;
        // A release lost to a full queue is sent again by the next poll, so
        // that no control keeps the pointer captured.
        if (pQueue->Push(&Mesg)) {
            mState.LastMessage = PM_LBUTTONUP;
        }
    }
}

KEXINT KexTouchDevice::GetScaledXPos(KEXINT raw)
{
    KEXINT Left = RawEdge(mState.RawXVals[0]);
    KEXINT Span = RawEdge(mState.RawXVals[2]) - Left;
    if (Span == 0) {
        return 0;
    }
    return (raw - Left) * mState.ScreenWidth / Span;
}

KEXINT KexTouchDevice::GetScaledYPos(KEXINT raw)
{
    KEXINT Top = RawEdge(mState.RawYVals[0]);
    KEXINT Span = RawEdge(mState.RawYVals[1]) - Top;
    if (Span == 0) {
        return 0;
    }
    return (raw - Top) * mState.ScreenHeight / Span;
}

KEXBOOL KexTouchDevice::AverageSample(KEXINT& x, KEXINT& y)
{
    const KEXINT Samples = 8;
    const KEXINT MaxStep = 50;
    KEXINT SumX = 0;
    KEXINT SumY = 0;
    KEXINT PrevX = 0;
    KEXINT PrevY = 0;
    for (KEXINT i = 0; i < Samples; i++) {
        KEXINT sx = 0;
        KEXINT sy = 0;
        if (!OneTouchSample(sx, sy)) {
            return FALSE;
        }
        if (i > 0 && (Distance(sx, PrevX) > MaxStep || Distance(sy, PrevY) > MaxStep)) {
            return FALSE;
        }
        PrevX = sx;
        PrevY = sy;
        SumX += sx;
        SumY += sy;
    }
    x = SumX / Samples;
    y = SumY / Samples;
    return TRUE;
}

void KexTouchDevice::WaitForTouchState(KEXBOOL Touched)
{
    KEXINT Seen = 0;
    KEXINT Polls = 0;
    for (;;) {
        KEXBOOL Now = DetectTouch();
        if ((Now != FALSE) == (Touched != FALSE)) {
            if (++Seen >= 2) {
                return;
            }
        } else {
            Seen = 0;
            if (!Touched) {
                // A controller holds a press until its position has been
                // read: reading it lets a press that ended go. A panel that
                // stays pressed for good ends the wait all the same.
                KEXINT x = 0;
                KEXINT y = 0;
                OneTouchSample(x, y);
                if (++Polls >= KEX_TOUCH_LIFT_POLLS) {
                    return;
                }
            }
        }
        _time_delay(KEX_TOUCH_POLL_MS);
    }
}

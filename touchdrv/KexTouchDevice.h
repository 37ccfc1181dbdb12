// Pointing input of the GUI library: the input device base classes and the
// touch device, which calibrates a resistive panel against four corner
// targets, polls it every 50 ms in the touch task and turns raw readings
// into PM_LBUTTONDOWN, PM_POINTER_MOVE and PM_LBUTTONUP messages for the GUI
// message queue. The board driver (TandroTouch.h) supplies the hardware
// access: DetectTouch and OneTouchSample.
#ifndef KEX_TOUCHDRV_KEXTOUCHDEVICE_H
#define KEX_TOUCHDRV_KEXTOUCHDEVICE_H

#include "core/KexTypes.h"

class TouchMesgWin;

// Calibration and pen state of a touch device (zeroed by its constructor).
struct TOUCH_STATE {
    // Raw X extrapolated to the screen edges: [0] left and [2] right edge
    // along the top, [1] left and [3] right edge along the bottom.
    KEXUSHORT RawXVals[4];
    // Raw Y extrapolated to the screen edges: [0] top and [1] bottom edge
    // along the left side, [2] top and [3] bottom along the right side.
    KEXUSHORT RawYVals[4];
    KEXINT    ScreenWidth;
    KEXINT    ScreenHeight;
    KEXINT    CenterX;      // raw centre, set by calibration
    KEXINT    CenterY;
    KexPoint  CurPos;       // latest scaled position
    KexPoint  LastPos;      // position of the last message sent
    KEXUSHORT LastMessage;  // type of the last message sent
    KEXBOOL   PenDown;      // pen on the screen at the last poll
    KEXBOOL   SwapAxis;     // cleared by calibration; not otherwise used
    KEXBOOL   IsCalibrated;
    KEXBOOL   IsInitialized;
};

// Raw calibration data of the four corners.
struct TOUCH_CALIBRATION_POINT {
    KEXUSHORT RawX;
    KEXUSHORT RawY;
};

struct TOUCH_RAW_DATA {
    TOUCH_CALIBRATION_POINT UL;
    TOUCH_CALIBRATION_POINT UR;
    TOUCH_CALIBRATION_POINT LR;
    TOUCH_CALIBRATION_POINT LL;
};

// Texts of the calibration window: the built-in English ones.
extern const char TouchCalMesg[];
extern const char TouchCalPrompt1[];
extern const char TouchCalPrompt2[];
extern const char TouchCalPrompt3[];
extern const char TouchCalPrompt4[];
extern const char TouchCalCheckPrompt[];
extern const char TouchCalTooClose[];
extern const char TouchCalBadSet[];
extern const char TouchCalCheckMissed[];

// The texts of the calibration window, in the order of the table an
// application may hand to KexTouchDevice::SetCalibrationTexts.
enum KexCalibrationText {
    KEX_CAL_TITLE,
    KEX_CAL_UPPER_LEFT,
    KEX_CAL_UPPER_RIGHT,
    KEX_CAL_LOWER_RIGHT,
    KEX_CAL_LOWER_LEFT,
    KEX_CAL_CHECK,        // the check target in the centre
    KEX_CAL_TOO_CLOSE,    // a corner touched where the last one was
    KEX_CAL_BAD_SET,      // four corners that make no usable calibration
    KEX_CAL_CHECK_MISSED, // the check touch landed away from its target
    KEX_CAL_TEXTS
};

// Polling period of the touch task and the steps of a pen move that are
// reported, in milliseconds and pixels.
const KEXINT KEX_TOUCH_POLL_MS = 50;
const KEXINT KEX_TOUCH_MOVE_STEP = 3;
// Pause between sampling attempts while a corner is touched, in ms.
const KEXINT KEX_TOUCH_RETRY_MS = 10;
// Least raw distance, along the axis that changes, between one calibration
// corner and the next: a corner touched closer than this to the previous
// one (the same place tapped twice) is asked for again, and so is a set of
// four whose spans between corners are shorter. The panel reads 12 bits;
// corners lie most of its range apart.
const KEXINT KEX_TOUCH_MIN_CORNER_SPAN = 256;
// The four corners must lie close to a rectangle: corners that should share
// a raw X (or Y) may differ by at most this fraction (1/N) of the span
// between the targets, and so may the opposite spans.
const KEXINT KEX_TOUCH_RECT_TOLERANCE = 16;
// The check touch in the centre must land within this many pixels, in X
// and in Y, of where the new calibration puts its target.
const KEXINT KEX_TOUCH_CHECK_TOLERANCE = 8;
// Polls after which a wait for the pen to lift gives up (the panel may be
// held down for good, or a controller may keep reporting a press).
const KEXINT KEX_TOUCH_LIFT_POLLS = 100;
// Width and height of the built-in calibration target.
const KEXINT KEX_BUILTIN_TARGET_SIZE = 31;

class KexInputDevice {
public:
    KexInputDevice() {}
    virtual ~KexInputDevice() {}

    virtual void    Run() = 0;
    virtual KEXBOOL Initialize() { return TRUE; }
    virtual KEXBOOL Poll() = 0;

    // Runs in the GUI task during start-up: keeps the screen drawn until the
    // touch device exists and is calibrated.
    static KEXBOOL ReadyInputDevices();

private:
    KexInputDevice(const KexInputDevice&);
    KexInputDevice& operator=(const KexInputDevice&);
};

class KexPointingDevice : public KexInputDevice {
public:
    KexPointingDevice() {}
    ~KexPointingDevice() override {}
};

class KexTouchDevice : public KexPointingDevice {
public:
    KexTouchDevice();
    ~KexTouchDevice() override;

    void    Run() override;
    KEXBOOL Initialize() override { return TRUE; }
    KEXBOOL Poll() override;

    // Virtual slots added, in this order.
    virtual KEXBOOL       Calibrate();
    virtual KEXBOOL       AverageSample(KEXINT& x, KEXINT& y);
    virtual void          CheckSendTouchMessage();
    virtual KexThing*     CreateCalibrationTarget();
    virtual TouchMesgWin* CreateCalibrationWin();
    virtual KEXBOOL       DetectTouch() = 0;
    virtual KEXINT        GetScaledXPos(KEXINT raw);
    virtual KEXINT        GetScaledYPos(KEXINT raw);
    virtual KEXBOOL       OneTouchSample(KEXINT& x, KEXINT& y) = 0;
    virtual void          WaitForTouchState(KEXBOOL Touched);

    // The calibration window's texts by string id (KEX_CAL_TEXTS entries in
    // the order of KexCalibrationText), so that an application can have
    // them translated in its resource file; an id of 0 or one without text
    // shows the built-in English text. Null: the built-in texts.
    static void SetCalibrationTexts(const KEXUINT* pIds);
    // The text shown for one of KexCalibrationText, in the current language.
    static const KEXCHAR* CalibrationText(KEXINT Which);

    // Why a set of four raw corners (upper-left, upper-right, lower-right,
    // lower-left; raw X growing to the right and raw Y downwards, as the
    // board driver delivers them) makes no usable calibration: 0 when it
    // does; otherwise the first fault found.
    enum CornerFault {
        CORNERS_OK,
        CORNERS_OUT_OF_QUADRANT,  // a corner not in its own quadrant
        CORNERS_SHORT_SPAN,       // a span of the wrong sign or too short
        CORNERS_NOT_RECTANGLE     // the four far from a rectangle
    };
    static KEXINT CheckCorners(const KEXINT x[4], const KEXINT y[4]);
    KEXBOOL IsCalibrated() const { return mState.IsCalibrated; }
    // Called by ReadyInputDevices when the application's resources are in
    // place (or known to be missing): calibration need not wait for the
    // target bitmap any longer.
    void AllowCalibration() { mMayCalibrate = TRUE; }
    // TRUE when a corner at raw To is far enough from the previous one at
    // raw From (along the axis that changes between them).
    static KEXBOOL PlausibleCorner(KEXINT From, KEXINT To);
    const TOUCH_STATE& State() const { return mState; }
    // Touch polls made so far, and the poll at which the last press was
    // sent (0 before the first): screens tell taps from before they were
    // shown by them.
    KEXULONG Polls() const { return mPolls; }
    KEXULONG PressPoll() const { return mPressPoll; }

protected:
    TOUCH_STATE mState;

private:
    // Samples until AverageSample succeeds, waiting between attempts.
    void SampleCorner(KEXINT& x, KEXINT& y);
    // Shows the target at (Left, Top) and samples the touch on it.
    void SampleTarget(KexThing* pTarget, KEXINT Left, KEXINT Top, KEXINT& x, KEXINT& y);
    // The raw edge values of four corners, into mState.
    void Extrapolate(const KEXINT x[4], const KEXINT y[4], KEXINT w, KEXINT h);

    volatile KEXBOOL mMayCalibrate;
    KEXULONG         mPolls;
    KEXULONG         mPressPoll;
};

// The board's touch device (TandroTouch.cpp): called by the touch task.
KexTouchDevice* CreateKexTouchDevice();

#endif  // KEX_TOUCHDRV_KEXTOUCHDEVICE_H

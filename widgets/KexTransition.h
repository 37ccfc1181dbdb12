// Window transitions and blending: the blend modes, the transition modes
// and states, and the record that a window owns while it has transitions.
#ifndef KEX_WIDGETS_KEXTRANSITION_H
#define KEX_WIDGETS_KEXTRANSITION_H

#include "core/KexTypes.h"

enum KexWindowBlendModes {
    BLEND_MODE_NONE = 0,
    BLEND_MODE_OVERLAY = 1,
    BLEND_MODE_ALPHA = 2
};

enum KEX_WIN_TRANS_MODES {
    TRANSITION_MODE_NONE = 0,
    TRANSITION_MODE_SLIDE_LEFT = 1,
    TRANSITION_MODE_SLIDE_RIGHT = 2,
    TRANSITION_MODE_SLIDE_UP = 3,
    TRANSITION_MODE_SLIDE_DN = 4,
    TRANSITION_MODE_FADE_IN = 5,
    TRANSITION_MODE_FADE_OUT = 6
};

enum KEX_WIN_TRANS_STATES {
    TRANSITION_STATE_NONE = 0,
    TRANSITION_STATE_ENTERING = 1,
    TRANSITION_STATE_EXITING = 2
};

// Timer id that paces the steps of a transition.
const KEXUSHORT KEX_TRANSITION_TIMER = 1001;

struct KexTransControl {
    KEXINT   XStep;
    KEXINT   YStep;
    KexPoint TargetPos;
    KEXUBYTE EnterMode;
    KEXUBYTE ExitMode;
    KEXUBYTE ActiveMode;
    KEXUBYTE State;
    KEXUBYTE Steps;
    KEXUBYTE Timer;
    KEXUBYTE BeginAlpha;
    KEXUBYTE EndAlpha;
    KEXINT   HardSurface;
    KEXBOOL  DestroyOnExit;
    // Top-left corner the window had when its exit began; a window that the
    // exit detached is put back there, so that it can be shown again.
    KexPoint StartPos;
};

#endif  // KEX_WIDGETS_KEXTRANSITION_H

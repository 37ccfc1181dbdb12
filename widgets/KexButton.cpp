// KexButton: state machine of push, check-box and radio buttons, and the
// gradient face with its rounded border.
#include "widgets/KexButton.h"
#include "widgets/KexWidgetGradient.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"

// Colour slots: 0, 1, 6 and 7 hold the outer border and 8 to 11 the inner border, 12 to 15 the
// gradient's first colour and 16 to 19 its second, each group in state order normal, pressed,
// focused, disabled.
static const KEXUINT DefaultButtonColors[KEX_BUTTON_COLORS] = {
    CID_BTN_BORDER1,     CID_BTN_BORDER1_PSH, CID_NORMAL_TEXT,     CID_NORMAL_TEXT,
    CID_SBUTTON_TEXT,    CID_LOWLIGHT,        CID_BTN_BORDER1_FOC, CID_BTN_BORDER1_DIS,
    CID_BTN_BORDER2,     CID_BTN_BORDER2_PSH, CID_BTN_BORDER2_FOC, CID_BTN_BORDER2_DIS,
    CID_BTN_GRAD1,       CID_BTN_GRAD1_PSH,   CID_BTN_GRAD1_FOC,   CID_BTN_GRAD1_DIS,
    CID_BTN_GRAD2,       CID_BTN_GRAD2_PSH,   CID_BTN_GRAD2_FOC,   CID_BTN_GRAD2_DIS,
};

// Outer and inner border colour indexes by state (normal, pressed, focused,
// disabled).
static const KEXUBYTE OuterBorder[4] = {0, 1, 6, 7};
// OuterBorder and InnerBorder map StateIndex to a colour slot: focused (2) uses slots 6 and 10.
static const KEXUBYTE InnerBorder[4] = {8, 9, 10, 11};

KexButton::KexButton(const KexRect& Rect, KEXUINT StringId, KEXUSHORT Id, KEXULONG Style,
                     KEXUINT FontIndex)
    : KexTextThing(Rect, StringId, Id, Style, FontIndex)
{
    Initialize(Style);
}

KexButton::KexButton() : KexTextThing(STYLE_COPY_TEXT | FRAME_NONE)
{
    Initialize(STYLE_ENABLED);
}

KexButton::~KexButton() {}

void KexButton::Initialize(KEXULONG Style)
{
    // Each button copies the defaults, so SetColor changes only this button.
    for (KEXINT i = 0; i < KEX_BUTTON_COLORS; i++) {
        mExtColorIDs[i] = DefaultButtonColors[i];
    }
    static const KEXINT FacePositions[2] = {0, 256};
    // The face strip is 4 pixels shorter than the button, matching the face drawn 2 pixels inside
    // each edge: a 30-pixel-high button gets a 26-pixel strip. Resize keeps this height in step.
    mGrad = KexWidgetGradient(2, FacePositions, 16, mReal.Height() - 4);

    mType = OBJ_BUTTON;
    AddStatus(STAT_BUTTON | STAT_SIZEABLE | STAT_MOVEABLE);
    // The mask follows the kind of button: a check box has on and off, a radio button only its dot
    // on, a push button only clicked.
    if (Style & BTN_CHECKBOX) {
        mSignalMask = (KEXUSHORT)((1u << PSF_CHECK_ON) | (1u << PSF_CHECK_OFF));
    } else if (Style & BTN_RADIO) {
        mSignalMask = (KEXUSHORT)(1u << PSF_DOT_ON);
    } else {
        mSignalMask = (KEXUSHORT)(1u << PSF_CLICKED);
    }
    // Only an enabled button is an input target and takes the pointer; Enable, Disable and
    // SetStyle keep this in step with STYLE_ENABLED.
    if (Style & STYLE_ENABLED) {
        AddStatus(STAT_INPUT_TARGET | STAT_ACCEPTS_POINTER);
    } else {
        RemoveStatus(STAT_INPUT_TARGET | STAT_ACCEPTS_POINTER);
    }
    mClient = mReal;
    mKeyPressed = FALSE;
}

void KexButton::Enable()
{
    AddStyle(STYLE_ENABLED);
    AddStatus(STAT_INPUT_TARGET | STAT_ACCEPTS_POINTER);
    Invalidate(mReal);
}

void KexButton::Disable()
{
    RemoveStyle(STYLE_ENABLED);
    RemoveStatus(STAT_INPUT_TARGET | STAT_ACCEPTS_POINTER);
    // A press held while the button is disabled ends here, without a signal.
    CancelPress();
    Invalidate(mReal);
}

void KexButton::SetStyle(KEXULONG Style)
{
    KexThing::SetStyle(Style);
    if (Style & STYLE_ENABLED) {
        AddStatus(STAT_INPUT_TARGET | STAT_ACCEPTS_POINTER);
    } else {
        RemoveStatus(STAT_INPUT_TARGET | STAT_ACCEPTS_POINTER);
        // Clearing STYLE_ENABLED through SetStyle cancels a held press as Disable does, but
        // nothing is invalidated here.
        CancelPress();
    }
}

// A disabled button sends nothing: a press that is held when the button is
// disabled ends without a signal, and its repeat stops.
void KexButton::CancelPress()
{
    // Timer 1 is the auto-repeat timer started in HandleDownClick.
    if (mStyle & BTN_AUTO_REPEAT) {
        KillTimer(1);
    }
    // For check boxes and radio buttons BTN_PRESSED is the selected state, not a held press, so it
    // is kept; only the capture is given up.
    if (mStyle & (BTN_CHECKBOX | BTN_RADIO)) {
        if (StatusIs(STAT_POINTER_CAPTURED)) {
            ReleasePointer();
        }
        return;
    }
    // Releasing the capture also means the pen-up will not reach HandleUpClick, so no click
    // follows.
    if (mStyle & BTN_PRESSED) {
        RemoveStyle(BTN_PRESSED);
        Invalidate(mClip);
    }
    if (StatusIs(STAT_POINTER_CAPTURED)) {
        ReleasePointer();
    }
}

void KexButton::SetColor(KEXUBYTE Index, KEXUINT ColorId)
{
    // An index out of range is ignored; GetColor returns 0 for it.
    if (Index < KEX_BUTTON_COLORS) {
        mExtColorIDs[Index] = ColorId;
    }
}

KEXUINT KexButton::GetColor(KEXUBYTE Index)
{
    return Index < KEX_BUTTON_COLORS ? mExtColorIDs[Index] : 0;
}

void KexButton::Resize(const KexRect& NewSize)
{
    KexThing::Resize(NewSize);
    // The face strip follows the button's height, so that a button placed
    // after its construction (thumbs, title-bar buttons) still gets a face.
    mGrad.Height = mReal.Height() - 4;
}

// The state is 0 normal, 1 pressed, 2 focused or 3 disabled, and it offsets the colour slots:
// focused uses gradient slots 14 and 18.
KEXINT KexButton::StateIndex() const
{
    if (!(mStyle & STYLE_ENABLED)) {
        return 3;
    }
    if (mStyle & BTN_PRESSED) {
        return 1;
    }
    if (mStyle & BTN_FOCUSED) {
        return 2;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// State machine

void KexButton::CheckSignal(KEXBOOL Selected)
{
    // A push button sends clicked when selected and nothing when unselected; a radio button sends
    // its dot off.
    if (Selected) {
        if (mStyle & BTN_CHECKBOX) {
            CheckSendSignal(PSF_CHECK_ON);
        } else if (mStyle & BTN_RADIO) {
            CheckSendSignal(PSF_DOT_ON);
        } else {
            CheckSendSignal(PSF_CLICKED);
        }
    } else {
        if (mStyle & BTN_CHECKBOX) {
            CheckSendSignal(PSF_CHECK_OFF);
        } else if (mStyle & BTN_RADIO) {
            CheckSendSignal(PSF_DOT_OFF);
        }
    }
}

void KexButton::UnselectSiblings()
{
    if (!mpParent) {
        return;
    }
    // Every radio button under the same parent counts as one group; unselecting each sends its dot
    // off when it is visible.
    for (KexThing* p = mpParent->First(); p; p = p->Next()) {
        if (p != this && p->StatusIs(STAT_BUTTON) && (p->GetStyle() & BTN_RADIO)) {
            static_cast<KexButton*>(p)->SetSelected(FALSE);
        }
    }
}

void KexButton::SetSelected(KEXBOOL Select)
{
    if (Select) {
        // Selecting an already selected button changes nothing and sends no signal; the same holds
        // for unselecting.
        if (mStyle & BTN_PRESSED) {
            return;
        }
        // The siblings go off before this button goes on, so their off signals come before its on
        // signal.
        if (mStyle & BTN_RADIO) {
            UnselectSiblings();
        }
        AddStyle(BTN_PRESSED);
        // A hidden button changes state without repainting or signalling.
        if (StatusIs(STAT_VISIBLE)) {
            Invalidate(mClip);
            CheckSignal(TRUE);
        }
    } else {
        if (!(mStyle & BTN_PRESSED)) {
            return;
        }
        RemoveStyle(BTN_PRESSED);
        if (StatusIs(STAT_VISIBLE)) {
            Invalidate(mClip);
            CheckSignal(FALSE);
        }
    }
}

void KexButton::HandleDownClick(KEXINT ButtonType)
{
    if (mStyle & BTN_CHECKBOX) {
        // A pen-down on an unchecked box checks it at once without capturing, so the matching
        // pen-up is ignored; a pen-down on a checked box only captures, and the uncheck comes at
        // pen-up.
        if (ButtonType == PM_LBUTTONDOWN) {
            if (!(mStyle & BTN_PRESSED)) {
                SetSelected(TRUE);
                CheckSendSignal(PSF_CLICKED);
            } else {
                CapturePointer();
            }
        } else {
            // From a key, the box toggles on key-down with BTN_SIGNAL_ON_DOWN, else on key-up in
            // HandleUpClick.
            if (mStyle & BTN_SIGNAL_ON_DOWN) {
                SetSelected(!(mStyle & BTN_PRESSED));
                CheckSendSignal(PSF_CLICKED);
            }
            mKeyPressed = TRUE;
        }
        return;
    }
    if (mStyle & BTN_RADIO) {
        // A click only selects a radio button; it is unselected only when a sibling is selected.
        if (!(mStyle & BTN_PRESSED)) {
            SetSelected(TRUE);
            CheckSendSignal(PSF_CLICKED);
        }
        return;
    }
    // A push button that is already pressed ignores further downs.
    if (mStyle & BTN_PRESSED) {
        return;
    }
    AddStyle(BTN_PRESSED);
    Invalidate(mClip);
    if (ButtonType == PM_LBUTTONDOWN) {
        // The capture brings the pen-up back here even when it lands outside the button.
        CapturePointer();
    } else if (ButtonType == PM_KEY) {
        mKeyPressed = TRUE;
    }
    // With BTN_SIGNAL_ON_DOWN the click is sent now and HandleUpClick sends none.
    if (mStyle & BTN_SIGNAL_ON_DOWN) {
        CheckSendSignal(PSF_CLICKED);
        if (mStyle & BTN_AUTO_REPEAT) {
            // A tap is over long before the first repeat; a held button
            // then repeats every few ticks.
            SetTimer(1, KEX_REPEAT_DELAY, KEX_REPEAT_PERIOD);
        }
    }
}

void KexButton::HandleUpClick(const KexMessage& Mesg)
{
    if (mStyle & BTN_CHECKBOX) {
        if (Mesg.Type == PM_LBUTTONUP) {
            if (mStyle & BTN_PRESSED) {
                SetSelected(FALSE);
                CheckSendSignal(PSF_CLICKED);
            }
        } else if (Mesg.Type == PM_KEY && !(mStyle & BTN_SIGNAL_ON_DOWN)) {
            SetSelected(!(mStyle & BTN_PRESSED));
            CheckSendSignal(PSF_CLICKED);
        }
        return;
    }
    if (mStyle & BTN_AUTO_REPEAT) {
        KillTimer(1);
    }
    // Only a push button still pressed clicks on release; one cancelled meanwhile stays silent.
    if (mStyle & BTN_PRESSED) {
        Invalidate(mClip);
        RemoveStyle(BTN_PRESSED);
        if (!(mStyle & BTN_SIGNAL_ON_DOWN)) {
            CheckSendSignal(PSF_CLICKED);
        }
    }
}

KEXINT KexButton::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_HIDE:
        if (mStyle & BTN_AUTO_REPEAT) {
            KillTimer(1);
        }
        RemoveStyle(BTN_PRESSED);
        // Released without a signal: the pen-up no longer comes here.
        if (StatusIs(STAT_POINTER_CAPTURED)) {
            ReleasePointer();
        }
        return KexThing::Message(Mesg);
    // Pointer moves are ignored: the press does not follow the pen, so a captured pen-up anywhere
    // still clicks.
    case PM_POINTER_MOVE:
        return 0;
    case PM_LBUTTONDOWN:
        if (mStyle & STYLE_ENABLED) {
            HandleDownClick(PM_LBUTTONDOWN);
        }
        return 0;
    case PM_LBUTTONUP:
        // Only a button holding the capture handles the pen-up.
        if (StatusIs(STAT_POINTER_CAPTURED)) {
            // The click's handling may remove the button; Self then tests false and ReleasePointer
            // is skipped.
            KexWeak<KexButton> Self(this);
            // A button disabled while captured gives up the capture without a click.
            if (mStyle & STYLE_ENABLED) {
                HandleUpClick(Mesg);
            }
            if (Self) {
                ReleasePointer();
            }
        }
        return 0;
    case PM_CURRENT:
        KexThing::Message(Mesg);
        AddStyle(BTN_FOCUSED);
        Invalidate();
        return 0;
    case PM_NONCURRENT:
        KexThing::Message(Mesg);
        if (StatusIs(STAT_POINTER_CAPTURED)) {
            // Losing focus during a held press cancels it without a signal.
            if (mStyle & BTN_PRESSED) {
                RemoveStyle(BTN_PRESSED);
                Invalidate(mClip);
            }
            ReleasePointer();
            if (mStyle & BTN_AUTO_REPEAT) {
                KillTimer(1);
            }
        }
        RemoveStyle(BTN_FOCUSED);
        Invalidate();
        return 0;
    case PM_TIMER:
        // A repeat is sent only while the button is still pressed and enabled.
        if ((mStyle & BTN_AUTO_REPEAT) && (mStyle & BTN_PRESSED) && (mStyle & STYLE_ENABLED)) {
            CheckSendSignal(PSF_CLICKED);
        }
        return 0;
    default:
        return KexTextThing::Message(Mesg);
    }
}

// ---------------------------------------------------------------------------
// Drawing

// The face, then whatever the button holds over it.
void KexButton::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    DrawFace(Invalid);
    DrawChildren(Invalid);
    EndDraw();
}

void KexButton::DrawFace(const KexRect& Invalid)
{
    // A transparent button draws neither face nor border.
    if (mStyle & STYLE_TRANSPARENT) {
        return;
    }
    // The client area is rebuilt on each draw, 2 pixels inside the border, and a pressed button
    // shifts it 1 pixel right and down so its contents look pushed in.
    mClient = mReal;
    mClient -= 2;
    BeginDraw(Invalid);
    KEXINT State = StateIndex();
    mGrad.Colors[0].Color = KexResourceManager::GetColor(mExtColorIDs[12 + State]);
    mGrad.Colors[1].Color = KexResourceManager::GetColor(mExtColorIDs[16 + State]);
    if (State == 1) {
        mClient.Shift(1, 1);
    }
    // Without a face bitmap the face is left unfilled, but the border is still drawn.
    KexBitmap* pFace = KexResourceManager::GetGradient(mGrad);
    if (pFace) {
        KexRect Face = mReal;
        Face -= 2;
        BitmapFill(Face, pFace);
    }
    DrawBorder(mExtColorIDs[OuterBorder[State]], mExtColorIDs[InnerBorder[State]]);
    EndDraw();
}

void KexButton::DrawBorder(KEXUINT OuterId, KEXUINT InnerId)
{
    KexBrush Outer(KexResourceManager::GetColor(OuterId), 0, 0, 1);
    KexBrush Inner(KexResourceManager::GetColor(InnerId), 0, 0, 1);
    const KEXINT L = mReal.Left, T = mReal.Top, R = mReal.Right, B = mReal.Bottom;
    // The outer ring runs on the button's edge with its corner pixels left out and one pixel set
    // diagonally inside each corner, rounding it; the inner ring repeats this one pixel further
    // in.
    Line(L + 1, T, R - 1, T, Outer);
    Line(L + 1, B, R - 1, B, Outer);
    Line(L, T + 1, L, B - 1, Outer);
    Line(R, T + 1, R, B - 1, Outer);
    Line(L + 1, T + 1, L + 1, T + 1, Outer);
    Line(L + 1, B - 1, L + 1, B - 1, Outer);
    Line(R - 1, T + 1, R - 1, T + 1, Outer);
    Line(R - 1, B - 1, R - 1, B - 1, Outer);
    Line(L + 2, T + 1, R - 2, T + 1, Inner);
    Line(L + 2, B - 1, R - 2, B - 1, Inner);
    Line(L + 1, T + 2, L + 1, B - 2, Inner);
    Line(R - 1, T + 2, R - 1, B - 2, Inner);
    Line(L + 2, T + 2, L + 2, T + 2, Inner);
    Line(L + 2, B - 2, L + 2, B - 2, Inner);
    Line(R - 2, T + 2, R - 2, T + 2, Inner);
    Line(R - 2, B - 2, R - 2, B - 2, Inner);
}

// KexWindow: blending through a surface of the window's own, and the
// entry and exit transitions (slides and fades) paced by timer 1001.
#include "core/KexPresentationManager.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexTransition.h"
#include "widgets/KexWindow.h"

static KEXINT Abs(KEXINT v) { return v < 0 ? -v : v; }

// Signed step of a slide; a distance shorter than the number of steps still
// moves one pixel a step, so that the window always arrives.
static KEXINT SlideStep(KEXINT Distance, KEXUBYTE Steps)
{
    KEXINT Step = Steps ? Distance / Steps : 0;
    if (Step == 0 && Distance != 0) {
        Step = Distance < 0 ? -1 : 1;
    }
    return Step;
}

KEXBOOL KexWindow::SetBlendMode(KEXUBYTE Mode, KEXUBYTE Ratio)
{
    if (Mode != BLEND_MODE_NONE) {
        // Only a window on the screen has a surface: one out of the tree or
        // hidden gets it when it is shown.
        if (mBlendSurface < 1 && mpParent && !StatusIs(STAT_HIDDEN) && mpParent->StatusIs(STAT_VISIBLE)) {
            mBlendSurface = Screen()->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, mReal.Width(),
                                                        mReal.Height(), mReal.Left, mReal.Top,
                                                        -1, NULL);
            mBlendLent = FALSE;
            if (mBlendSurface < 1) {
                // No memory for the surface: the window stays in its parent's.
                mBlendSurface = 0;
                return TRUE;
            }
            // Lists made for where the window drew before are not its own
            // surface's: they are made again.
            if (Presentation()) {
                Presentation()->FreeViewports(this);
            }
            mSurface = mBlendSurface;
            SurfaceChange();
            // The new surface starts empty, and what lay under the window
            // in its parent's surface shows through it now.
            if (StatusIs(STAT_VISIBLE)) {
                Invalidate();
                mpParent->Invalidate(mReal);
            }
        }
        mBlendRatio = Ratio;
        mBlendMode = Mode;
        if (Mode == BLEND_MODE_ALPHA) {
            AddStatus(STAT_TOPMOST);
            if (mBlendSurface > 0) {
                Screen()->SetSurfaceAlpha(mBlendSurface, Ratio);
            }
        }
    } else {
        if (mBlendMode != 0) {
            if (mBlendSurface >= 1) {
                ReleaseBlendSurface();
            }
            if (mpParent) {
                mSurface = mpParent->GetSurface();
                SurfaceChange();
                Invalidate();
            }
        }
        mBlendMode = 0;
        mBlendRatio = 255;
    }
    return TRUE;
}

void KexWindow::ReleaseBlendSurface()
{
    if (mBlendSurface > 0 && !mBlendLent && Screen()) {
        Screen()->DestroyDrawSurface(mBlendSurface);
    }
    mBlendSurface = 0;
    mBlendLent = FALSE;
}

void KexWindow::BlendFrom(KEXUBYTE Alpha)
{
    KexTransControl* t = mpTransControl;
    if (t->HardSurface >= 1 && mBlendSurface != t->HardSurface) {
        ReleaseBlendSurface();
        mBlendSurface = t->HardSurface;
        mBlendLent = TRUE;
    }
    SetBlendMode(BLEND_MODE_ALPHA, Alpha);
}

void KexWindow::SetBlendRatio(KEXUBYTE Ratio)
{
    mBlendRatio = Ratio;
    if (mSurface > 0) {
        Screen()->SetSurfaceAlpha(mSurface, Ratio);
    }
}

void KexWindow::SurfaceChange()
{
    if (StatusIs(STAT_VISIBLE) && Presentation()) {
        Presentation()->ViewportChange(Parent());
    }
    KexMessage Change(PM_SURFACE_CHANGE);
    Change.pSource = this;
    Change.pTarget = NULL;
    Change.Param = 0;
    Change.ExtParams[0] = mSurface;
    Change.ExtParams[1] = 0;
    MessageChildren(Change);
}

void KexWindow::PlaceBlendSurface()
{
    if (!mBlendMode || mBlendSurface <= 0) {
        return;
    }
    if (!Screen()->SetSurfaceSize(mBlendSurface, mReal.Width(), mReal.Height(), mReal.Left,
                                  mReal.Top)) {
        SetBlendMode(BLEND_MODE_NONE, 0);
        return;
    }
    // The window's own viewports lie on its own surface, where regenerating
    // its parent's does not renew them (and placing the surface has already
    // regenerated what was pending): they go, and are made again at the new
    // place and size before the next drawing. A new size leaves the surface
    // cleared, so the whole window is drawn again.
    if (Presentation() && StatusIs(STAT_VISIBLE)) {
        Presentation()->FreeViewports(this);
        Presentation()->ViewportChange(this);
        Invalidate();
    }
}

void KexWindow::ParentShift(KEXINT dx, KEXINT dy)
{
    KexThing::ParentShift(dx, dy);
    PlaceBlendSurface();
}

// Ticks between two steps: a Timer of 0 paces the steps at every tick (a
// timer counted from 0 would never expire).
static KEXLONG StepTicks(const KexTransControl* t)
{
    return t->Timer ? t->Timer : 1;
}

void KexWindow::SetTransitionMode(KEXUBYTE EnterMode, KEXUBYTE ExitMode, KEXUBYTE Steps,
                                  KEXUBYTE Timer, KEXUBYTE BeginAlpha, KEXUBYTE EndAlpha,
                                  KEXBOOL DestroyOnExit, KEXINT HardSurface)
{
    if (!mpTransControl) {
        mpTransControl = new KexTransControl;
        mpTransControl->XStep = 0;
        mpTransControl->YStep = 0;
        mpTransControl->TargetPos.Set(mReal.Left, mReal.Top);
        mpTransControl->ActiveMode = TRANSITION_MODE_NONE;
        mpTransControl->State = TRANSITION_STATE_NONE;
        mpTransControl->StartPos.Set(mReal.Left, mReal.Top);
    }
    KexTransControl* t = mpTransControl;
    t->EnterMode = EnterMode;
    t->ExitMode = ExitMode;
    t->Steps = Steps;
    t->Timer = Timer;
    t->BeginAlpha = BeginAlpha;
    t->EndAlpha = EndAlpha;
    t->DestroyOnExit = DestroyOnExit;
    t->HardSurface = HardSurface;
}

void KexWindow::BeginEnterTransition()
{
    KexTransControl* t = mpTransControl;
    if (!t) {
        return;
    }
    KexRect Rect = mReal;
    t->TargetPos.Set(mReal.Left, mReal.Top);
    KexRect Parent = mpParent ? mpParent->GetReal() : mReal;
    switch (t->EnterMode) {
    case TRANSITION_MODE_NONE:
        return;
    case TRANSITION_MODE_SLIDE_LEFT:
    case TRANSITION_MODE_SLIDE_RIGHT:
        if (t->EnterMode == TRANSITION_MODE_SLIDE_LEFT) {
            Rect.MoveTo(Parent.Right, Rect.Top);
        } else {
            Rect.MoveTo(Parent.Left - Rect.Width(), Rect.Top);
        }
        t->XStep = SlideStep(mReal.Left - Rect.Left, t->Steps);
        t->YStep = 0;
        Resize(Rect);
        break;
    case TRANSITION_MODE_SLIDE_UP:
    case TRANSITION_MODE_SLIDE_DN:
        if (t->EnterMode == TRANSITION_MODE_SLIDE_UP) {
            Rect.MoveTo(Rect.Left, Parent.Bottom);
        } else {
            Rect.MoveTo(Rect.Left, Parent.Top - Rect.Height());
        }
        t->XStep = 0;
        t->YStep = SlideStep(mReal.Top - Rect.Top, t->Steps);
        Resize(Rect);
        break;
    case TRANSITION_MODE_FADE_IN:
        BlendFrom(t->BeginAlpha);
        break;
    default:
        break;
    }
    t->ActiveMode = t->EnterMode;
    t->State = TRANSITION_STATE_ENTERING;
    SetTimer(KEX_TRANSITION_TIMER, StepTicks(t), StepTicks(t));
}

void KexWindow::BeginExitTransition()
{
    KexTransControl* t = mpTransControl;
    if (!t) {
        return;
    }
    // The place the window goes back to once the exit detached it: where an
    // entry slide was heading, else where it stands (a restarted exit keeps
    // the place of the first).
    if (t->State == TRANSITION_STATE_ENTERING && t->ActiveMode >= TRANSITION_MODE_SLIDE_LEFT &&
        t->ActiveMode <= TRANSITION_MODE_SLIDE_DN) {
        t->StartPos = t->TargetPos;
    } else if (t->State != TRANSITION_STATE_EXITING) {
        t->StartPos.Set(mReal.Left, mReal.Top);
    }
    t->ActiveMode = t->ExitMode;
    t->State = TRANSITION_STATE_EXITING;
    KexRect Parent = mpParent ? mpParent->GetReal() : mReal;
    t->TargetPos.Set(mReal.Left, mReal.Top);
    switch (t->ExitMode) {
    case TRANSITION_MODE_SLIDE_LEFT:
        t->TargetPos.x = (KEXSHORT)(Parent.Left - mReal.Width());
        break;
    case TRANSITION_MODE_SLIDE_RIGHT:
        t->TargetPos.x = Parent.Right;
        break;
    case TRANSITION_MODE_SLIDE_UP:
        t->TargetPos.y = (KEXSHORT)(Parent.Top - mReal.Height());
        break;
    case TRANSITION_MODE_SLIDE_DN:
        t->TargetPos.y = Parent.Bottom;
        break;
    case TRANSITION_MODE_FADE_IN:
    case TRANSITION_MODE_FADE_OUT:
        // Blend from the start alpha: through the supplied surface, the one
        // the window already blends through, or a new one.
        BlendFrom(t->BeginAlpha);
        // The window now draws into its own surface: redraw the area under
        // it in the parent's surface and the window in its own.
        if (mpParent) {
            mpParent->Invalidate(mReal);
        }
        Invalidate();
        break;
    default:
        t->State = TRANSITION_STATE_NONE;
        ExitTransitionComplete();
        return;
    }
    t->XStep = SlideStep(t->TargetPos.x - mReal.Left, t->Steps);
    t->YStep = SlideStep(t->TargetPos.y - mReal.Top, t->Steps);
    SetTimer(KEX_TRANSITION_TIMER, StepTicks(t), StepTicks(t));
}

// Moves a window's top-left corner to At, keeping its size.
static void PlaceAt(KexWindow* pWin, KexPoint At)
{
    KexRect Rect = pWin->GetReal();
    if (At.x != Rect.Left || At.y != Rect.Top) {
        Rect.MoveTo(At.x, At.y);
        pWin->Resize(Rect);
    }
}

// Ends a fade: lets a supplied surface go, leaves blending.
static void FinishFade(KexWindow* pWin, KexTransControl* t)
{
    t->State = TRANSITION_STATE_NONE;
    pWin->SetBlendMode(BLEND_MODE_NONE, 0);
    pWin->KillTimer(KEX_TRANSITION_TIMER);
}

void KexWindow::DoTransition()
{
    KexTransControl* t = mpTransControl;
    if (!t) {
        return;
    }
    if (t->State == TRANSITION_STATE_NONE) {
        KillTimer(KEX_TRANSITION_TIMER);
        return;
    }
    // The hook follows what the transition is doing, whatever its mode.
    const KEXBOOL Exiting = t->State == TRANSITION_STATE_EXITING;
    KexRect Rect = mReal;
    const KEXBOOL Fade =
        t->ActiveMode == TRANSITION_MODE_FADE_IN || t->ActiveMode == TRANSITION_MODE_FADE_OUT;
    if (Presentation()) {
        Presentation()->DrawRecord().Transitions |= Fade ? DRAW_STEP_FADE : DRAW_STEP_SLIDE;
    }
    if (Fade) {
        KEXBOOL In = t->ActiveMode == TRANSITION_MODE_FADE_IN;
        KEXBOOL Done = mBlendSurface == 0;
        if (Done) {
            t->State = TRANSITION_STATE_NONE;
            KillTimer(KEX_TRANSITION_TIMER);
        } else {
            KEXINT Range = In ? (KEXINT)t->EndAlpha - t->BeginAlpha : (KEXINT)t->BeginAlpha - t->EndAlpha;
            KEXINT AlphaStep = t->Steps ? Range / t->Steps : 0;
            if (AlphaStep < 1) {
                mBlendRatio = t->EndAlpha;
                AlphaStep = 0;
            }
            Done = In ? (KEXINT)mBlendRatio + AlphaStep >= t->EndAlpha
                      : (KEXINT)t->EndAlpha >= (KEXINT)mBlendRatio - AlphaStep;
            if (Done) {
                FinishFade(this, t);
            } else {
                SetBlendRatio((KEXUBYTE)(In ? mBlendRatio + AlphaStep : mBlendRatio - AlphaStep));
            }
        }
        if (Done) {
            if (Exiting) {
                ExitTransitionComplete();
            } else {
                EnterTransitionComplete();
            }
        }
        return;
    }
    if (Abs(t->XStep) < Abs(Rect.Left - t->TargetPos.x) ||
        Abs(t->YStep) < Abs(Rect.Top - t->TargetPos.y)) {
        Rect.Shift(t->XStep, t->YStep);
        Resize(Rect);
        return;
    }
    // The last step lands on the target; the hook then sees the transition
    // over and may move, detach or destroy the window.
    Rect.MoveTo(t->TargetPos.x, t->TargetPos.y);
    KillTimer(KEX_TRANSITION_TIMER);
    t->State = TRANSITION_STATE_NONE;
    Resize(Rect);
    if (Exiting) {
        ExitTransitionComplete();
    } else {
        EnterTransitionComplete();
    }
}

void KexWindow::StopTransition()
{
    KexTransControl* t = mpTransControl;
    if (!t || t->State == TRANSITION_STATE_NONE) {
        return;
    }
    KillTimer(KEX_TRANSITION_TIMER);
    const KEXBOOL Exiting = t->State == TRANSITION_STATE_EXITING;
    t->State = TRANSITION_STATE_NONE;
    if (t->ActiveMode == TRANSITION_MODE_FADE_IN || t->ActiveMode == TRANSITION_MODE_FADE_OUT) {
        SetBlendMode(BLEND_MODE_NONE, 0);
        return;
    }
    PlaceAt(this, Exiting ? t->StartPos : t->TargetPos);
}

void KexWindow::EnterTransitionComplete() {}

void KexWindow::ExitTransitionComplete()
{
    if (!mpTransControl) {
        return;
    }
    if (mpTransControl->DestroyOnExit) {
        if (StatusIs(STAT_VISIBLE)) {
            Destroy(this);
        }
    } else {
        Remove(this);
        // Out of the tree the window takes back the place it had when the
        // exit began, so that it can be shown again.
        if (!mpParent) {
            PlaceAt(this, mpTransControl->StartPos);
        }
    }
}

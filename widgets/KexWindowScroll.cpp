// KexWindow: the automatic scroll bars that appear beside the client area
// while the client children do not fit.
#include "core/KexPresentationManager.h"
#include "rtos/KexRtos.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexHScroll.h"
#include "widgets/KexVScroll.h"
#include "widgets/KexWindow.h"

KexScroll* KexWindow::CreateHScroll()
{
    return new KexHScroll(NULL);
}

KexScroll* KexWindow::CreateVScroll()
{
    return new KexVScroll(NULL);
}

void KexWindow::InitClient()
{
    KexThing::InitClient();
    KexMessage Sized(NULL, PM_PARENTSIZED);
    Sized.pSource = this;
    if (mpVScroll) {
        if (!mVBarRoom) {
            mVBarRoom = (KEXSHORT)mpVScroll->GetReal().Width();
        }
        mClient.Right = (KEXSHORT)(mClient.Right - mVBarRoom);
        if (StatusIs(STAT_VISIBLE)) {
            Sized.pTarget = mpVScroll;
            mpVScroll->Message(Sized);
        }
    }
    if (mpHScroll) {
        if (!mHBarRoom) {
            mHBarRoom = (KEXSHORT)mpHScroll->GetReal().Height();
        }
        mClient.Bottom = (KEXSHORT)(mClient.Bottom - mHBarRoom);
        if (StatusIs(STAT_VISIBLE)) {
            Sized.pTarget = mpHScroll;
            mpHScroll->Message(Sized);
        }
    }
}

KexThing* KexWindow::Remove(KexThing* What)
{
    const KEXBOOL Bar = What && What->Parent() == this && (What == mpVScroll || What == mpHScroll);
    KexThing* pRemoved = KexTextThing::Remove(What);
    if (pRemoved && Bar) {
        if (pRemoved == mpVScroll) {
            mpVScroll = NULL;
            mClient.Right = (KEXSHORT)(mClient.Right + mVBarRoom);
            mVBarRoom = 0;
        } else {
            mpHScroll = NULL;
            mClient.Bottom = (KEXSHORT)(mClient.Bottom + mHBarRoom);
            mHBarRoom = 0;
        }
        UpdateChildClipping();
        if (StatusIs(STAT_VISIBLE) && Presentation()) {
            Presentation()->ViewportChange(this);
            Invalidate();
        }
    }
    return pRemoved;
}

// Tells a bar that the client area changed.
static void ParentSized(KexWindow* pWin, KexScroll* pBar)
{
    if (pBar && pWin->StatusIs(STAT_VISIBLE)) {
        KexMessage Sized(pBar, PM_PARENTSIZED);
        Sized.pSource = pWin;
        pBar->Message(Sized);
    }
}

// Once a bar has gone the children go back to the start of the content; a
// full queue does not keep them scrolled out of reach.
static void ScrollBack(KexWindow* pWin, KEXBOOL Vertical, const KexScrollInfo& Info)
{
    KexMessage Back(pWin, Vertical ? PM_VSCROLL : PM_HSCROLL);
    Back.pSource = pWin;
    Back.Param = 0;
    Back.ExtParams[0] = Info.Min;
    Back.ExtParams[1] = Info.Current;
    if (!KexThing::MessageQueue()->Push(&Back)) {
        KEXINT Shift = Info.Current - Info.Min;
        pWin->MoveClientObjects(Vertical ? 0 : Shift, Vertical ? Shift : 0, FALSE);
        pWin->Invalidate();
    }
}

KEXBOOL KexWindow::CheckAutoScroll()
{
    // A bar tells the window its position when it is shown, and the window
    // may be told to change its content then (a text box pages): the bars
    // are read through their references after every step.
    KEXBOOL Changed = FALSE;
    if (mScrollMode & WSM_AUTOHSCROLL) {
        KexScrollInfo Info;
        GetHScrollInfo(&Info);
        if (Info.Max - Info.Min >= Info.Visible) {
            if (!mpHScroll) {
                KexScroll* pBar = CreateHScroll();
                mpHScroll = pBar;
                mHBarRoom = (KEXSHORT)pBar->GetReal().Height();
                mClient.Bottom = (KEXSHORT)(mClient.Bottom - mHBarRoom);
                KexThing::Add(pBar, TRUE);
                ParentSized(this, mpVScroll);
                Changed = TRUE;
            } else if (StatusIs(STAT_VISIBLE)) {
                // A hidden window is still being built: its bars read the
                // extent of the children when they are shown.
                mpHScroll->Reset();
            }
        } else if (KexScroll* pBar = mpHScroll) {
            mClient.Bottom = (KEXSHORT)(mClient.Bottom + mHBarRoom);
            mHBarRoom = 0;
            mpHScroll = NULL;
            Destroy(pBar);
            ParentSized(this, mpVScroll);
            ScrollBack(this, FALSE, Info);
            Changed = TRUE;
        }
    }
    if (mScrollMode & WSM_AUTOVSCROLL) {
        KexScrollInfo Info;
        GetVScrollInfo(&Info);
        if (Info.Max - Info.Min >= Info.Visible) {
            if (!mpVScroll) {
                KexScroll* pBar = CreateVScroll();
                mpVScroll = pBar;
                mVBarRoom = (KEXSHORT)pBar->GetReal().Width();
                mClient.Right = (KEXSHORT)(mClient.Right - mVBarRoom);
                KexThing::Add(pBar, TRUE);
                ParentSized(this, mpHScroll);
                if (KexScroll* pShown = mpVScroll) {
                    pShown->Reset(&Info);
                }
                Changed = TRUE;
            } else if (StatusIs(STAT_VISIBLE)) {
                // A hidden window is still being built: its bars read the
                // extent of the children when they are shown.
                mpVScroll->Reset();
            }
        } else if (KexScroll* pBar = mpVScroll) {
            mClient.Right = (KEXSHORT)(mClient.Right + mVBarRoom);
            mVBarRoom = 0;
            mpVScroll = NULL;
            Destroy(pBar);
            ParentSized(this, mpHScroll);
            ScrollBack(this, TRUE, Info);
            Changed = TRUE;
        }
    }
    if (Changed) {
        CheckAutoScroll();
        // The client area changed: the children are clipped to the new one
        // (they must not draw over a bar or the corner between the bars).
        UpdateChildClipping();
        if (StatusIs(STAT_VISIBLE) && Presentation()) {
            Presentation()->ViewportChange(this);
        }
        return TRUE;
    }
    return FALSE;
}

void KexWindow::FillScrollCorner(const KexRect& Invalid)
{
    if (!mpVScroll || !mpHScroll) {
        return;
    }
    // The corner is the room right of the client area and below it, inside
    // the frame, whatever shape an owner later gave a bar: it follows the
    // window's own layout, which invalidates what it changes.
    KexRect Corner((KEXSHORT)(mClient.Right + 1), (KEXSHORT)(mClient.Bottom + 1),
                   (KEXSHORT)(mClient.Right + mVBarRoom), (KEXSHORT)(mClient.Bottom + mHBarRoom));
    // Inside the frame: a window too small for its bars leaves a client whose
    // bottom lies above its top, and the corner must not reach the frame.
    const KexRect Inside(mClient.Left, mClient.Top, (KEXSHORT)(mClient.Right + mVBarRoom),
                         (KEXSHORT)(mClient.Bottom + mHBarRoom));
    Corner &= Inside;
    if (Corner.IsEmpty()) {
        return;
    }
    KEXCOLOR Color = KexResourceManager::GetColor(CID_WIDGET_FILL);
    KexBrush Brush(Color, Color, BRUSH_FILL, 0);
    BeginDraw(Corner & Invalid);
    Rectangle(Corner, Brush);
    EndDraw();
}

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
        mClient.Right = (KEXSHORT)(mClient.Right - mpVScroll->GetReal().Width());
        if (StatusIs(STAT_VISIBLE)) {
            Sized.pTarget = mpVScroll;
            mpVScroll->Message(Sized);
        }
    }
    if (mpHScroll) {
        mClient.Bottom = (KEXSHORT)(mClient.Bottom - mpHScroll->GetReal().Height());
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
            mClient.Right = (KEXSHORT)(mClient.Right + pRemoved->GetReal().Width());
        } else {
            mpHScroll = NULL;
            mClient.Bottom = (KEXSHORT)(mClient.Bottom + pRemoved->GetReal().Height());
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
                mClient.Bottom = (KEXSHORT)(mClient.Bottom - pBar->GetReal().Height());
                KexThing::Add(pBar, TRUE);
                ParentSized(this, mpVScroll);
                Changed = TRUE;
            } else if (StatusIs(STAT_VISIBLE)) {
                // A hidden window is still being built: its bars read the
                // extent of the children when they are shown.
                mpHScroll->Reset();
            }
        } else if (KexScroll* pBar = mpHScroll) {
            mClient.Bottom = (KEXSHORT)(mClient.Bottom + pBar->GetReal().Height());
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
                mClient.Right = (KEXSHORT)(mClient.Right - pBar->GetReal().Width());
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
            mClient.Right = (KEXSHORT)(mClient.Right + pBar->GetReal().Width());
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

void KexWindow::FillScrollCorner()
{
    if (!mpVScroll || !mpHScroll) {
        return;
    }
    const KexRect& V = mpVScroll->GetReal();
    const KexRect& H = mpHScroll->GetReal();
    KexRect Corner(H.Right + 1, V.Bottom + 1, V.Right, H.Bottom);
    // The corner lies inside the frame. Bars squeezed in a window too small
    // for them would put it over the frame, where nothing repaints it when
    // the bars move.
    KexRect Inside = mClient;
    Inside.Right = (KEXSHORT)(Inside.Right + V.Width());
    Inside.Bottom = (KEXSHORT)(Inside.Bottom + H.Height());
    Corner &= Inside;
    if (Corner.IsEmpty()) {
        return;
    }
    KEXCOLOR Color = KexResourceManager::GetColor(CID_WIDGET_FILL);
    KexBrush Brush(Color, Color, BRUSH_FILL, 0);
    BeginDraw(Corner);
    Rectangle(Corner, Brush);
    EndDraw();
}

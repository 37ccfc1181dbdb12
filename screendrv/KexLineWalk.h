// Internal helpers of the line and rectangle code: the viewport walk and the
// both-ends line walk.
#ifndef KEX_SCREENDRV_KEXLINEWALK_H
#define KEX_SCREENDRV_KEXLINEWALK_H

#include "core/KexViewport.h"
#include "screendrv/KexScreen.h"

// Calls View(piece) for R (already clipped to the bracket) against each
// viewport of the context: once with R when a viewport holds all of it,
// otherwise once per overlapping viewport with the overlap.
template <class ViewOp>
void KexWalkViewports(const DrawContext* pContext, const KexRect& R, ViewOp View)
{
    for (Viewport* pView = pContext->pViewportList; pView != nullptr; pView = pView->pNext) {
        if (pView->View.Contains(R)) {
            KexRect Piece = R;
            View(Piece);
            return;
        }
        if (pView->View.Overlap(R)) {
            KexRect Piece = R & pView->View;
            View(Piece);
        }
    }
}

// The rasteriser's walk from both ends towards the middle. The end points
// are swapped so that the major coordinate increases; ZeroSign is the sign
// used for a zero difference. Step(CurX, CurY, NextX, NextY, Decision, Major,
// MinorSign, XMajor) is called once per step with the two points to plot.
template <class StepOp>
void KexWalkLine(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd, KEXINT ZeroSign,
                 StepOp Step)
{
    KEXINT dx = XEnd - XStart;
    KEXINT dy = YEnd - YStart;
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    const bool XMajor = dx >= dy;
    if ((XMajor && XEnd < XStart) || (!XMajor && YEnd < YStart)) {
        KEXINT t = XStart; XStart = XEnd; XEnd = t;
        t = YStart; YStart = YEnd; YEnd = t;
    }
    const KEXINT XSign = dx ? (XEnd - XStart) / dx : ZeroSign;
    const KEXINT YSign = dy ? (YEnd - YStart) / dy : ZeroSign;
    KEXINT CurX = XStart, CurY = YStart, NextX = XEnd, NextY = YEnd;
    if (XMajor) {
        KEXINT Decision = dx / 2;
        while (NextX >= CurX) {
            if (Decision >= dx) {
                Decision -= dx;
                CurY += YSign;
                NextY -= YSign;
            }
            Step(CurX, CurY, NextX, NextY, Decision, dx, YSign, true);
            ++CurX;
            --NextX;
            Decision += dy;
        }
    } else {
        KEXINT Decision = dy / 2;
        while (NextY >= CurY) {
            if (Decision >= dy) {
                Decision -= dy;
                CurX += XSign;
                NextX -= XSign;
            }
            Step(CurX, CurY, NextX, NextY, Decision, dy, XSign, false);
            ++CurY;
            --NextY;
            Decision += dx;
        }
    }
}

#endif  // KEX_SCREENDRV_KEXLINEWALK_H

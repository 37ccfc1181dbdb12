// KexScrollThumb: drawn as a button or from the bar's thumb bitmaps; dragged
// along the bar's track and reported to the bar.
#include "widgets/KexScrollThumb.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexScroll.h"

// The thumb starts with an empty rectangle and no drag under way, never takes the focus, and is
// enabled whatever Style holds. A vertical thumb has its gradient kind replaced by
// GRAD_HORIZONTAL, while the other gradient style bits are kept.
KexScrollThumb::KexScrollThumb(KEXBOOL AmVertical, KEXULONG Style) : KexButton()
{
    mPosRect.Set(0, 0, 0, 0);
    mLastMove = 0;
    mMoveStart = 0;
    mAmVertical = AmVertical;
    mMoveMode = FALSE;
    RemoveStatus(STAT_ACCEPTS_FOCUS);
    SetStyle(Style | STYLE_ENABLED);
    if (AmVertical) {
        mGrad.Style = (mGrad.Style & ~(KEXULONG)GRAD_KIND_MASK) | GRAD_HORIZONTAL;
    }
    // Middle of a thumb that has end bitmaps but no middle bitmap.
    mColorId[0] = CID_SCROLL_THUMB;
}

KexScrollThumb::~KexScrollThumb() {}

void KexScrollThumb::Draw(const KexRect& Invalid)
{
    KexScroll* pBar = static_cast<KexScroll*>(mpParent);
    KEXUINT Fill = pBar ? pBar->GetBitmap(PBMI_THUMB_FILL) : 0;
    KEXUINT Top = pBar ? pBar->GetBitmap(PBMI_THUMB_UP) : 0;
    KEXUINT Bottom = pBar ? pBar->GetBitmap(PBMI_THUMB_DN) : 0;
    BeginDraw(Invalid);
    // When the bar gives none of the three thumb bitmaps, or there is no bar, the thumb draws as a
    // plain button face.
    if (!Fill && !Top && !Bottom) {
        DrawFace(Invalid);
        DrawChildren(Invalid);
        EndDraw();
        return;
    }
    KexRect Rect = mReal;
    KEXSHORT w = 0;
    KEXSHORT h = 0;
    // The top (left) end bitmap is centred across the thumb at its leading edge. Rect, the area
    // left for the middle, then loses that bitmap's height (or width) from that edge.
    if (Top) {
        KexResourceManager::GetBitmapWidthHeight(Top, w, h);
        if (mAmVertical) {
            Bitmap(KexPoint(mReal.Left + (mReal.Width() - w) / 2, mReal.Top), Top);
            Rect.Top = (KEXSHORT)(Rect.Top + h);
        } else {
            Bitmap(KexPoint(mReal.Left, mReal.Top + (mReal.Height() - h) / 2), Top);
            Rect.Left = (KEXSHORT)(Rect.Left + w);
        }
    }
    // The bottom (right) end bitmap sits flush with the far edge. For a vertical thumb spanning 10
    // to 40 and a bitmap 6 high, it is drawn at 35 and Rect.Bottom becomes 34.
    if (Bottom) {
        w = h = 0;
        KexResourceManager::GetBitmapWidthHeight(Bottom, w, h);
        if (mAmVertical) {
            Bitmap(KexPoint(mReal.Left + (mReal.Width() - w) / 2, mReal.Bottom - h + 1), Bottom);
            Rect.Bottom = (KEXSHORT)(Rect.Bottom - h);
        } else {
            Bitmap(KexPoint(mReal.Right - w + 1, mReal.Top + (mReal.Height() - h) / 2), Bottom);
            Rect.Right = (KEXSHORT)(Rect.Right - w);
        }
    }
    if (Fill) {
        const KexBitmap* pFill = KexResourceManager::GetBitmap(Fill);
        if (pFill) {
            // With SCROLL_TILE_THUMB the fill bitmap is tiled over the middle; otherwise one copy
            // is drawn at the middle's top-left corner.
            if (mStyle & SCROLL_TILE_THUMB) {
                BitmapFill(Rect, pFill);
            } else {
                Bitmap(KexPoint(Rect.Left, Rect.Top), pFill);
            }
        }
    } else if (Rect.Top < Rect.Bottom && Rect.Left < Rect.Right) {
        // With no fill bitmap, the middle takes the CID_SCROLL_THUMB colour set in the
        // constructor. This happens only when the end bitmaps leave a non-empty area.
        KexBrush Brush(0, KexResourceManager::GetColor(mColorId[0]), BRUSH_FILL, 1);
        Rectangle(Rect, Brush);
    }
    DrawChildren(Invalid);
    EndDraw();
}

void KexScrollThumb::Report()
{
    if (!mpParent) {
        return;
    }
    KexMessage Place(mpParent, mAmVertical ? PM_VSCROLL : PM_HSCROLL);
    Place.pSource = this;
    Place.Param = 0;
    // ExtParams[0] is the thumb's leading edge and ExtParams[1] its length along the bar. The
    // message goes straight to the bar's Message rather than through a queue.
    Place.ExtParams[0] = mAmVertical ? mReal.Top : mReal.Left;
    Place.ExtParams[1] = mAmVertical ? mReal.Height() : mReal.Width();
    mpParent->Message(Place);
}

KEXBOOL KexScrollThumb::MoveDraw(KEXINT NewVal)
{
    KexScroll* pBar = static_cast<KexScroll*>(mpParent);
    if (!pBar) {
        return FALSE;
    }
    const KexRect& Bar = pBar->GetReal();
    // New is the rectangle from the start of the drag, shifted by the pointer's travel since
    // button-down and then clamped between the bar's MinOffset and MaxOffset. Example: Bar 0..199
    // with both offsets 16 gives Lo 16 and Hi 183. A 20-pixel thumb pushed to bottom 190 becomes
    // 164..183.
    KexRect New = mPosRect;
    KexRect Track = Bar;
    if (mAmVertical) {
        New.Shift(0, NewVal - mMoveStart);
        KEXINT Lo = Bar.Top + pBar->GetMinOffset();
        KEXINT Hi = Bar.Bottom - pBar->GetMaxOffset();
        KEXINT Size = mReal.Height();
        if (New.Bottom > Hi) {
            New.Top = (KEXSHORT)(Hi - Size + 1);
            New.Bottom = (KEXSHORT)Hi;
        }
        // The low clamp runs second, so a thumb longer than the track is pinned at Lo.
        if (New.Top < Lo) {
            New.Top = (KEXSHORT)Lo;
            New.Bottom = (KEXSHORT)(Lo + Size - 1);
        }
        // An unchanged place means no resize, no redraw and, for the caller, no report.
        if (New == mReal) {
            return FALSE;
        }
        // Track becomes the part of the track the thumb has just uncovered. Moving up, that runs
        // from below the new thumb to Hi; moving down, from Lo to just above it. The bar redraws
        // that part.
        Track.Top = (KEXSHORT)Lo;
        Track.Bottom = (KEXSHORT)Hi;
        if (New.Top < mReal.Top) {
            Track.Top = (KEXSHORT)(New.Bottom + 1);
        } else {
            Track.Bottom = (KEXSHORT)(New.Top - 1);
        }
    } else {
        New.Shift(NewVal - mMoveStart, 0);
        KEXINT Lo = Bar.Left + pBar->GetMinOffset();
        KEXINT Hi = Bar.Right - pBar->GetMaxOffset();
        KEXINT Size = mReal.Width();
        if (New.Right > Hi) {
            New.Left = (KEXSHORT)(Hi - Size + 1);
            New.Right = (KEXSHORT)Hi;
        }
        if (New.Left < Lo) {
            New.Left = (KEXSHORT)Lo;
            New.Right = (KEXSHORT)(Lo + Size - 1);
        }
        if (New == mReal) {
            return FALSE;
        }
        Track.Left = (KEXSHORT)Lo;
        Track.Right = (KEXSHORT)Hi;
        // Same as the vertical case, mirrored: moving right uncovers from Lo up to the new left
        // edge.
        if (New.Left > mReal.Left) {
            Track.Right = (KEXSHORT)(New.Left - 1);
        } else {
            Track.Left = (KEXSHORT)(New.Right + 1);
        }
    }
    Resize(New);
    pBar->Invalidate(Track);
    return TRUE;
}

KEXINT KexScrollThumb::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_LBUTTONDOWN:
        // A drag starts only when both the thumb and its bar are visible. The pointer is captured
        // so that later moves and the release come here. mPosRect and mMoveStart record where the
        // drag began.
        if (StatusIs(STAT_VISIBLE) && mpParent && mpParent->StatusIs(STAT_VISIBLE)) {
            CapturePointer();
            mMoveMode = TRUE;
            mPosRect = mReal;
            mLastMove = mMoveStart = mAmVertical ? Mesg.Point.y : Mesg.Point.x;
            AddStyle(BTN_PRESSED);
            Invalidate(mReal);
        }
        return 0;
    case PM_POINTER_MOVE:
        if (mMoveMode) {
            KEXINT At = mAmVertical ? Mesg.Point.y : Mesg.Point.x;
            // Repeated positions are ignored. The bar hears of the drag while it runs only when
            // its parent has STAT_TRACK_SCROLL; otherwise it learns of it at release.
            if (At != mLastMove) {
                mLastMove = At;
                if (MoveDraw(At) && mpParent->Parent() &&
                    mpParent->Parent()->StatusIs(STAT_TRACK_SCROLL)) {
                    Report();
                }
            }
        }
        return 0;
    case PM_LBUTTONUP:
        if (mMoveMode) {
            mMoveMode = FALSE;
            ReleasePointer();
            RemoveStyle(BTN_PRESSED);
            Invalidate(mReal);
            // A thumb put back where the drag began reports nothing: its
            // place, read back as a position, is not exact.
            if (mReal != mPosRect) {
                Report();
            }
        }
        return 0;
    case PM_HIDE:
        // A drag that the thumb's disappearance cut short ends here,
        // unreported; the button lets the pointer go.
        mMoveMode = FALSE;
        KexButton::Message(Mesg);
        return 0;
    default:
        KexButton::Message(Mesg);
        return 0;
    }
}

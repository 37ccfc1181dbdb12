// The preview chip of the settings screen: drawn in its shade, dragged by
// the pen.
#include "preview_chip.h"

preview_chip::preview_chip(const KexRect& Rect, KEXUSHORT Id)
    : KexThing(Rect, Id, FRAME_NONE), mShade(50), mDragging(FALSE)
{
    mGrab.Set(0, 0);
}

void preview_chip::SetShade(KEXINT Percent)
{
    mShade = Percent;
    Invalidate();
}

void preview_chip::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    KEXCOLOR Level = (KEXCOLOR)(mShade * 255 / 100);
    KEXCOLOR Shade = 0xFF000000u | Level << 16 | Level << 8 | Level;
    KexBrush Fill(KexResourceManager::GetColor(CID_NORMAL_TEXT), Shade, BRUSH_FILL, mDragging ? 3 : 1);
    Rectangle(mReal, Fill);
    EndDraw();
}

// [guide:chip-pen]
KEXINT preview_chip::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_LBUTTONDOWN:
        // Mesg.Point is where the pen came down, in screen coordinates.
        // Capturing the pointer sends every pen message here until it is
        // released, wherever the pen goes.
        mGrab.Set(Mesg.Point.x - mReal.Left, Mesg.Point.y - mReal.Top);
        mDragging = TRUE;
        CapturePointer();
        Invalidate();
        return 0;
    case PM_POINTER_MOVE:
        if (mDragging) {
            // The chip keeps the pen where it took hold of it, inside the
            // parent's client area. Resize moves it and invalidates both
            // where it was and where it is now.
            const KexRect& Area = Parent()->GetClient();
            KEXINT Left = Mesg.Point.x - mGrab.x;
            KEXINT Top = Mesg.Point.y - mGrab.y;
            Left = Left < Area.Left ? Area.Left : Left;
            Top = Top < Area.Top ? Area.Top : Top;
            Left = Left + mReal.Width() - 1 > Area.Right ? Area.Right - mReal.Width() + 1 : Left;
            Top = Top + mReal.Height() - 1 > Area.Bottom ? Area.Bottom - mReal.Height() + 1 : Top;
            KexRect To = mReal;
            To.MoveTo(Left, Top);
            Resize(To);
        }
        return 0;
    case PM_LBUTTONUP:
        if (mDragging) {
            mDragging = FALSE;
            ReleasePointer();
            Invalidate();
        }
        return 0;
    case PM_HIDE:
        // Taken off the screen in the middle of a drag: the drag ends.
        if (mDragging) {
            mDragging = FALSE;
            ReleasePointer();
        }
        return KexThing::Message(Mesg);
    default:
        return KexThing::Message(Mesg);
    }
}
// [/guide:chip-pen]

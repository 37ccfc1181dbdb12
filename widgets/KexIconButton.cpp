// KexIconButton: face, border and a bitmap kept inside the face.
#include "widgets/KexIconButton.h"
#include "resources/KexResourceManager.h"

KexPoint KexPlaceImage(const KexRect& Area, KEXINT Width, KEXINT Height, KEXULONG Style)
{
    KEXINT x;
    // Left justification is tested before right, and top alignment before bottom. With neither bit
    // set, the image is centred. For example, a 40-wide image in a 100-wide area starting at 0
    // goes to x 30 when centred, and to x 60 when right-justified, so it covers 60..99. A 120-wide
    // image centred there goes to x -10.
    if (Style & JUSTIFY_LEFT) {
        x = Area.Left;
    } else if (Style & JUSTIFY_RIGHT) {
        x = Area.Right - Width + 1;
    } else {
        x = Area.Left + (Area.Width() - Width) / 2;
    }
    KEXINT y;
    if (Style & ALIGN_TOP) {
        y = Area.Top;
    } else if (Style & ALIGN_BOTTOM) {
        y = Area.Bottom - Height + 1;
    } else {
        y = Area.Top + (Area.Height() - Height) / 2;
    }
    return KexPoint(x, y);
}

KexIconButton::KexIconButton(const KexRect& Rect, KEXUINT BitmapId, KEXUSHORT Id, KEXULONG Style)
    : KexButton(Rect, 0, Id, Style, 0), mBitmapId(BitmapId)
{
    mType = OBJ_ICON_BUTTON;
}

void KexIconButton::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    DrawFace(Invalid);
    // A bitmap id of 0 leaves only the face and the border.
    if (mBitmapId) {
        KEXSHORT Width = 0;
        KEXSHORT Height = 0;
        KexResourceManager::GetBitmapWidthHeight(mBitmapId, Width, Height);
        KexPoint At = KexPlaceImage(mClient, Width, Height, mStyle);
        // The bitmap is clipped to the client area within the invalid area, so it cannot paint
        // over the border.
        BeginDraw(mClient & Invalid);
        Bitmap(At, mBitmapId);
        EndDraw();
    }
    DrawChildren(Invalid);
    EndDraw();
}

// KexBitmapButton: chooses the bitmap of the state and places it by the
// justification bits.
#include "widgets/KexBitmapButton.h"
#include "resources/KexResourceManager.h"
#include "widgets/KexIconButton.h"

KexBitmapButton::KexBitmapButton(const KexRect& Rect, KEXUINT NormalBmp, KEXUINT PressedBmp,
                                 KEXUINT FocusedBmp, KEXUSHORT Id, KEXULONG Style)
    : KexButton(Rect, 0, Id, Style, 0)
{
    // Passes string id 0 and font 0 to KexButton, so the button has no text; a zero focused bitmap
    // falls back to the normal one, and the disabled bitmap is the normal one until AssignBitmaps
    // or SetBitmap replaces it.
    mType = OBJ_BITMAP_BUTTON;
    // The bitmaps need not cover the button (they may be smaller, have
    // transparent pixels or be missing): what lies under it is drawn first.
    AddStyle(STYLE_TRANSPARENT);
    mBmpIds[PBMI_NORMAL] = NormalBmp;
    mBmpIds[PBMI_PRESSED] = PressedBmp;
    mBmpIds[PBMI_FOCUS] = FocusedBmp ? FocusedBmp : NormalBmp;
    mBmpIds[PBMI_DISABLED] = NormalBmp;
}

void KexBitmapButton::SetStyle(KEXULONG Style)
{
    KexButton::SetStyle(Style | STYLE_TRANSPARENT);
}

void KexBitmapButton::AssignBitmaps(KEXUINT Normal, KEXUINT Pressed, KEXUINT Focused,
                                    KEXUINT Disabled)
{
    mBmpIds[PBMI_NORMAL] = Normal;
    mBmpIds[PBMI_PRESSED] = Pressed;
    mBmpIds[PBMI_FOCUS] = Focused;
    mBmpIds[PBMI_DISABLED] = Disabled;
    Invalidate();
}

void KexBitmapButton::SetBitmap(KEXUINT Index, KEXUINT BitmapId)
{
    // Indexes are the PBMI_ values 0 to 3; any larger index is ignored, as GetBitmap returns 0 for
    // it.
    if (Index <= 3) {
        mBmpIds[Index] = BitmapId;
        Invalidate();
    }
}

void KexBitmapButton::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    KEXUINT Id;
    // Disabled wins over pressed and pressed over focused: a pressed button that is disabled shows
    // the disabled bitmap.
    if (!(mStyle & STYLE_ENABLED)) {
        Id = mBmpIds[PBMI_DISABLED];
    } else if (mStyle & BTN_PRESSED) {
        Id = mBmpIds[PBMI_PRESSED];
    } else if (StatusIs(STAT_CURRENT) || (mStyle & BTN_FOCUSED)) {
        Id = mBmpIds[PBMI_FOCUS];
    } else {
        Id = mBmpIds[PBMI_NORMAL];
    }
    // Id 0 draws nothing, so only what the parent drew under the transparent button shows.
    if (Id) {
        KEXSHORT Width = 0;
        KEXSHORT Height = 0;
        KexResourceManager::GetBitmapWidthHeight(Id, Width, Height);
        Bitmap(KexPlaceImage(mReal, Width, Height, mStyle), Id);
    }
    DrawChildren(Invalid);
    EndDraw();
}

KEXINT KexBitmapButton::Message(const KexMessage& Mesg)
{
    // KexButton's handling of these messages is skipped, so BTN_FOCUSED is never set here and Draw
    // finds focus by STAT_CURRENT; the repaint happens only when focus changes the bitmap.
    if (Mesg.Type == PM_CURRENT || Mesg.Type == PM_NONCURRENT) {
        KexThing::Message(Mesg);
        if (mBmpIds[PBMI_FOCUS] != mBmpIds[PBMI_NORMAL]) {
            Invalidate();
        }
        return 0;
    }
    return KexButton::Message(Mesg);
}

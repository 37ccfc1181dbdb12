// KexBitmapButton: a button drawn as one of four bitmaps (normal, pressed,
// focused, disabled); no face, no border.
#ifndef KEX_WIDGETS_KEXBITMAPBUTTON_H
#define KEX_WIDGETS_KEXBITMAPBUTTON_H

#include "widgets/KexButton.h"

const KEXUINT PBMI_NORMAL = 0;
const KEXUINT PBMI_PRESSED = 1;
const KEXUINT PBMI_FOCUS = 2;
const KEXUINT PBMI_DISABLED = 3;

class KexBitmapButton : public KexButton {
public:
    KexBitmapButton(const KexRect& Rect, KEXUINT NormalBmp, KEXUINT PressedBmp,
                    KEXUINT FocusedBmp, KEXUSHORT Id, KEXULONG Style);
    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;
    // Keeps STYLE_TRANSPARENT: the parent draws what the bitmaps leave.
    void   SetStyle(KEXULONG Style) override;

    // Virtual slots added, in this order.
    virtual void    AssignBitmaps(KEXUINT Normal, KEXUINT Pressed, KEXUINT Focused,
                                  KEXUINT Disabled);
    virtual KEXUINT GetBitmap(KEXUINT Index) { return Index <= 3 ? mBmpIds[Index] : 0; }
    virtual void    SetBitmap(KEXUINT Index, KEXUINT BitmapId);

protected:
    KEXUINT mBmpIds[4];
};

#endif  // KEX_WIDGETS_KEXBITMAPBUTTON_H

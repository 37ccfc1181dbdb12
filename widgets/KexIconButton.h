// KexIconButton: a button face with one bitmap on it.
#ifndef KEX_WIDGETS_KEXICONBUTTON_H
#define KEX_WIDGETS_KEXICONBUTTON_H

#include "widgets/KexButton.h"

class KexIconButton : public KexButton {
public:
    KexIconButton(const KexRect& Rect, KEXUINT BitmapId, KEXUSHORT Id, KEXULONG Style);
    void Draw(const KexRect& Invalid) override;

    // Virtual slots added, in this order.
    virtual KEXUINT GetBitmap() { return mBitmapId; }
    virtual void    SetBitmap(KEXUINT BmpId) { mBitmapId = BmpId; }

protected:
    KEXUINT mBitmapId;
};

// Top-left corner of a Width x Height image placed in Area by the
// justification and alignment bits of Style.
KexPoint KexPlaceImage(const KexRect& Area, KEXINT Width, KEXINT Height, KEXULONG Style);

#endif  // KEX_WIDGETS_KEXICONBUTTON_H

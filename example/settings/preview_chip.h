// A thing of one's own that the pen drags: a swatch in the shade the
// brightness slider chooses, moved anywhere on its screen.
#ifndef SETTINGS_PREVIEW_CHIP_H
#define SETTINGS_PREVIEW_CHIP_H

#include "core/kex.h"

// [guide:chip-class]
class preview_chip : public KexThing {
public:
    preview_chip(const KexRect& Rect, KEXUSHORT Id);

    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;

    // The shade, 0 (black) to 100 (white).
    void    SetShade(KEXINT Percent);
    KEXBOOL Dragging() const { return mDragging; }

private:
    KexPoint mGrab;      // where the pen holds the chip, from its top-left corner
    KEXINT   mShade;
    KEXBOOL  mDragging;
};
// [/guide:chip-class]

#endif  // SETTINGS_PREVIEW_CHIP_H

// KexScrollThumb: the draggable thumb of a scroll bar.
#ifndef KEX_WIDGETS_KEXSCROLLTHUMB_H
#define KEX_WIDGETS_KEXSCROLLTHUMB_H

#include "widgets/KexButton.h"

class KexScrollThumb : public KexButton {
public:
    KexScrollThumb(KEXBOOL AmVertical, KEXULONG Style);
    ~KexScrollThumb() override;

    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;

    KEXBOOL IsMoving() const { return mMoveMode; }

protected:
    KEXBOOL MoveDraw(KEXINT NewVal);
    // Reports the thumb's place to its bar (PM_VSCROLL or PM_HSCROLL).
    void    Report();

    KexRect mPosRect;
    KEXINT  mLastMove;
    KEXINT  mMoveStart;
    KEXBOOL mAmVertical;
    KEXBOOL mMoveMode;
};

#endif  // KEX_WIDGETS_KEXSCROLLTHUMB_H

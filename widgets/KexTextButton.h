// KexTextButton: a button face with a text on it.
#ifndef KEX_WIDGETS_KEXTEXTBUTTON_H
#define KEX_WIDGETS_KEXTEXTBUTTON_H

#include "widgets/KexButton.h"

class KexTextButton : public KexButton {
public:
    KexTextButton(const KexRect& Rect, KEXUINT StringId, KEXUSHORT Id, KEXULONG Style);
    // The same with the text given directly (copied when the style asks).
    KexTextButton(const KexRect& Rect, const KEXCHAR* pText, KEXUSHORT Id, KEXULONG Style);
    void Draw(const KexRect& Invalid) override;
};

#endif  // KEX_WIDGETS_KEXTEXTBUTTON_H

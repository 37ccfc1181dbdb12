// KexVScroll: a vertical scroll bar, normally in the strip right of a
// window's client area.
#ifndef KEX_WIDGETS_KEXVSCROLL_H
#define KEX_WIDGETS_KEXVSCROLL_H

#include "widgets/KexScroll.h"

class KexVScroll : public KexScroll {
public:
    explicit KexVScroll(KexScrollDrawInfo* pInfo);
    ~KexVScroll() override;

    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;
    void   Resize(const KexRect& NewSize) override;
    void   CreateButtons() override;
    void   ReadParentScrollInfo() override;
    void   SetThumbButtonPos() override;
};

#endif  // KEX_WIDGETS_KEXVSCROLL_H

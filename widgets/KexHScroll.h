// KexHScroll: a horizontal scroll bar, normally in the strip below a
// window's client area.
#ifndef KEX_WIDGETS_KEXHSCROLL_H
#define KEX_WIDGETS_KEXHSCROLL_H

#include "widgets/KexScroll.h"

class KexHScroll : public KexScroll {
public:
    explicit KexHScroll(KexScrollDrawInfo* pInfo);
    ~KexHScroll() override;

    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;
    void   Resize(const KexRect& NewSize) override;
    void   CreateButtons() override;
    void   ReadParentScrollInfo() override;
    void   SetThumbButtonPos() override;
};

#endif  // KEX_WIDGETS_KEXHSCROLL_H

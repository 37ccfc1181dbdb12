// KexDialog: a decorated window that reports the button that dismissed it
// to an owner object.
#ifndef KEX_WIDGETS_KEXDIALOG_H
#define KEX_WIDGETS_KEXDIALOG_H

#include "widgets/KexDecoratedWindow.h"

class KexDialog : public KexDecoratedWindow {
public:
    KexDialog(KEXINT TitleId, KexThing* pReportTo, KEXULONG Style);
    ~KexDialog() override;

    KEXINT Message(const KexMessage& Mesg) override;

    KexThing* ReportTo() const { return mpReportTo; }

protected:
    KexThing* mpReportTo;
};

#endif  // KEX_WIDGETS_KEXDIALOG_H

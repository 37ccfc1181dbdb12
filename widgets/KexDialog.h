// KexDialog: a decorated window that reports the button that dismissed it
// to an owner object.
#ifndef KEX_WIDGETS_KEXDIALOG_H
#define KEX_WIDGETS_KEXDIALOG_H

#include "widgets/KexDecoratedWindow.h"

// Ids of the standard dialog buttons.
const KEXUSHORT IDB_OK = 1002;
const KEXUSHORT IDB_CANCEL = 1003;
const KEXUSHORT IDB_APPLY = 1004;

class KexDialog : public KexDecoratedWindow {
public:
    KexDialog(KEXINT TitleId, KexThing* pReportTo, KEXULONG Style);
    ~KexDialog() override;

    KEXINT Message(const KexMessage& Mesg) override;

    // The owner the dialog reports to; NULL once that owner is deleted.
    KexThing* ReportTo() const { return mpReportTo; }

protected:
    // Tells the owner which button ended or applied the dialog; FALSE when
    // the dialog was deleted meanwhile (the owner's handler destroyed it),
    // and then the dialog must not be touched again.
    KEXBOOL Notify(KEXUSHORT Id);

    KexWeak<KexThing> mpReportTo;
};

#endif  // KEX_WIDGETS_KEXDIALOG_H

// KexDialog: title bar from a string id, and the notification of the
// button that ended the dialog.
#include "widgets/KexDialog.h"
#include "resources/KexResourceIds.h"
#include "widgets/KexTitle.h"

KexDialog::KexDialog(KEXINT TitleId, KexThing* pReportTo, KEXULONG Style)
    : KexDecoratedWindow(Style)
{
    mType = OBJ_DIALOG;
    mColorId[0] = CID_DIALOG;
    if (TitleId) {
        KexTitle* pTitle =
            new KexTitle(TitleId, STYLE_COPY_TEXT | TITLE_CLOSE | TITLE_SYSTEM_MENU);
        Add(pTitle, TRUE);
        AddStatus(STAT_MOVEABLE);
    }
    mpReportTo = pReportTo;
    mModal = 0;
}

KexDialog::~KexDialog() {}

KEXINT KexDialog::Message(const KexMessage& Mesg)
{
    if (Mesg.Type == PM_SHOW) {
        KexDecoratedWindow::Message(Mesg);
        if (!mpReportTo) {
            mpReportTo = mpParent;
        }
        return 0;
    }
    if (Mesg.Type == PM_CLOSE && !mModal && mpParent) {
        // Closed by its close box or the system menu: the owner hears it
        // as a Cancel, so that nobody waits for an answer that never comes.
        if (!Notify(IDB_CANCEL)) {
            return IDB_CLOSE;
        }
        return KexDecoratedWindow::Message(Mesg);
    }
    if (Mesg.Type >= FIRST_SIGNAL && (Mesg.Type & 0x0F) == PSF_CLICKED && Mesg.pSource &&
        Mesg.pSource->Parent() == this) {
        KEXUSHORT Id = Mesg.Param;
        KEXBOOL Dismiss = Id == 1000 || Id == IDB_OK || Id == IDB_CANCEL || (Id >= 1005 && Id <= 1008);
        if (Dismiss || Id == IDB_APPLY) {
            if (mModal) {
                return Dismiss ? KexDecoratedWindow::Message(Mesg) : 0;
            }
            if (Notify(Id) && Dismiss) {
                Destroy(this);
            }
            return 0;
        }
    }
    return KexDecoratedWindow::Message(Mesg);
}

// [guide:dialog-notify]
KEXBOOL KexDialog::Notify(KEXUSHORT Id)
{
    KexThing* pOwner = mpReportTo;
    if (!pOwner) {
        return TRUE;
    }
    KexWeak<KexDialog> Self(this);
    KexMessage Notify(pOwner, PM_DIALOG_NOTIFY);
    Notify.pSource = this;
    Notify.Param = Id;
    Notify.ExtParams[0] = 0;
    Notify.ExtParams[1] = 0;
    pOwner->Message(Notify);
    return Self != NULL;  // the owner's handler may have deleted the dialog
}
// [/guide:dialog-notify]

// KexDecoratedWindow: client area below the top bars and above the status
// bar.
#include "widgets/KexDecoratedWindow.h"
#include "core/KexPresentationManager.h"
#include "widgets/KexTitle.h"

KexDecoratedWindow::KexDecoratedWindow(KEXULONG Style)
    : KexWindow(Style)
{
    mType = OBJ_DECORATED_WINDOW;
}

KexDecoratedWindow::~KexDecoratedWindow() {}

KexTitle* KexDecoratedWindow::Title() const
{
    return mpTitle;
}

// A thing that has no parent yet is new here. Only a new bar moves the client edge, so adding a
// bar that is already a child does not take its height off twice. Both values are read before
// KexWindow::Add runs.
void KexDecoratedWindow::Add(KexThing* What, KEXBOOL Show)
{
    if (!What) {
        return;
    }
    KEXBOOL New = What->Parent() == NULL;
    KEXINT Height = What->GetReal().Height();
    switch (What->Type()) {
    case OBJ_TITLE:
        mpTitle = static_cast<KexTitle*>(What);
        if (New) {
            // Top bars stack downward. For example, a 20-pixel title moves a client Top of 0 to
            // 20, and a 24-pixel tool bar added after it moves it to 44.
            mClient.Top = (KEXSHORT)(mClient.Top + Height);
        }
        break;
    case OBJ_MENU_BAR:
        mpMenuBar = What;
        if (New) {
            mClient.Top = (KEXSHORT)(mClient.Top + Height);
        }
        break;
    case OBJ_TOOL_BAR:
        mpToolBar = What;
        if (New) {
            mClient.Top = (KEXSHORT)(mClient.Top + Height);
        }
        break;
    case OBJ_STATUS_BAR:
        mpStatusBar = What;
        if (New) {
            // The status bar takes its height from the bottom edge instead of the top.
            mClient.Bottom = (KEXSHORT)(mClient.Bottom - Height);
        }
        break;
    default:
        break;
    }
    KexWindow::Add(What, Show);
    // The frame, the children's clipping and the repaint are refreshed only when the base really
    // adopted What and it is one of the four bar kinds.
    if (New && What->Parent() == this && IsBar(What)) {
        ClientChanged();
    }
}

KEXBOOL KexDecoratedWindow::IsBar(const KexThing* What)
{
    switch (What->Type()) {
    case OBJ_TITLE:
    case OBJ_MENU_BAR:
    case OBJ_TOOL_BAR:
    case OBJ_STATUS_BAR:
        return TRUE;
    default:
        return FALSE;
    }
}

// A bar came or went: the client area moved, and with it the frame's inner
// edge and the room of the children.
void KexDecoratedWindow::ClientChanged()
{
    // Child clipping is brought to the new client area first, so that the viewport change and the
    // repaint both see the new edges. Both are skipped while the window is hidden or has no
    // presentation.
    UpdateChildClipping();
    if (StatusIs(STAT_VISIBLE) && Presentation()) {
        Presentation()->ViewportChange(this);
        Invalidate();
    }
}

KexThing* KexDecoratedWindow::Remove(KexThing* What)
{
    // A bar gives its height back only if it is the one remembered for its kind. Any other child
    // of the same type leaves the client area as it is.
    if (What && What->Parent() == this) {
        KEXUSHORT Type = What->Type();
        KEXINT Height = What->GetReal().Height();
        KEXBOOL TopBar = FALSE;
        if (Type == OBJ_TITLE && What == mpTitle) {
            mpTitle = NULL;
            TopBar = TRUE;
        } else if (Type == OBJ_MENU_BAR && What == mpMenuBar) {
            mpMenuBar = NULL;
            TopBar = TRUE;
        } else if (Type == OBJ_TOOL_BAR && What == mpToolBar) {
            mpToolBar = NULL;
            TopBar = TRUE;
        } else if (Type == OBJ_STATUS_BAR && What == mpStatusBar) {
            mpStatusBar = NULL;
            mClient.Bottom = (KEXSHORT)(mClient.Bottom + Height);
        }
        if (TopBar) {
            mClient.Top = (KEXSHORT)(mClient.Top - Height);
        }
    }
    // This is decided while What is still a child of this window, before KexWindow::Remove runs.
    const KEXBOOL Bar = What && What->Parent() == this && IsBar(What);
    KexThing* pRemoved = KexWindow::Remove(What);
    if (pRemoved && Bar) {
        ClientChanged();
    }
    return pRemoved;
}

void KexDecoratedWindow::InitClient()
{
    // The base sets the client area again, and then each remembered bar takes its current height.
    // For example, a 20-pixel title, an 18-pixel menu bar and a 24-pixel tool bar take 62 rows off
    // the top.
    KexWindow::InitClient();
    KexThing* Top[3] = {mpTitle, mpMenuBar, mpToolBar};
    for (KEXINT i = 0; i < 3; i++) {
        if (Top[i]) {
            mClient.Top = (KEXSHORT)(mClient.Top + Top[i]->GetReal().Height());
        }
    }
    if (mpStatusBar) {
        mClient.Bottom = (KEXSHORT)(mClient.Bottom - mpStatusBar->GetReal().Height());
    }
}

KEXINT KexDecoratedWindow::Message(const KexMessage& Mesg)
{
    if (Mesg.Type == PM_CURRENT || Mesg.Type == PM_NONCURRENT) {
        // When the window gains or loses the focus branch, the base handles it first and then the
        // title bar is repainted inside its clip. The answer is 0 whatever the base returned.
        KexWindow::Message(Mesg);
        if (mpTitle) {
            mpTitle->Invalidate(mpTitle->GetClip());
        }
        return 0;
    }
    return KexWindow::Message(Mesg);
}

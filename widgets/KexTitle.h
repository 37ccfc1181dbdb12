// KexTitle: the caption bar of a decorated window: gradient, title text,
// system-menu button and menu, close, maximise and minimise buttons; a
// press on it drags the window.
#ifndef KEX_WIDGETS_KEXTITLE_H
#define KEX_WIDGETS_KEXTITLE_H

#include "screendrv/KexGradient.h"
#include "widgets/KexMenu.h"
#include "widgets/KexTextThing.h"

class KexIconButton;

// Ids of the title bar's buttons.
const KEXUSHORT IDB_SYSMENU = 1001;
const KEXUSHORT IDB_MAX = 1008;
const KEXUSHORT IDB_MIN = 1009;
const KEXUSHORT IDB_RESTORE = 1010;

const KEXINT KEX_TITLE_COLORS = 12;

// The system menu shared by all title bars: Close, a separator, Minimize,
// Maximize (shown bottom-up).
extern KexMenuDescription DefSystemMenu[5];

class KexTitle : public KexTextThing {
public:
    KexTitle(KEXINT TitleId, KEXULONG Style);
    KexTitle(const KEXCHAR* pText, KEXULONG Style);
    ~KexTitle() override;

    void      Draw(const KexRect& Invalid) override;
    KEXINT    Message(const KexMessage& Mesg) override;
    // A button taken away: the text and the other buttons move up.
    KexThing* Remove(KexThing* What) override;
    void      SetColor(KEXUBYTE Index, KEXUINT ColorId) override;

    // Virtual slot added.
    virtual void SizeToParent();

    KexMenu*       Menu() const { return mpMenu; }
    KexIconButton* SysButton() const;
    KexIconButton* CloseButton() const;
    KexIconButton* MinButton() const;
    KexIconButton* MaxButton() const;
    KEXINT         BarHeight() const { return mHeight; }

protected:
    void TitleInit();
    void CloseSystemMenu();
    KEXINT SendParent(KEXUSHORT Type);

    KEXUINT           mExtColorIDs[KEX_TITLE_COLORS];
    KexGradientStruct mGrad;
    // The buttons are children and the menu is owned, but anyone may
    // destroy them: the bar reaches them through references.
    KexWeak<KexIconButton> mpSysButton;
    KexWeak<KexIconButton> mpCloseButton;
    KexWeak<KexIconButton> mpMinButton;
    KexWeak<KexIconButton> mpMaxButton;
    KexWeak<KexMenu>       mpMenu;
    KEXINT            mHeight;
};

#endif  // KEX_WIDGETS_KEXTITLE_H

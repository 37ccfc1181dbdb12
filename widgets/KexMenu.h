// KexMenu: a pop-up panel of entries built from a static description array;
// entries stack top to bottom in child order (the description bottom-up).
#ifndef KEX_WIDGETS_KEXMENU_H
#define KEX_WIDGETS_KEXMENU_H

#include "widgets/KexWindow.h"

class KexMenuButton;

// One entry of a description array. An array ends at the first entry whose
// Id and Style are both 0.
struct KexMenuDescription {
    const KEXCHAR*      pText;
    KEXUSHORT           Id;
    KEXULONG            Style;
    KexMenuDescription* pSubMenu;
};

class KexMenu : public KexWindow {
public:
    KexMenu(KexMenuDescription* pDesc, KEXBOOL Popup);
    ~KexMenu() override;

    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;

    KexRect        GetMinSize();
    void           CloseSiblings(KexMenuButton* NotMe);
    KexMenuButton* FindButton(const KEXCHAR* Who);
    void           SetOwner(KexThing* pOwner);

protected:
    void PositionButtons();
};

#endif  // KEX_WIDGETS_KEXMENU_H

// KexMenuButton: one menu entry: a text item, a separator, a check item, a
// dot item (one of a group between separators) or a cascaded submenu.
#ifndef KEX_WIDGETS_KEXMENUBUTTON_H
#define KEX_WIDGETS_KEXMENUBUTTON_H

#include "widgets/KexMenu.h"
#include "widgets/KexTextThing.h"

class KexMenuButton : public KexTextThing {
public:
    explicit KexMenuButton(KexMenuDescription* pDesc);
    ~KexMenuButton() override;

    void      Draw(const KexRect& Invalid) override;
    KexThing* Find(KEXUSHORT Id, KEXBOOL Recursive = TRUE) override;
    KEXINT    Message(const KexMessage& Mesg) override;

    // Virtual slots added, in this order.
    virtual void    CloseMenu();
    virtual KexRect GetMinSize(KEXUBYTE Type);
    virtual KEXBOOL IsSeparator() { return (mStyle & MB_SEPARATOR) != 0; }
    virtual KEXBOOL IsChecked() { return (mStyle & MB_CHECKED) != 0; }
    virtual KEXBOOL IsDotted() { return (mStyle & MB_DOTTED) != 0; }
    virtual void    SetChecked(KEXBOOL State);
    virtual void    SetDotted(KEXBOOL State);
    virtual void    SetOwner(KexThing* pOwner);

    KexMenuButton* FindButton(const KEXCHAR* Who);
    KexThing*      GetOwner() const { return mpOwner; }
    KEXBOOL        IsPointerOver() const { return mPointerOver; }
    KEXBOOL        IsSubMenuOpen() const { return mSubVisible; }
    KexMenu*       SubMenu() const { return mpSubMenu; }
    void           Disable();

protected:
    void AddSubMenu(KEXBOOL Vertical);
    void RemoveSiblingDots();
    void SendOwnerMessage();
    void PostToOwner(KEXUBYTE Signal);

    // The submenu is the entry's own; it is shown as a child of the
    // presentation manager, where anyone may destroy it.
    KexWeak<KexMenu>  mpSubMenu;
    // The thing the entry reports to.
    KexWeak<KexThing> mpOwner;
    KEXBOOL   mSubVisible;
    KEXBOOL   mPointerOver;
    // The press on this entry has reported already; the release that ends
    // the same tap does not report a second time.
    KEXBOOL   mPressReported;
};

#endif  // KEX_WIDGETS_KEXMENUBUTTON_H

// KexScroll: the common part of the vertical and horizontal scroll bars: the
// position record, the appearance, the thumb and the end buttons.
#ifndef KEX_WIDGETS_KEXSCROLL_H
#define KEX_WIDGETS_KEXSCROLL_H

#include "core/KexThing.h"

class KexScrollThumb;

// Ids of the end buttons.
const KEXUSHORT IDB_UPBUTTON = 1000;
const KEXUSHORT IDB_DOWNBUTTON = 1001;
const KEXUSHORT IDB_LEFTBUTTON = 1000;
const KEXUSHORT IDB_RIGHTBUTTON = 1001;

// Style of the end buttons: enabled, part of a bar, signal on down, repeat.
const KEXULONG SCROLL_BUTTON_STYLE = 0x80450000;

class KexScroll : public KexThing {
public:
    KexScroll(KexScrollDrawInfo* pInfo, KEXBOOL Vertical);
    ~KexScroll() override;

    KEXINT Message(const KexMessage& Mesg) override;

    // Virtual slots added, in this order.
    virtual void Reset();
    virtual void Reset(KexScrollInfo* pInfo);
    virtual void CheckScrollLimits();
    virtual void CreateButtons() {}
    virtual void ReadParentScrollInfo() {}
    virtual void SetThumbButtonPos() {}

    KEXUINT GetBitmap(KEXUINT Index) const
    {
        return Index <= 5 ? mDrawInfo.BitmapIds[Index] : 0;
    }
    void    SetDrawInfo(KexScrollDrawInfo* pInfo, KEXBOOL Size);
    KEXINT  GetMinOffset() const { return mDrawInfo.MinOffset; }
    KEXINT  GetMaxOffset() const { return mDrawInfo.MaxOffset; }
    const KexScrollInfo& GetScrollInfo() const { return mScrollInfo; }
    KexScrollThumb* Thumb() const;

protected:
    // The work shared by both directions; Vertical picks the axis.
    void CreateButtonsFor(KEXBOOL Vertical);
    void ResizeButtons(KEXBOOL Vertical);
    void PlaceThumb(KEXBOOL Vertical);
    void DrawTrack(KEXBOOL Vertical, const KexRect& Invalid);
    void ReadParentInfo(KEXBOOL Vertical);
    KEXINT BarMessage(KEXBOOL Vertical, const KexMessage& Mesg);
    // Length of the thumb's travel along the bar.
    KEXINT Avail(KEXBOOL Vertical) const;
    // Reports a new position (old in Previous) to the parent; FALSE when
    // the parent's handler deleted the bar (which must not be touched then).
    KEXBOOL Notify(KEXBOOL Vertical, KEXINT Previous);
    void Step(KEXBOOL Vertical, KEXINT Delta);

    KexWeak<KexScrollThumb> mpThumbButton;
    KexScrollInfo     mScrollInfo;
    KexScrollDrawInfo mDrawInfo;
};

#endif  // KEX_WIDGETS_KEXSCROLL_H

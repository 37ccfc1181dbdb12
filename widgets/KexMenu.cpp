// KexMenu: building from a description, size, layout, drawing, closing.
#include "widgets/KexMenu.h"
#include "core/KexPresentationManager.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexMenuButton.h"

// Starts at a 100 by 20 rectangle at the origin, which a later PM_SIZE replaces; GetMinSize gives
// the size the entries need.
KexMenu::KexMenu(KexMenuDescription* pDesc, KEXBOOL Popup) : KexWindow(FRAME_THICK)
{
    mReal.Set(0, 0, 100, 20);
    mClip = mReal;
    mType = OBJ_MENU;
    mColorId[0] = CID_MENUBTN;
    AddStatus(STAT_TOPMOST | STAT_NONCLIENT | STAT_MOVEABLE | STAT_SIZEABLE);
    // KexMenuButton builds its submenus with Popup FALSE, so a cascaded menu never takes the
    // focus.
    if (!Popup) {
        RemoveStatus(STAT_ACCEPTS_FOCUS);
    }
    if (pDesc) {
        // Each record up to the terminating one (Id and Style both 0) becomes one KexMenuButton
        // child; a null pDesc leaves the menu empty.
        for (; pDesc->Id != 0 || pDesc->Style != 0; pDesc++) {
            KexWindow::Add(new KexMenuButton(pDesc), TRUE);
        }
    }
}

KexMenu::~KexMenu() {}

// The width is the widest entry's minimum and the height the sum of the entries' heights, each
// plus a 6-pixel border; children that are not menu buttons add nothing. For example, entries 90
// by 15 and 60 by 6 give a Right of 96 and a Bottom of 27.
KexRect KexMenu::GetMinSize()
{
    KexRect Size(0, 0, 0, 0);
    for (KexThing* p = First(); p; p = p->Next()) {
        if (p->Type() != OBJ_MENU_BUTTON) {
            continue;
        }
        KexRect Entry = static_cast<KexMenuButton*>(p)->GetMinSize(OBJ_MENU);
        if (Entry.Width() > Size.Width()) {
            Size.Right = Entry.Right;
        }
        Size.Bottom = (KEXSHORT)(Size.Bottom + Entry.Height());
    }
    Size.Bottom = (KEXSHORT)(Size.Bottom + 6);
    Size.Right = (KEXSHORT)(Size.Right + 6);
    return Size;
}

void KexMenu::PositionButtons()
{
    // The entries start 2 pixels inside the frame, span the width less 2 pixels on each side and
    // keep their own minimum height. An entry 15 high at Top 12 gets 12 to 26, and the next one
    // starts at 27.
    KEXINT Top = mReal.Top + 2;
    for (KexThing* p = First(); p; p = p->Next()) {
        if (p->Type() != OBJ_MENU_BUTTON) {
            continue;
        }
        KexRect Entry = static_cast<KexMenuButton*>(p)->GetMinSize(OBJ_MENU);
        KexMessage Size(p, PM_SIZE);
        Size.pSource = this;
        Size.Rect.Set(mReal.Left + 2, Top, mReal.Right - 2, Top + Entry.Height() - 1);
        p->Message(Size);
        Top = Size.Rect.Bottom + 1;
    }
}

// A button calls this when the pointer enters it, so that only one entry at a time has an open
// submenu or a highlight.
void KexMenu::CloseSiblings(KexMenuButton* NotMe)
{
    for (KexThing* p = First(); p; p = p->Next()) {
        if (p == NotMe || p->Type() != OBJ_MENU_BUTTON) {
            continue;
        }
        KexMenuButton* pEntry = static_cast<KexMenuButton*>(p);
        pEntry->CloseMenu();
        // Siblings still marked as under the pointer get a synthetic pointer-exit so they drop
        // their highlight; this happens only while this object's type is OBJ_MENU.
        if (mType == OBJ_MENU && pEntry->IsPointerOver()) {
            KexMessage Exit(pEntry, PM_POINTER_EXIT);
            Exit.pSource = this;
            pEntry->Message(Exit);
        }
    }
}

// Depth-first search by each entry's data string, descending into an entry's submenu after the
// entry itself. Entries without data are skipped together with their submenus.
KexMenuButton* KexMenu::FindButton(const KEXCHAR* Who)
{
    for (KexThing* p = First(); p; p = p->Next()) {
        if (p->Type() != OBJ_MENU_BUTTON) {
            continue;
        }
        KexMenuButton* pEntry = static_cast<KexMenuButton*>(p);
        if (!pEntry->DataGet()) {
            continue;
        }
        if (KexStrCmp(pEntry->DataGet(), Who) == 0) {
            return pEntry;
        }
        KexMenuButton* pFound = pEntry->FindButton(Who);
        if (pFound) {
            return pFound;
        }
    }
    return NULL;
}

// Each entry passes the owner on to its submenu, so the whole tree reports to the same thing.
void KexMenu::SetOwner(KexThing* pOwner)
{
    for (KexThing* p = First(); p; p = p->Next()) {
        if (p->Type() == OBJ_MENU_BUTTON) {
            static_cast<KexMenuButton*>(p)->SetOwner(pOwner);
        }
    }
}

void KexMenu::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    // Fills the whole menu, then draws a shadow line along the bottom and right edges before the
    // entries.
    KEXCOLOR Back = KexResourceManager::GetColor(mColorId[0]);
    KexBrush Brush(Back, Back, BRUSH_FILL, 0);
    Rectangle(mReal, Brush);
    Brush.Set(KexResourceManager::GetColor(CID_SHADOW), Back, 0, 1);
    Line(mReal.Left, mReal.Bottom, mReal.Right, mReal.Bottom, Brush);
    Line(mReal.Right, mReal.Top, mReal.Right, mReal.Bottom, Brush);
    DrawChildren(Invalid);
    EndDraw();
}

KEXINT KexMenu::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_SHOW:
        // The entries are laid out in the menu's current rectangle before it is shown.
        PositionButtons();
        KexTextThing::Message(Mesg);
        break;
    // Becoming current highlights the first enabled entry that is not a separator. The
    // pointer-enter also opens that entry's submenu if it has one.
    case PM_CURRENT:
        KexThing::Message(Mesg);
        for (KexThing* p = First(); p; p = p->Next()) {
            if (p->Type() == OBJ_MENU_BUTTON && !static_cast<KexMenuButton*>(p)->IsSeparator() &&
                (p->GetStyle() & STYLE_ENABLED)) {
                KexMessage Enter(p, PM_POINTER_ENTER);
                Enter.pSource = this;
                p->Message(Enter);
                break;
            }
        }
        break;
    // Losing current status dismisses the menu: every submenu closes and the menu takes itself out
    // of its parent.
    case PM_NONCURRENT:
        KexThing::Message(Mesg);
        for (KexThing* p = First(); p; p = p->Next()) {
            if (p->Type() == OBJ_MENU_BUTTON) {
                static_cast<KexMenuButton*>(p)->CloseMenu();
            }
        }
        if (Parent()) {
            Parent()->Remove(this);
        }
        break;
    case PM_KEY:
        break;
    default:
        KexThing::Message(Mesg);
        break;
    }
    return 0;
}

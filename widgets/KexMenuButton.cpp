// KexMenuButton: entry size and drawing, highlight, submenus, and the
// reports to the owner (clicked, check on/off, dot on/off).
#include "widgets/KexMenuButton.h"
#include "core/KexPresentationManager.h"
#include "rtos/KexRtos.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"

// The signal mask chooses which reports the entry may post; SetChecked and SetDotted test it bit
// by bit. A plain entry that is not enabled stops taking the pointer altogether.
KexMenuButton::KexMenuButton(KexMenuDescription* pDesc)
    : KexTextThing(pDesc->pText, pDesc->Id, pDesc->Style, FID_MENU)
{
    mReal.Set(0, 0, 100, 18);
    mClient = mReal;
    mClip = mReal;
    mType = OBJ_MENU_BUTTON;
    mColorId[0] = CID_MENUBTN;
    mColorId[1] = CID_MENUBTN_HOV;
    mColorId[2] = CID_NORMAL_TEXT;
    mColorId[3] = CID_NORMAL_TEXT;
    AddStyle(STYLE_TRANSPARENT);
    if (pDesc->pSubMenu) {
        // The submenu is built now from the nested array and stays detached until AddSubMenu shows
        // it.
        mpSubMenu = new KexMenu(pDesc->pSubMenu, FALSE);
    } else {
        if (mStyle & MB_DOTABLE) {
            mSignalMask = 0x0400;
        } else if (mStyle & MB_CHECKABLE) {
            mSignalMask = 0x0300;
        } else if (mStyle & STYLE_ENABLED) {
            mSignalMask = 0x0010;
        } else {
            RemoveStatus(STAT_ACCEPTS_POINTER);
        }
    }
    AddStatus(STAT_NONCLIENT | STAT_SIZEABLE);
    RemoveStatus(STAT_ACCEPTS_FOCUS);
    mSubVisible = FALSE;
    mPointerOver = FALSE;
    mPressReported = FALSE;
}

KexMenuButton::~KexMenuButton()
{
    // mpSubMenu is cleared before the submenu is removed and destroyed, so code that runs during
    // that removal finds no submenu through this entry.
    if (KexMenu* pMenu = mpSubMenu) {
        mpSubMenu = NULL;
        if (pMenu->Parent()) {
            pMenu->Parent()->Remove(pMenu);
        }
        Destroy(pMenu);
    }
}

KexRect KexMenuButton::GetMinSize(KEXUBYTE Type)
{
    // The width is the text plus 8 pixels, plus 32 inside a menu for the mark column on the left
    // and the arrow on the right. A 50-pixel text gives 90 in a menu and 58 elsewhere. A separator
    // is 6 high; any other entry is the font height plus 2.
    KEXINT Width = mpText ? TextWidth(mpText, Font()) : 0;
    KEXINT Right = Width + 8 + (Type == OBJ_MENU ? 32 : 0);
    KEXINT Bottom = IsSeparator() ? 6 : TextHeight(Font()) + 2;
    return KexRect(0, 0, Right, Bottom);
}

void KexMenuButton::Disable()
{
    RemoveStyle(STYLE_ENABLED);
    RemoveStatus(STAT_ACCEPTS_POINTER);
}

KexThing* KexMenuButton::Find(KEXUSHORT Id, KEXBOOL Recursive)
{
    // Searches only the submenu; an entry without one finds nothing.
    return mpSubMenu ? mpSubMenu->Find(Id, Recursive) : NULL;
}

KexMenuButton* KexMenuButton::FindButton(const KEXCHAR* Who)
{
    return mpSubMenu ? mpSubMenu->FindButton(Who) : NULL;
}

void KexMenuButton::SetOwner(KexThing* pOwner)
{
    mpOwner = pOwner;
    if (mpSubMenu) {
        mpSubMenu->SetOwner(pOwner);
    }
}

// ---------------------------------------------------------------------------
// Submenus

void KexMenuButton::AddSubMenu(KEXBOOL Vertical)
{
    // Does nothing without a submenu or a presentation manager. The submenu opens at its minimum
    // size, either below the entry (Vertical) or to its right and 4 pixels higher.
    if (!mpSubMenu || !Presentation()) {
        return;
    }
    const KexRect& PM = Presentation()->GetReal();
    KexRect R = mpSubMenu->GetMinSize();
    if (Vertical) {
        R.MoveTo(mReal.Left, mReal.Bottom + 2);
    } else {
        R.MoveTo(mReal.Right, mReal.Top - 4);
    }
    // At the bottom edge a vertical submenu flips above the entry, but only if it fits there;
    // otherwise it stays put. A side submenu slides up until it ends 1 pixel inside the edge, so
    // with a screen Bottom of 239 and an R.Bottom of 260 it shifts up by 22 to end at 238.
    if (R.Bottom >= PM.Bottom) {
        if (Vertical) {
            if (R.Height() < mReal.Top - 1) {
                R.Shift(0, -(mReal.Height() + R.Height() + 2));
            }
        } else {
            R.Shift(0, PM.Bottom - R.Bottom - 1);
        }
    }
    // At the right edge a vertical submenu slides left to end at the edge, while a side submenu
    // flips to the entry's left side.
    if (R.Right > PM.Right) {
        if (Vertical) {
            R.Shift(-(R.Right - PM.Right), 0);
        } else {
            R.Shift(-(mReal.Width() + R.Width() + 1), 0);
        }
    }
    KexMessage Size(mpSubMenu, PM_SIZE);
    Size.pSource = this;
    Size.Rect = R;
    mpSubMenu->Message(Size);
    // The submenu becomes a child of the presentation manager, not of this menu; CloseMenu and the
    // destructor take it out again.
    Presentation()->Add(mpSubMenu, TRUE);
    mSubVisible = TRUE;
}

void KexMenuButton::CloseMenu()
{
    // Only acts while this entry's submenu is shown. The removal is skipped if something else has
    // already hidden or detached it.
    if (!mSubVisible) {
        return;
    }
    mSubVisible = FALSE;
    if (mpSubMenu && mpSubMenu->StatusIs(STAT_VISIBLE) && mpSubMenu->Parent()) {
        mpSubMenu->Parent()->Remove(mpSubMenu);
    }
    Invalidate();  // no longer highlighted for its open submenu
}

// ---------------------------------------------------------------------------
// Choosing

void KexMenuButton::PostToOwner(KEXUBYTE Signal)
{
    // The report is queued rather than sent, so the owner handles it after the current message.
    // Its type combines the entry's id with the signal, and Param repeats the id.
    KexMessage Report(mpOwner, KexSignalType(mId, Signal));
    Report.pSource = this;
    Report.Param = mId;
    Report.ExtParams[0] = 0;
    Report.ExtParams[1] = 0;
    MessageQueue()->Push(&Report);
}

void KexMenuButton::SetChecked(KEXBOOL State)
{
    if (State) {
        AddStyle(MB_CHECKED);
    } else {
        RemoveStyle(MB_CHECKED);
    }
    // A menu that stays open shows the new mark at once.
    Invalidate();
    // Entries with id 0 never report. A report is posted on every call with a matching mask bit,
    // even when the state did not change.
    if (mId) {
        if ((mStyle & MB_CHECKED) && (mSignalMask & (1u << PSF_CHECK_ON))) {
            PostToOwner(PSF_CHECK_ON);
        } else if (!(mStyle & MB_CHECKED) && (mSignalMask & (1u << PSF_CHECK_OFF))) {
            PostToOwner(PSF_CHECK_OFF);
        }
    }
}

void KexMenuButton::SetDotted(KEXBOOL State)
{
    // Turning the dot on first clears the other dots in the group; each of those SetDotted(FALSE)
    // calls may post its own PSF_DOT_OFF.
    if (State) {
        RemoveSiblingDots();
        AddStyle(MB_DOTTED);
    } else {
        RemoveStyle(MB_DOTTED);
    }
    Invalidate();
    if (mId) {
        if ((mStyle & MB_DOTTED) && (mSignalMask & (1u << PSF_DOT_ON))) {
            PostToOwner(PSF_DOT_ON);
        } else if (!(mStyle & MB_DOTTED) && (mSignalMask & (1u << PSF_DOT_OFF))) {
            PostToOwner(PSF_DOT_OFF);
        }
    }
}

static KEXBOOL IsSeparatorEntry(KexThing* p)
{
    return p->Type() == OBJ_MENU_BUTTON && (p->GetStyle() & MB_SEPARATOR);
}

// The group runs from the last separator before this entry (or the first child) up to, but not
// including, the next separator after it (or the end). For children A, S1, B, C, S2, D and this
// entry C, it visits S1 and B.
void KexMenuButton::RemoveSiblingDots()
{
    if (!mpParent) {
        return;
    }
    KexThing* Start = mpParent->First();
    for (KexThing* p = mpParent->First(); p && p != this; p = p->Next()) {
        if (IsSeparatorEntry(p)) {
            Start = p;
        }
    }
    KexThing* End = mpNext;
    while (End && !IsSeparatorEntry(End)) {
        End = End->Next();
    }
    for (KexThing* p = Start; p && p != End; p = p->Next()) {
        if (p != this && p->Type() == OBJ_MENU_BUTTON) {
            static_cast<KexMenuButton*>(p)->SetDotted(FALSE);
        }
    }
}

void KexMenuButton::SendOwnerMessage()
{
    // Entries with a submenu, entries without an owner and entries of a menu bar do not report.
    // Otherwise the focus moves to the owner first, then the entry toggles its check, takes the
    // dot, or posts PSF_CLICKED if it has an id.
    if (mpSubMenu || !mpOwner || (mpParent && mpParent->Type() == OBJ_MENU_BAR)) {
        return;
    }
    Presentation()->MoveFocusTree(mpOwner);
    if (mStyle & MB_CHECKABLE) {
        SetChecked(!(mStyle & MB_CHECKED));
    } else if (mStyle & MB_DOTABLE) {
        RemoveSiblingDots();
        SetDotted(TRUE);
    } else if (mId) {
        PostToOwner(PSF_CLICKED);
    }
}

KEXINT KexMenuButton::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_SHOW:
        KexTextThing::Message(Mesg);
        return 0;
    // Hiding clears the pointer and press state and closes the submenu, so the menu reappears
    // without highlight.
    case PM_HIDE:
        KexThing::Message(Mesg);
        mPointerOver = FALSE;
        mPressReported = FALSE;
        CloseMenu();
        return 0;
    // Entering highlights the entry, closes the open submenus of its siblings and opens this
    // entry's submenu to the side.
    case PM_POINTER_ENTER:
        mPointerOver = TRUE;
        Invalidate();
        if (mpParent && mpParent->Type() == OBJ_MENU) {
            static_cast<KexMenu*>(mpParent)->CloseSiblings(this);
        }
        if (mpSubMenu && !mSubVisible) {
            AddSubMenu(FALSE);
        }
        return 0;
    case PM_POINTER_EXIT:
        mPointerOver = FALSE;
        mPressReported = FALSE;
        // The highlight stays while the submenu is open, because Draw also highlights for
        // mSubVisible.
        if (!mSubVisible) {
            Invalidate();
        }
        return 0;
    // A plain entry reports on the press, and mPressReported keeps the release of the same tap
    // from reporting again. A release whose press did not report here reports instead.
    case PM_LBUTTONDOWN:
        if (mpSubMenu) {
            if (!mSubVisible) {
                AddSubMenu(FALSE);
            }
        } else {
            SendOwnerMessage();
            mPressReported = TRUE;
        }
        return 0;
    case PM_LBUTTONUP:
        if (!mpSubMenu) {
            if (mPressReported) {
                mPressReported = FALSE;
            } else {
                SendOwnerMessage();
            }
        }
        return 0;
    case PM_LANGUAGE_CHANGE:
        // A shown submenu is not passed the language change here.
        if (mpSubMenu && !mSubVisible) {
            mpSubMenu->Message(Mesg);
        }
        return KexTextThing::Message(Mesg);
    default:
        return KexTextThing::Message(Mesg);
    }
}

void KexMenuButton::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    KexBrush Brush(0, 0, BRUSH_FILL, 0);
    KEXULONG Colors = Screen()->NumColors();
    const KEXINT L = mReal.Left, T = mReal.Top, R = mReal.Right, B = mReal.Bottom;
    // A separator is two one-pixel lines of different colours across the middle.
    if (IsSeparator()) {
        KEXINT m = (T + B) / 2;
        Brush.Set(KexResourceManager::GetColor(CID_MENUBTN_SEP1), 0, 0, 1);
        Line(L, m, R, m, Brush);
        Brush.Set(KexResourceManager::GetColor(CID_MENUBTN_SEP2), 0, 0, 1);
        Line(L, m + 1, R, m + 1, Brush);
        DrawChildren(Invalid);
        EndDraw();
        return;
    }
    KEXUINT LineId;
    KEXUINT FillId;
    // Highlighted under the pointer, and while its submenu is open.
    if ((mStyle & STYLE_ENABLED) && (mPointerOver || mSubVisible)) {
        LineId = mColorId[3];
        FillId = mColorId[1];
        // On a two-colour screen the outline width goes from 0 to 1 for the highlighted entry.
        if (Colors == 2) {
            Brush.Width = 1;
        }
    } else if (mStyle & STYLE_ENABLED) {
        LineId = mColorId[2];
        FillId = mColorId[0];
    } else {
        LineId = CID_LOWLIGHT;
        FillId = CID_MENUBTN_DIS;
    }
    Brush.LineColor = KexResourceManager::GetColor(LineId);
    Brush.FillColor = KexResourceManager::GetColor(FillId);
    Rectangle(mReal, Brush);
    if (mpText) {
        Brush.Style = 0;
        // The text starts 16 pixels in, past the check and dot column. It is drawn with mStrLen -
        // 1 when mStrLen is positive, otherwise with -1.
        DrawText(KexPoint(L + 16, T + 1), mpText, Brush, Font(), mStrLen > 0 ? mStrLen - 1 : -1);
    }
    // A submenu arrow wins over a check, and a check over a dot. The arrow sits two bitmap widths
    // from the right edge and the check or dot 4 pixels from the left, each centred vertically.
    KEXUINT Mark = 0;
    if (mpSubMenu) {
        Mark = BID_RIGHT_ARROW;
    } else if (mStyle & MB_CHECKED) {
        Mark = BID_CHECK;
    } else if (mStyle & MB_DOTTED) {
        Mark = BID_DOT;
    }
    if (Mark) {
        KEXSHORT w = 0;
        KEXSHORT h = 0;
        KexResourceManager::GetBitmapWidthHeight(Mark, w, h);
        KEXINT x = mpSubMenu ? R - 2 * w : L + 4;
        Bitmap(KexPoint(x, T + (mReal.Height() - h) / 2), Mark);
    }
    DrawChildren(Invalid);
    EndDraw();
}

// KexListBox: the rows and their memory, scrolling, the pen and drawing.
#include "widgets/KexListBox.h"
#include "resources/KexResourceManager.h"
#include "rtos/KexRtos.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexScroll.h"

namespace {

// Rows are kept in one array that grows by doubling from this.
const KEXINT FIRST_CAPACITY = 8;
// Room around a row's text and icon.
const KEXINT ROW_PAD = 3;
// The gap left of the icon column, and again between the icons and the text.
const KEXINT TEXT_INSET = 4;
// Rows are at least as tall as the system's small icons.
const KEXINT ICON_HEIGHT = 16;

}  // namespace

// The first row height is 16 + 2 * 3 = 22. SetFont in the constructor body works it out again from
// the font.
KexListBox::KexListBox(const KexRect& Rect, KEXUSHORT Id, KEXULONG Style)
    : KexWindow(Rect, Style), mpItems(NULL), mCount(0), mCapacity(0), mSelected(-1),
      mPrevious(-1), mTop(0), mRowHeight(ICON_HEIGHT + 2 * ROW_PAD), mFixedHeight(FALSE),
      mIconWidth(0), mPressed(FALSE), mDragged(FALSE), mPressY(0), mPressRow(-1), mPressTop(0)
{
    SetId(Id);
    mType = OBJ_LIST_BOX;
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);
    mColorId[0] = CID_CLIENT;          // behind the rows
    mColorId[1] = CID_HIGH_TEXT_BACK;  // behind the selected row
    mColorId[2] = CID_NORMAL_TEXT;
    mColorId[3] = CID_HIGH_TEXT;       // the selected row's text
    mSignalMask = (KEXUSHORT)(1u << PSF_LIST_SELECT);
    SetScrollMode(WSM_AUTOVSCROLL);
    SetFont(FID_CELL);
}

// Only rows added as text own a copy. Rows by string id hold NULL, which delete[] accepts.
KexListBox::~KexListBox()
{
    for (KEXINT i = 0; i < mCount; i++) {
        delete[] mpItems[i].pText;
    }
    delete[] mpItems;
}

// ---------------------------------------------------------------------------
// Rows

void KexListBox::Grow()
{
    // Capacity goes 0, 8, 16, 32 and so on. Rows are copied by assignment, so each text pointer
    // moves to the new array and ownership moves with it. The old array is then freed without
    // freeing any text.
    KEXINT Capacity = mCapacity ? mCapacity * 2 : FIRST_CAPACITY;
    Item* pItems = new Item[Capacity];
    for (KEXINT i = 0; i < mCount; i++) {
        pItems[i] = mpItems[i];
    }
    delete[] mpItems;
    mpItems = pItems;
    mCapacity = Capacity;
}

// The row takes ownership of pCopy. The result is the index of the new row, which is always the
// last one.
KEXINT KexListBox::AddRow(KEXCHAR* pCopy, KEXUINT StringId, KEXUINT BitmapId)
{
    if (mCount == mCapacity) {
        Grow();
    }
    Item& New = mpItems[mCount];
    New.pText = pCopy;
    New.StringId = StringId;
    New.BitmapId = BitmapId;
    // The icon column only widens here. RemoveItem is where it can narrow again.
    KEXINT Width = BitmapId ? KexResourceManager::GetBitmapWidth(BitmapId) : 0;
    if (Width > mIconWidth) {
        mIconWidth = Width;
    }
    mCount++;
    Layout();
    return mCount - 1;
}

KEXINT KexListBox::AddItem(KEXUINT StringId, KEXUINT BitmapId)
{
    return AddRow(NULL, StringId, BitmapId);
}

KEXINT KexListBox::AddItem(const KEXCHAR* pText, KEXUINT BitmapId)
{
    // NULL text becomes an empty copy. The row then shows nothing, rather than looking up string
    // id 0.
    KEXINT Len = pText ? KexStrLen(pText) : 0;
    KEXCHAR* pCopy = new KEXCHAR[Len + 1];
    for (KEXINT i = 0; i < Len; i++) {
        pCopy[i] = pText[i];
    }
    pCopy[Len] = 0;
    return AddRow(pCopy, 0, BitmapId);
}

void KexListBox::RemoveItem(KEXINT Index)
{
    // Indices out of range are ignored.
    if (Index < 0 || Index >= mCount) {
        return;
    }
    delete[] mpItems[Index].pText;
    for (KEXINT i = Index; i + 1 < mCount; i++) {
        mpItems[i] = mpItems[i + 1];
    }
    mCount--;
    // The selection follows its row. For example, with row 5 selected, removing row 2 makes it row
    // 4, and removing row 5 itself leaves no selection.
    if (mSelected == Index) {
        mSelected = -1;
    } else if (mSelected > Index) {
        mSelected--;
    }
    if (mPressRow >= mCount) {
        mPressRow = -1;
    }
    // The icon column keeps the widest icon still shown.
    mIconWidth = 0;
    for (KEXINT i = 0; i < mCount; i++) {
        KEXINT Width = mpItems[i].BitmapId ? KexResourceManager::GetBitmapWidth(mpItems[i].BitmapId) : 0;
        if (Width > mIconWidth) {
            mIconWidth = Width;
        }
    }
    Layout();
}

void KexListBox::Clear()
{
    // Only the texts are freed. The array and its capacity stay for the rows that come next.
    for (KEXINT i = 0; i < mCount; i++) {
        delete[] mpItems[i].pText;
    }
    mCount = 0;
    mSelected = -1;
    mPrevious = -1;
    mPressRow = -1;
    mTop = 0;
    mIconWidth = 0;
    Layout();
}

const KEXCHAR* KexListBox::ItemText(KEXINT Index) const
{
    if (Index < 0 || Index >= mCount) {
        return NULL;
    }
    const Item& Row = mpItems[Index];
    // Copied text comes before the string id. The id is looked up on each call, so a language
    // change shows the new text.
    return Row.pText ? Row.pText : KexResourceManager::LookupString(Row.StringId);
}

KEXUINT KexListBox::ItemBitmap(KEXINT Index) const
{
    return Index >= 0 && Index < mCount ? mpItems[Index].BitmapId : 0;
}

// ---------------------------------------------------------------------------
// Geometry and scrolling

void KexListBox::SetFont(KEXUINT FontIndex)
{
    KexTextThing::SetFont(FontIndex);
    if (!mFixedHeight) {
        KEXINT Text = mpFont ? mpFont->CharHeight : 0;
        // The row height is the taller of the font and 16, plus 3 above and below. For example, a
        // 20-pixel font gives 26, and a 12-pixel font gives 22.
        mRowHeight = (Text > ICON_HEIGHT ? Text : ICON_HEIGHT) + 2 * ROW_PAD;
        Layout();
    }
}

void KexListBox::SetRowHeight(KEXINT Height)
{
    // Once a height has been set here, SetFont no longer changes it. The floor of 1 keeps the
    // divisions in VisibleRows and RowAt off zero.
    mRowHeight = Height < 1 ? 1 : Height;
    mFixedHeight = TRUE;
    Layout();
}

KEXINT KexListBox::VisibleRows() const
{
    // Only whole rows count. For example, a client 100 high with rows of 22 gives 4. There is
    // always at least 1, even when the client is shorter than a row.
    KEXINT Rows = mClient.Height() / mRowHeight;
    return Rows < 1 ? 1 : Rows;
}

void KexListBox::GetVScrollInfo(KexScrollInfo* Put)
{
    Put->Min = 0;
    // The range is counted in rows, from 0 to the last index, with a page of VisibleRows. An empty
    // list still gives the range 0..0.
    Put->Max = mCount > 0 ? mCount - 1 : 0;
    Put->Current = mTop;
    Put->Step = 1;
    Put->Visible = VisibleRows();
}

void KexListBox::ClampTop()
{
    // For example, 10 rows with 4 visible give a Last of 6. With fewer rows than fit, Last is
    // negative and the top row becomes 0.
    KEXINT Last = mCount - VisibleRows();
    if (mTop > Last) {
        mTop = Last;
    }
    if (mTop < 0) {
        mTop = 0;
    }
}

void KexListBox::UpdateBar()
{
    // The bar is reset only while the list is shown.
    if (mpVScroll && StatusIs(STAT_VISIBLE)) {
        mpVScroll->Reset();
    }
}

void KexListBox::Layout()
{
    // The bar comes and goes with the rows, and takes its strip of the
    // client area; then the top row is brought back inside the rows.
    CheckAutoScroll();
    ClampTop();
    UpdateBar();
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

void KexListBox::Resize(const KexRect& NewSize)
{
    KexWindow::Resize(NewSize);
    Layout();
}

void KexListBox::SetTopItem(KEXINT Index)
{
    // The bar and the repaint are touched only when clamping leaves a different top row.
    KEXINT Old = mTop;
    mTop = Index;
    ClampTop();
    if (mTop != Old) {
        UpdateBar();
        if (StatusIs(STAT_VISIBLE)) {
            Invalidate(mClient);
        }
    }
}

void KexListBox::SetSelected(KEXINT Index)
{
    // Any index out of range means no selection.
    if (Index < 0 || Index >= mCount) {
        Index = -1;
    }
    if (Index == mSelected) {
        return;
    }
    if (StatusIs(STAT_VISIBLE)) {
        // The old and the new row are each repainted. A row of -1, or a row scrolled out of the
        // client, is skipped.
        const KEXINT Rows[2] = {mSelected, Index};
        for (KEXINT Row : Rows) {
            KexRect Rect = RowRect(Row) & mClient;
            if (Row >= 0 && Rect.Top <= Rect.Bottom) {
                Invalidate(Rect);
            }
        }
    }
    mPrevious = mSelected;
    mSelected = Index;
    // The chosen row is scrolled into view. For example, with top 0 and 4 rows visible, choosing
    // row 6 makes 3 the top row, so rows 3..6 show. This sends no signal.
    if (Index >= 0 && Index < mTop) {
        SetTopItem(Index);
    } else if (Index >= mTop + VisibleRows()) {
        SetTopItem(Index - VisibleRows() + 1);
    }
}

KexRect KexListBox::RowRect(KEXINT Index) const
{
    // Rows above mTop lie above the client. For example, with a client top of 10, mTop 2 and rows
    // of 22, row 5 covers 76..97.
    KEXINT Top = mClient.Top + (Index - mTop) * mRowHeight;
    return KexRect(mClient.Left, Top, mClient.Right, Top + mRowHeight - 1);
}

KEXINT KexListBox::RowAt(KexPoint Point) const
{
    if (!mClient.Contains(Point) || mRowHeight < 1) {
        return -1;
    }
    // For example, y 50 with a client top of 10 and rows of 22 gives mTop + 1. A point below the
    // last row gives -1.
    KEXINT Row = mTop + (Point.y - mClient.Top) / mRowHeight;
    return Row < mCount ? Row : -1;
}

// ---------------------------------------------------------------------------
// The pen

void KexListBox::SendSignal(KEXUBYTE Signal)
{
    // The signal is queued for the parent, not handed to it directly. ExtParams carry the new and
    // the previous selection. Without a queue the signal is dropped.
    KexMessage Mesg(mpParent, KexSignalType(mId, Signal));
    Mesg.pSource = this;
    Mesg.Param = mId;
    Mesg.ExtParams[0] = mSelected;
    Mesg.ExtParams[1] = mPrevious;
    if (MessageQueue()) {
        MessageQueue()->Push(&Mesg);
    }
}

void KexListBox::EndPress()
{
    mPressed = FALSE;
    mDragged = FALSE;
    if (StatusIs(STAT_POINTER_CAPTURED)) {
        ReleasePointer();
    }
}

KEXINT KexListBox::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_VSCROLL:
        // The bar moved: its position is the top row.
        if (Mesg.pSource == mpVScroll || Mesg.pSource == this) {
            KEXINT Old = mTop;
            mTop = Mesg.ExtParams[0];
            ClampTop();
            if (mTop != Old && StatusIs(STAT_VISIBLE)) {
                Invalidate(mClient);
            }
        }
        return 0;
    case PM_LBUTTONDOWN:
        // Presses outside the client area, or on a disabled list, go to the base, for instance for
        // the frame. The starting row and top row are kept for the drag and the tap test.
        // Capturing the pointer keeps the moves and the release coming even outside the list.
        if ((mStyle & STYLE_ENABLED) && mClient.Contains(Mesg.Point)) {
            mPressed = TRUE;
            mDragged = FALSE;
            mPressY = Mesg.Point.y;
            mPressRow = RowAt(Mesg.Point);
            mPressTop = mTop;
            CapturePointer();
            return 0;
        }
        return KexWindow::Message(Mesg);
    case PM_POINTER_MOVE:
        if (mPressed) {
            KEXINT Dy = Mesg.Point.y - mPressY;
            // The press becomes a drag once the pen has moved KEX_LIST_DRAG_START pixels either
            // way. After that it stays a drag until release.
            if (!mDragged && (Dy >= KEX_LIST_DRAG_START || -Dy >= KEX_LIST_DRAG_START)) {
                mDragged = TRUE;
            }
            if (mDragged) {
                // The rows follow the pen by whole rows, to the nearest.
                KEXINT Half = mRowHeight / 2;
                // Rounding goes to the nearest row, with division truncating toward zero. With
                // rows of 22, a Dy of 30 gives 1, 34 gives 2, and -30 gives -1. Moving the pen
                // down lowers the top row, so earlier rows come into view.
                KEXINT Rows = (Dy >= 0 ? Dy + Half : Dy - Half) / mRowHeight;
                SetTopItem(mPressTop - Rows);
            }
            return 0;
        }
        return KexWindow::Message(Mesg);
    case PM_LBUTTONUP:
        if (mPressed) {
            // These are read before EndPress clears the press state.
            KEXBOOL Tap = !mDragged;
            KEXINT Row = mPressRow;
            EndPress();
            // A tap chooses the row it began and ended on; a drag chooses
            // nothing. Choosing the selected row again still tells the
            // parent (a second tap may open what the first chose).
            if (Tap && Row >= 0 && RowAt(Mesg.Point) == Row) {
                if (Row == mSelected) {
                    // On a repeat tap the previous selection equals the current one, so the parent
                    // can tell it apart from a change.
                    mPrevious = Row;
                } else {
                    SetSelected(Row);
                }
                CheckSendSignal(PSF_LIST_SELECT);
            }
            return 0;
        }
        return KexWindow::Message(Mesg);
    case PM_HIDE:
    case PM_NONCURRENT:
        // A press cut short by hiding or losing the focus ends without choosing a row, and the
        // pointer is released.
        if (mPressed) {
            EndPress();
        }
        return KexWindow::Message(Mesg);
    case PM_LANGUAGE_CHANGE:
    case PM_RESOURCE_CHANGE:
        // Rows by string id read their text at each draw; icons may have
        // changed their size.
        mIconWidth = 0;
        for (KEXINT i = 0; i < mCount; i++) {
            KEXINT Width = mpItems[i].BitmapId ? KexResourceManager::GetBitmapWidth(mpItems[i].BitmapId) : 0;
            if (Width > mIconWidth) {
                mIconWidth = Width;
            }
        }
        if (StatusIs(STAT_VISIBLE)) {
            Invalidate();
        }
        return KexWindow::Message(Mesg);
    default:
        return KexWindow::Message(Mesg);
    }
}

// ---------------------------------------------------------------------------
// Drawing

void KexListBox::DrawRow(KEXINT Index, const KexRect& Rect)
{
    const Item& Row = mpItems[Index];
    KEXBOOL Selected = Index == mSelected;
    // The selected row's whole rectangle is filled before its icon and text go on top.
    if (Selected) {
        KEXCOLOR Back = KexResourceManager::GetColor(mColorId[1]);
        KexBrush Fill(Back, Back, BRUSH_FILL, 0);
        KexRect Area = Rect;
        Rectangle(Area, Fill);
    }
    KEXINT x = Rect.Left + TEXT_INSET;
    // Rows without an icon still leave the column blank, so every text starts at the same x. For
    // example, with mIconWidth 16, icons are centred in Left+4..Left+19 and the text starts at
    // Left+24.
    if (mIconWidth) {
        if (Row.BitmapId) {
            KEXSHORT w = 0;
            KEXSHORT h = 0;
            KexResourceManager::GetBitmapWidthHeight(Row.BitmapId, w, h);
            Bitmap(KexPoint(x + (mIconWidth - w) / 2, Rect.Top + (mRowHeight - h) / 2), Row.BitmapId);
        }
        x += mIconWidth + TEXT_INSET;
    }
    const KEXCHAR* pText = ItemText(Index);
    if (pText && mpFont) {
        KexBrush Ink(KexResourceManager::GetColor(mColorId[Selected ? 3 : 2]), 0, 0, 0);
        // The text is centred vertically in the row, in the selected or the normal ink.
        DrawText(KexPoint(x, Rect.Top + (mRowHeight - TextHeight(mpFont)) / 2), pText, Ink, mpFont);
    }
}

void KexListBox::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    // The frame, the client fill, then the rows and the children (the
    // scroll bar, anything placed over the rows) in DrawChildren.
    KexWindow::Draw(Invalid);
    EndDraw();
}

void KexListBox::DrawChildren(const KexRect& Invalid)
{
    KexRect Area = Invalid;
    // Rows are drawn only where the invalid area, the client and the clip meet.
    Area &= mClient;
    Area &= mClip;
    if (Area.Left <= Area.Right && Area.Top <= Area.Bottom) {
        BeginDraw(Area);
        for (KEXINT i = mTop; i < mCount; i++) {
            KexRect Rect = RowRect(i);
            // Rows are drawn from the top row down until one starts below the client. A partly
            // visible last row is still drawn and is cut by the clip.
            if (Rect.Top > mClient.Bottom) {
                break;
            }
            if (Rect.Overlap(Area)) {
                DrawRow(i, Rect);
            }
        }
        EndDraw();
    }
    // Child things such as the scroll bar are drawn after the rows, so they stay on top.
    KexWindow::DrawChildren(Invalid);
}

// KexListBox: a scrolling list of text rows, each with an optional icon, of
// which one may be selected. A tap on a row selects it and sends the parent
// the signal PSF_LIST_SELECT (ExtParams[0] the row, ExtParams[1] the row
// selected before, -1 for none); the rows scroll by the vertical bar that
// appears when they do not fit, and by dragging them with the pen.
#ifndef KEX_WIDGETS_KEXLISTBOX_H
#define KEX_WIDGETS_KEXLISTBOX_H

#include "widgets/KexWindow.h"

// Object type of a list box (a window).
const KEXUSHORT OBJ_LIST_BOX = 517;

// How far the pen moves before a press on a row becomes a drag of the rows.
const KEXINT KEX_LIST_DRAG_START = 6;

class KexListBox : public KexWindow {
public:
    // An empty list; STYLE_ENABLED lets the pen select and drag. The frame
    // comes from Style as for any window (FRAME_RECESSED suits a list).
    KexListBox(const KexRect& Rect, KEXUSHORT Id, KEXULONG Style);
    ~KexListBox() override;

    void   Draw(const KexRect& Invalid) override;
    // The rows, then the things the list holds over them.
    void   DrawChildren(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;
    void   Resize(const KexRect& NewSize) override;
    void   SetFont(KEXUINT FontIndex) override;
    void   GetVScrollInfo(KexScrollInfo* Put) override;
    // The signal carries the rows: ExtParams[0] selected, ExtParams[1] before.
    void   SendSignal(KEXUBYTE Signal) override;

    // Adds a row at the end: a text of the string table (it follows the
    // language), or a text given here (copied). BitmapId: its icon, or 0.
    // Returns the row's index.
    KEXINT AddItem(KEXUINT StringId, KEXUINT BitmapId = 0);
    KEXINT AddItem(const KEXCHAR* pText, KEXUINT BitmapId = 0);
    // Removes one row (the selection moves with the rows after it), or all.
    void   RemoveItem(KEXINT Index);
    void   Clear();
    KEXINT ItemCount() const { return mCount; }
    // The row's text as shown now (null for an index without a row).
    const KEXCHAR* ItemText(KEXINT Index) const;
    KEXUINT ItemBitmap(KEXINT Index) const;

    // Selects a row (-1: none) and shows it; sends no signal: the program
    // knows what it chose.
    void   SetSelected(KEXINT Index);
    KEXINT GetSelected() const { return mSelected; }
    // The first row shown; kept so that the rows fill the view.
    void   SetTopItem(KEXINT Index);
    KEXINT TopItem() const { return mTop; }
    KEXINT VisibleRows() const;
    void   SetRowHeight(KEXINT Height);
    KEXINT RowHeight() const { return mRowHeight; }
    // The row under a screen point, or -1.
    KEXINT RowAt(KexPoint Point) const;
    KEXBOOL Dragging() const { return mDragged; }

private:
    struct Item {
        KEXCHAR* pText;     // owned copy, or null for a string id
        KEXUINT  StringId;
        KEXUINT  BitmapId;
    };

    KEXINT AddRow(KEXCHAR* pCopy, KEXUINT StringId, KEXUINT BitmapId);
    void   Grow();
    void   Layout();
    // Keeps the top row inside the rows; tells the bar.
    void   ClampTop();
    void   UpdateBar();
    void   EndPress();
    KexRect RowRect(KEXINT Index) const;
    void   DrawRow(KEXINT Index, const KexRect& Rect);

    Item*   mpItems;
    KEXINT  mCount;
    KEXINT  mCapacity;
    KEXINT  mSelected;
    KEXINT  mPrevious;  // the row selected before the last selection
    KEXINT  mTop;
    KEXINT  mRowHeight;
    KEXBOOL mFixedHeight;  // set by SetRowHeight; else it follows the font
    KEXINT  mIconWidth;    // the widest icon: the texts start after it
    // A press on the rows: where, on which row, with which row on top, and
    // whether it has become a drag.
    KEXBOOL mPressed;
    KEXBOOL mDragged;
    KEXINT  mPressY;
    KEXINT  mPressRow;
    KEXINT  mPressTop;
};

#endif  // KEX_WIDGETS_KEXLISTBOX_H

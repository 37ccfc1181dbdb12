// KexTextBox: a read-only multi-line text display: line breaking with
// optional word wrap, a cache of line starts around the visible part,
// alignment, and scrolling by whole lines and by pixels.
#ifndef KEX_WIDGETS_KEXTEXTBOX_H
#define KEX_WIDGETS_KEXTEXTBOX_H

#include "widgets/KexWindow.h"

// Lines kept in the line-start cache.
const KEXINT KEX_LINE_CACHE = 100;

// Scroll mode bit: measure lines even without word wrap.
const KEXUBYTE WSM_MEASURE = 0x04;

class KexTextBox : public KexWindow {
public:
    KexTextBox(const KexRect& Rect, KEXUINT StringId, KEXUSHORT Id, KEXULONG Style,
               KEXINT MaxChars);
    ~KexTextBox() override;

    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;
    void   Resize(const KexRect& NewSize) override;
    void   DataSet(KEXUINT StringId) override;
    void   DataSet(const KEXCHAR* pText) override;
    void   SetFont(KEXUINT FontIndex) override;
    void   GetHScrollInfo(KexScrollInfo* Put) override;
    void   GetVScrollInfo(KexScrollInfo* Put) override;

    // Virtual slots added, in this order.
    virtual void DrawAllText(const KexRect& Invalid);
    virtual void DrawTextLine(KEXINT Line, KexPoint Where, KEXBOOL Fill);
    virtual const KEXCHAR* FindNextLine(const KEXCHAR* Start, KEXINT MaxWidth, KEXINT Dir);

    void SetTopLine(KEXINT Line);
    void SetTopLineToEnd() { SetTopLine(mTotalLines); }
    const KEXCHAR* GetLineStart(KEXINT Line, KEXINT* pLen);
    const KEXCHAR* FindLinePointer(KEXINT Line);
    void FillLineStarts(KEXINT Start, KEXBOOL Full);
    void UpdateLineStarts();
    void NewDataSet();

    KEXINT TotalLines() const { return mTotalLines; }
    KEXINT VisibleLines() const { return mVisible; }
    KEXINT TopLine() const { return mTopLine; }
    KEXINT LineHeight() const { return mLineHeight; }
    KEXINT WidestLine() const { return mWidestLine; }
    KEXINT LeftOffset() const { return mLeftOffset; }

protected:
    void Initialize(KEXUSHORT Id, KEXULONG Style, KEXINT MaxChars);
    void CheckBufLen(KEXINT Len);
    void ClipToClient(const KexRect& Rect);
    void EndClipToClient();
    // Width available to one line of text.
    KEXINT LineWidth() const { return mClient.Width() - 2 * mWhiteSpace; }
    void AfterLayoutChange();

    KEXINT*  mpLineStarts;
    KEXCHAR* mpBuf;
    KEXINT   mWidestLine;
    KEXINT   mLeftOffset;
    KEXINT   mTotalLines;
    KEXINT   mVisible;
    KEXINT   mLineStartTop;
    KEXINT   mLineStartEnd;
    KEXINT   mLineHeight;
    KEXINT   mInterLineSpace;
    KEXINT   mWhiteSpace;
    KEXINT   mBufLen;
    KEXINT   mMaxChars;
    KEXINT   mTopLine;
    KEXINT   mMarkLine;
};

#endif  // KEX_WIDGETS_KEXTEXTBOX_H

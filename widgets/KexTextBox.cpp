// KexTextBox: line breaking, the line-start cache, drawing and scrolling.
#include "widgets/KexTextBox.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"

KexTextBox::KexTextBox(const KexRect& Rect, KEXUINT StringId, KEXUSHORT Id, KEXULONG Style,
                       KEXINT MaxChars)
    : KexWindow(Rect, Style), mpLineStarts(NULL), mpBuf(NULL)
{
    Initialize(Id, Style, MaxChars);
    // The qualified call sets the text without running this class's NewDataSet.
    KexTextThing::DataSet(StringId);
}

KexTextBox::~KexTextBox()
{
    // Both arrays are owned by the box.
    delete[] mpLineStarts;
    delete[] mpBuf;
}

void KexTextBox::Initialize(KEXUSHORT Id, KEXULONG Style, KEXINT MaxChars)
{
    SetId(Id);
    mColorId[0] = CID_CLIENT;
    mColorId[1] = CID_HIGH_TEXT_BACK;
    mColorId[2] = CID_NORMAL_TEXT;
    mColorId[3] = CID_HIGH_TEXT;
    mType = OBJ_TEXT_BOX;
    mTopLine = 0;
    mMaxChars = MaxChars;
    mWidestLine = 0;
    mLeftOffset = 0;
    mMarkLine = -1;
    mInterLineSpace = 0;
    // mWhiteSpace is the margin, in pixels, kept inside each side of the client area.
    mWhiteSpace = 2;
    const KexFont* pFont = Font();
    // This height is provisional; SetFont below recomputes it with the inter-line space.
    mLineHeight = pFont ? pFont->LineHeight : 0;
    mpBuf = NULL;
    mBufLen = 0;
    // Only an editable box is an input target; any other box takes neither focus nor input.
    if (Style & TB_EDITABLE) {
        AddStatus(STAT_INPUT_TARGET);
    } else {
        RemoveStatus(STAT_ACCEPTS_FOCUS | STAT_INPUT_TARGET);
    }
    mTotalLines = 0;
    mVisible = 0;
    mLineStartTop = 0;
    mLineStartEnd = 0;
    // The cache holds offsets into mpText of consecutive line starts, with -1 marking an unused
    // slot.
    mpLineStarts = new KEXINT[KEX_LINE_CACHE];
    for (KEXINT i = 0; i < KEX_LINE_CACHE; i++) {
        mpLineStarts[i] = -1;
    }
    SetFont(FID_TEXTBOX);
}

void KexTextBox::DataSet(const KEXCHAR* pText)
{
    KexTextThing::DataSet(pText);
    NewDataSet();
}

void KexTextBox::DataSet(KEXUINT StringId)
{
    KexTextThing::DataSet(StringId);
    NewDataSet();
}

void KexTextBox::AfterLayoutChange()
{
    // When an automatic scroll mode is set and CheckAutoScroll returns TRUE, the lines are counted
    // once more.
    UpdateLineStarts();
    if ((mScrollMode & (WSM_AUTOVSCROLL | WSM_AUTOHSCROLL)) && CheckAutoScroll()) {
        UpdateLineStarts();
    }
}

void KexTextBox::SetFont(KEXUINT FontIndex)
{
    KexTextThing::SetFont(FontIndex);
    if (const KexFont* pFont = Font()) {
        // A font without a line distance is spaced by its cell height.
        KEXINT Height = pFont->LineHeight ? pFont->LineHeight : pFont->CharHeight;
        mLineHeight = Height + mInterLineSpace;
    }
    AfterLayoutChange();
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

void KexTextBox::SetTopLine(KEXINT Line)
{
    mTopLine = Line;
    if (mTopLine + mVisible >= mTotalLines) {
        mTopLine = mTotalLines - mVisible;
    }
    if (mTopLine < 0) {
        mTopLine = 0;
    }
    AfterLayoutChange();
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

void KexTextBox::Resize(const KexRect& NewSize)
{
    KexWindow::Resize(NewSize);
    AfterLayoutChange();
}

// ---------------------------------------------------------------------------
// Line breaking and the line-start cache

static KEXBOOL IsBreak(KEXCHAR c)
{
    // A wrapped line may break after a space, comma or hyphen.
    return c == ' ' || c == ',' || c == '-';
}

const KEXCHAR* KexTextBox::FindNextLine(const KEXCHAR* Start, KEXINT MaxWidth, KEXINT Dir)
{
    // FindNextLine returns the first character of the following line, or NULL at the end of the
    // text. CR, LF and CRLF each end a line. A text ending in a newline therefore gets one more,
    // empty, line.
    if (!Start || *Start == 0) {
        return NULL;
    }
    KEXBOOL Measure = (mStyle & TB_WORD_WRAP) || (mScrollMode & (WSM_MEASURE | WSM_AUTOHSCROLL));
    KEXINT Width = 0;
    const KEXCHAR* LastBreak = Start;
    const KEXCHAR* p = Start;
    for (;;) {
        KEXCHAR c = *p;
        if (c == 0) {
            return NULL;
        }
        if (c == '\r') {
            return p[1] == '\n' ? p + 2 : p + 1;
        }
        if (c == '\n') {
            return p + 1;
        }
        if (Dir < 0 && p <= mpText) {
            return mpText;
        }
        // Width is summed one character at a time and sets mWidestLine for horizontal scrolling.
        if (Measure) {
            KEXCHAR One[2] = {c, 0};
            Width += TextWidth(One, Font());
            if (Width > mWidestLine) {
                mWidestLine = Width;
            }
            if (mStyle & TB_WORD_WRAP) {
                // A width equal to MaxWidth already overflows. Example: MaxWidth 100 and 10-pixel
                // characters in "aaaa bbbbbbb". The tenth character reaches 100, and the line
                // breaks after the space at index 4.
                if (Width < MaxWidth) {
                    if (IsBreak(c)) {
                        LastBreak = p;
                    }
                } else {
                    const KEXCHAR* Next;
                    if (LastBreak != Start) {
                        // Right-justified text carries a breaking space to the start of the next
                        // line. A line with no break point is cut before the overflowing
                        // character, but always advances at least one character.
                        Next = ((mStyle & JUSTIFY_RIGHT) && *LastBreak == ' ') ? LastBreak
                                                                               : LastBreak + 1;
                    } else {
                        Next = p != Start ? p : Start + 1;
                    }
                    // A break at the very end of the text starts no line.
                    return *Next ? Next : NULL;
                }
            }
        }
        p += Dir;
    }
}

const KEXCHAR* KexTextBox::FindLinePointer(KEXINT Line)
{
    // The same width as the cache, so that a line found from the start of
    // the text breaks exactly where the cached lines do.
    const KEXCHAR* p = mpText;
    for (KEXINT i = 0; i < Line && p; i++) {
        p = FindNextLine(p, LineWidth(), 1);
    }
    return p;
}

// Fills the cache from line Start, clamped to 0, and optionally (Full) counts every line into
// mTotalLines. mWidestLine is rebuilt from all lines that FindLinePointer and the loops pass over.
void KexTextBox::FillLineStarts(KEXINT Start, KEXBOOL Full)
{
    KEXINT MaxWidth = LineWidth();
    if (Start < 0) {
        Start = 0;
    }
    mLineStartTop = mLineStartEnd = Start;
    mWidestLine = 0;
    for (KEXINT i = 0; i < KEX_LINE_CACHE; i++) {
        mpLineStarts[i] = -1;
    }
    const KEXCHAR* p = FindLinePointer(Start);
    // With Start past the end, the cache stays empty and mLineStartEnd equals Start.
    if (!p) {
        if (Full) {
            mTotalLines = 0;
        }
        return;
    }
    if (Full) {
        mTotalLines = Start;
    }
    for (KEXINT i = 0; i < KEX_LINE_CACHE && p; i++) {
        mpLineStarts[i] = (KEXINT)(p - mpText);
        mLineStartEnd++;
        if (Full) {
            mTotalLines++;
        }
        p = FindNextLine(p, MaxWidth, 1);
    }
    // mLineStartEnd ends as the last cached line, inclusive: Start plus the number cached, minus
    // one.
    mLineStartEnd--;
    if (Full) {
        while (p) {
            mTotalLines++;
            p = FindNextLine(p, MaxWidth, 1);
        }
    }
}

const KEXCHAR* KexTextBox::GetLineStart(KEXINT Line, KEXINT* pLen)
{
    if (pLen) {
        *pLen = 0;
    }
    if (!mpText) {
        return NULL;
    }
    if (Line < mLineStartTop) {
        FillLineStarts(Line - 25, FALSE);
    } else if (Line >= mLineStartEnd) {
        FillLineStarts(Line - 50, FALSE);
    }
    KEXINT Index = Line - mLineStartTop;
    if (Index < 0 || Index >= KEX_LINE_CACHE || Line > mLineStartEnd || mpLineStarts[Index] < 0) {
        return NULL;
    }
    const KEXCHAR* p = mpText + mpLineStarts[Index];
    if (pLen) {
        KEXINT Len;
        // The length runs to the next cached start, or else to the end of the text. A trailing LF
        // and CR are then dropped, but a wrapped line keeps its break character.
        if (Index + 1 < KEX_LINE_CACHE && Line < mLineStartEnd && mpLineStarts[Index + 1] >= 0) {
            Len = mpLineStarts[Index + 1] - mpLineStarts[Index];
        } else {
            Len = KexStrLen(p);
        }
        if (Len > 0 && p[Len - 1] == '\n') {
            Len--;
        }
        if (Len > 0 && p[Len - 1] == '\r') {
            Len--;
        }
        *pLen = Len;
    }
    return p;
}

void KexTextBox::UpdateLineStarts()
{
    // Only whole lines count as visible. Example: client height 104, margins 2 and line height 20
    // give 100/20 = 5. A zero line height counts as one visible line.
    mVisible = mLineHeight ? (mClient.Height() - 2 * mWhiteSpace) / mLineHeight : 1;
    FillLineStarts(mTopLine - 25, TRUE);
    KexScrollInfo Info;
    GetVScrollInfo(&Info);
    // The top line is pulled back so the last page is full, and never below 0.
    if (mTotalLines < mTopLine + Info.Visible) {
        mTopLine = mTotalLines - Info.Visible;
        if (mTopLine < 0) {
            mTopLine = 0;
        }
    }
}

void KexTextBox::NewDataSet()
{
    UpdateLineStarts();
    // A box already scrolled away from the top that now reaches the end is moved to the end by
    // SetTopLineToEnd.
    if (mTopLine != 0 && mTopLine + mVisible >= mTotalLines) {
        SetTopLineToEnd();
    }
    if (mScrollMode && CheckAutoScroll()) {
        UpdateLineStarts();
        CheckAutoScroll();
    }
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

void KexTextBox::GetVScrollInfo(KexScrollInfo* Put)
{
    Put->Min = 0;
    Put->Max = 1;
    // Max is at least 1. The range runs over lines, one step per line, and Visible is the page.
    if (mpText && mTotalLines - 1 > 1) {
        Put->Max = mTotalLines - 1;
    }
    Put->Current = mTopLine;
    Put->Step = 1;
    Put->Visible = mVisible;
}

void KexTextBox::GetHScrollInfo(KexScrollInfo* Put)
{
    KEXINT Shift = 0;
    // Justified text shifts the range to the left. Example: widest 300 and client 200, centred,
    // give Shift 52, so Min -52 and Max 250, with Step 200/16+1 = 13.
    if (mStyle & JUSTIFY_RIGHT) {
        Shift = mWidestLine - mClient.Width() + 7;
    } else if (mStyle & JUSTIFY_CENTER) {
        Shift = (mWidestLine - mClient.Width() + 4) / 2;
    }
    Put->Min = -Shift;
    Put->Max = mWidestLine + 2 - Shift;
    Put->Current = mLeftOffset;
    Put->Step = mClient.Width() / 16 + 1;
    Put->Visible = mClient.Width() - 2 * mWhiteSpace;
}

// ---------------------------------------------------------------------------
// Drawing

void KexTextBox::CheckBufLen(KEXINT Len)
{
    // The buffer only grows, with 8 spare characters and room for the terminator. Its old contents
    // are dropped.
    if (mBufLen < Len + 1) {
        delete[] mpBuf;
        mpBuf = new KEXCHAR[Len + 8];
        mBufLen = Len + 8;
    }
}

void KexTextBox::ClipToClient(const KexRect& Rect)
{
    // Drawing is clipped to the client less its margins, intersected with Rect and mClip. Each
    // call is paired with EndClipToClient.
    KexRect Area = mClient;
    Area -= mWhiteSpace;
    Area &= Rect;
    Area &= mClip;
    BeginDraw(Area);
}

void KexTextBox::EndClipToClient()
{
    EndDraw();
}

void KexTextBox::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    DrawFrame(!(mStyle & STYLE_TRANSPARENT));
    ClipToClient(Invalid);
    DrawAllText(Invalid);
    EndClipToClient();
    if (mpVScroll && mpHScroll) {
        FillScrollCorner(Invalid);
    }
    DrawChildren(Invalid);
    EndDraw();
}

void KexTextBox::DrawAllText(const KexRect& Invalid)
{
    if (!mpText) {
        return;
    }
    KEXINT Line = mTopLine;
    KexPoint Where(mClient.Left + mWhiteSpace - mLeftOffset, mClient.Top + mWhiteSpace);
    // Only lines that fit entirely above the bottom margin are drawn, and those outside Invalid
    // are skipped. The break below stops a zero line height from looping forever.
    while (Where.y <= mClient.Bottom - mWhiteSpace - mLineHeight + 1 && Line < mTotalLines) {
        KexRect LineRect(mClient.Left, Where.y, mClient.Right, Where.y + mLineHeight - 1);
        if (LineRect.Overlap(Invalid)) {
            DrawTextLine(Line, Where, FALSE);
        }
        Where.y = (KEXSHORT)(Where.y + mLineHeight);
        Line++;
        if (mLineHeight <= 0) {
            break;
        }
    }
}

void KexTextBox::DrawTextLine(KEXINT Line, KexPoint Where, KEXBOOL Fill)
{
    KEXINT Len = 0;
    const KEXCHAR* p = GetLineStart(Line, &Len);
    KexBrush Brush(KexResourceManager::GetColor(mColorId[2]),
                   KexResourceManager::GetColor(mColorId[0]), BRUSH_FILL, 0);
    // The buffer is sized before the early return, so it exists even for empty lines. The text is
    // copied because lines in mpText are not NUL-terminated.
    CheckBufLen(Len);
    // Fill paints the line's background for lines redrawn into a scrolled area.
    if (Fill && !(mStyle & STYLE_TRANSPARENT)) {
        KexRect Back(mClient.Left + mWhiteSpace, Where.y, mClient.Right - mWhiteSpace,
                     Where.y + mLineHeight - 1);
        Rectangle(Back, Brush);
    }
    if (!p || Len <= 0) {
        return;
    }
    for (KEXINT i = 0; i < Len; i++) {
        mpBuf[i] = p[i];
    }
    mpBuf[Len] = 0;
    KEXULONG Justify = mStyle & (JUSTIFY_RIGHT | JUSTIFY_LEFT | JUSTIFY_CENTER);
    KEXINT x = Where.x;
    // Justify is compared for equality, so combined flags fall back to left. Right justification
    // ignores mLeftOffset, centring subtracts it, and Where.x already includes it.
    if (Justify == JUSTIFY_RIGHT) {
        x = mClient.Right - TextWidth(mpBuf, Font()) - mWhiteSpace;
    } else if (Justify == JUSTIFY_CENTER) {
        x = mClient.Left + (mClient.Width() - TextWidth(mpBuf, Font())) / 2 - mLeftOffset;
    }
    // BRUSH_FILL served only the background rectangle; the text is drawn with style 0.
    Brush.Style = 0;
    DrawText(KexPoint(x, Where.y), mpBuf, Brush, Font());
}

// ---------------------------------------------------------------------------
// Scrolling

KEXINT KexTextBox::Message(const KexMessage& Mesg)
{
    if (Mesg.Type == PM_VSCROLL) {
        KEXINT n = Mesg.ExtParams[0];
        if (n == mTopLine) {
            return 0;
        }
        // ExtParams[0] is the new top line. A positive d scrolls back toward the start, moving the
        // content down by d*mLineHeight, and the child objects move with it.
        KEXINT d = mTopLine - n;
        KEXINT Shift = d * mLineHeight;
        MoveClientObjects(0, Shift, FALSE);
        mTopLine = n;
        // A jump of a page or more, or a hidden box, is simply redrawn in full.
        if (d >= mVisible || -d >= mVisible || !StatusIs(STAT_VISIBLE)) {
            Invalidate();
            return 0;
        }
        KexRect Area = mClient;
        Area -= mWhiteSpace;
        if (d > 0) {
            // Scrolling back, the moved area is limited to the rows of the whole visible lines.
            Area.Bottom = (KEXSHORT)(Area.Top + mVisible * mLineHeight);
        }
        ClipToClient(mClient);
        if (ClientShowsOnlyItself() && RectMove(Area, Area, 0, Shift)) {
            KEXINT First = d < 0 ? mTopLine + mVisible + d : mTopLine;
            KEXINT Count = d < 0 ? -d : d;
            KEXINT y = d < 0 ? Area.Top + (mVisible + d) * mLineHeight : mClient.Top + mWhiteSpace;
            for (KEXINT i = 0; i < Count; i++) {
                DrawTextLine(First + i, KexPoint(Area.Left - mLeftOffset, y), TRUE);
                y += mLineHeight;
            }
        } else {
            Invalidate();
        }
        EndClipToClient();
        return 0;
    }
    if (Mesg.Type == PM_HSCROLL) {
        KEXINT n = Mesg.ExtParams[0];
        if (n == mLeftOffset) {
            return 0;
        }
        // ExtParams[0] is the new left offset in pixels. A positive d moves the content right.
        KEXINT d = mLeftOffset - n;
        mLeftOffset = n;
        MoveClientObjects(d, 0, FALSE);
        if (!StatusIs(STAT_VISIBLE)) {
            return 0;
        }
        // Only the text area inside the margins moves, so that no glyph
        // pixels are carried into the margins; and only when nothing that
        // stays where it is (a bar or title squeezed over the client, a
        // sibling in front) shows in it, or its pixels would move too.
        KexRect Area = mClient;
        Area -= mWhiteSpace;
        Area &= mClip;
        KEXBOOL Moved = FALSE;
        // A shift of the area's whole width or more is never moved, only redrawn.
        if (d < Area.Width() && -d < Area.Width() && ClientShowsOnlyItself()) {
            BeginDraw(Area);
            Moved = RectMove(Area, Area, d, 0);
            EndDraw();
        }
        if (!Moved) {
            Invalidate();
            return 0;
        }
        KexRect Strip = Area;
        // The uncovered strip lies on the left when moving right. Example: area 2..197 and d 10
        // give the strip 2..11.
        if (d > 0) {
            Strip.Right = (KEXSHORT)(Strip.Left + d - 1);
        } else {
            Strip.Left = (KEXSHORT)(Strip.Right + d + 1);
        }
        Draw(Strip);
        return 0;
    }
    return KexWindow::Message(Mesg);
}

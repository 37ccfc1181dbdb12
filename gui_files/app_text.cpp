/*
 * Draws string-table words over widgets, with an optional shadow, a one-pixel outline and a fill
 * that is either one colour or a blend from the top of the letters to their bottom, and provides
 * three widgets that hold such captions. DrawCaption is the shared painter: it finds the string
 * and font, takes the small font when the words are too wide, places them by centre or left edge
 * against the baseline, then paints shadow, outline and fill in that order so the fill ends on
 * top. caption_icon and caption_button keep up to six captions, each tied to a picture id, and
 * draw only those whose picture is on show, after their base class has drawn the picture;
 * caption_label draws one caption on its own. All three repaint on a language or resource change,
 * so the words follow the new table.
 */
#include "gui_files/app_text.h"

#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"

namespace {

// Rows of the letters that share one colour of a fill that runs from top
// to bottom.
const KEXINT GRADIENT_BAND = 2;

// Blends the low three bytes of a and b by Num/Den with integer division; e.g. ca 255, cb 200, Num
// 5, Den 15 gives 255 + (-55*5)/15 = 255 - 18 = 237.
KEXCOLOR Mix(KEXCOLOR a, KEXCOLOR b, KEXINT Num, KEXINT Den)
{
    // The alpha byte is always opaque; the loop covers only shifts 0, 8 and 16.
    KEXCOLOR c = 0xFF000000u;
    for (KEXUINT Shift = 0; Shift <= 16; Shift += 8) {
        KEXINT ca = (KEXINT)((a >> Shift) & 0xFF);
        KEXINT cb = (KEXINT)((b >> Shift) & 0xFF);
        c |= (KEXCOLOR)(ca + (cb - ca) * Num / Den) << Shift;
    }
    return c;
}

}  // namespace

void DrawCaption(KexThing* pThing, const KexRect& Invalid, const app_caption& Caption, KEXINT dy,
                 const KEXCHAR* pText)
{
    // Text given by the caller wins over the caption's string id.
    if (!pText) {
        pText = KexResourceManager::LookupString(Caption.StringId);
    }
    const KexFont* pFont = KexResourceManager::GetFont(Caption.FontId);
    // Without words or a font nothing is drawn.
    if (!pText || !pFont) {
        return;
    }
    KEXINT Width = pThing->TextWidth(pText, pFont);
    // The small font is tried only when MaxWidth is non-zero and exceeded and a small font is
    // named; if it cannot be loaded, the words stay in FontId however wide.
    if (Caption.MaxWidth && Width > Caption.MaxWidth && Caption.SmallFontId) {
        const KexFont* pSmall = KexResourceManager::GetFont(Caption.SmallFontId);
        if (pSmall) {
            pFont = pSmall;
            Width = pThing->TextWidth(pText, pFont);
        }
    }
    const KexRect& r = pThing->GetReal();
    // At is the top-left of the letters: Baseline less the ascent, e.g. Baseline 64, dy 4, Ascent
    // 13 puts the top 55 rows below the thing's top.
    KexPoint At(Caption.Left ? r.Left + Caption.x : r.Left + Caption.x - Width / 2,
                r.Top + Caption.Baseline + dy - pFont->Ascent);
    // Shadow and Outline of 0 mean none, so a colour value of 0 cannot be drawn as either.
    if (Caption.Shadow) {
        KexBrush Shadow(Caption.Shadow, 0, 0, 1);
        pThing->DrawText(KexPoint(At.x, At.y + Caption.ShadowDy), pText, Shadow, pFont);
    }
    if (Caption.Outline) {
        KexBrush Outline(Caption.Outline, 0, 0, 1);
        // Only the four direct neighbours, no diagonals.
        static const KEXINT Around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (KEXINT i = 0; i < 4; i++) {
            pThing->DrawText(KexPoint(At.x + Around[i][0], At.y + Around[i][1]), pText, Outline,
                             pFont);
        }
    }
    // Top equal to Bottom: one pass in one colour.
    if (Caption.Top == Caption.Bottom) {
        KexBrush Fill(Caption.Top, 0, 0, 1);
        pThing->DrawText(At, pText, Fill, pFont);
        return;
    }
    // A fill from top to bottom: the words once per band of rows, each band
    // clipped to its rows and in its colour.
    const KEXINT Rows = pFont->CharHeight;
    for (KEXINT Row = 0; Row < Rows; Row += GRADIENT_BAND) {
        // Each band spans the thing's full width and is cut to Invalid; bands outside the repaint
        // area are skipped.
        KexRect Band(r.Left, At.y + Row, r.Right, At.y + Row + GRADIENT_BAND - 1);
        Band &= Invalid;
        if (Band.Left > Band.Right || Band.Top > Band.Bottom) {
            continue;
        }
        // Each band takes the colour of its first row: with CharHeight 20, row 0 is Top and row 18
        // is 18/19 of the way to Bottom; Rows of 1 avoids a division by zero.
        KexBrush Fill(Mix(Caption.Top, Caption.Bottom, Row, Rows > 1 ? Rows - 1 : 1), 0, 0, 1);
        // The clip to Band lets the whole text, drawn at the same point each time, show only this
        // band's rows.
        pThing->BeginDraw(Band);
        pThing->DrawText(At, pText, Fill, pFont);
        pThing->EndDraw();
    }
}

// ---- caption_icon ----------------------------------------------------------------

caption_icon::caption_icon(const KexRect& Where, KEXUINT BitmapId, KEXUSHORT Id, KEXULONG Style)
    : KexIcon(Where, BitmapId, Id, Style), mCount(0)
{
}

void caption_icon::AddCaption(KEXUINT BitmapId, const app_caption& Caption)
{
    // Captions beyond MAX_CAPTIONS are dropped without notice.
    if (mCount < MAX_CAPTIONS) {
        mOver[mCount] = BitmapId;
        mCaptions[mCount++] = Caption;
    }
}

void caption_icon::SetCaptionText(KEXUINT BitmapId, KEXUINT StringId)
{
    // Every caption over BitmapId changes, not just the first.
    for (KEXINT i = 0; i < mCount; i++) {
        if (mOver[i] == BitmapId) {
            mCaptions[i].StringId = StringId;
        }
    }
    Invalidate();
}

void caption_icon::Draw(const KexRect& Invalid)
{
    KexIcon::Draw(Invalid);
    BeginDraw(Invalid);
    for (KEXINT i = 0; i < mCount; i++) {
        // A caption tied to 0 is drawn over whatever picture is shown.
        if (mOver[i] == 0 || mOver[i] == GetIcon()) {
            DrawCaption(this, Invalid, mCaptions[i], 0);
        }
    }
    EndDraw();
}

KEXINT caption_icon::Message(const KexMessage& Mesg)
{
    // The message still goes on to KexIcon after the repaint request.
    if (Mesg.Type == PM_LANGUAGE_CHANGE || Mesg.Type == PM_RESOURCE_CHANGE) {
        Invalidate();
    }
    return KexIcon::Message(Mesg);
}

// ---- caption_button --------------------------------------------------------------

caption_button::caption_button(const KexRect& Rect, KEXUINT NormalBmp, KEXUINT PressedBmp,
                               KEXUSHORT Id, KEXULONG Style)
    : KexBitmapButton(Rect, NormalBmp, PressedBmp, NormalBmp, Id, Style), mCount(0)
{
    // Empty text: Draw uses the captions' string ids until SetText gives words.
    mText[0] = 0;
}

void caption_button::AddCaption(KEXUINT BitmapId, const app_caption& Caption, KEXINT dy)
{
    if (mCount < MAX_CAPTIONS) {
        mOver[mCount] = BitmapId;
        mDy[mCount] = dy;
        mCaptions[mCount++] = Caption;
    }
}

void caption_button::SetText(const KEXCHAR* pText)
{
    KEXINT i = 0;
    // At most MAX_TEXT characters are copied; mText has room for the terminator; null or empty
    // clears it.
    for (; pText && pText[i] && i < MAX_TEXT; i++) {
        mText[i] = pText[i];
    }
    mText[i] = 0;
    Invalidate();
}

KEXUINT caption_button::Shown() const
{
    // As KexBitmapButton::Draw chooses.
    if (!(mStyle & STYLE_ENABLED)) {
        // The order of these tests sets the precedence: disabled, pressed, current or focused,
        // normal.
        return mBmpIds[PBMI_DISABLED];
    }
    if (mStyle & BTN_PRESSED) {
        return mBmpIds[PBMI_PRESSED];
    }
    if (StatusIs(STAT_CURRENT) || (mStyle & BTN_FOCUSED)) {
        return mBmpIds[PBMI_FOCUS];
    }
    return mBmpIds[PBMI_NORMAL];
}

void caption_button::Draw(const KexRect& Invalid)
{
    KexBitmapButton::Draw(Invalid);
    KEXUINT Bitmap = Shown();
    BeginDraw(Invalid);
    for (KEXINT i = 0; i < mCount; i++) {
        if (mOver[i] == 0 || mOver[i] == Bitmap) {
            // Given text is used only by captions with StringId 0; otherwise null lets DrawCaption
            // look up the string.
            DrawCaption(this, Invalid, mCaptions[i], mDy[i],
                        mCaptions[i].StringId == 0 && mText[0] ? mText : NULL);
        }
    }
    EndDraw();
}

KEXINT caption_button::Message(const KexMessage& Mesg)
{
    if (Mesg.Type == PM_LANGUAGE_CHANGE || Mesg.Type == PM_RESOURCE_CHANGE) {
        Invalidate();
    }
    return KexBitmapButton::Message(Mesg);
}

// ---- caption_label ---------------------------------------------------------------

caption_label::caption_label(const KexRect& Where, const app_caption& Caption)
    : KexThing(Where, 0, FRAME_NONE | STYLE_TRANSPARENT), mCaption(Caption)
{
    // A label takes neither taps nor focus, so touches reach what lies beneath.
    RemoveStatus(STAT_ACCEPTS_POINTER | STAT_ACCEPTS_FOCUS);
}

void caption_label::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    DrawCaption(this, Invalid, mCaption, 0);
    EndDraw();
}

KEXINT caption_label::Message(const KexMessage& Mesg)
{
    if (Mesg.Type == PM_LANGUAGE_CHANGE || Mesg.Type == PM_RESOURCE_CHANGE) {
        Invalidate();
    }
    return KexThing::Message(Mesg);
}

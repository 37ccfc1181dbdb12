// KexTextButton: face, border and a text placed by the justification bits.
#include "widgets/KexTextButton.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"

KexTextButton::KexTextButton(const KexRect& Rect, KEXUINT StringId, KEXUSHORT Id, KEXULONG Style)
    : KexButton(Rect, StringId, Id, Style, FID_TBUTTON)
{
    mType = OBJ_TEXT_BUTTON;
}

KexTextButton::KexTextButton(const KexRect& Rect, const KEXCHAR* pText, KEXUSHORT Id,
                             KEXULONG Style)
    : KexButton(Rect, 0, Id, Style, FID_TBUTTON)
{
    mType = OBJ_TEXT_BUTTON;
    // The base is built with string id 0, so this text comes only from pText, through DataSet.
    DataSet(pText);
}

void KexTextButton::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    DrawFace(Invalid);
    if (mpText) {
        // Slot 2 is the normal text colour. Disabled wins over focused, and focused over pressed,
        // so an enabled button that is both focused and pressed takes slot 4.
        KEXUINT ColorIndex = 2;
        if (!(mStyle & STYLE_ENABLED)) {
            ColorIndex = 5;
        } else if (mStyle & BTN_FOCUSED) {
            ColorIndex = 4;
        } else if (mStyle & BTN_PRESSED) {
            ColorIndex = 3;
        }
        KEXCOLOR Color = KexResourceManager::GetColor(mExtColorIDs[ColorIndex]);
        KEXINT Width = TextWidth(mpText, Font());
        KEXINT Height = TextHeight(Font());
        KEXINT x;
        // Left and right justification keep 3 pixels from the client edge, and neither bit centres
        // the text. Centred text 40 wide in a client 100 wide starts at Left + 30.
        if (mStyle & JUSTIFY_LEFT) {
            x = mClient.Left + 3;
        } else if (mStyle & JUSTIFY_RIGHT) {
            x = mClient.Right - 3 - Width;
        } else {
            x = mClient.Left + (mClient.Width() - Width) / 2;
        }
        KEXINT y = mClient.Top;
        // A text taller than the client starts at its top, not above it.
        if (Height <= mClient.Height()) {
            y = mClient.Top + (mClient.Height() - Height) / 2;
        }
        // A pressed button shifts its text one pixel down and right.
        if (mStyle & BTN_PRESSED) {
            x++;
            y++;
        }
        KexBrush Brush(Color, 0, 0, 1);
        DrawText(KexPoint(x, y), mpText, Brush, Font());
        // On a two-colour screen a disabled text is marked by a line through the client's vertical
        // middle, as wide as the text.
        if (!(mStyle & STYLE_ENABLED) && Screen()->NumColors() == 2) {
            KEXINT yc = (mClient.Top + mClient.Bottom) / 2;
            Line(x, yc, x + Width, yc, Brush);
        }
    }
    DrawChildren(Invalid);
    EndDraw();
}

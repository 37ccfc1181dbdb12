// The calibration message window: a raised dialog with the title
// "Calibrating Touch Screen" and a centred, word-wrapped prompt that flashes
// once each time it changes. The texts are those of
// KexTouchDevice::CalibrationText, in the current language.
#ifndef KEX_TOUCHDRV_TOUCHMESGWIN_H
#define KEX_TOUCHDRV_TOUCHMESGWIN_H

#include "resources/KexResourceIds.h"
#include "widgets/KexDialog.h"

class KexTextBox;

// Outer size of the window, less one.
const KEXINT TOUCH_MESG_WIN_WIDTH = 201;
const KEXINT TOUCH_MESG_WIN_HEIGHT = 120;
// Longest prompt the text box keeps.
const KEXINT TOUCH_MESG_MAX_CHARS = 1000;
// How long a new prompt shows in its flash colour, in milliseconds.
const KEXINT TOUCH_MESG_FLASH_MS = 100;

class TouchMesgWin : public KexDialog {
public:
    TouchMesgWin(KEXINT left, KEXINT top);
    ~TouchMesgWin() override {}

    // Shows a new prompt and flashes it once (runs in the touch task; waits
    // for the flash).
    void SetText(const char* text);
    // The same for a 16-bit text, flashing in the colour FlashId and then
    // settling on SettleId (a refusal flashes red and stays yellow).
    void SetText(const KEXCHAR* pText, KEXUINT FlashId = CID_LIGHTBLUE,
                 KEXUINT SettleId = CID_WHITE);

    KexTextBox* TextBox() const { return mpTextBox; }

protected:
    KexTextBox* mpTextBox;
};

#endif  // KEX_TOUCHDRV_TOUCHMESGWIN_H

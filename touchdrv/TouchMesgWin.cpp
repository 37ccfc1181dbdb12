// The calibration message window and its texts.
#include "touchdrv/TouchMesgWin.h"

#include "platform/kex_platform.h"
#include "resources/KexResourceManager.h"
#include "rtos/KexRtos.h"
#include "touchdrv/KexTouchDevice.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTitle.h"

const char TouchCalMesg[] = "Calibrating Touch Screen";
const char TouchCalPrompt1[] = "Touch the target in the upper-left screen corner";
const char TouchCalPrompt2[] = "Touch the target in the upper-right screen corner";
const char TouchCalPrompt3[] = "Touch the target in the lower-right screen corner";
const char TouchCalPrompt4[] = "Touch the target in the lower-left screen corner";
const char TouchCalCheckPrompt[] = "To check, touch the target in the middle of the screen";
const char TouchCalTooClose[] = "Not taken: too close to the last target. Touch the target shown now";
const char TouchCalBadSet[] = "Not taken: the four touches do not fit the targets. Again from the upper left";
const char TouchCalCheckMissed[] = "The check touch missed its target. Again from the upper left";

namespace {

// A 16-bit copy of an 8-bit text; the caller frees it with delete[].
KEXCHAR* WideCopy(const char* pText)
{
    // One element more than the text's length, for the terminator.
    KEXCHAR* pWide = new KEXCHAR[KexStrLen(pText) + 1];
    KexStrCpy(pWide, pText);
    return pWide;
}

// Indexed by KexCalibrationText, so the order must stay that of the enum.
const char* const BuiltInTexts[KEX_CAL_TEXTS] = {
    TouchCalMesg,        TouchCalPrompt1,  TouchCalPrompt2, TouchCalPrompt3,     TouchCalPrompt4,
    TouchCalCheckPrompt, TouchCalTooClose, TouchCalBadSet,  TouchCalCheckMissed,
};

// The built-in texts in 16 bits, made once.
KEXCHAR BuiltInWide[KEX_CAL_TEXTS][96];

// Zero until SetCalibrationTexts is called, so every text starts as the built-in one.
KEXUINT TextIds[KEX_CAL_TEXTS];

}  // namespace

void KexTouchDevice::SetCalibrationTexts(const KEXUINT* pIds)
{
    for (KEXINT i = 0; i < KEX_CAL_TEXTS; i++) {
        // A null table resets every id to 0; otherwise pIds must hold KEX_CAL_TEXTS entries.
        TextIds[i] = pIds ? pIds[i] : 0;
    }
}

const KEXCHAR* KexTouchDevice::CalibrationText(KEXINT Which)
{
    // An index outside the enum gets NULL rather than reading past the tables.
    if (Which < 0 || Which >= KEX_CAL_TEXTS) {
        return NULL;
    }
    // An id of 0 skips the lookup; a lookup that finds nothing also falls through to the built-in
    // text.
    const KEXCHAR* pText = TextIds[Which] ? KexResourceManager::LookupString(TextIds[Which]) : NULL;
    if (pText) {
        return pText;
    }
    // The wide copy is made on first use: an empty first character marks one not yet made. Each
    // built-in text must fit in 95 characters plus the terminator.
    if (!BuiltInWide[Which][0]) {
        KexStrCpy(BuiltInWide[Which], BuiltInTexts[Which]);
    }
    return BuiltInWide[Which];
}

TouchMesgWin::TouchMesgWin(KEXINT left, KEXINT top) : KexDialog(0, NULL, FRAME_RAISED)
{
    mReal.Set(left, top, left + TOUCH_MESG_WIN_WIDTH, top + TOUCH_MESG_WIN_HEIGHT);
    mClient = mReal;
    mClip = mReal;
    InitClient();

    Add(new KexTitle(KexTouchDevice::CalibrationText(KEX_CAL_TITLE), STYLE_COPY_TEXT), TRUE);
    AddStatus(STAT_MOVEABLE);

    // The box sits 6 pixels in from each side and 36 below the top, under the title.
    mpTextBox = new KexTextBox(KexRect(left + 6, top + 36, left + 193, top + 111), 0, 0,
                               STYLE_COPY_TEXT | TB_WORD_WRAP | JUSTIFY_CENTER | FRAME_RECESSED,
                               TOUCH_MESG_MAX_CHARS);
    // Calibration asks for the upper-left corner first, so the window opens with that prompt.
    mpTextBox->DataSet(KexTouchDevice::CalibrationText(KEX_CAL_UPPER_LEFT));
    Add(mpTextBox, TRUE);
}

void TouchMesgWin::SetText(const char* text)
{
    KEXCHAR* pText = WideCopy(text);
    SetText(pText);
    delete[] pText;
}

void TouchMesgWin::SetText(const KEXCHAR* pText, KEXUINT FlashId, KEXUINT SettleId)
{
    EnterCriticalSection();
    mpTextBox->DataSet(pText);
    mpTextBox->SetColor(0, FlashId);
    mpTextBox->Invalidate();
    ExitCriticalSection();
    // The pause is outside the critical section so that the GUI task can draw the flash colour
    // before it settles.
    _time_delay(TOUCH_MESG_FLASH_MS);
    EnterCriticalSection();
    mpTextBox->SetColor(0, SettleId);
    mpTextBox->Invalidate();
    ExitCriticalSection();
}

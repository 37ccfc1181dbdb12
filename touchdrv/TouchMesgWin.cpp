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

namespace {

// A 16-bit copy of an 8-bit text; the caller frees it with delete[].
KEXCHAR* WideCopy(const char* pText)
{
    KEXCHAR* pWide = new KEXCHAR[KexStrLen(pText) + 1];
    KexStrCpy(pWide, pText);
    return pWide;
}

}  // namespace

TouchMesgWin::TouchMesgWin(KEXINT left, KEXINT top) : KexDialog(0, NULL, FRAME_RAISED)
{
    mReal.Set(left, top, left + TOUCH_MESG_WIN_WIDTH, top + TOUCH_MESG_WIN_HEIGHT);
    mClient = mReal;
    mClip = mReal;
    InitClient();

    KEXCHAR* pText = WideCopy(TouchCalMesg);
    Add(new KexTitle(pText, STYLE_COPY_TEXT), TRUE);
    delete[] pText;
    AddStatus(STAT_MOVEABLE);

    mpTextBox = new KexTextBox(KexRect(left + 6, top + 36, left + 193, top + 111), 0, 0,
                               STYLE_COPY_TEXT | TB_WORD_WRAP | JUSTIFY_CENTER | FRAME_RECESSED,
                               TOUCH_MESG_MAX_CHARS);
    pText = WideCopy(TouchCalPrompt1);
    mpTextBox->DataSet(pText);
    delete[] pText;
    Add(mpTextBox, TRUE);
}

void TouchMesgWin::SetText(const char* text)
{
    KEXCHAR* pText = WideCopy(text);
    EnterCriticalSection();
    mpTextBox->DataSet(pText);
    mpTextBox->SetColor(0, CID_LIGHTBLUE);
    mpTextBox->Invalidate();
    ExitCriticalSection();
    delete[] pText;
    _time_delay(TOUCH_MESG_FLASH_MS);
    EnterCriticalSection();
    mpTextBox->SetColor(0, CID_WHITE);
    mpTextBox->Invalidate();
    ExitCriticalSection();
}

/*
 * Stores the touch poll count when a screen is built and compares each control click's press poll
 * against it plus the guard.
 */
#include "gui_files/app_screen.h"

#include "touchdrv/KexTouchDevice.h"

namespace {

KexTouchDevice* Touch()
{
    return static_cast<KexTouchDevice*>(KexThing::TouchDevice());
}

}  // namespace

app_screen::app_screen(const KexRect& Rect, KEXULONG Style)
    : KexWindow(Rect, Style), mShownPoll(Touch() ? Touch()->Polls() : 0)
{
}

KEXBOOL app_screen::EarlyTap(const KexMessage& Mesg) const
{
    if (Mesg.Type < 0x8000 || (Mesg.Type & 0xF) != PSF_CLICKED || !Mesg.pSource || !Touch()) {
        return FALSE;
    }
    // Example: shown at poll 100, a press beginning at poll 106 is early, one at 107 is not.
    return Touch()->PressPoll() <= mShownPoll + APP_TAP_GUARD_POLLS;
}

// The base of the demo's screens: a window that takes no tap that began
// before the player could see it, such as the second tap of a double tap
// whose first tap opened it (the about screen's Back button lies under the
// games' info button, the title screen's buttons under the games' exit
// button).
#ifndef KEX_GUI_FILES_APP_SCREEN_H
#define KEX_GUI_FILES_APP_SCREEN_H

#include "widgets/KexWindow.h"

// Touch polls (50 ms each) after a screen is shown during which a tap that
// begins is taken as begun before it: a player sees a new screen and moves
// to it in no less than a reaction time.
const KEXULONG APP_TAP_GUARD_POLLS = 6;

class app_screen : public KexWindow {
public:
    app_screen(const KexRect& Rect, KEXULONG Style);

protected:
    // TRUE when Mesg is the clicked signal of one of this screen's controls
    // made by a tap that began before the screen was shown (or within the
    // guard after): the screen ignores it. Signals that no control sent
    // (the computer's moves) are never early.
    KEXBOOL EarlyTap(const KexMessage& Mesg) const;

private:
    KEXULONG mShownPoll;
};

#endif  // KEX_GUI_FILES_APP_SCREEN_H

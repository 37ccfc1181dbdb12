// The about screen: a text, the logo and a Back button, run modally over a
// game.
#ifndef KEX_GUI_FILES_ABOUT_SCR_H
#define KEX_GUI_FILES_ABOUT_SCR_H

#include "gui_files/app_screen.h"

class about_scr : public app_screen {
public:
    enum ChildIds {
        BACK_BUTTON = 1,
        TORBA_LOGO = 2,
        ABOUT_TEXT_BOX = 3
    };

    about_scr();
    ~about_scr() override;

    KEXINT Message(const KexMessage& Mesg) override;
};

// Adds an about screen to the presentation manager and runs it modally until
// its Back button closes it.
void RunAboutScreen();

#endif  // KEX_GUI_FILES_ABOUT_SCR_H

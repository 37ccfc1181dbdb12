// The title screen: the game menu shown after start-up and after a game's
// exit button.
#ifndef KEX_GUI_FILES_TITLE_SCR_H
#define KEX_GUI_FILES_TITLE_SCR_H

#include "gui_files/app_screen.h"

class title_scr : public app_screen {
public:
    enum ChildIds {
        KEX_TITLE = 1,
        TORBA_LOGO = 2,
        GOTO_TILT = 3,
        GOTO_C4 = 4,
        GOTO_TTT = 5,
        LANGUAGE_BUTTON = 6
    };

    title_scr(KEXINT L, KEXINT T);
    ~title_scr() override;

    KEXINT Message(const KexMessage& Mesg) override;

private:
    // Shows the current language's name on the language key.
    void ShowLanguage();
    class caption_button* mpLanguage;
    // Adds Next to this screen's parent and leaves; returns Id.
    KEXINT ReplaceWith(KexThing* pNext, KEXINT Id);
};

#endif  // KEX_GUI_FILES_TITLE_SCR_H

// The settings screen, the application the guide grows from Kex's template:
// a language switch, a brightness slider with a preview the pen drags, a
// list of start screens, and a dialog that asks before it resets them.
#ifndef SETTINGS_SCREEN_H
#define SETTINGS_SCREEN_H

#include "core/kex.h"

// The ids of settings.kxr, from the names in assets/settings.json.
#include "settings_ids.h"

class KexListBox;
class KexSlider;
class KexTextBox;
class preview_chip;

// [guide:settings-class]
class settings_screen : public KexWindow {
public:
    enum ChildIds {
        TITLE = 1,
        LANGUAGE = 2,
        ENGLISH = 3,  // the language buttons, in the order of the manifest's languages
        GERMAN = 4,
        BRIGHTNESS_TEXT = 5,
        BRIGHTNESS = 6,
        PREVIEW = 7,
        START_TEXT = 8,
        START = 9,
        RESET = 10,
        CONFIRM = 11
    };
    // What the settings start as, and go back to on a reset.
    enum Defaults { START_BRIGHTNESS = 60, START_SCREEN = 0 };

    settings_screen();

    KEXINT Message(const KexMessage& Mesg) override;

    KEXINT Brightness() const;
    KEXINT StartScreen() const;

private:
    void ShowBrightness();
    void AskToReset();
    void Reset();

    KexTextBox*   pBRIGHTNESS_TEXT;
    KexSlider*    pBRIGHTNESS;
    preview_chip* pPREVIEW;
    KexListBox*   pSTART;
};
// [/guide:settings-class]

// The task list, the GUI task and the start-up hook (settings_main.cpp).
void settings_initialize(KexPresentationManager* pPresentation);
void settings_task(uint_32 Param);
extern TASK_TEMPLATE_STRUCT settings_template_list[];

#endif  // SETTINGS_SCREEN_H

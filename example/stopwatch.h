// The example application: one screen, a stopwatch. It shows how a screen of
// one's own is built on the library: a window that owns its widgets, answers
// their signals in Message, keeps time with a timer of the timer manager and
// takes its picture, font, colour and texts from a resource file of its own
// (example.kxr on the SD card).
#ifndef KEX_EXAMPLE_STOPWATCH_H
#define KEX_EXAMPLE_STOPWATCH_H

#include "platform/kex_platform.h"
#include "widgets/KexWindow.h"

class KexTextBox;
class KexTextButton;

// [guide:resource-ids]
// The ids of example.kxr, from the names its manifest gives them: kxrc
// writes this header (example/assets/example_ids.h in the build tree).
#include "example/assets/example_ids.h"
// [/guide:resource-ids]

// [guide:custom-thing]
// A thing that draws itself: sixty ticks, one a second, of which the first
// Seconds are lit. It owns no children and takes no input.
class seconds_bar : public KexThing {
public:
    seconds_bar(const KexRect& Rect, KEXUSHORT Id);

    void Draw(const KexRect& Invalid) override;
    void SetSeconds(KEXINT Seconds);

private:
    KEXINT mSeconds;
};
// [/guide:custom-thing]

// [guide:screen-class]
class stopwatch_scr : public KexWindow {
public:
    // Ids of the children: each button's clicked signal carries its id.
    enum ChildIds {
        PICTURE = 1,
        TITLE = 2,
        DISPLAY = 3,
        START_STOP = 4,
        RESET = 5,
        SECONDS = 6
    };
    // Id of the timer that counts tenths of a second.
    enum TimerIds { TENTHS_TIMER = 1 };

    stopwatch_scr();
    ~stopwatch_scr() override;

    KEXINT Message(const KexMessage& Mesg) override;

    // Tenths of a second counted so far, and whether the watch runs.
    KEXINT  Tenths() const { return mTenths; }
    KEXBOOL Running() const { return mRunning; }

private:
    void ShowTime();
    void SetRunning(KEXBOOL Run);

    KexTextBox*    pDISPLAY;
    KexTextButton* pSTART_STOP;
    seconds_bar*   pSECONDS;
    KEXINT         mTenths;
    KEXBOOL        mRunning;
};
// [/guide:screen-class]

// Writes Tenths as "M:SS.T" (minutes without a bound) into Out, which has
// room for 16 characters.
void ExampleFormatTime(KEXINT Tenths, KEXCHAR* Out);

// The example's start-up: loads example.kxr from the card and shows the
// stopwatch. Its GUI task and task list (kexsim --example runs them).
void ExampleInitialize(KexPresentationManager* pPresentation);
void ExampleTaskMain(uint_32 Param);
extern TASK_TEMPLATE_STRUCT Example_template_list[];

#endif  // KEX_EXAMPLE_STOPWATCH_H

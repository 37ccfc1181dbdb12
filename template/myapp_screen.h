// The screen of myapp: a title, a button, and how often it was tapped.
#ifndef MYAPP_SCREEN_H
#define MYAPP_SCREEN_H

#include "core/kex.h"

// The ids of myapp.kxr, from the names in assets/myapp.json.
#include "myapp_ids.h"

class KexTextBox;

class myapp_screen : public KexWindow {
public:
    // Ids of the children: a button's clicked signal carries its id.
    enum ChildIds { TITLE = 1, TAPS = 2, COUNT = 3, TAP = 4 };

    myapp_screen();

    KEXINT Message(const KexMessage& Mesg) override;
    KEXINT Taps() const { return mTaps; }

private:
    void ShowTaps();

    KexTextBox* pCOUNT;
    KEXINT      mTaps;
};

// The task list, the GUI task and the start-up hook (myapp_main.cpp).
void myapp_initialize(KexPresentationManager* pPresentation);
void myapp_task(uint_32 Param);
extern TASK_TEMPLATE_STRUCT myapp_template_list[];

#endif  // MYAPP_SCREEN_H

// The GUI task of an application whose start-up hook is KexAppInitialize.
// Kept apart from the rest of the GUI task so that a program with a hook of
// its own (KexRunGuiTask(MyHook)) links without defining KexAppInitialize.
#include "rtos/KexRtos.h"

void KexTaskMain(uint_32 Param)
{
    KexRunGuiTask(KexAppInitialize);
}

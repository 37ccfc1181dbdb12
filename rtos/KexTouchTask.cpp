// The touch task: creates the board's touch device, calibrates it and runs
// its polling loop for good.
#include "rtos/KexRtos.h"
#include "core/KexThing.h"
#include "touchdrv/KexTouchDevice.h"

void KexTouchTask(uint_32 Param)
{
    KexTouchDevice* pTouch = static_cast<KexTouchDevice*>(CreateKexTouchDevice());
    KexThing::SetTouchDevice(pTouch);
    pTouch->Initialize();
    pTouch->Calibrate();
    pTouch->Run();
}

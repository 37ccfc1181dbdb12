// Change messages of the resource manager: posted to the presentation
// manager through the global message queue.
#include "resources/KexResourceManager.h"

#include "core/KexPresentationManager.h"
#include "core/KexThing.h"
#include "rtos/KexRtos.h"

void KexResourceManager::PostChange(KEXUSHORT Type)
{
    KexMessageQueue* pQueue = KexThing::MessageQueue();
    KexPresentationManager* pPresentation = KexThing::Presentation();
    if (!pQueue || !pPresentation) {
        return;  // nothing is on screen yet that could react
    }
    KexMessage Mesg(static_cast<KexThing*>(pPresentation), Type);
    Mesg.pSource = nullptr;
    Mesg.Param = 0;
    Mesg.ExtParams[0] = Mesg.ExtParams[1] = 0;
    if (!pQueue->Push(&Mesg)) {
        // A full queue does not lose the change: the GUI task delivers it
        // before it dispatches or draws again.
        pPresentation->DeliverLater(Type);
    }
}

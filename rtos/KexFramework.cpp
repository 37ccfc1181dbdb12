// The framework: the five process-wide services, created and destroyed in
// a fixed order and published through the static accessors of KexThing.
#include "rtos/KexRtos.h"
#include "core/KexPresentationManager.h"
#include "core/KexTimerManager.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"

// Each service is published through KexThing as soon as it exists. The resource manager starts
// before the queue and the presentation manager, so a PostChange made during its start-up finds no
// queue and returns without posting.
void KexCreateFramework(const KexRect& Rect)
{
    KexThing::SetScreenPtr(CreateKexScreen(Rect));
    KexResourceManager::Initialize();
    KexThing::SetMessageQueuePtr(new KexMessageQueue);
    KexThing::SetPresentationManagerPtr(new KexPresentationManager(Rect));
    KexThing::SetTimerManager(new KexTimerManager);
}

void KexDestroyFramework()
{
    // Resources go first, while the queue and presentation manager still exist. Every pointer is
    // reset to NULL after its delete, so a later accessor call reads NULL instead of a freed
    // object.
    KexResourceManager::destroyall();
    if (KexThing::Presentation()) {
        delete KexThing::Presentation();
        KexThing::SetPresentationManagerPtr(NULL);
    }
    if (KexThing::MessageQueue()) {
        delete KexThing::MessageQueue();
        KexThing::SetMessageQueuePtr(NULL);
    }
    if (KexThing::Screen()) {
        delete KexThing::Screen();
        KexThing::SetScreenPtr(NULL);
    }
    if (KexThing::TimerManager()) {
        delete KexThing::TimerManager();
        KexThing::SetTimerManager(NULL);
    }
}

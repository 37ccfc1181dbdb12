// KexTimerManager: software timers per (thing, timer id), counted in ticks
// of the timer task. Expiries arrive as PM_TIMER messages with the id in
// Param.
#ifndef KEX_CORE_KEXTIMERMANAGER_H
#define KEX_CORE_KEXTIMERMANAGER_H

#include "core/KexTypes.h"

class KexTimerManager {
public:
    struct KexTimer {
        KexTimer(KexTimer* pNext, KexThing* pWho, KEXUSHORT Id, KEXLONG Cnt, KEXLONG Res)
            : mpNext(pNext), mpTarget(pWho), Count(Cnt), Reset(Res), TimerId(Id) {}
        KexTimer*  mpNext;
        KexThing*  mpTarget;
        KEXLONG    Count;
        KEXLONG    Reset;
        KEXUSHORT  TimerId;
    };

    KexTimerManager();
    ~KexTimerManager();

    void SetTimer(KexThing* Who, KEXUSHORT Id, KEXLONG Count, KEXLONG Reset);
    void KillTimer(KexThing* Who, KEXUSHORT Id, KEXBOOL Purge);
    void TimerTick();

    const KexTimer* TimerList() const { return mpTimerList; }
    static KEXUINT Ticks() { return mKexTimerTick; }

private:
    KexTimer* mpTimerList;
    static KEXUINT mKexTimerTick;

    KexTimerManager(const KexTimerManager&);
    KexTimerManager& operator=(const KexTimerManager&);
};

#endif  // KEX_CORE_KEXTIMERMANAGER_H

// A program of one's own: its GUI task runs KexRunGuiTask with its own
// start-up hook. This file defines no KexAppInitialize: that the test links
// at all is half of what it shows. The other half: the hook runs, its
// screen lives, and the system ends when the screen leaves.
#include <gtest/gtest.h>

#include "board/devices.h"
#include "board/kernel.h"
#include "core/kex.h"

// The touch task has no finger in this test: it waits for good.
void KexTouchTask(uint_32)
{
    _task_block();
}

namespace {

struct Seen {
    int hooks = 0;
    int timers = 0;
    bool screenDeleted = false;
} gSeen;

// The program's only screen: it leaves after two ticks, which ends the
// message loop (the last top-level thing is gone).
class own_screen : public KexWindow {
public:
    own_screen() : KexWindow(KexRect(0, 0, 479, 271), FRAME_NONE) { SetColor(0, CID_GREEN); }
    ~own_screen() override { gSeen.screenDeleted = true; }
    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == PM_TIMER && Mesg.pTarget == this) {
            gSeen.timers++;
            Destroy(this);
            return 0;
        }
        return KexWindow::Message(Mesg);
    }
};

void OwnInitialize(KexPresentationManager* pPresentation)
{
    gSeen.hooks++;
    own_screen* pScreen = new own_screen();
    pPresentation->Add(pScreen, TRUE);
    pScreen->SetTimer(1, 2, 0);
}

void OwnTaskMain(uint_32)
{
    KexRunGuiTask(OwnInitialize);
}

TEST(OwnApplication, LinksWithoutTheDemosHookAndRunsItsOwn)
{
    static TASK_TEMPLATE_STRUCT list[] = {
        {1, OwnTaskMain, 8192, 9, "KexTask", MQX_AUTO_START_TASK, 0, 0},
        {0, nullptr, 0, 0, nullptr, 0, 0, 0},
    };
    gSeen = Seen();
    kexsim::Kernel k;
    kexsim::RunResult r = k.Run(list);
    EXPECT_EQ(kexsim::Stop::Exit, r.reason) << r.message;
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ(1, gSeen.hooks);
    EXPECT_EQ(1, gSeen.timers);
    EXPECT_TRUE(gSeen.screenDeleted);
    // Ticks start once the hook has returned: two of them, 50 ms apart.
    EXPECT_EQ(100u, r.time_ms);
}

}  // namespace

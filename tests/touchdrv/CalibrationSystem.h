// The whole system on the host board for the calibration tests: the GUI task
// with the LCD driver and an application hook that loads the demo's
// resources.kxr, waits while the touch task calibrates and then records the
// pointer messages of the expected number of taps before it ends the system.
#ifndef KEX_TESTS_TOUCHDRV_CALIBRATIONSYSTEM_H
#define KEX_TESTS_TOUCHDRV_CALIBRATIONSYSTEM_H

#include <cstdint>
#include <functional>
#include <vector>

#include "core/kex.h"
#include "board/kernel.h"
#include "touchdrv/KexTouchDevice.h"

namespace kextouch {

struct Sent {
    KEXUSHORT type;
    int x, y;
};

// What the application hook does and saw during one run.
struct Session {
    int taps = 0;              // pen-ups to wait for after calibration
    bool loaded = false;       // resources.kxr was installed
    std::vector<Sent> sent;    // pointer messages after calibration
    TOUCH_STATE state{};       // the device's state once calibrated
    uint32_t client = 0, blue = 0, white = 0;  // the prompt's background colours
};

// Boots the GUI task on k (which starts the touch task) with session as the
// hook's record, and runs until the system ends.
kexsim::RunResult RunSystem(kexsim::Kernel& k, Session& session);

kexsim::Options Quiet();
// The touch device of the running system exists and is calibrated.
bool Calibrated();
// Calls then() from an event once calibration is over.
void WhenCalibrated(kexsim::Kernel& k, std::function<void()> then);

}  // namespace kextouch

#endif  // KEX_TESTS_TOUCHDRV_CALIBRATIONSYSTEM_H

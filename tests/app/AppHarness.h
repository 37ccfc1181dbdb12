// Boots the demo's task list on the virtual-time kernel with the built
// resources.kxr on the simulated SD card and the automatic calibration
// finger, and gives tests taps, tilts, card changes and checks at virtual
// times, a description of the screens, and golden screenshots.
#ifndef KEX_TESTS_APP_APPHARNESS_H
#define KEX_TESTS_APP_APPHARNESS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/kex.h"
#include "board/devices.h"
#include "board/kernel.h"

namespace apptest {

// Virtual time by which the title screen is up after a power-up with the
// card in the slot (mount, resource load, four calibration touches).
const uint64_t kTitleUp = 6000;

enum class Screen { None, Title, Ttt, C4, Tilt, About, Winner, Other };
const char* ScreenName(Screen s);

// The kind of a top-level window, told by its rectangle and children.
Screen KindOf(KexThing* pWindow);
// Kinds of the presentation manager's children, front-most first.
std::vector<Screen> Screens();
// The front-most top-level window of the given kind, or null.
KexThing* FindScreen(Screen Kind);

class AppRun {
public:
    // limit_ms: the run stops at this virtual time. Without auto_calibrate
    // the test touches the calibration targets itself.
    // heap_limit: bytes of task heap (0: as much as is asked for).
    explicit AppRun(uint64_t limit_ms, bool card_in = true, bool auto_calibrate = true,
                    size_t heap_limit = 0);
    ~AppRun();

    kexsim::Kernel& kernel() { return k; }

    // Runs fn as an event at virtual time t (while no task runs).
    void At(uint64_t t, std::function<void()> fn) { k.At(t, std::move(fn)); }
    // Pen down at (x, y) at time t, up hold_ms later.
    void Tap(uint64_t t, int x, int y, uint64_t hold_ms = 100);
    // Board tilt in degrees from time t on (+x right, +y up).
    void Tilt(uint64_t t, double x_deg, double y_deg);
    void CardOut(uint64_t t);
    void CardIn(uint64_t t);
    // The frame shown at time t, kept under name for Golden().
    void Shot(uint64_t t, const std::string& name);

    // Boots the task list; true when the run ended at the time limit.
    bool Run();

    std::string Console() const { return k.Console(); }
    const std::vector<uint32_t>& Frame(const std::string& name) const;

private:
    kexsim::Kernel k;
    std::vector<std::pair<std::string, std::vector<uint32_t>>> mShots;
};

// Compares the frame with tests/app/golden/<name>.png pixel for pixel (RGB);
// KEX_UPDATE_GOLDENS=1 writes the reference instead; a mismatch writes
// <name>_err.png beside it.
::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& frame,
                                         const std::string& name);
// The same against a picture another test owns (the played endings and
// screens of kexsim_test.cpp): it is only read here, never rewritten.
::testing::AssertionResult MatchesGoldenOf(const std::vector<uint32_t>& frame,
                                           const std::string& name);

// Screen points of the title screen's game buttons and of the game screens'
// command buttons.
struct Point {
    int x, y;
};
const Point kGotoTilt{115, 95};
const Point kGotoC4{217, 160};
const Point kGotoTtt{330, 235};
const Point kReset{319, 130};
const Point kPlayers{399, 130};
const Point kInfo{349, 208};
const Point kExit{429, 208};
const Point kTiltStart{426, 70};
const Point kTiltInfo{426, 151};
const Point kTiltExit{426, 230};
// Back buttons of the about and result screens.
const Point kAboutBack{376, 209};
const Point kWinnerBack{233, 178};

}  // namespace apptest

#endif  // KEX_TESTS_APP_APPHARNESS_H

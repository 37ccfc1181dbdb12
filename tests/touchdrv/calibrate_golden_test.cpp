// Golden screenshots of the calibration window on the host board's LCD:
// each of the four prompts with the target in its corner, as kexsim's
// calibration finger finds them, and the flash of each new prompt.
// KEX_UPDATE_GOLDENS=1 rewrites the references; a mismatch writes
// <name>_err.png beside the reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationSystem.h"
#include "board/devices.h"
#include "board/frontend/session.h"
#include "tests/support/Golden.h"

using namespace kextouch;

namespace {

std::vector<uint32_t> Opaque(std::vector<uint32_t> frame)
{
    for (uint32_t& px : frame) px |= 0xFF000000u;
    return frame;
}

void ExpectGolden(const std::string& name, const std::vector<uint32_t>& pixels)
{
    EXPECT_TRUE(kextest::MatchesGolden(pixels, 480, 272, std::string(KEX_GOLDEN_DIR) + "/" + name + ".png"));
}

// Watches the LCD every 10 ms: keeps the first image that shows the target
// in each corner, and the colour of the prompt's background all along.
struct Watcher {
    kexsim::Kernel* k = nullptr;
    std::vector<std::vector<uint32_t>> shots = std::vector<std::vector<uint32_t>>(4);
    std::vector<uint32_t> backgrounds;  // a blank spot of the text box, per look
    void Look()
    {
        std::vector<uint32_t> frame = k->Lcd().Frame();
        int corner = -1, x = 0, y = 0;
        if (kexsim::FindCalibrationTarget(frame, &corner, &x, &y) && shots[corner].empty()) {
            shots[corner] = Opaque(frame);
        }
        // The window is centred: (139, 75) ... (340, 195); its text box
        // starts 6 pixels in and 36 down, and two lines of prompt leave its
        // lower part blank.
        uint32_t bg = frame[(75 + 100) * 480 + 139 + 20] & 0xFFFFFFu;
        if (backgrounds.empty() || backgrounds.back() != bg) backgrounds.push_back(bg);
    }
};

TEST(Calibration, WindowShowsEachPromptWithItsTarget)
{
    kexsim::Kernel k(Quiet());
    Session run;
    auto watcher = std::make_shared<Watcher>();
    watcher->k = &k;
    std::function<void()> look;
    look = [&k, watcher, &look] {
        watcher->Look();
        if (!Calibrated()) k.At(k.NowMs() + 10, look);
    };
    k.At(5, look);
    kexsim::StartAutoCalibrate(k);
    auto r = RunSystem(k, run);
    ASSERT_EQ(kexsim::Stop::Exit, r.reason) << r.message;
    ASSERT_TRUE(run.loaded) << KEX_RESOURCE_FILE;

    const char* names[] = {"calibrate_upper_left", "calibrate_upper_right", "calibrate_lower_right",
                           "calibrate_lower_left"};
    for (int c = 0; c < 4; c++) {
        ASSERT_FALSE(watcher->shots[c].empty()) << names[c];
        ExpectGolden(names[c], watcher->shots[c]);
    }
    // The first prompt shows on the text box's own background; each new
    // one, the check prompt last, flashes once in light blue and settles on
    // white; then the window moves below the check target (the spot
    // watched shows its frame) and goes.
    const uint32_t screen = watcher->backgrounds.front();
    const uint32_t blue = run.blue, white = run.white;
    ASSERT_EQ(11u, watcher->backgrounds.size());
    EXPECT_EQ(std::vector<uint32_t>(watcher->backgrounds.begin(), watcher->backgrounds.begin() + 9),
              (std::vector<uint32_t>{screen, run.client, blue, white, blue, white, blue, white, blue}));
    EXPECT_EQ(screen, watcher->backgrounds.back());
}

}  // namespace

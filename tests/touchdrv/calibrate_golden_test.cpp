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
#include "sim/devices.h"
#include "sim/frontend/session.h"
#include "tools/common/KexImageIo.h"

using namespace kextouch;

namespace {

std::vector<uint32_t> Opaque(std::vector<uint32_t> frame)
{
    for (uint32_t& px : frame) px |= 0xFF000000u;
    return frame;
}

void ExpectGolden(const std::string& name, const std::vector<uint32_t>& pixels)
{
    const std::string path = std::string(KEX_GOLDEN_DIR) + "/" + name + ".png";
    const std::string err = std::string(KEX_GOLDEN_DIR) + "/" + name + "_err.png";
    const char* update = std::getenv("KEX_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        kexhost::WritePng(path, 480, 272, pixels);
        std::remove(err.c_str());
        return;
    }
    std::vector<uint32_t> golden;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        kexhost::RgbaImage png = kexhost::ReadPng(path);
        if (png.Width == 480 && png.Height == 272) {
            for (size_t i = 0; i < png.Rgba.size(); i += 4) {
                golden.push_back(uint32_t(png.Rgba[i + 3]) << 24 | uint32_t(png.Rgba[i]) << 16 |
                                 uint32_t(png.Rgba[i + 1]) << 8 | png.Rgba[i + 2]);
            }
        }
    }
    size_t differ = 0;
    if (golden.size() == pixels.size()) {
        for (size_t i = 0; i < pixels.size(); i++) differ += golden[i] != pixels[i];
    }
    if (golden.size() != pixels.size() || differ) {
        kexhost::WritePng(err, 480, 272, pixels);
        ADD_FAILURE() << name << ": "
                      << (golden.empty() ? std::string("no reference") : std::to_string(differ) + " pixels differ")
                      << "; see " << err;
    } else {
        std::remove(err.c_str());
    }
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
    // one flashes once in light blue and settles on white; then the window
    // goes.
    const uint32_t screen = watcher->backgrounds.front();
    const uint32_t blue = run.blue, white = run.white;
    EXPECT_EQ(watcher->backgrounds, (std::vector<uint32_t>{screen, run.client, blue, white, blue,
                                                           white, blue, white, screen}));
}

}  // namespace

// Calibration through the whole system on the host board: the GUI task with
// the LCD driver, the touch task with the board's driver, the resources of
// the built resources.kxr, and kexsim's automatic calibration finger, which
// finds each target on the LCD image. Afterwards taps all over the screen
// must arrive within two pixels of where they were aimed, for panels whose
// raw axes are offset and scaled in different ways. The board's driver
// turns the panel's raw readings so that they grow to the right and
// downwards, which calibration relies on to refuse corners touched in the
// wrong order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalibrationSystem.h"
#include "board/devices.h"
#include "board/frontend/session.h"

using namespace kextouch;

namespace {

struct Point {
    int x, y;
};

TEST(Calibration, TapsLandWithinTwoPixelsAllOverTheScreen)
{
    struct Panel {
        const char* name;
        double offset_x, gain_x;
        bool invert_x;
        double offset_y, gain_y;
        bool invert_y;
        int noise;
    };
    const Panel panels[] = {
        {"both axes inverted", 447, 7.0, true, 398, 12.0, true, 0},
        {"another offset and gain, with noise", 300, 6.5, true, 250, 11.0, true, 2},
        {"a steeper panel", 100, 8.0, true, 500, 12.5, true, 0},
        {"left edge extrapolated below raw 0", 800, 6.8, true, 398, 12.0, true, 0},
    };
    const int xs[] = {0, 2, 15, 100, 240, 380, 464, 477, 479};
    const int ys[] = {0, 3, 15, 90, 136, 200, 256, 268, 271};
    std::vector<Point> aims;
    for (int y : ys) {
        for (int x : xs) aims.push_back({x, y});
    }

    for (const Panel& p : panels) {
        SCOPED_TRACE(p.name);
        kexsim::Kernel k(Quiet());
        kexsim::TouchPanel::Map map;
        map.offset_x = p.offset_x;
        map.gain_x = p.gain_x;
        map.invert_x = p.invert_x;
        map.offset_y = p.offset_y;
        map.gain_y = p.gain_y;
        map.invert_y = p.invert_y;
        map.noise = p.noise;
        k.Touch().SetMap(map);

        Session run;
        run.taps = static_cast<int>(aims.size());
        kexsim::StartAutoCalibrate(k);
        WhenCalibrated(k, [&k, &aims] {
            uint64_t t = k.NowMs() + 200;
            for (const Point& a : aims) {
                k.At(t, [&k, a] { k.Touch().PenDown(a.x, a.y); });
                k.At(t + 120, [&k] { k.Touch().PenUp(); });
                t += 250;
            }
        });
        auto r = RunSystem(k, run);
        ASSERT_EQ(kexsim::Stop::Exit, r.reason) << r.message;
        ASSERT_TRUE(run.loaded) << KEX_RESOURCE_FILE;
        EXPECT_TRUE(run.state.IsCalibrated);
        EXPECT_EQ(480, run.state.ScreenWidth);
        EXPECT_EQ(272, run.state.ScreenHeight);

        // Each tap: one press where it was aimed, no moves, one release at
        // the same place.
        ASSERT_EQ(aims.size() * 2, run.sent.size());
        for (size_t i = 0; i < aims.size(); i++) {
            const Sent& down = run.sent[2 * i];
            const Sent& up = run.sent[2 * i + 1];
            const Point& a = aims[i];
            SCOPED_TRACE("aimed at (" + std::to_string(a.x) + "," + std::to_string(a.y) + ")");
            EXPECT_EQ(PM_LBUTTONDOWN, down.type);
            EXPECT_EQ(PM_LBUTTONUP, up.type);
            EXPECT_NEAR(a.x, down.x, 2);
            EXPECT_NEAR(a.y, down.y, 2);
            EXPECT_EQ(down.x, up.x);
            EXPECT_EQ(down.y, up.y);
        }
    }
}

}  // namespace

// The gallery on the host board: its simulator, gallerysim, runs the tour script
// headless (the simulated finger calibrates the panel first) and every
// screenshot it takes is compared pixel for pixel with
// tests/widgets/golden/tour/<name>.png. A mismatch writes <name>_err.png
// beside the reference; KEX_UPDATE_GOLDENS=1 rewrites the references.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/frontend/png_file.h"
#include "tests/support/Golden.h"

namespace {

const char* const Shots[] = {
    "01_buttons",      "02_buttons_pressed", "03_text_scrolled",  "04_scrolled",
    "05_menu_open",    "06_menu_chosen",     "07_system_menu",    "08_minimised",
    "09_restored",     "10_dialog_apply",    "11_dialog_closed",  "12_motion_midway",
    "13_motion_done",  "14_motion_leaving",  "15_motion_gone",    "16_slider",
    "17_list",
};

TEST(GalleryTour, ScreenshotsOfTheHostBoardMatchTheReferences)
{
    std::string Out = KEX_TOUR_DIR;
    std::string Command = std::string("rm -rf '") + Out + "' && mkdir -p '" + Out + "' && '" + KEXSIM +
                          "' --headless --quiet --auto-calibrate --sdcard '" + KEX_SDCARD_DIR +
                          "' --script '" + KEX_TOUR_SCRIPT + "' --screenshot-dir '" + Out + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    for (const char* Name : Shots) {
        SCOPED_TRACE(Name);
        std::string Shot = Out + "/" + Name + ".png";
        std::vector<uint32_t> Got;
        int W = 0, H = 0;
        std::string Error;
        ASSERT_TRUE(kexsim::ReadPng(Shot, &Got, &W, &H, &Error)) << Error;
        EXPECT_TRUE(kextest::MatchesGolden(Got, W, H, std::string(KEX_GOLDEN_DIR) + "/tour/" + Name + ".png"));
    }
}

}  // namespace

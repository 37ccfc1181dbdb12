// The gallery on the host board: its simulator, gallerysim, runs the tour script
// headless (the simulated finger calibrates the panel first) and every
// screenshot it takes is compared pixel for pixel with its reference in
// tests/widgets/golden/: tour/<name>.png, or the gallery golden test's picture
// of the same state. A mismatch writes <name>_err.png beside the reference;
// KEX_UPDATE_GOLDENS=1 rewrites the tour's own references (the gallery golden
// test rewrites its own).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/frontend/png_file.h"
#include "tests/support/Golden.h"
#include "tests/widgets/TourShots.h"

namespace {

TEST(GalleryTour, ScreenshotsOfTheHostBoardMatchTheReferences)
{
    std::string Out = KEX_TOUR_DIR;
    std::string Command = std::string("rm -rf '") + Out + "' && mkdir -p '" + Out + "' && '" + KEXSIM +
                          "' --headless --quiet --auto-calibrate --sdcard '" + KEX_SDCARD_DIR +
                          "' --script '" + KEX_TOUR_SCRIPT + "' --screenshot-dir '" + Out + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    for (const kextest::TourShot& S : kextest::kTourShots) {
        SCOPED_TRACE(S.Name);
        std::string File = Out + "/" + S.Name + ".png";
        std::vector<uint32_t> Got;
        int W = 0, H = 0;
        std::string Error;
        ASSERT_TRUE(kexsim::ReadPng(File, &Got, &W, &H, &Error)) << Error;
        const std::string Golden = std::string(KEX_GOLDEN_DIR) + "/";
        if (S.Reference) {
            EXPECT_TRUE(kextest::MatchesGoldenOf(Got, W, H, Golden + S.Reference + ".png"));
        } else {
            EXPECT_TRUE(kextest::MatchesGolden(Got, W, H, Golden + "tour/" + S.Name + ".png"));
        }
    }
}

}  // namespace

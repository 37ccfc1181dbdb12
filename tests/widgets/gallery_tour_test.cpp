// The gallery on the host board: kexsim --gallery runs the tour script
// headless (the simulated finger calibrates the panel first) and every
// screenshot it takes is compared pixel for pixel with
// tests/widgets/golden/tour/<name>.png. A mismatch writes <name>_err.png
// beside the reference; KEX_UPDATE_GOLDENS=1 rewrites the references.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/common/KexImageIo.h"

namespace {

const char* const Shots[] = {
    "01_buttons",      "02_buttons_pressed", "03_text_scrolled",  "04_scrolled",
    "05_menu_open",    "06_menu_chosen",     "07_system_menu",    "08_minimised",
    "09_restored",     "10_dialog_apply",    "11_dialog_closed",  "12_motion_midway",
    "13_motion_done",  "14_motion_leaving",  "15_motion_gone",
};

bool Exists(const std::string& Path)
{
    std::FILE* f = std::fopen(Path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

TEST(GalleryTour, ScreenshotsOfTheHostBoardMatchTheReferences)
{
    std::string Out = KEX_TOUR_DIR;
    std::string Command = std::string("rm -rf '") + Out + "' && mkdir -p '" + Out + "' && '" + KEXSIM +
                          "' --gallery --headless --quiet --auto-calibrate --sdcard '" + KEX_SDCARD_DIR +
                          "' --script '" + KEX_TOUR_SCRIPT + "' --screenshot-dir '" + Out + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    const char* pUpdate = std::getenv("KEX_UPDATE_GOLDENS");
    bool Update = pUpdate && *pUpdate == '1';
    for (const char* Name : Shots) {
        SCOPED_TRACE(Name);
        std::string Shot = Out + "/" + Name + ".png";
        std::string Ref = std::string(KEX_GOLDEN_DIR) + "/tour/" + Name + ".png";
        std::string Err = std::string(KEX_GOLDEN_DIR) + "/tour/" + Name + "_err.png";
        ASSERT_TRUE(Exists(Shot)) << Shot;
        kexhost::RgbaImage Got = kexhost::ReadPng(Shot);
        if (Update) {
            std::vector<uint32_t> Argb(Got.Width * Got.Height);
            for (size_t i = 0; i < Argb.size(); i++) {
                const uint8_t* p = &Got.Rgba[i * 4];
                Argb[i] = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            }
            kexhost::WritePng(Ref, Got.Width, Got.Height, Argb);
            std::remove(Err.c_str());
            continue;
        }
        if (!Exists(Ref)) {
            ADD_FAILURE() << Ref << " is missing (run with KEX_UPDATE_GOLDENS=1 to create it)";
            continue;
        }
        kexhost::RgbaImage Want = kexhost::ReadPng(Ref);
        ASSERT_EQ(Got.Width, Want.Width);
        ASSERT_EQ(Got.Height, Want.Height);
        size_t Diff = 0;
        for (size_t i = 0; i < Got.Rgba.size(); i += 4) {
            Diff += Got.Rgba[i] != Want.Rgba[i] || Got.Rgba[i + 1] != Want.Rgba[i + 1] ||
                    Got.Rgba[i + 2] != Want.Rgba[i + 2];
        }
        if (Diff) {
            std::string Copy = "cp '" + Shot + "' '" + Err + "'";
            EXPECT_EQ(std::system(Copy.c_str()), 0);
            ADD_FAILURE() << Diff << " pixels differ; see " << Err;
        } else {
            std::remove(Err.c_str());
        }
    }
}

}  // namespace

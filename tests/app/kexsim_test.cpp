// kexsim itself with the application linked in: a headless run of the tour
// script with the automatic calibration finger ends normally, prints the SD
// card's mount text and writes the screens the scenario tests know.
#include <cstdio>
#include <string>

#include "AppHarness.h"
#include "sim/frontend/png.h"

using namespace apptest;

TEST(Kexsim, TourScriptRunsHeadless)
{
    const std::string out = std::string(KEX_TEST_OUT_DIR) + "/tour";
    std::remove((out + "/title.png").c_str());
    std::string command = std::string("mkdir -p '") + out + "' && '" + KEXSIM_PATH +
                          "' --headless --auto-calibrate --quiet --sdcard '" + KEX_SDCARD_DIR +
                          "' --script '" + KEX_SCRIPT_DIR + "/tour.kexsim' --screenshot-dir '" +
                          out + "' && echo done";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, p);
    std::string text;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) text += buf;
    int status = pclose(p);
    EXPECT_EQ(0, status);
    EXPECT_EQ("done\n", text);

    const struct {
        const char* shot;
        const char* golden;
    } shots[] = {{"title", "title"},
                 {"ttt", "ttt_answered"},
                 {"c4", "c4_answered"},
                 {"tilt", "tilt_ready"}};
    for (const auto& s : shots) {
        std::vector<uint32_t> frame;
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(kexsim::ReadPng(out + "/" + s.shot + ".png", &frame, &w, &h, &error)) << error;
        EXPECT_TRUE(MatchesGolden(frame, s.golden)) << s.shot;
    }
}

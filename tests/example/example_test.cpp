// The example application, run as its guide runs it: kexsim --example with a
// script, and its screenshots compared with golden images.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "example/stopwatch.h"
#include "board/frontend/png_file.h"
#include "tests/support/Golden.h"

namespace {

std::string Utf8(const KEXCHAR* p)
{
    std::string s;
    while (*p) s += static_cast<char>(*p++);
    return s;
}

// Runs kexsim with the example, a card folder and a script; the console text
// and the exit status.
int RunKexsim(const std::string& card, const std::string& script, const std::string& out,
              std::string* console)
{
    std::string command = std::string("mkdir -p '") + out + "' && '" + KEXSIM_PATH +
                          "' --example --headless --auto-calibrate --sdcard '" + card +
                          "' --script '" + script + "' --screenshot-dir '" + out + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) *console += buf;
    return pclose(p);
}

std::vector<uint32_t> Shot(const std::string& file)
{
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    std::string error;
    EXPECT_TRUE(kexsim::ReadPng(file, &frame, &w, &h, &error)) << error;
    return frame;
}

}  // namespace

TEST(ExampleStopwatch, FormatsMinutesSecondsAndTenths)
{
    const struct {
        KEXINT tenths;
        const char* text;
    } cases[] = {{0, "0:00.0"},   {9, "0:00.9"},     {10, "0:01.0"},  {599, "0:59.9"},
                 {600, "1:00.0"}, {36000, "60:00.0"}, {-5, "0:00.0"}};
    for (const auto& c : cases) {
        KEXCHAR text[16];
        ExampleFormatTime(c.tenths, text);
        EXPECT_EQ(c.text, Utf8(text)) << c.tenths;
    }
}

// [guide:golden-test]
TEST(ExampleStopwatch, ScriptRunsAndMatchesGoldens)
{
    const std::string out = std::string(KEX_TEST_OUT_DIR) + "/stopwatch";
    std::string console;
    ASSERT_EQ(0, RunKexsim(KEX_SDCARD_DIR, std::string(KEX_SCRIPT_DIR) + "/stopwatch.kexsim", out,
                           &console))
        << console;
    EXPECT_EQ(std::string::npos, console.find("example")) << console;

    for (const char* name : {"start", "running", "stopped", "reset"}) {
        EXPECT_TRUE(kextest::MatchesGolden(Shot(out + "/" + name + ".png"), 480, 272,
                                           std::string(KEX_GOLDEN_DIR) + "/" + name + ".png"))
            << name;
    }
    // Stopped means stopped: two seconds later the screen has not changed.
    EXPECT_EQ(Shot(out + "/stopped.png"), Shot(out + "/stopped_later.png"));
}
// [/guide:golden-test]

TEST(ExampleStopwatch, WithoutItsResourceFileSaysSoAndStillRuns)
{
    // A card folder without example.kxr: the console says what is missing
    // and the screen still comes up.
    const std::string out = std::string(KEX_TEST_OUT_DIR) + "/nofile";
    const std::string card = out + "/card";
    const std::string script = out + "/shot.kexsim";
    ASSERT_EQ(0, std::system(("mkdir -p '" + card + "'").c_str()));
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs("wait 8000\nshot up.png\nquit\n", f);
    std::fclose(f);
    std::string console;
    EXPECT_EQ(0, RunKexsim(card, script, out, &console)) << console;
    EXPECT_NE(std::string::npos, console.find("example.kxr: cannot open: file not found"))
        << console;
    // The stopwatch is up all the same: its display, seconds bar and buttons
    // stand where they stand with the file, drawn as in the first golden
    // (their frames and the bar's ticks take nothing from example.kxr; the
    // background between them is the file's colour there).
    const std::vector<uint32_t> frame = Shot(out + "/up.png");
    const std::vector<uint32_t> with_file = Shot(std::string(KEX_GOLDEN_DIR) + "/start.png");
    ASSERT_EQ(480u * 272u, frame.size());
    ASSERT_EQ(frame.size(), with_file.size());
    const struct {
        const char* what;
        int left, top, right, bottom;
    } parts[] = {
        {"display's top edge", 60, 100, 419, 101},   {"display's bottom edge", 60, 168, 419, 169},
        {"seconds bar", 60, 174, 419, 185},          {"Start's top edge", 60, 200, 229, 201},
        {"Start's bottom edge", 60, 246, 229, 247}, {"Reset's top edge", 250, 200, 419, 201},
        {"Reset's bottom edge", 250, 246, 419, 247},
    };
    for (const auto& part : parts) {
        int differing = 0;
        for (int y = part.top; y <= part.bottom; ++y)
            for (int x = part.left; x <= part.right; ++x)
                differing += with_file[y * 480 + x] != with_file[0] &&
                             frame[y * 480 + x] != with_file[y * 480 + x];
        EXPECT_EQ(0, differing) << part.what;
    }
}

// The example's own simulator (kex_add_application) runs it with kexsim's
// options, the same frames as kexsim --example; it carries no other program.
TEST(ExampleStopwatch, ItsOwnSimulatorRunsItAndNothingElse)
{
    const std::string out = std::string(KEX_TEST_OUT_DIR) + "/own";
    std::string command = std::string("mkdir -p '") + out + "' && '" + EXAMPLESIM_PATH +
                          "' --headless --auto-calibrate --quiet --sdcard '" + KEX_SDCARD_DIR + "' --script '" +
                          KEX_SCRIPT_DIR + "/stopwatch.kexsim' --screenshot-dir '" + out + "' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    EXPECT_TRUE(kextest::MatchesGolden(Shot(out + "/running.png"), 480, 272,
                                       std::string(KEX_GOLDEN_DIR) + "/running.png"));
    auto run = [](const char* args, int* status) {
        std::string console;
        FILE* p = popen((std::string("'") + EXAMPLESIM_PATH + "' " + args + " 2>&1").c_str(), "r");
        if (!p) return console;
        char buf[256];
        while (fgets(buf, sizeof buf, p)) console += buf;
        *status = WEXITSTATUS(pclose(p));
        return console;
    };
    int status = -1;
    std::string console = run("--headless --gallery", &status);
    EXPECT_EQ(2, status);
    EXPECT_NE(std::string::npos, console.find("examplesim: this simulator has no widget gallery")) << console;
    // Its help names it and the one program it carries.
    console = run("--help", &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(0u, console.find("usage: examplesim")) << console;
    EXPECT_NE(std::string::npos, console.find("Programs in examplesim: example (runs unless chosen otherwise)\n"))
        << console;
}

// The firmware on the emulated Cortex-M4 board: the tour's screenshots equal
// the host board's golden images bit for bit, a seeded monkey run ends
// without a fault in the same frame as on the host board, every application's
// own image runs its script to its host goldens, every task keeps a
// quarter of its stack, a task that overruns its stack stops the run, the
// context switch keeps the registers a called function must keep, the port
// passes the checks every board's port passes, and the renderer's row
// kernels for the processor give their portable twins' pixels.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/frontend/png_file.h"

namespace {

std::string Image() {
  const char* env = std::getenv("KEX_QEMU_IMAGE");
  return env && *env ? env : KEX_QEMU_IMAGE;
}

struct Outcome {
  int status = -1;
  std::string output;  // standard output and error
};

Outcome Shell(const std::string& command) {
  Outcome r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

bool Usable(std::string* why) {
  if (!std::ifstream(Image()).good()) {
    *why = "no image " + Image() + " (the Cortex-M4 cross build makes it)";
    return false;
  }
  if (Shell("qemu-system-arm --version").status != 0) {
    *why = "qemu-system-arm is not installed";
    return false;
  }
  return true;
}

Outcome QemuWith(const std::string& image, const std::string& args) {
  return Shell("qemu-system-arm -M mps2-an386 -nographic -monitor none -serial none "
               "-semihosting-config enable=on,target=native -icount shift=0 -kernel '" +
               image + "' -append \"" + args + "\"");
}

Outcome Qemu(const std::string& args) { return QemuWith(Image(), args); }

Outcome Kexsim(const std::string& args) { return Shell(std::string("'") + KEXSIM_PATH + "' " + args); }

std::string Fresh(const std::string& name) {
  std::string dir = std::string(KEX_TEST_OUT_DIR) + "/" + name;
  Shell("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  return dir;
}

std::vector<uint32_t> Png(const std::string& path) {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  std::string error;
  EXPECT_TRUE(kexsim::ReadPng(path, &pixels, &w, &h, &error)) << error;
  EXPECT_EQ(480, w);
  EXPECT_EQ(272, h);
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  return pixels;
}

::testing::AssertionResult SameImage(const std::string& a, const std::string& b) {
  std::vector<uint32_t> pa = Png(a), pb = Png(b);
  if (pa.size() != pb.size()) return ::testing::AssertionFailure() << a << " and " << b << " differ in size";
  size_t diff = 0, first = 0;
  for (size_t i = 0; i < pa.size(); ++i)
    if (pa[i] != pb[i] && diff++ == 0) first = i;
  if (diff == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " differs from " << b << " in " << diff
                                       << " pixels, first at (" << first % 480 << ", " << first / 480
                                       << ")";
}

// Every task of the board's report (at least min_tasks of them: the demo's five,
// an application's four without the accelerometer's) keeps at least a
// quarter of its stack.
void ExpectStackSpare(const std::string& output, int min_tasks = 5) {
  std::istringstream in(output);
  std::string line;
  int tasks = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string tag, name;
    unsigned size = 0, used = 0;
    if (!(ls >> tag >> name >> size >> used) || tag != "kexqemu:") continue;
    ++tasks;
    EXPECT_LE(used * 4, size * 3) << "task " << name << " used " << used << " of " << size
                                  << " stack bytes";
  }
  EXPECT_GE(tasks, min_tasks) << output;
  EXPECT_NE(std::string::npos, output.find("kexqemu: heap high-water mark")) << output;
}

TEST(QemuBoard, TourScreenshotsEqualTheHostGoldens)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  std::string out = Fresh("tour");
  Outcome r = Qemu("--auto-calibrate --quiet --sdcard " + std::string(KEX_SDCARD_DIR) + " --script " +
               KEX_SCRIPT_DIR + "/tour.kexsim --screenshot-dir " + out);
  ASSERT_EQ(0, r.status) << r.output;
  EXPECT_EQ(std::string::npos, r.output.find("fault")) << r.output;
  const struct {
    const char* shot;
    const char* golden;
  } shots[] = {{"title", "title"}, {"ttt", "ttt_answered"}, {"c4", "c4_answered"}, {"tilt", "tilt_ready"}};
  for (const auto& s : shots)
    EXPECT_TRUE(SameImage(out + "/" + s.shot + ".png", std::string(KEX_GOLDEN_DIR) + "/" + s.golden + ".png"));
  ExpectStackSpare(r.output);
}

// Every application's own image (NAMEqemu.elf beside the demo's, from
// kex_add_application) runs the script of its golden test on the emulated
// board to the same pictures as its simulator on the host.
TEST(QemuBoard, EachApplicationsImageRunsItsScriptToItsHostGoldens)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  const std::string images = std::filesystem::path(Image()).parent_path().string();
  const std::string src = KEX_SOURCE_DIR;
  const struct {
    const char* image;
    const char* script;
    const char* goldens;
  } apps[] = {
      {"settingsqemu", "example/settings/tests/settings.kexsim", "example/settings/tests/golden"},
      {"exampleqemu", "tests/example/scripts/stopwatch.kexsim", "tests/example/golden"},
      {"galleryqemu", "tests/widgets/scripts/gallery_tour.kxs", "tests/widgets/golden/tour"},
  };
  for (const auto& a : apps) {
    SCOPED_TRACE(a.image);
    std::string image = images + "/" + a.image + ".elf";
    ASSERT_TRUE(std::ifstream(image).good()) << "no image " << image << " (the cross build makes it)";
    std::string out = Fresh(a.image);
    Outcome r = QemuWith(image, "--auto-calibrate --quiet --sdcard " + std::string(KEX_SDCARD_DIR) +
                                    " --script " + src + "/" + a.script + " --screenshot-dir " + out);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("fault")) << r.output;
    int compared = 0;
    for (const auto& golden : std::filesystem::directory_iterator(src + "/" + a.goldens)) {
      if (golden.path().extension() != ".png") continue;
      EXPECT_TRUE(SameImage(out + "/" + golden.path().filename().string(), golden.path().string()));
      ++compared;
    }
    EXPECT_GT(compared, 0) << "no golden pictures in " << a.goldens;
    ExpectStackSpare(r.output, 4);
  }
}

// A seeded monkey: taps, holds, drags and tilts anywhere, with waits between.
std::string MonkeyScript(unsigned seed, int steps) {
  std::mt19937 rng(seed);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::ostringstream s;
  s << "wait 6000\n";
  for (int i = 0; i < steps; ++i) {
    switch (in(0, 9)) {
      case 0:
        s << "down " << in(0, 479) << " " << in(0, 271) << "\n";
        for (int m = in(1, 4); m > 0; --m) s << "wait " << in(20, 120) << "\nmove " << in(0, 479) << " " << in(0, 271) << "\n";
        s << "up\n";
        break;
      case 1:
        s << "tilt " << in(-30, 30) << " " << in(-30, 30) << "\n";
        break;
      default:
        s << "tap " << in(0, 479) << " " << in(0, 271) << " " << in(40, 300) << "\n";
        break;
    }
    s << "wait " << in(50, 1200) << "\n";
  }
  s << "wait 2000\nshot end.png\nquit\n";
  return s.str();
}

TEST(QemuBoard, MonkeyRunEndsWithoutFaultAndShowsTheHostsFrame)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  std::string dir = Fresh("monkey");
  std::string script = dir + "/monkey.kexsim";
  std::ofstream(script) << MonkeyScript(17, 120);
  std::string common = "--auto-calibrate --quiet --sdcard " + std::string(KEX_SDCARD_DIR) + " --script " + script;
  Shell("mkdir -p '" + dir + "/qemu' '" + dir + "/host'");
  Outcome q = Qemu(common + " --screenshot-dir " + dir + "/qemu");
  ASSERT_EQ(0, q.status) << q.output;
  EXPECT_EQ(std::string::npos, q.output.find("fault")) << q.output;
  ExpectStackSpare(q.output);
  Outcome h = Kexsim("--headless " + common + " --screenshot-dir " + dir + "/host");
  ASSERT_EQ(0, h.status) << h.output;
  EXPECT_TRUE(SameImage(dir + "/qemu/end.png", dir + "/host/end.png"));
}

TEST(QemuBoard, TaskThatOverrunsItsStackStopsTheRunWithItsName)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  Outcome r = Qemu("--overrun-test");
  EXPECT_EQ(6, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("Overrun: within its stack")) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("task \"Overrun\" overran its stack of 1024 bytes")) << r.output;
  EXPECT_EQ(std::string::npos, r.output.find("not stopped")) << r.output;
}

TEST(QemuBoard, SwitchesKeepCoreAndFloatingPointRegisters)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  // Three tasks at two priorities fill r4-r11, s16-s31 and the rounding mode
  // with their own values, give way twenty times each and check them.
  Outcome r = Qemu("--context-test");
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("context: 60 round trips, 0 registers changed")) << r.output;
}

// The checks every board's port passes (tests/board/port_conformance.cpp;
// the host runs the same ones under tests/sim).
TEST(QemuBoard, PortPassesTheChecksOfEveryPort)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  Outcome r = Qemu("--port-test");
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_EQ(std::string::npos, r.output.find("port: FAILED")) << r.output;
  for (const char* check : {"SwitchesKeepRegisters", "ExitFromAnEventUnwindsToTheRunsCaller",
                            "DelaysAdvanceVirtualTimeExactly", "WallClockMovesAndNeverGoesBack"})
    EXPECT_NE(std::string::npos, r.output.find(std::string("port: ok ") + check)) << r.output;
}

TEST(QemuBoard, RowKernelsGiveThePixelsOfTheirPortableTwins)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  // Every source channel, target channel and alpha of each blend (2^24
  // cases each, a few seconds), then short rows, copies and fills.
  Outcome r = Qemu("--pixel-test-full");
  EXPECT_EQ(0, r.status) << r.output;
  for (const char* kernel : {"KexBlendRowDsp equals", "KexAliasRowDsp equals", "KexCoverRowDsp equals",
                             "KexFillRowDsp equal"})
    EXPECT_NE(std::string::npos, r.output.find(kernel)) << r.output;
}

}  // namespace

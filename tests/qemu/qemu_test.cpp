// The firmware on the emulated Cortex-M4 board: the tour's screenshots equal
// the host board's golden images bit for bit, a seeded monkey run ends
// without a fault in the same frame as on the host board, every application's
// own image runs its script to its host goldens, generated scripts give the
// same screenshots on both boards, every task keeps a quarter of its stack, a
// task that overruns its stack (even with one large frame), makes no kernel
// call or makes the processor fault stops the run with its name, the card's
// files are refused as on the host, the exit statuses mean what they mean on
// the host, the context switch keeps the registers a called function must
// keep, the port passes the checks every board's port passes, and the
// renderer's row kernels for the processor give their portable twins' pixels.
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
#include "tests/widgets/TourShots.h"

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
  // A board that waits for good is stopped (and fails the test) after ten minutes.
  return Shell("timeout 600 qemu-system-arm -M mps2-an386 -nographic -monitor none -serial none "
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
  // The tour's shots whose reference is a picture of another test.
  auto shared = [&src](const std::string& image, const std::string& out, int* compared) {
    if (image != "galleryqemu") return;
    for (const kextest::TourShot& s : kextest::kTourShots) {
      if (!s.Reference) continue;
      EXPECT_TRUE(SameImage(out + "/" + s.Name + ".png",
                            src + "/tests/widgets/golden/" + s.Reference + ".png"));
      ++*compared;
    }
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
    shared(a.image, out, &compared);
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

// A task that overruns its stack, frame by frame or with one frame of 2,800
// bytes in its 1,024 (past any guard words, onto its neighbour's saved
// registers), touches the guard that the memory protection unit keeps below
// its stack: the run stops there with its name and the stack overrun's
// status, and ends as any run does, with the board's figures.
TEST(QemuBoard, TaskThatOverrunsItsStackStopsTheRunWithItsName)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  for (const char* test : {"--overrun-test", "--large-frame-test"}) {
    SCOPED_TRACE(test);
    Outcome r = Qemu(test);
    EXPECT_EQ(6, r.status) << r.output;
    EXPECT_NE(std::string::npos,
              r.output.find("kexqemu: stack overrun: task \"Overrun\" overran its stack of 1024 "
                            "bytes (into the guard below it at 0x"))
        << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("not stopped")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("kexqemu: heap high-water mark")) << r.output;
  }
}

// A task that makes no kernel call, and a task that makes the processor
// fault, stop the run as on the host: named, with the status of each.
TEST(QemuBoard, HungAndFaultingTasksStopTheRunWithTheirNames)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  const struct {
    const char* test;
    int status;
    const char* said;
  } cases[] = {
      {"--watchdog-test", 7,
       "kexqemu: watchdog: task \"Spinner\" made no kernel call for 200 ms of wall time (at "
       "virtual time 25 ms); it is stopped\n"},
      {"--fault-test", 9, "kexqemu: fault: task \"Faulty\" made the processor fault at pc 0x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.test);
    Outcome r = Qemu(c.test);
    EXPECT_EQ(c.status, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.said)) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("not stopped")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("kexqemu: heap high-water mark")) << r.output;
  }
}

// The console lines of a run that the firmware wrote (not the board's own).
std::string FirmwareLines(const std::string& output) {
  std::istringstream in(output);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("kexqemu:", 0) != 0 && line.rfind("kexsim:", 0) != 0) out += line + "\n";
  return out;
}

// The card's folder and its resource file as they should not be: both boards
// refuse the same things with the same words (a folder that is a file is no
// FAT volume; a resource file that is a folder, a pipe or a link out of the
// card folder is refused), and neither waits on a pipe.
TEST(QemuBoard, CardFilesAreRefusedAsOnTheHost)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  std::string dir = Fresh("card");
  const std::string kxr = std::string(KEX_SDCARD_DIR) + "/resources.kxr";
  const struct {
    const char* what;
    std::string setup;  // shell commands in dir, making card/
    const char* said;   // a line both boards' firmware writes
  } cases[] = {
      {"a file for a folder", "echo x > card", "NOT A DOS DISK"},
      {"a folder for the file", "mkdir -p card/resources.kxr", "access denied"},
      {"a pipe for the file", "mkdir card && mkfifo card/resources.kxr", "access denied"},
      {"a link out of the card", "mkdir card && cp '" + kxr + "' outside.kxr && ln -s ../outside.kxr card/resources.kxr",
       "access denied"},
      {"a link inside the card", "mkdir -p card/sub && cp '" + kxr + "' card/sub/r.kxr && ln -s sub/r.kxr card/resources.kxr",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Shell("cd '" + dir + "' && rm -rf card outside.kxr && " + c.setup);
    std::string args = "--sdcard " + dir + "/card --time-limit 3000";
    Outcome q = Qemu(args);
    Outcome h = Kexsim("--headless " + args);
    EXPECT_EQ(0, q.status) << q.output;
    EXPECT_EQ(0, h.status) << h.output;
    EXPECT_EQ(FirmwareLines(h.output), FirmwareLines(q.output));
    if (c.said) {
      EXPECT_NE(std::string::npos, q.output.find(c.said)) << q.output;
    } else {
      EXPECT_EQ(std::string::npos, q.output.find("resources.kxr:")) << q.output;
    }
  }
}

// The exit statuses are one table for both boards: the same outcome gives the
// same status and the same words on each.
TEST(QemuBoard, StatusesMeanWhatTheyMeanOnTheHost)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  std::string dir = Fresh("statuses");
  std::ofstream(dir + "/cut.kexsim") << "wait 100\nshot early.png\nwait 900\nshot late.png\n";
  std::ofstream(dir + "/bad.kexsim") << "wait 10\nhop\n";
  std::ofstream(dir + "/shot.kexsim") << "wait 10\nshot blocker/x.png\n";
  std::ofstream(dir + "/blocker") << "a file where a folder should be";
  std::ofstream(dir + "/bom.kexsim") << "\xEF\xBB\xBFwait 10\nquit\n";
  const struct {
    const char* args;
    int status;
    const char* said;  // after the program's name
  } cases[] = {
      {"--script DIR/bom.kexsim", 0, nullptr},
      {"--script DIR/cut.kexsim --time-limit 500", 10,
       ": the time limit (500 ms) came before the script's end (1000 ms)"},
      {"--script DIR --time-limit 500", 2, ": DIR: not a file that holds a script"},
      {"--script DIR/bad.kexsim", 2, ": DIR/bad.kexsim:2: unknown step \"hop\""},
      {"--script DIR/shot.kexsim", 1, ": DIR/shot.kexsim:2: "},
      {"--time-limit 500 --watchdog 50", 2,
       ": --watchdog needs 0 (off) or at least 100 milliseconds, not 50"},
  };
  auto expand = [&dir](std::string s) {
    for (size_t at; (at = s.find("DIR")) != std::string::npos;) s.replace(at, 3, dir);
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string args = "--quiet --screenshot-dir " + dir + " " + expand(c.args);
    Outcome q = Qemu(args);
    Outcome h = Kexsim("--headless " + args);
    EXPECT_EQ(c.status, q.status) << q.output;
    EXPECT_EQ(c.status, h.status) << h.output;
    if (!c.said) continue;
    EXPECT_NE(std::string::npos, q.output.find(expand(c.said))) << q.output;
    EXPECT_NE(std::string::npos, h.output.find(expand(c.said))) << h.output;
  }
}

// A generated script: into the tilt maze and through its count-down, then
// tilts with fractional degrees (two decimals, some three), fresh mazes (Back
// on the result screen, then start), taps (half of them on the demo's
// controls, which leave the maze, start a game, go back) and drags, and a
// screenshot after every other step.
std::string GeneratedScript(unsigned seed, int steps, std::vector<std::string>* shots) {
  static const int kControls[][2] = {{115, 95},  {217, 160}, {330, 235}, {319, 130}, {399, 130},
                                     {349, 208}, {429, 208}, {426, 70},  {426, 151}, {426, 230},
                                     {376, 209}, {233, 178}, {137, 135}, {136, 136}};
  std::mt19937 rng(seed);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto degrees = [&](int range) {
    int places = in(0, 3) == 0 ? 3 : 2, scale = places == 3 ? 1000 : 100;
    int v = in(-range * scale, range * scale);
    char text[24];
    std::snprintf(text, sizeof text, "%s%d.%0*d", v < 0 ? "-" : "", std::abs(v) / scale, places,
                  std::abs(v) % scale);
    return std::string(text);
  };
  std::ostringstream s;
  s << "wait 6000\ntap 115 95\nwait 600\ntap 426 70\nwait 3000\n";
  for (int i = 0; i < steps; ++i) {
    int roll = in(0, 19);
    if (roll < 9) {
      s << "tilt " << degrees(in(0, 3) == 0 ? 40 : 12) << " " << degrees(in(0, 3) == 0 ? 40 : 12) << "\n";
    } else if (roll < 12) {
      s << "tap 233 178\nwait 600\ntap 426 70\nwait " << in(2500, 3500) << "\n";
    } else if (roll < 17) {
      int x = in(0, 479), y = in(0, 271);
      if (in(0, 1)) {
        const int* c = kControls[in(0, sizeof kControls / sizeof kControls[0] - 1)];
        x = c[0] + in(-4, 4);
        y = c[1] + in(-4, 4);
      }
      s << "tap " << x << " " << y << " " << in(40, 300) << "\n";
    } else {
      s << "down " << in(0, 479) << " " << in(0, 271) << "\n";
      for (int m = in(1, 4); m > 0; --m)
        s << "wait " << in(20, 120) << "\nmove " << in(0, 479) << " " << in(0, 271) << "\n";
      s << "up\n";
    }
    s << "wait " << in(50, 1500) << "\n";
    if (i % 2) {
      shots->push_back("s" + std::to_string(i) + ".png");
      s << "shot " << shots->back() << "\n";
    }
  }
  s << "quit\n";
  return s.str();
}

// Runs the generated scripts of seeds first ... first + count - 1 on both
// boards and compares every screenshot; a difference names the seed.
void CompareGeneratedScripts(unsigned first, unsigned count) {
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  for (unsigned seed = first; seed < first + count; ++seed) {
    std::string dir = Fresh("generated/seed" + std::to_string(seed));
    std::vector<std::string> shots;
    std::ofstream(dir + "/script.kexsim") << GeneratedScript(seed, 40, &shots);
    Shell("mkdir -p '" + dir + "/qemu' '" + dir + "/host'");
    std::string common = "--auto-calibrate --quiet --sdcard " + std::string(KEX_SDCARD_DIR) +
                         " --script " + dir + "/script.kexsim";
    Outcome q = Qemu(common + " --screenshot-dir " + dir + "/qemu");
    Outcome h = Kexsim("--headless " + common + " --screenshot-dir " + dir + "/host");
    ASSERT_EQ(0, q.status) << "seed " << seed << ": " << q.output;
    ASSERT_EQ(0, h.status) << "seed " << seed << ": " << h.output;
    for (const std::string& shot : shots)
      EXPECT_TRUE(SameImage(dir + "/qemu/" + shot, dir + "/host/" + shot))
          << "seed " << seed << " (script " << dir << "/script.kexsim), screenshot " << shot;
  }
}

TEST(QemuBoard, GeneratedScriptsGiveTheSameScreenshotsOnBothBoards) { CompareGeneratedScripts(1, 3); }

// Tilts where the maths libraries of the two boards once parted: from rest at
// the first tilt (taken as level at GO) to the second, the maze's step lies a
// hair from a whole pixel, and float arithmetic through each board's library
// rounded it to different pixels. Found by a search over the model's sensor
// words; the frames after the move must agree.
TEST(QemuBoard, TiltsOnAPixelsEdgeGiveTheSameFramesOnBothBoards)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  const char* const tilts[][2] = {
      {"17.5 21.5", "-0.454 -4.27"},     {"-30 5.25", "-26.842 27.488"},
      {"-29.75 -9.75", "-17.602 -30.543"}, {"2.75 29.75", "-26.534 18.085"},
      {"-8.25 -29.5", "-27.21 -20.024"},   {"-27.5 8.75", "0.511 36.294"},
      {"-20.5 -29", "-44.964 -6.286"},
  };
  for (const auto& t : tilts) {
    SCOPED_TRACE(std::string("from ") + t[0] + " to " + t[1]);
    std::string dir = Fresh("edges");
    std::ostringstream script;
    script << "wait 6000\ntap 115 95\nwait 600\ntilt " << t[0] << "\nwait 400\ntap 426 70\n"
           << "wait 3000\ntilt " << t[1] << "\n";
    for (int i = 1; i <= 6; ++i) script << "wait 100\nshot e" << i << ".png\n";
    script << "quit\n";
    std::ofstream(dir + "/script.kexsim") << script.str();
    Shell("mkdir -p '" + dir + "/qemu' '" + dir + "/host'");
    std::string common = "--auto-calibrate --quiet --accel-noise 0 --sdcard " +
                         std::string(KEX_SDCARD_DIR) + " --script " + dir + "/script.kexsim";
    Outcome q = Qemu(common + " --screenshot-dir " + dir + "/qemu");
    Outcome h = Kexsim("--headless " + common + " --screenshot-dir " + dir + "/host");
    ASSERT_EQ(0, q.status) << q.output;
    ASSERT_EQ(0, h.status) << h.output;
    for (int i = 1; i <= 6; ++i) {
      std::string shot = "e" + std::to_string(i) + ".png";
      EXPECT_TRUE(SameImage(dir + "/qemu/" + shot, dir + "/host/" + shot)) << shot;
    }
  }
}

// More seeds (ctest -L slow).
TEST(QemuBoardSlow, GeneratedScriptsGiveTheSameScreenshotsOnBothBoards) {
  CompareGeneratedScripts(4, 20);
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
                            "DelaysAdvanceVirtualTimeExactly", "WallClockMovesAndNeverGoesBack",
                            "RequestsTheHeapCannotMeetAnswerNull",
                            "FirmwareNewThatCannotBeMetStopsTheRun"})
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

// The frame log says what made each frame, from the firmware's own record:
// a tap on the title's tic-tac-toe button, the tic-tac-toe screen it opens
// and a tap on that screen's middle square, each with the area it redrew;
// frames.py's table finds the screen change as that screen's worst frame.
TEST(QemuBoard, FrameLogTellsWhatMadeEachFrame)
{
  std::string why;
  if (!Usable(&why)) GTEST_SKIP() << why;
  std::string dir = Fresh("frames");
  std::ofstream(dir + "/script.kexsim") << "wait 6000\ntap 330 235\nwait 400\ntap 137 135\nwait 300\nquit\n";
  Outcome q = Qemu("--auto-calibrate --quiet --sdcard " + std::string(KEX_SDCARD_DIR) + " --script " + dir +
                   "/script.kexsim --frame-log " + dir + "/frames.txt");
  ASSERT_EQ(0, q.status) << q.output;
  std::vector<std::vector<std::string>> frames;
  std::ifstream log(dir + "/frames.txt");
  for (std::string line; std::getline(log, line);) {
    std::vector<std::string> fields;
    std::istringstream ls(line);
    for (std::string f; std::getline(ls, f, '\t');) fields.push_back(f);
    ASSERT_EQ(12u, fields.size()) << line;
    frames.push_back(fields);
  }
  enum { kOwn = 2, kSinceLast = 3, kKind = 5, kScreen = 6, kBounds = 7, kPixels = 8, kCause = 11 };
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ("start-up", frames[0][kKind]);
  EXPECT_EQ("start-up", frames[1][kKind]);  // the first calibration target shown
  EXPECT_EQ("calibration", frames[1][kScreen]);
  size_t opened = 0;
  while (opened < frames.size() && frames[opened][kScreen] != "tic-tac-toe") ++opened;
  ASSERT_TRUE(opened > 0 && opened + 1 < frames.size()) << "no tic-tac-toe screen in " << dir;
  const struct {
    size_t at;
    const char *kind, *screen, *bounds, *pixels, *cause;
  } expected[] = {
      {opened - 1, "button press", "title", "214,197,417,261", "13260", "input"},
      {opened, "screen change", "tic-tac-toe", "0,0,479,271", "130560", "input+signal"},
      {opened + 1, "button press", "tic-tac-toe", "98,96,176,174", "6241", "input"},
  };
  for (const auto& e : expected) {
    const std::vector<std::string>& f = frames[e.at];
    SCOPED_TRACE("frame " + f[0]);
    EXPECT_EQ(e.kind, f[kKind]);
    EXPECT_EQ(e.screen, f[kScreen]);
    EXPECT_EQ(e.bounds, f[kBounds]);
    EXPECT_EQ(e.pixels, f[kPixels]);
    EXPECT_EQ(e.cause, f[kCause]);
    EXPECT_GT(std::stoull(f[kOwn]), 0u);
    EXPECT_LE(std::stoull(f[kOwn]), std::stoull(f[kSinceLast]));
  }
  // The whole screen costs more than the square it follows.
  EXPECT_GT(std::stoull(frames[opened][kOwn]), std::stoull(frames[opened + 1][kOwn]));

  std::string own = frames[opened][kOwn];
  for (int i = static_cast<int>(own.size()) - 3; i > 0; i -= 3) own.insert(i, ",");
  Outcome t = Shell("python3 '" + std::string(KEX_SOURCE_DIR) + "/qemu/frames.py' --table run=" + dir + "/frames.txt");
  ASSERT_EQ(0, t.status) << t.output;
  EXPECT_NE(std::string::npos, t.output.find("| " + own + " | #" + frames[opened][0] +
                                             " (screen change, tic-tac-toe, redrawn 0,0,479,271) |"))
      << t.output;
}

}  // namespace

// kexsim's front end: the script language, headless runs with screenshots,
// the automatic calibration finger, the session recorder and the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kex_platform.h"
#include "board/devices.h"
#include "board/frontend/png_file.h"
#include "board/frontend/script.h"
#include "board/frontend/session.h"
#include "board/frontend/window.h"
#include "board/kernel.h"

#ifdef KEX_TEST_SDL
#include <SDL.h>

#include <chrono>
#include <functional>
#endif

using namespace kexsim;

#if defined(__SANITIZE_ADDRESS__)
// SDL's start-up opens a D-Bus connection whose buffers the system library
// keeps to the end of the process: not the board's memory, nor the firmware's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

std::string TempDir(const std::string& name) {
  std::string d = ::testing::TempDir() + "kexsim_" + name + "_" + std::to_string(getpid());
  mkdir(d.c_str(), 0755);
  return d;
}

TEST(Script, BadLinesNameFileLineAndWhat) {
  struct Case { const char* text; const char* error; };
  const Case cases[] = {
      {"wait 10\njump 3\n", "s.txt:2: unknown step \"jump\" (wait, tap, down, move, up, tilt, card, shot, quit)"},
      {"wait\n", "s.txt:1: \"wait\" takes MS (got 0 arguments)"},
      {"wait -5\n", "s.txt:1: wait needs milliseconds >= 0, not \"-5\""},
      {"# c\n\ntap 10\n", "s.txt:3: \"tap\" takes X Y [HOLD_MS] (got 1 argument)"},
      {"tap 1 2 0\n", "s.txt:1: HOLD_MS must be milliseconds > 0, not \"0\""},
      {"down 1.5 2\n", "s.txt:1: X must be a whole number of pixels, not \"1.5\""},
      {"up now\n", "s.txt:1: \"up\" takes no arguments (got 1 argument)"},
      {"tilt 95 0\n", "s.txt:1: XDEG must be degrees from -90 to 90, not \"95\""},
      {"tilt 90.0005 0\n", "s.txt:1: XDEG must be degrees from -90 to 90, not \"90.0005\""},
      {"tilt 1e1 0\n", "s.txt:1: XDEG must be degrees from -90 to 90, not \"1e1\""},
      {"tilt 3 .\n", "s.txt:1: YDEG must be degrees from -90 to 90, not \".\""},
      {"tilt 3 4.5.1\n", "s.txt:1: YDEG must be degrees from -90 to 90, not \"4.5.1\""},
      {"\xEF\xBB\xBFwait 5\nhop\n", "s.txt:2: unknown step \"hop\" (wait, tap, down, move, up, tilt, card, shot, quit)"},
      {"card sideways\n", "s.txt:1: card takes \"in\" or \"out\", not \"sideways\""},
      {"shot ../x.png\n", "s.txt:1: shot needs a relative FILE.png inside the screenshot folder, not \"../x.png\""},
      {"shot /tmp/x.png\n", "s.txt:1: shot needs a relative FILE.png inside the screenshot folder, not \"/tmp/x.png\""},
      {"shot x.bmp\n", "s.txt:1: shot needs a relative FILE.png inside the screenshot folder, not \"x.bmp\""},
  };
  for (const Case& c : cases) {
    Script s;
    std::string err;
    EXPECT_FALSE(ParseScript(c.text, "s.txt", &s, &err)) << c.text;
    EXPECT_EQ(err, c.error);
  }
  Script s;
  std::string err;
  ASSERT_TRUE(ParseScript("wait 5 # settle\ntap 3 4\ntap 5 6 250\ndown 1 2\nmove 3 4\nup\n"
                          "tilt -12.5 30\ncard out\ncard in\nshot a/b.png\nquit\n",
                          "ok", &s, &err))
      << err;
  ASSERT_EQ(s.steps.size(), 11u);
  EXPECT_EQ(s.steps[1].ms, 100u);
  EXPECT_EQ(s.steps[2].ms, 250u);
  EXPECT_EQ(s.steps[6].tilt_x_mdeg, -12500);
  EXPECT_EQ(s.steps[6].tilt_y_mdeg, 30000);
  EXPECT_EQ(s.steps[9].file, "a/b.png");
  EXPECT_EQ(s.steps[10].line, 11);
}

// Tilts are read from their digits to the thousandth of a degree (halves away
// from zero), and written back as short as they read back exactly: a
// recording gives the board the tilt it was given.
TEST(Script, TiltsAreReadAndWrittenToAThousandthOfADegree) {
  struct Case { const char* x; int32_t mdeg; const char* written; };
  const Case cases[] = {
      {"7.5", 7500, "7.5"},       {"-5.5", -5500, "-5.5"},     {"7.55", 7550, "7.55"},
      {"+3", 3000, "3"},          {".25", 250, "0.25"},        {"-0.0005", -1, "-0.001"},
      {"0.0004", 0, "0"},         {"12.3456", 12346, "12.346"}, {"-90", -90000, "-90"},
      {"89.9999", 90000, "90"},   {"0.001", 1, "0.001"},       {"-0", 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Script s;
    std::string err;
    ASSERT_TRUE(ParseScript(std::string("tilt ") + c.x + " 1\n", "t", &s, &err)) << err;
    EXPECT_EQ(s.steps[0].tilt_x_mdeg, c.mdeg);
    const std::string written = c.written;
    const std::string negated =
        written[0] == '-' ? written.substr(1) : written == "0" ? written : "-" + written;
    EXPECT_EQ(TiltStep(c.mdeg, -c.mdeg), "tilt " + written + " " + negated);
    Script back;
    ASSERT_TRUE(ParseScript(TiltStep(c.mdeg, -c.mdeg), "back", &back, &err)) << err;
    EXPECT_EQ(back.steps[0].tilt_x_mdeg, c.mdeg);
    EXPECT_EQ(back.steps[0].tilt_y_mdeg, -c.mdeg);
  }
}

// A script saved with a byte-order mark (as some editors do) reads as without.
TEST(Script, AByteOrderMarkIsSkipped) {
  Script s;
  std::string err;
  ASSERT_TRUE(ParseScript("\xEF\xBB\xBFwait 5\ntap 3 4\n", "bom", &s, &err)) << err;
  ASSERT_EQ(s.steps.size(), 2u);
  EXPECT_EQ(s.steps[0].op, ScriptStep::Wait);
  EXPECT_EQ(s.steps[0].ms, 5u);
}

// A task list that draws through the register model: every 50 ms it fills the
// back buffer with red while the panel is touched (reading the position as a
// touch driver does), else blue, with a white
// square at the accelerometer's X reading, and shows it.
uint32_t* g_fb[2];
void PainterTask(uint_32) {
  static uint32_t mem[2][480 * 272];
  g_fb[0] = mem[0];
  g_fb[1] = mem[1];
  MQX_FILE_PTR i2c = _io_fopen("i2c0:", nullptr);
  auto read = [i2c](int dev, uint8_t reg, uint8_t* out, int n) {
    _io_ioctl(i2c, IO_IOCTL_I2C_SET_DESTINATION_ADDRESS, &dev);
    _io_write(i2c, &reg, 1);
    _io_fflush(i2c);
    _io_ioctl(i2c, IO_IOCTL_I2C_SET_RX_REQUEST, &n);
    _io_read(i2c, out, n);
    _io_ioctl(i2c, IO_IOCTL_I2C_STOP, nullptr);
  };
  int dev = 0x1D;
  uint8_t on[2] = {0x2A, 1};
  _io_ioctl(i2c, IO_IOCTL_I2C_SET_DESTINATION_ADDRESS, &dev);
  _io_write(i2c, on, 2);
  _io_fflush(i2c);
  _io_ioctl(i2c, IO_IOCTL_I2C_STOP, nullptr);
  KexRegSetBits(0x4004806C, 0x10000);  // start the LCD controller
  for (int n = 0;; ++n) {
    uint8_t status = 0, acc[6] = {}, position[4] = {};
    read(0x49, 1, &status, 1);
    // A touch driver reads the position of a press: the controller holds a
    // press until it has been sampled.
    if (status & 0x80) read(0x49, 3, position, 4);
    read(0x1D, 1, acc, 6);
    uint32_t* fb = g_fb[n & 1];
    uint32_t c = (status & 0x80) ? 0xFFFF0000u : 0xFF0000FFu;
    for (int i = 0; i < 480 * 272; ++i) fb[i] = c;
    int x = 240 + static_cast<int16_t>(acc[0] << 8 | acc[1]) * 200 / 16384;
    for (int y = 100; y < 110; ++y)
      for (int i = x; i < x + 10; ++i) fb[y * 480 + i] = 0xFFFFFFFFu;
    KexRegWrite(0x400B6000, reinterpret_cast<uintptr_t>(fb));
    _time_delay(50);
  }
}
TASK_TEMPLATE_STRUCT g_painter[] = {{1, PainterTask, 4096, 9, "Painter", MQX_AUTO_START_TASK, 0, 0},
                                    {0, nullptr, 0, 0, nullptr, 0, 0, 0}};

TEST(Headless, ScriptDrivesTheFirmwareAndShotsShowThePanel) {
  std::string dir = TempDir("headless");
  std::string script = dir + "/run.txt";
  std::ofstream(script) << "wait 100\nshot idle.png\ntilt 30 0\ndown 10 10\nwait 100\n"
                           "shot pressed.png\nup\nwait 100\nshot released.png\nquit\nshot never.png\n";
  SessionOptions o;
  o.headless = true;
  o.quiet = true;
  o.script = script;
  o.shot_dir = dir + "/shots";  // made on demand
  o.accel_noise = 0;             // the square sits exactly where the tilt puts it
  EXPECT_EQ(RunSession(o, g_painter), kExitOk);
  struct Expect { const char* file; uint32_t fill; int square_x; };
  const Expect expects[] = {{"idle.png", 0xFF0000FF, 240},
                            {"pressed.png", 0xFFFF0000, 240 + 8192 * 200 / 16384},
                            {"released.png", 0xFF0000FF, 340}};
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.file);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    std::string err;
    ASSERT_TRUE(ReadPng(dir + "/shots/" + e.file, &px, &w, &h, &err)) << err;
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 272);
    EXPECT_EQ(px[0], e.fill);
    EXPECT_EQ(px[271 * 480 + 479], e.fill);
    EXPECT_EQ(px[105 * 480 + e.square_x + 5], 0xFFFFFFFFu);
    EXPECT_EQ(px[105 * 480 + e.square_x - 1], e.fill);
  }
  struct stat st;
  EXPECT_NE(stat((dir + "/shots/never.png").c_str(), &st), 0);
}

TEST(Headless, UnwritableShotAndBadScriptGiveTheirStatus) {
  std::string dir = TempDir("badshot");
  // A plain file where the shot's folder would have to be.
  std::ofstream(dir + "/blocker") << "not a folder";
  std::ofstream(dir + "/a.txt") << "wait 60\nshot blocker/x.png\nwait 1000\n";
  std::ofstream(dir + "/b.txt") << "wait 60\ntap 1\n";
  SessionOptions o;
  o.headless = true;
  o.quiet = true;
  o.shot_dir = dir;
  o.script = dir + "/a.txt";
  EXPECT_EQ(RunSession(o, g_painter), kExitOutput);
  o.script = dir + "/b.txt";
  EXPECT_EQ(RunSession(o, g_painter), kExitUsage);
  o.script = dir;  // a folder is no script
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunSession(o, g_painter), kExitUsage);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kexsim: " + dir + ": not a file that holds a script\n");
  o.script.clear();  // headless with nothing to end the run
  EXPECT_EQ(RunSession(o, g_painter), kExitUsage);
}

// A script that the time limit cuts short did not run: its later screenshots
// are missing, and the status says so.
TEST(Headless, ATimeLimitBeforeTheScriptsEndIsNoSuccess) {
  std::string dir = TempDir("cut");
  std::ofstream(dir + "/s.txt") << "wait 100\nshot early.png\nwait 900\nshot late.png\n";
  SessionOptions o;
  o.headless = true;
  o.quiet = true;
  o.shot_dir = dir;
  o.script = dir + "/s.txt";
  o.time_limit_ms = 500;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunSession(o, g_painter), kExitTimeLimit);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kexsim: the time limit (500 ms) came before the script's end (1000 ms): "
                     "its later steps and screenshots never happened\n"),
            std::string::npos)
      << err;
  struct stat st;
  EXPECT_EQ(stat((dir + "/early.png").c_str(), &st), 0);
  EXPECT_NE(stat((dir + "/late.png").c_str(), &st), 0);
  o.time_limit_ms = 1000;  // the script's end falls on the limit: it ran whole
  EXPECT_EQ(RunSession(o, g_painter), kExitOk);
}

// Firmware that hangs ends the headless run by itself, with a message on
// standard error and its status: a task spinning without kernel calls (the
// watchdog), a task blocked for good while the others only idle in their
// delays, or while they wake each other and a script plays (a likely deadlock
// 60 virtual seconds after its wait began), a task polling a semaphore nobody
// posts, a task that gives up through KexLoopForever (the board's halt).
void Ticker(uint_32) {
  for (;;) _time_delay(50);
}
LWSEM_STRUCT g_never_posted;
TASK_TEMPLATE_STRUCT g_spinning[] = {
    {1, [](uint_32) { for (volatile int i = 0;; i = i + 1) {} }, 4096, 9, "Spin", MQX_AUTO_START_TASK, 0, 0},
    {2, Ticker, 2048, 9, "Tick", MQX_AUTO_START_TASK, 0, 0},
    {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
TASK_TEMPLATE_STRUCT g_blocked[] = {
    {1, [](uint_32) {
       _lwsem_create(&g_never_posted, 0);
       _lwsem_wait(&g_never_posted);
     }, 4096, 9, "Gui", MQX_AUTO_START_TASK, 0, 0},
    {2, Ticker, 2048, 9, "Timer", MQX_AUTO_START_TASK, 0, 0},
    {3, Ticker, 2048, 9, "Touch", MQX_AUTO_START_TASK, 0, 0},
    {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
// The GUI lock is taken for good at 10 s by the touch task, which goes on
// waking the accelerometer task over the bus every two seconds, and is woken
// by it in turn.
LWSEM_STRUCT g_gui_lock, g_touch_turn, g_accel_turn;
TASK_TEMPLATE_STRUCT g_frozen_gui[] = {
    {1, [](uint_32) {
       _lwsem_create(&g_gui_lock, 1);
       for (;;) {
         _lwsem_wait(&g_gui_lock);
         _lwsem_post(&g_gui_lock);
         _time_delay(50);
       }
     }, 4096, 9, "Gui", MQX_AUTO_START_TASK, 0, 0},
    {2, [](uint_32) {
       _lwsem_create(&g_touch_turn, 0);
       _time_delay(10000);
       _lwsem_wait(&g_gui_lock);
       for (;;) {
         _time_delay(2000);
         _lwsem_post(&g_accel_turn);
         _lwsem_wait(&g_touch_turn);
       }
     }, 2048, 9, "Touch", MQX_AUTO_START_TASK, 0, 0},
    {3, [](uint_32) {
       _lwsem_create(&g_accel_turn, 0);
       for (;;) {
         _lwsem_wait(&g_accel_turn);
         _time_delay(300);
         _lwsem_post(&g_touch_turn);
       }
     }, 2048, 12, "Accelerometer", MQX_AUTO_START_TASK, 0, 0},
    {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
// A task polls a semaphore that nobody posts: time passes while it spins, a
// more urgent task runs as it falls due; with nothing due at all (the other
// task is less urgent and never gets the processor) nothing can ever change.
LWSEM_STRUCT g_polled;
void Poller(uint_32) {
  _lwsem_create(&g_polled, 0);
  while (!_lwsem_poll(&g_polled)) {
  }
}
TASK_TEMPLATE_STRUCT g_polling[] = {
    {1, Poller, 4096, 9, "Poller", MQX_AUTO_START_TASK, 0, 0},
    {2, Ticker, 2048, 8, "Tick", MQX_AUTO_START_TASK, 0, 0},
    {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
TASK_TEMPLATE_STRUCT g_polling_alone[] = {
    {1, Poller, 4096, 9, "Poller", MQX_AUTO_START_TASK, 0, 0},
    {2, Ticker, 2048, 10, "Tick", MQX_AUTO_START_TASK, 0, 0},
    {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
TASK_TEMPLATE_STRUCT g_halting[] = {
    {1, [](uint_32) { _time_delay(100); KexBoardHalt("SemWait"); }, 4096, 9, "Halt",
     MQX_AUTO_START_TASK, 0, 0},
    {2, Ticker, 2048, 9, "Tick", MQX_AUTO_START_TASK, 0, 0},
    {0, nullptr, 0, 0, nullptr, 0, 0, 0}};

TEST(Headless, HungFirmwareEndsTheRunWithAMessage) {
  struct Case {
    const char* what;
    const TASK_TEMPLATE_STRUCT* list;
    const char* script;  // nullptr: none
    int status;
    std::vector<std::string> said;
  };
  std::string busy_script;  // a tap a second for 100 s
  for (int i = 0; i < 100; ++i) busy_script += "wait 900\ntap 10 10\n";
  const Case cases[] = {
      {"spins", g_spinning, nullptr, kExitHung,
       {"kexsim: watchdog: task \"Spin\" made no kernel call for 300 ms of wall time (at virtual "
        "time 0 ms); it is stopped\n"}},
      {"blocked for good", g_blocked, nullptr, kExitDeadlock,
       {"kexsim: likely deadlock at 60000 ms: task \"Gui\" has waited on lightweight semaphore #1 "
        "for 60 s, and nobody posted it meanwhile",
        "\n  task \"Gui\" (id 0x10001, priority 9): waits on lightweight semaphore #1 (created by "
        "task \"Gui\" at 0 ms, count 0, 1 waiting) since 0 ms\n",
        "\n  task \"Timer\" (id 0x10002, priority 9): in _time_delay until 60050.000 ms\n",
        "\n  task \"Touch\" (id 0x10003, priority 9): in _time_delay until"}},
      {"GUI lock taken for good", g_frozen_gui, busy_script.c_str(), kExitDeadlock,
       {"kexsim: likely deadlock at 70000 ms: task \"Gui\" has waited on lightweight semaphore #1 "
        "for 60 s, and nobody posted it meanwhile",
        "\n  task \"Gui\" (id 0x10001, priority 9): waits on lightweight semaphore #1 (created by "
        "task \"Gui\" at 0 ms, count 0, 1 waiting) since 10000 ms\n"}},
      {"polls in vain", g_polling, nullptr, kExitDeadlock,
       {"kexsim: likely deadlock at 60000 ms: task \"Poller\" has polled lightweight semaphore #1 "
        "in vain for 60 s, and nobody posted it meanwhile",
        "\n  task \"Poller\" (id 0x10001, priority 9): ready, polls lightweight semaphore #1 in "
        "vain since 0 ms\n"}},
      {"polls with nothing due", g_polling_alone, nullptr, kExitDeadlock,
       {"kexsim: livelock at 0 ms: task \"Poller\" polls or yields in a loop, and nothing is due "
        "that could ever change what it finds",
        "\n  task \"Tick\" (id 0x10002, priority 10): ready\n"}},
      {"gives up", g_halting, nullptr, kExitFatal,
       {"kexsim: fatal error: KexLoopForever called by SemWait in task \"Halt\": it would spin "
        "here for good\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(__SANITIZE_THREAD__)
    if (c.list == g_spinning) continue;  // the watchdog ends the whole program there
#endif
    SessionOptions o;
    o.headless = true;
    o.quiet = true;
    o.time_limit_ms = 3600000;
    o.watchdog_ms = 300;
    if (c.script) {
      o.script = TempDir("hung") + "/script.txt";
      std::ofstream(o.script) << c.script;
    }
    ::testing::internal::CaptureStderr();
    int status = RunSession(o, c.list);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    for (const std::string& s : c.said) EXPECT_NE(err.find(s), std::string::npos) << err;
  }
}

// Each outcome of a run has a status of its own (board/status.h), and says
// why on standard error: here those that the tests above do not show.
volatile int g_overrun_depth = 1 << 30;
int Overrun(int n) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(n);
  return n >= g_overrun_depth ? frame[0] : Overrun(n + 1) + frame[n % sizeof frame];
}
bool ProbeAtHome() { return true; }
TEST(Headless, EachOutcomeHasItsOwnStatus) {
  static TASK_TEMPLATE_STRUCT ends[] = {
      {1, [](uint_32) { _time_delay(20); _mqx_exit(0); }, 4096, 9, "Ends", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  static TASK_TEMPLATE_STRUCT ends_with_code[] = {
      {1, [](uint_32) { _time_delay(20); _mqx_exit(3); }, 4096, 9, "Ends", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  [[maybe_unused]] static TASK_TEMPLATE_STRUCT overruns[] = {
      {1, [](uint_32) { _time_delay(20); Overrun(0); }, 2048, 9, "Deep", MQX_AUTO_START_TASK, 0, 0},
      {2, Ticker, 2048, 10, "Tick", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  static TASK_TEMPLATE_STRUCT out_of_memory[] = {
      {1, [](uint_32) { _time_delay(20); KexBoardOutOfMemory(4096); }, 4096, 9, "Greedy",
       MQX_AUTO_START_TASK, 0, 0},
      {2, Ticker, 2048, 10, "Tick", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  [[maybe_unused]] static TASK_TEMPLATE_STRUCT faults[] = {
      {1, [](uint_32) {
         _time_delay(20);
         volatile uintptr_t nowhere = 64;
         *reinterpret_cast<volatile int*>(nowhere) = 1;
       }, 4096, 9, "Faulty", MQX_AUTO_START_TASK, 0, 0},
      {2, Ticker, 2048, 10, "Tick", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  // A heap that grows between two visits home, and a screen that never
  // presents a frame while the monkey taps.
  static TASK_TEMPLATE_STRUCT leaks[] = {
      {1, [](uint_32) {
         [[maybe_unused]] static void* volatile kept[200];  // reachable: the heap grows, nothing is lost
         for (int i = 0;; i = (i + 1) % 200) {
           kept[i] = _mem_alloc(100);
           _time_delay(1000);
         }
       }, 4096, 9, "Leaky", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  static TASK_TEMPLATE_STRUCT no_frames[] = {
      {1, Ticker, 2048, 10, "Tick", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  ProgramProbe home;
  home.at_home = ProbeAtHome;
  ProgramProbe controls;
  controls.hot_spots = {{100, 100}};
  struct Case {
    const char* what;
    const TASK_TEMPLATE_STRUCT* list;
    const ProgramProbe* monkey;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"the firmware ends", ends, nullptr, kExitOk, nullptr},
      {"the firmware ends with a code", ends_with_code, nullptr, kExitFirmwareCode,
       "kexsim: the firmware ended the system with code 3\n"},
#if !defined(__SANITIZE_THREAD__)  // there an overrun ends the whole program
      {"a stack overrun", overruns, nullptr, kExitStackOverrun,
       "kexsim: stack overrun: task \"Deep\" overran its stack"},
#endif
      {"out of memory", out_of_memory, nullptr, kExitOutOfMemory,
       "kexsim: out of memory: task \"Greedy\" could not get 4096 bytes that it cannot go on "
       "without\n"},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      {"a processor fault", faults, nullptr, kExitFault,
       "kexsim: fault: task \"Faulty\" made the processor fault: an access to memory that is not "
       "there (SIGSEGV) at 0x40"},
#endif
      {"the heap grows at home", leaks, &home, kExitMonkey, "the heap in use on the title screen"},
      {"no frame for a minute", no_frames, &controls, kExitMonkey,
       "kexsim: monkey (seed 3): no frame was presented from 7000 to 67"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions o;
    o.headless = true;
    o.quiet = true;
    o.time_limit_ms = 100000;
    o.watchdog_ms = 0;
    o.monkey = c.monkey != nullptr;
    o.monkey_seed = 3;
    ::testing::internal::CaptureStderr();
    int status = RunSession(o, c.list, c.monkey);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << err;
    if (c.said) {
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
  }
}

// Frames with a uniform background and a target in one corner.
std::vector<uint32_t> TargetFrame(int corner, int w, int h) {
  std::vector<uint32_t> f(480 * 272, 0xFF101010u);
  int l = (corner == 1 || corner == 2) ? 480 - 1 - w : 0;  // placed one pixel in on far sides
  int t = corner >= 2 ? 272 - 1 - h : 0;
  for (int y = t; y < t + h; ++y)
    for (int x = l; x < l + w; ++x)
      f[y * 480 + x] = ((x - l) + (y - t)) % 7 ? 0xFFFFFFFFu : 0xFFFF0000u;
  return f;
}

TEST(AutoCalibrate, FindsTheOddCornerAndItsMiddle) {
  struct Case { int corner, w, h, x, y; };
  const Case cases[] = {{0, 30, 30, 14, 14}, {1, 30, 30, 464, 14}, {2, 40, 20, 459, 261},
                        {3, 30, 30, 14, 256}};
  for (const Case& c : cases) {
    int corner, x, y;
    ASSERT_TRUE(FindCalibrationTarget(TargetFrame(c.corner, c.w, c.h), &corner, &x, &y)) << c.corner;
    EXPECT_EQ(corner, c.corner);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  int corner, x, y;
  EXPECT_FALSE(FindCalibrationTarget(std::vector<uint32_t>(480 * 272, 0xFF000000u), &corner, &x, &y));
  EXPECT_FALSE(FindCalibrationTarget({}, &corner, &x, &y));
}

// A calibration in the firmware's manner: show the target in each corner,
// wait for two touched polls, sample the raw position, wait for release.
std::vector<std::pair<int, int>> g_samples;
void CalibrationTask(uint_32) {
  static uint32_t fb[480 * 272];
  MQX_FILE_PTR i2c = _io_fopen("i2c0:", nullptr);
  auto byte = [i2c](uint8_t reg) {
    int dev = 0x49, n = 1;
    uint8_t v = 0;
    _io_ioctl(i2c, IO_IOCTL_I2C_SET_DESTINATION_ADDRESS, &dev);
    _io_write(i2c, &reg, 1);
    _io_fflush(i2c);
    _io_ioctl(i2c, IO_IOCTL_I2C_SET_RX_REQUEST, &n);
    _io_read(i2c, &v, 1);
    _io_ioctl(i2c, IO_IOCTL_I2C_STOP, nullptr);
    return v;
  };
  auto wait_state = [&](bool touched) {
    for (int seen = 0; seen < 2; _time_delay(50))
      seen = ((byte(1) & 0x80) != 0) == touched ? seen + 1 : 0;
  };
  KexRegSetBits(0x4004806C, 0x10000);  // start the LCD controller
  for (int corner = 0; corner < 4; ++corner) {
    std::vector<uint32_t> f = TargetFrame(corner, 32, 32);
    std::copy(f.begin(), f.end(), fb);
    KexRegWrite(0x400B6000, reinterpret_cast<uintptr_t>(fb));
    wait_state(true);
    g_samples.emplace_back(byte(3) * 256 + byte(4), byte(5) * 256 + byte(6));
    wait_state(false);
  }
  _mqx_exit(0);
}

TEST(AutoCalibrate, TheFingerTouchesTheFourTargetsInTurn) {
  g_samples.clear();
  Options o;
  o.echo_console = false;
  o.time_limit_ms = 20000;
  Kernel k(o);
  StartAutoCalibrate(k);
  auto r = k.RunTask([] { CalibrationTask(0); }, "KexTouch");
  EXPECT_EQ(r.reason, Stop::Exit);
  ASSERT_EQ(g_samples.size(), 4u);
  const int mid[4][2] = {{15, 15}, {463, 15}, {463, 255}, {15, 255}};
  for (int c = 0; c < 4; ++c) {
    uint16_t rx, ry;
    k.Touch().RawFor(mid[c][0], mid[c][1], &rx, &ry);
    EXPECT_EQ(g_samples[c].first, rx) << c;
    EXPECT_EQ(g_samples[c].second, ry) << c;
  }
}

TEST(Recorder, WritesWaitsBetweenStepsAndEndsWithQuit) {
  Recorder rec;
  rec.Add(120, "down 10 20");
  rec.Add(120, "move 12 20");
  rec.Add(300, "up");
  rec.Add(1000, "card out");
  EXPECT_EQ(rec.Text(1500),
            "# recorded by kexsim\nwait 120\ndown 10 20\nmove 12 20\nwait 180\nup\nwait 700\n"
            "card out\nwait 500\nquit\n");
  Script s;
  std::string err;
  EXPECT_TRUE(ParseScript(rec.Text(1500), "rec", &s, &err)) << err;
}

TEST(CommandLine, OptionsHelpAndErrors) {
  SessionOptions o;
  std::string text;
  EXPECT_EQ(ParseOptions({"--sdcard", "card", "--headless", "--script", "s.txt", "--screenshot-dir",
                          "shots", "--realtime", "--scale", "3", "--auto-calibrate", "--record",
                          "r.txt", "--time-limit", "5000", "--heap-limit", "65536", "--watchdog",
                          "0"},
                         &o, &text),
            0);
  EXPECT_EQ(o.watchdog_ms, 0u);
  EXPECT_EQ(o.sdcard, "card");
  EXPECT_TRUE(o.headless && o.realtime && o.auto_calibrate);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.time_limit_ms, 5000u);
  EXPECT_EQ(o.heap_limit, 65536u);
  EXPECT_EQ(ParseOptions({"--help"}, &o, &text), 1);
  EXPECT_NE(text.find("--screenshot-dir DIR"), std::string::npos);
  EXPECT_EQ(ParseOptions({"--scale", "0"}, &o, &text), 2);
  EXPECT_EQ(text, "kexsim: --scale needs a number from 1 to 8, not \"0\"\n");
  EXPECT_EQ(ParseOptions({"--script"}, &o, &text), 2);
  EXPECT_EQ(ParseOptions({"--fast"}, &o, &text), 2);
  EXPECT_EQ(text.rfind("kexsim: unknown option \"--fast\"\n", 0), 0u);
  // A watchdog of a few milliseconds would keep the host busy watching.
  EXPECT_EQ(ParseOptions({"--watchdog", "3"}, &o, &text), 2);
  EXPECT_EQ(text, "kexsim: --watchdog needs 0 (off) or at least 100 milliseconds, not 3\n");
  EXPECT_EQ(ParseOptions({"--watchdog", "100"}, &o, &text), 0);
  EXPECT_EQ(o.watchdog_ms, 100u);
}

// The built executable: a bad script line stops it with status 2 and says where.
TEST(CommandLine, KexsimExecutableReportsBadScripts) {
  std::string dir = TempDir("exe");
  std::ofstream(dir + "/bad.txt") << "wait 10\n\nshot x.png extra\n";
  std::string cmd = std::string(KEXSIM_PATH) + " --headless --script " + dir + "/bad.txt 2>" + dir + "/err.txt";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream err(dir + "/err.txt");
  std::string line;
  std::getline(err, line);
  EXPECT_EQ(line, "kexsim: " + dir + "/bad.txt:3: \"shot\" takes FILE.png (got 2 arguments)");
}

}  // namespace

// The window path with SDL's dummy video driver: the firmware runs behind it
// (here in fast mode), presented frames reach it, and the run ends with the
// firmware.
TEST(Window, RunsTheFirmwareUntilItEnds) {
  if (!WindowAvailable()) GTEST_SKIP() << "kexsim built without SDL2";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Options ko;
  ko.echo_console = false;
  Kernel k(ko);
  SessionOptions o;
  o.scale = 1;
  Recorder rec;
  static TASK_TEMPLATE_STRUCT list[] = {
      {1, [](uint_32) {
         static uint32_t fb[480 * 272];
         for (int i = 0; i < 3; ++i) {
           KexRegWrite(0x400B6000, reinterpret_cast<uintptr_t>(fb));
           _time_delay(20);
         }
         _mqx_exit(5);
       }, 4096, 9, "Frames", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  RunResult r = RunWindow(k, list, o, &rec);
  EXPECT_EQ(r.reason, Stop::Exit);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(k.Lcd().Frames(), 3u);
  EXPECT_EQ(rec.Text(r.time_ms), "# recorded by kexsim\nwait 60\nquit\n");
}

#ifdef KEX_TEST_SDL
namespace {

// From the firmware's side of the window: a mouse event as SDL delivers it,
// then virtual time passes until the board's accelerometer shows the tilt
// (x_mdeg) that the window gives it (a wall-clock bound only keeps a broken
// window from hanging the test).
bool DragAndWait(Uint32 type, int x, int y, int32_t x_mdeg) {
  SDL_Event e;
  SDL_zero(e);
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ActiveKernel()->Accel().TiltX() != x_mdeg) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    _time_delay(1);
  }
  return true;
}

bool g_drag_seen;

}  // namespace

// A right-button drag in the window tilts the board by fractions of a degree
// (half a degree a pixel at scale 1); the recording keeps the tilts the board
// was given, so that its replay gives the same.
TEST(Window, TheRecordingKeepsFractionalTilts) {
  if (!WindowAvailable()) GTEST_SKIP() << "kexsim built without SDL2";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Options ko;
  ko.echo_console = false;
  Kernel k(ko);
  SessionOptions o;
  o.scale = 1;
  Recorder rec;
  g_drag_seen = false;
  static TASK_TEMPLATE_STRUCT list[] = {
      {1, [](uint_32) {
         g_drag_seen = DragAndWait(SDL_MOUSEBUTTONDOWN, 10, 10, 0) &&
                       DragAndWait(SDL_MOUSEMOTION, 17, 0, 3500) &&
                       DragAndWait(SDL_MOUSEMOTION, 6, 23, -2000) &&
                       DragAndWait(SDL_MOUSEBUTTONUP, 6, 23, 0);
         _mqx_exit(0);
       }, 4096, 9, "Dragged", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  RunResult r = RunWindow(k, list, o, &rec);
  EXPECT_EQ(r.reason, Stop::Exit);
  ASSERT_TRUE(g_drag_seen);
  std::string text = rec.Text(r.time_ms);
  Script replay;
  std::string err;
  ASSERT_TRUE(ParseScript(text, "rec", &replay, &err)) << err;
  std::vector<std::pair<int32_t, int32_t>> tilts;
  for (const ScriptStep& step : replay.steps)
    if (step.op == ScriptStep::Tilt) tilts.emplace_back(step.tilt_x_mdeg, step.tilt_y_mdeg);
  EXPECT_EQ(tilts, (std::vector<std::pair<int32_t, int32_t>>{{3500, 5000}, {-2000, -6500}, {0, 0}}))
      << text;
}

namespace {

// A key as SDL delivers it, then virtual time passes until the board shows
// what the window made of it (a wall-clock bound only keeps a broken window
// from hanging the test).
template <typename Seen>
bool KeyAndWait(Uint32 type, SDL_Keycode key, Uint16 mod, Seen seen) {
  SDL_Event e;
  SDL_zero(e);
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!seen()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    _time_delay(1);
  }
  return true;
}

std::string g_key_dir;
const char* g_key_failed;

}  // namespace

// The window's keys: an arrow tilts the board by 6 degrees on its axis, 15
// with Shift, and its release levels that axis only; C pulls the card and
// puts it back; S writes a numbered screenshot. The recording keeps each.
TEST(Window, KeysTiltPullTheCardAndTakeScreenshots) {
  if (!WindowAvailable()) GTEST_SKIP() << "kexsim built without SDL2";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Options ko;
  ko.echo_console = false;
  Kernel k(ko);
  g_key_dir = TempDir("keys");
  std::remove((g_key_dir + "/shot-1.png").c_str());
  k.Card().Insert(g_key_dir);
  SessionOptions o;
  o.scale = 1;
  o.shot_dir = g_key_dir;
  Recorder rec;
  g_key_failed = "nothing ran";
  static TASK_TEMPLATE_STRUCT list[] = {
      {1, [](uint_32) {
         static uint32_t fb[480 * 272];
         KexRegWrite(0x400B6000, reinterpret_cast<uintptr_t>(fb));
         _time_delay(20);
         Kernel* kp = ActiveKernel();
         auto tilt = [kp](int32_t x, int32_t y) {
           return [kp, x, y] { return kp->Accel().TiltX() == x && kp->Accel().TiltY() == y; };
         };
         auto card = [kp](bool in) { return [kp, in] { return kp->Card().Inserted() == in; }; };
         auto shot = [] { return access((g_key_dir + "/shot-1.png").c_str(), R_OK) == 0; };
         const struct {
           const char* what;
           Uint32 type;
           SDL_Keycode key;
           Uint16 mod;
           std::function<bool()> seen;
         } steps[] = {
             {"right", SDL_KEYDOWN, SDLK_RIGHT, KMOD_NONE, tilt(6000, 0)},
             {"Shift up", SDL_KEYDOWN, SDLK_UP, KMOD_LSHIFT, tilt(6000, 15000)},
             {"right released", SDL_KEYUP, SDLK_RIGHT, KMOD_NONE, tilt(0, 15000)},
             {"Shift left", SDL_KEYDOWN, SDLK_LEFT, KMOD_RSHIFT, tilt(-15000, 15000)},
             {"up released", SDL_KEYUP, SDLK_UP, KMOD_NONE, tilt(-15000, 0)},
             {"down", SDL_KEYDOWN, SDLK_DOWN, KMOD_NONE, tilt(-15000, -6000)},
             {"left released", SDL_KEYUP, SDLK_LEFT, KMOD_NONE, tilt(0, -6000)},
             {"down released", SDL_KEYUP, SDLK_DOWN, KMOD_NONE, tilt(0, 0)},
             {"C", SDL_KEYDOWN, SDLK_c, KMOD_NONE, card(false)},
             {"C again", SDL_KEYDOWN, SDLK_c, KMOD_NONE, card(true)},
             {"S", SDL_KEYDOWN, SDLK_s, KMOD_NONE, shot},
         };
         g_key_failed = nullptr;
         for (const auto& s : steps) {
           if (!KeyAndWait(s.type, s.key, s.mod, s.seen)) {
             g_key_failed = s.what;
             break;
           }
         }
         _mqx_exit(0);
       }, 8192, 9, "Keys", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  RunResult r = RunWindow(k, list, o, &rec);
  EXPECT_EQ(r.reason, Stop::Exit);
  EXPECT_EQ(g_key_failed, nullptr) << "the board never showed: " << g_key_failed;
  std::vector<uint32_t> shot;
  int w = 0, h = 0;
  std::string err;
  EXPECT_TRUE(ReadPng(g_key_dir + "/shot-1.png", &shot, &w, &h, &err)) << err;
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 272);
  std::string text = rec.Text(r.time_ms);
  Script replay;
  ASSERT_TRUE(ParseScript(text, "rec", &replay, &err)) << err;
  std::vector<std::string> steps;
  for (const ScriptStep& step : replay.steps) {
    if (step.op == ScriptStep::Tilt)
      steps.push_back(std::to_string(step.tilt_x_mdeg) + "," + std::to_string(step.tilt_y_mdeg));
    if (step.op == ScriptStep::CardOut) steps.push_back("card out");
    if (step.op == ScriptStep::CardIn) steps.push_back("card in");
    if (step.op == ScriptStep::Shot) steps.push_back("shot " + step.file);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"6000,0", "6000,15000", "0,15000", "-15000,15000",
                                             "-15000,0", "-15000,-6000", "0,-6000", "0,0",
                                             "card out", "card in", "shot shot-1.png"}))
      << text;
}

// The recording of a window session that cannot be written fails the run
// (the window's other outcomes being a success): kexsim says so and ends
// with the status of an output that could not be written.
TEST(Window, AnUnwritableRecordingFailsTheRun) {
  if (!WindowAvailable()) GTEST_SKIP() << "kexsim built without SDL2";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  setenv("DISPLAY", ":kex-test", 1);  // the dummy driver draws nowhere
  static TASK_TEMPLATE_STRUCT list[] = {
      {1, [](uint_32) {
         _time_delay(10);
         _mqx_exit(0);
       }, 4096, 9, "Brief", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  std::string dir = TempDir("record");
  SessionOptions o;
  o.scale = 1;
  o.quiet = true;
  o.sdcard = dir;
  o.record = dir + "/missing/rec.kexsim";
  ::testing::internal::CaptureStderr();
  int unwritable = RunSession(o, list);
  std::string err = ::testing::internal::GetCapturedStderr();
  o.record = dir + "/rec.kexsim";
  int written = RunSession(o, list);
  if (display) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
  EXPECT_EQ(unwritable, kExitOutput);
  EXPECT_NE(err.find("kexsim: cannot write the recording " + dir + "/missing/rec.kexsim\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(written, kExitOk);
  std::ifstream rec(dir + "/rec.kexsim");
  std::string first;
  std::getline(rec, first);
  EXPECT_EQ(first, "# recorded by kexsim");
}
#endif

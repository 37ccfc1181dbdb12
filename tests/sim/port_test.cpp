// The host board's port (sim/): the checks every board's port passes
// (tests/board/port_conformance.cpp), and what only this port does: guard
// pages below every stack, and a wall-clock watchdog for tasks that make no
// kernel call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/kernel.h"
#include "board/status.h"
#include "platform/kex_platform.h"
#include "tests/board/port_conformance.h"

namespace {

using kexsim::Kernel;
using kexsim::Stop;

// A kernel that keeps its console to itself, with the watchdog's limit given.
kexsim::Options Watched(uint64_t watchdog_ms) {
  kexsim::Options o;
  o.echo_console = false;
  o.watchdog_ms = watchdog_ms;
  return o;
}

class PortConformance : public ::testing::TestWithParam<kexsim::PortCheck> {};

TEST_P(PortConformance, Holds) { EXPECT_EQ(GetParam().run(), ""); }

INSTANTIATE_TEST_SUITE_P(HostPort, PortConformance, ::testing::ValuesIn(kexsim::PortChecks()),
                         [](const ::testing::TestParamInfo<kexsim::PortCheck>& info) {
                           return std::string(info.param.name);
                         });

// Tasks run one at a time, so they share this log without a lock.
std::vector<std::string> g_log;
void Log(const std::string& s) { g_log.push_back(s); }

class HostPortTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
};

// Deep enough to pass any stack: 4 KiB a frame.
volatile int g_depth_limit = 1 << 30;
int Recurse(int n) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(n);
  frame[sizeof frame - 1] = static_cast<char>(n);
  if (n >= g_depth_limit) return frame[0];
  return Recurse(n + 1) + frame[n % sizeof frame];
}

// One frame larger than the task's stack and the guard below it together
// (also where the sanitizers make stacks larger): without probing, its lowest
// bytes would land beyond the guard, in whatever lies there.
__attribute__((noinline)) int OneLargeFrame(int seed) {
  volatile char frame[4 * 1024 * 1024];
  frame[0] = static_cast<char>(seed);
  frame[sizeof frame - 1] = static_cast<char>(seed);
  return frame[seed % sizeof frame];
}

// A task that overruns its stack, frame by frame or with one frame that
// would jump the guard pages, stops the run there with its name; the others
// stop with it.
TEST_F(HostPortTest, StackOverrunStopsTheRunNamingTheTask) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "under ThreadSanitizer a stack overrun ends the whole program";
#endif
  static void (*const kOverruns[])(uint_32) = {
      [](uint_32) { _time_delay(25); Recurse(0); Log("never"); },
      [](uint_32) { _time_delay(25); OneLargeFrame(3); Log("never"); },
  };
  for (auto overrun : kOverruns) {
    g_log.clear();
    TASK_TEMPLATE_STRUCT list[] = {
        {1, [](uint_32) { Log("ticker"); for (;;) _time_delay(10); }, 2048, 10, "Ticker",
         MQX_AUTO_START_TASK, 0, 0},
        {2, overrun, 2048, 9, "Deep", MQX_AUTO_START_TASK, 0, 0},
        {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
    kexsim::Options o = Watched(10000);
    o.time_limit_ms = 1000;  // a frame that fits would end the run here
    Kernel k(o);
    auto r = k.Run(list);
    EXPECT_EQ(r.reason, Stop::Overrun);
    EXPECT_EQ(r.exit_code, kexsim::kExitStackOverrun);
    EXPECT_EQ(r.time_ms, 25u);
    EXPECT_NE(r.message.find("task \"Deep\" overran its stack ("), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("for the 2048 it asks for)"), std::string::npos) << r.message;
    EXPECT_EQ(g_log, (std::vector<std::string>{"ticker"}));
  }
}

// A task that stops making kernel calls freezes virtual time; the wall-clock
// watchdog ends the run and names it.
TEST_F(HostPortTest, WatchdogStopsATaskThatMakesNoKernelCall) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "under ThreadSanitizer the watchdog ends the whole program";
#endif
  Kernel k(Watched(200));
  static volatile unsigned spins;
  auto r = k.RunTasks({{"Ticker", 10, [] { for (;;) _time_delay(10); }},
                       {"Spinner", 9, [] {
                          _time_delay(25);
                          for (;;) spins = spins + 1;
                        }}});
  EXPECT_EQ(r.reason, Stop::Hung);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.exit_code, kexsim::kExitHung);
  EXPECT_EQ(r.time_ms, 25u);
  EXPECT_EQ(r.message,
            "task \"Spinner\" made no kernel call for 200 ms of wall time (at virtual time 25 ms); "
            "it is stopped");
}

}  // namespace

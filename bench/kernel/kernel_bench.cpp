// Speed of the host board's kernel: task switches per second, and virtual
// seconds simulated per wall second for a 50 ms periodic task.
#include <benchmark/benchmark.h>

#include "platform/kex_platform.h"
#include "board/kernel.h"

namespace {

kexsim::Options Quiet() {
  kexsim::Options o;
  o.echo_console = false;
  return o;
}

// Two tasks hand a token back and forth through two semaphores: each round
// trip is two switches.
void BM_TaskSwitches(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  int64_t switches = 0;
  for (auto _ : state) {
    static LWSEM_STRUCT ping, pong;
    static int n;
    n = rounds;
    kexsim::Kernel k(Quiet());
    _lwsem_create(&ping, 0);
    _lwsem_create(&pong, 0);
    auto r = k.RunTasks({{"ping", 9, [] {
                            for (int i = 0; i < n; ++i) {
                              _lwsem_post(&ping);
                              _lwsem_wait(&pong);
                            }
                          }},
                         {"pong", 9, [] {
                            for (int i = 0; i < n; ++i) {
                              _lwsem_wait(&ping);
                              _lwsem_post(&pong);
                            }
                          }}});
    if (r.reason != kexsim::Stop::AllTasksEnded) state.SkipWithError("run did not finish");
    switches += 2 * rounds;
  }
  state.counters["switches"] = benchmark::Counter(static_cast<double>(switches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TaskSwitches)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One task wakes every 50 ms for the given number of virtual seconds.
void BM_PeriodicTask50ms(benchmark::State& state) {
  const uint64_t seconds = static_cast<uint64_t>(state.range(0));
  double simulated = 0;
  for (auto _ : state) {
    kexsim::Options o = Quiet();
    o.time_limit_ms = seconds * 1000;
    kexsim::Kernel k(o);
    auto r = k.RunTask([] { for (;;) _time_delay(50); });
    if (r.reason != kexsim::Stop::TimeLimit) state.SkipWithError("run did not reach its limit");
    simulated += static_cast<double>(seconds);
  }
  state.counters["virtual_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeriodicTask50ms)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

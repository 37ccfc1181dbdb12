// The host board's port (board/port.h): Linux threads and clocks around the
// kernel every board runs. Contexts are in context.cpp, the watchdog in
// watchdog.cpp, the card folder in board/posix_files.cpp.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "sim/host.h"

#ifdef KEXSIM_TSAN
#include <sanitizer/tsan_interface.h>
#endif

// In the sanitizer builds a request that the heap cannot meet answers NULL,
// as on every board, instead of ending the program; and a sanitizer's finding
// ends it with a status of its own (board/status.h), which no board's other
// outcome shares.
#if defined(KEXSIM_ASAN)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1:exitcode=12";
}
extern "C" __attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
  return "exitcode=12";
}
#endif
#if defined(KEXSIM_TSAN)
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options() {
  return "allocator_may_return_null=1:exitcode=12";
}
#endif

namespace kexsim {
namespace port {

namespace {
thread_local ThreadState tls_state;

// _mqx_exit from an event: thrown through the firmware's frames back to the
// event's runner.
struct EventUnwind {};
}  // namespace

const char* ProgramName() { return "kexsim"; }
const char* BoardName() { return "the host board (Linux)"; }

ThreadState& ThisThread() { return tls_state; }

CoreState* NewCoreState(Core&) { return new CoreState(); }
void DeleteCoreState(CoreState* state) { delete state; }

bool KeepsAbandonedRuns() {
  // Under the leak checker, the core of a run that left tasks suspended stays
  // alive, with their stacks: what the firmware of that run still holds
  // (through its tasks and semaphores) is abandoned with the board, not lost.
#ifdef KEXSIM_ASAN
  return true;
#else
  return false;
#endif
}

void RunStarts(Core& core) {
  InstallHandlers();
#ifdef KEXSIM_TSAN
  State(core).idle.tsan = __tsan_get_current_fiber();
#endif
  WatchRun(core);
}

void RunEnds(Core& core) { UnwatchRun(core); }

void BoardCodeEnters(Task*) {}
void BoardCodeLeaves(Task*) {}
void FramePresented(Core&, uint64_t) {}

uint64_t WallUs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool WaitUntil(Core& core, uint64_t wall_us) {
  CoreState& s = State(core);
  std::chrono::steady_clock::time_point due{std::chrono::microseconds(wall_us)};
  std::unique_lock<std::mutex> lk(s.mu);
  bool rung = s.cv.wait_until(lk, due, [&] { return s.rung; });
  s.rung = false;
  return rung;
}

void Ring(Core& core) {
  CoreState& s = State(core);
  std::lock_guard<std::mutex> lk(s.mu);
  s.rung = true;
  s.cv.notify_all();
}

void RunUnwindable(void (*work)(void*), void* arg) {
  try {
    work(arg);
  } catch (const EventUnwind&) {
    // the stop is already recorded
  }
}

void UnwindEvent() { throw EventUnwind(); }

void Exit(int code) {
  std::fflush(stdout);
  std::_Exit(code);
}

void Abort() { std::abort(); }

}  // namespace port

BoardMutex::BoardMutex() : impl_(new std::mutex) {}
BoardMutex::~BoardMutex() { delete static_cast<std::mutex*>(impl_); }
void BoardMutex::lock() { static_cast<std::mutex*>(impl_)->lock(); }
void BoardMutex::unlock() { static_cast<std::mutex*>(impl_)->unlock(); }

}  // namespace kexsim

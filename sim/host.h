// The host board's records behind the port (board/port.h): a task's context
// (a user-space context switched by Boost.Context, its stack in a mapping of
// its own with guard pages below) and the state it keeps for each kernel.
// Shared by the host's port files (port.cpp, context.cpp, watchdog.cpp).
#ifndef KEX_SIM_HOST_H
#define KEX_SIM_HOST_H

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "board/core.h"
#include "board/port.h"

#if defined(__SANITIZE_ADDRESS__)
#define KEXSIM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEXSIM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KEXSIM_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KEXSIM_TSAN 1
#endif
#endif

namespace kexsim {
namespace port {

// A task's own execution context, or the idle context of a run.
struct Context {
  void* ctx = nullptr;             // saved registers (Boost.Context), while suspended
  char* map = nullptr;             // the mapping: guard page(s), then the stack
  size_t map_size = 0;
  size_t guard = 0;                // bytes of the guard at the low end
  const void* stack_lo = nullptr;  // the usable stack, for the sanitizers
  size_t stack_size = 0;
  void* fake_stack = nullptr;      // AddressSanitizer's, while suspended
  void* tsan = nullptr;            // ThreadSanitizer's fiber
};

struct CoreState {
  Context idle;  // the context that called Kernel::Run

  // Ring and WaitUntil.
  std::mutex mu;
  std::condition_variable cv;
  bool rung = false;

  // The watchdog.
  pthread_t run_thread{};
  std::atomic<Task*> hung_task{nullptr};  // set by the watchdog before its signal
  std::atomic<uint32_t> hung_beat{0};
  char hung_message[512] = {};
};

inline CoreState& State(Core& core) { return *core.port; }

// Writes text to standard error from a signal handler.
void WriteErr(const char* text);

// Gives up the running task t of core for good from a signal handler (stack
// overrun, watchdog) and resumes the idle context, which ends the run.
[[noreturn]] void AbandonFromSignal(Core& core, kexsched::Stop reason, int code,
                                    const char* message);

// Installs the handlers of both signals (once) and an alternate stack for the
// calling thread.
void InstallHandlers();
// The watchdog's signal handler (SIGURG).
void OnWatchdogSignal(int);
// Starts and ends watching the run of core.
void WatchRun(Core& core);
void UnwatchRun(Core& core);

}  // namespace port
}  // namespace kexsim

#endif  // KEX_SIM_HOST_H

// Inside of the host board's kernel (not for firmware or tests: use kernel.h).
//
// The scheduling rules live in sim/sched (shared with the other boards); this
// board supplies its context port: every task is a user-space context on the
// thread that calls Kernel::Run, with a stack of its own (mmap, a guard page
// below it), switched by Boost.Context, annotated for AddressSanitizer and
// ThreadSanitizer in those builds.
#ifndef KEX_SIM_CORE_H
#define KEX_SIM_CORE_H

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mqx.h"
#include "sim/board.h"
#include "sim/kernel.h"
#include "sim/sched/sched.h"

namespace kexsim {

class Devices;

using TaskState = kexsched::TaskState;

// A task's own execution context.
struct Fiber {
  void* ctx = nullptr;             // saved registers (Boost.Context), while suspended
  char* map = nullptr;             // the mapping: guard page(s), then the stack
  size_t map_size = 0;
  size_t guard = 0;                // bytes of the guard at the low end
  const void* stack_lo = nullptr;  // the usable stack, for the sanitizers
  size_t stack_size = 0;
  int in_kernel = 0;               // KernelScope depth of this context
  void* fake_stack = nullptr;      // AddressSanitizer's, while suspended
  void* tsan = nullptr;            // ThreadSanitizer's fiber
};

struct Task : kexsched::Task {
  std::string name_text;       // name points here
  TASK_FPTR entry = nullptr;
  uintptr_t param = 0;
  std::function<void()> body;  // used instead of entry when set
  _mqx_int last_open_error = 0;  // for _io_ferror(NULL)
  Fiber fiber;
};

struct HeapCounters {
  std::atomic<size_t> in_use{0}, peak{0}, allocations{0}, frees{0};
};

// An event of the board, with its work.
struct HostEvent : kexsched::Event {
  std::function<void()> work;
};

class Core final : public kexsched::ContextPort {
 public:
  explicit Core(const Options& options, bool standalone);
  ~Core();

  Options opt;
  const bool standalone;
  const uint64_t gen;  // tells blocks of this core from those of earlier ones
  HeapCounters heap;
  uint64_t heap_failures = 0;  // _mem_alloc requests the heap limit refused
  kexsched::Scheduler sched{*this};
  // The scheduler's clock, readable from any thread and by the devices.
  std::atomic<uint64_t> now_us{0};
  std::vector<std::unique_ptr<Task>> tasks;
  const TASK_TEMPLATE_STRUCT* boot_list = nullptr;
  std::unique_ptr<Devices> dev;
  std::vector<std::function<void()>> present_hooks;
  _mqx_int open_error_outside = 0;  // _io_fopen's reason outside tasks

  // ---- shared with other threads, guarded by m ----
  mutable std::mutex m;
  std::condition_variable idle_cv;  // an injection or a stop request arrived
  std::vector<HostEvent*> inbox;    // injected events, not yet scheduled
  bool stop_requested = false;
  int stop_request_code = 0;
  std::string stop_request_message;
  std::string console;
  std::vector<std::pair<uint64_t, std::string>> trace;
  std::atomic<bool> outside{false};  // inbox or stop request pending
  std::atomic<bool> ran{false};      // Run was called

  // ---- the run ----
  std::atomic<bool> running{false};  // Run is on its way (on run_thread)
  pthread_t run_thread{};
  std::chrono::steady_clock::time_point wall_base;
  uint64_t virt_base_us = 0;
  Fiber idle;                        // the context that called Run

  // ---- watchdog ----
  std::atomic<uint64_t> beat{0};            // kernel calls so far
  std::atomic<Task*> on_cpu{nullptr};       // the task running now
  std::atomic<Task*> hung_task{nullptr};    // set by the watchdog before its signal
  std::atomic<uint64_t> hung_beat{0};
  char hung_message[512] = {};

  bool stopped() const { return sched.stopped(); }
  bool OnRunThread() const;

  Task* NewTask(const char* name, unsigned priority, size_t stack_bytes, TASK_FPTR entry,
                uintptr_t param, std::function<void()> body);
  // A fatal error: stops the run; parks the calling task (returns if the caller
  // is not a task).
  void Fatal(const std::string& message);
  // Every kernel call from a task passes here: feeds the watchdog and applies
  // what other threads asked for.
  void Enter() {
    beat.store(beat.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (outside.load(std::memory_order_relaxed)) TakeOutside();
  }
  void TakeOutside();
  void AddEvent(uint64_t time_us, std::function<void()> fn);
  RunResult Execute();
  uint64_t WallVirtUs() const;
  // Gives up the running task for good from a signal handler (stack overrun,
  // watchdog) and resumes the idle context.
  [[noreturn]] void Abandon(Task* t, kexsched::Stop reason, int code, const char* message);

  // ContextPort
  bool MakeContext(kexsched::Task* t) override;
  void Switch(kexsched::Task* from, kexsched::Task* to) override;
  [[noreturn]] void Leave(kexsched::Task* from, kexsched::Task* to) override;
  void FreeContext(kexsched::Task* t) override;
  bool Idle(uint64_t now_us, uint64_t next_us) override;
  void OnFatal(const char* text) override;
  void OnDispatch(const kexsched::Task* t) override;
};

// The core serving the calling thread: its task's kernel, else the active one,
// else the standalone one.
Core& CurrentCore();
// The task running on the calling thread, or nullptr.
Task* CurrentTask();

}  // namespace kexsim

#endif  // KEX_SIM_CORE_H

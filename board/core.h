// Inside of the kernel (kernel.cpp), for the boards' ports (port.h): not for
// firmware or tests, which use kernel.h.
//
// One Core per Kernel: the scheduler (scheduler.h) with its tasks, the device
// models, the console, the heap's figures and what other threads hand in. The
// Core is the scheduler's context port; it keeps the kernel's own records
// (which task runs, how deep each context is in board code) and hands the
// mechanics of contexts, waiting and clocks on to the board (port.h).
#ifndef KEX_BOARD_CORE_H
#define KEX_BOARD_CORE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mqx.h"
#include "board/kernel.h"
#include "board/port.h"
#include "board/scheduler.h"
#include "board/services.h"

namespace kexsim {

class Devices;

using TaskState = kexsched::TaskState;

struct Task : kexsched::Task {
  ~Task();
  std::string name_text;         // name points here
  TASK_FPTR entry = nullptr;
  uintptr_t param = 0;
  std::function<void()> body;    // used instead of entry when set
  _mqx_int last_open_error = 0;  // for _io_ferror(NULL)
  int board_depth = 0;           // KernelScope depth of this context while suspended
  port::Context* context = nullptr;
};

struct HeapCounters {
  std::atomic<size_t> in_use{0}, peak{0}, allocations{0}, frees{0};
};

// An event of the board, with its work.
struct BoardEvent : kexsched::Event {
  std::function<void()> work;
};

class Core final : public kexsched::ContextPort {
 public:
  Core(const Options& options, bool standalone);
  ~Core();

  Options opt;
  const bool standalone;
  const uint32_t gen;  // tells blocks of this core from those of earlier ones
  HeapCounters heap;
  uint32_t heap_failures = 0;  // _mem_alloc requests the heap limit refused
  kexsched::Scheduler sched{*this};
  std::vector<std::unique_ptr<Task>> tasks;
  const TASK_TEMPLATE_STRUCT* boot_list = nullptr;
  std::unique_ptr<Devices> dev;
  std::vector<std::function<void()>> present_hooks;
  _mqx_int open_error_outside = 0;  // _io_fopen's reason outside tasks
  int idle_depth = 0;               // KernelScope depth of the idle context while suspended
  bool in_event = false;            // an event's work runs now
  port::CoreState* port = nullptr;  // the board's own state of this core

  // ---- shared with other threads, guarded by m ----
  mutable BoardMutex m;
  std::vector<BoardEvent*> inbox;  // injected events, not yet scheduled
  bool stop_requested = false;
  int stop_request_code = 0;
  std::string console;
  std::vector<std::pair<uint64_t, std::string>> trace;
  uint64_t shown_now_us = 0;          // the clock as other threads see it
  std::atomic<bool> outside{false};   // inbox or stop request pending
  std::atomic<bool> ran{false};       // Run was called
  std::atomic<bool> running{false};   // Run is on its way

  // ---- for a board's watchdog ----
  std::atomic<uint32_t> beat{0};       // kernel calls so far
  std::atomic<Task*> on_cpu{nullptr};  // the task running now

  // ---- the run ----
  uint64_t wall_base_us = 0;  // port::WallUs() when the run began
  uint64_t virt_base_us = 0;  // the virtual clock then

  bool stopped() const { return sched.stopped(); }
  bool OnRunThread() const { return port::ThisThread().core == this; }
  // The clock, from any thread.
  uint64_t ShownNowUs() const;
  void SetShownNow(uint64_t us);

  Task* NewTask(const char* name, unsigned priority, size_t stack_bytes, TASK_FPTR entry,
                uintptr_t param, std::function<void()> body);
  // A fatal error: stops the run; parks the calling task (returns if the caller
  // is not a task).
  void Fatal(const std::string& message);
  // Every kernel call passes here: feeds a watchdog and applies what other
  // threads asked for.
  void Enter() {
    beat.store(beat.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (outside.load(std::memory_order_relaxed)) TakeOutside();
  }
  void TakeOutside();
  void AddEvent(uint64_t time_us, std::function<void()> fn);
  // From any thread: schedules e when the run takes what came from outside.
  void Post(BoardEvent* e);
  RunResult Execute();
  uint64_t WallVirtUs() const;

  // ContextPort
  bool MakeContext(kexsched::Task* t) override;
  void Switch(kexsched::Task* from, kexsched::Task* to) override;
  [[noreturn]] void Leave(kexsched::Task* from, kexsched::Task* to) override;
  void FreeContext(kexsched::Task* t) override;
  bool Idle(uint64_t now_us, uint64_t next_us) override;
  void OnFatal(const char* text) override;
  void OnDispatch(const kexsched::Task* t) override;
};

// The core serving the calling thread: the one whose run it runs, else the
// active one (the last Kernel constructed), else the standalone one.
Core& CurrentCore();

}  // namespace kexsim

#endif  // KEX_BOARD_CORE_H

// kexsim::Kernel — the virtual-time kernel every board runs (kernel.cpp), and
// the C++ API that tests and front ends use to run firmware on it.
//
// The scheduling rules are those of scheduler.h: exactly one task runs at a
// time, the most urgent ready task (lowest priority number); equal
// priorities run first come, first served; no time slicing. Each task has a
// context and a stack of its own, made by the board's port (port.h): on the
// host a user-space context with guard pages below its stack (enlarged for
// 64-bit code), on the emulated Cortex-M4 a painted stack with a guard below
// it that the memory protection unit keeps; an overrun stops the run with a
// message naming the task. Every task runs
// on the thread that called Run. Switches happen only inside
// kernel calls (semaphore wait, a post or create that readies a more urgent
// task, _time_delay, _task_block, blocking I/O, task end). The clock is
// virtual (microsecond resolution, the API speaks milliseconds) and advances
// only when no task is ready: it jumps to the earliest wake-up or external
// event. In fast mode there is no wall-clock waiting; in real-time mode
// virtual time never runs ahead of the wall clock. Everything is
// deterministic: the same scenario gives the same trace.
//
// Typical test:
//
//   kexsim::Kernel k;                        // becomes the active kernel
//   auto r = k.RunTask([] { ...firmware calls... _mqx_exit(0); });
//   EXPECT_EQ(r.reason, kexsim::Stop::Exit);
//   EXPECT_EQ(k.Console(), "...");
//
// or boot a task template list: `k.Run(my_list)` starts every record with
// MQX_AUTO_START_TASK, in list order. Run returns when a task calls _mqx_exit,
// every task has ended, a deadlock is found (every task blocked for good and
// nothing scheduled: the message names each task and what it waits on; or a
// likely deadlock, see Options::likely_deadlock_ms; or a task polling in a
// loop while nothing is due), a fatal error happens (blocking call outside a
// task, KexLoopForever), a task overruns its stack, makes the processor fault
// or cannot get memory it cannot go on without, the watchdog finds a task that
// makes no kernel call, Options::time_limit_ms is reached, or an event calls
// Kernel::Stop.
//
// Only one Kernel is active at a time (the last one constructed); the platform
// calls (_lwsem_*, _mem_*, _io_*, KexRegRead ...) go to it. Without any Kernel
// a standalone one serves non-blocking calls, so plain unit tests may use
// semaphores, the heap and the console from the test thread.
//
// After Run has returned, tasks that had not ended stay suspended for good
// (they never run firmware code again); a Kernel runs once.
//
// Devices (devices.h): k.Touch().PenDown(x, y) / PenUp(), k.Accel().Tilt(x,
// y), k.Card().Insert(dir) / Remove(), k.Lcd().Frame() / Frames(),
// k.Registers().Unknown() (registers the model does not know; a driver test
// should expect it empty), k.I2c().Collisions(). Change them before Run or
// from events (k.At(ms, fn)), never from the test thread while Run runs.
#ifndef KEX_BOARD_KERNEL_H
#define KEX_BOARD_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mqx.h"
#include "board/scheduler.h"

namespace kexsim {

class Core;
class RegisterBus;
class Display;
class I2cBus;
class TouchPanel;
class Accelerometer;
class SdCard;

// Why a run stopped: Running (not yet), Exit (_mqx_exit), AllTasksEnded,
// Deadlock (every task blocked for good, a likely deadlock, a task that polls
// in a loop while nothing is due), Fatal (misuse of the kernel,
// KexLoopForever), TimeLimit, Requested (Kernel::Stop), Hung (the watchdog:
// a task made no kernel call for Options::watchdog_ms of wall time), Overrun
// (a task overran its stack), OutOfMemory (KexBoardOutOfMemory), Fault (the
// processor faulted in a task).
using Stop = kexsched::Stop;
using kexsched::StopName;

struct Options {
  bool realtime = false;        // pace virtual time to the wall clock
  uint64_t time_limit_ms = 0;   // stop when the clock would pass it; 0 = none
  size_t heap_limit = 0;        // bytes of task heap (_mem_alloc answers NULL past it); 0 = unlimited
  bool echo_console = true;     // _io_printf also to standard output
  bool trace = false;           // record every switch (Trace())
  bool io_timing = true;        // I2C transfers take bus time (90 us a byte)
  // Wall-clock watchdog: a task that makes no kernel call for this long stops
  // the run (Stop::Hung) with a message naming it; 0 = none.
  uint64_t watchdog_ms = 10000;
  // A task that has waited (or polled in vain) this long on a semaphore that
  // nobody posted meanwhile stops the run as a likely deadlock, whatever else
  // runs or happens; 0 = never.
  uint64_t likely_deadlock_ms = 60000;
};

struct RunResult {
  Stop reason = Stop::Running;
  int exit_code = 0;       // _mqx_exit's code, Kernel::Stop's code, or the exit
                           // status (board/status.h) of the other stops
  std::string message;     // deadlock report, fatal message, ...
  uint64_t time_ms = 0;    // virtual time at the stop
  bool ok() const { return reason == Stop::Exit || reason == Stop::AllTasksEnded ||
                           reason == Stop::TimeLimit || reason == Stop::Requested; }
};

struct HeapStats {
  size_t in_use = 0;       // bytes of task heap in use now
  size_t peak = 0;         // most bytes ever in use
  size_t allocations = 0;  // successful _mem_alloc calls by tasks
  size_t frees = 0;        // _mem_free calls of those blocks
};

class Kernel {
 public:
  explicit Kernel(const Options& options = Options());
  ~Kernel();
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  // Boots the records of list (ended by an all-zero record) that carry
  // MQX_AUTO_START_TASK and runs until a stop. _task_create with a template
  // index looks it up in this list.
  RunResult Run(const TASK_TEMPLATE_STRUCT* list);
  // Runs body as the only boot task ("main", priority 9 unless given).
  RunResult RunTask(std::function<void()> body, const char* name = "main",
                    unsigned priority = 9);
  // Runs several bodies as boot tasks, in the order given.
  struct TaskSpec {
    std::string name;
    unsigned priority;
    std::function<void()> body;
  };
  RunResult RunTasks(std::vector<TaskSpec> tasks);

  // Schedules fn at virtual time time_ms (an external event: pen, tilt, card,
  // screenshot). Events run on the controller while no task runs; at equal
  // times they run in the order scheduled and before tasks waking then. fn may
  // post semaphores and call the device models, but not block.
  void At(uint64_t time_ms, std::function<void()> fn);
  // From any thread (e.g. a window): runs fn as an event as soon as possible —
  // in real-time mode at the virtual time matching the wall clock now.
  // Returns that virtual time in milliseconds.
  uint64_t Inject(std::function<void()> fn);
  // Ends the run (from an event, or from another thread) with reason Requested.
  void Stop(int code = 0);

  uint64_t NowMs() const;
  uint64_t NowUs() const;
  std::string Console() const;     // everything _io_printf wrote
  void ClearConsole();
  HeapStats Heap() const;
  std::vector<std::string> Trace() const;  // "<time us> <task name>" per switch
  const Options& options() const;

  // Device models of the board.
  RegisterBus& Registers();
  Display& Lcd();
  I2cBus& I2c();
  TouchPanel& Touch();
  Accelerometer& Accel();
  SdCard& Card();

  // A hook called (on the running task's context, inside the kernel) whenever a
  // frame is presented; front ends copy the frame here.
  void OnPresent(std::function<void()> fn);

  Core& core() { return *core_; }

 private:
  std::shared_ptr<Core> core_;
};

// The active kernel, or nullptr when only the standalone one exists.
Kernel* ActiveKernel();

}  // namespace kexsim

#endif  // KEX_BOARD_KERNEL_H

// The scheduler every board runs: tasks by priority (a lower number is more
// urgent), first come first served among equals, no time slicing; switches
// only inside kernel calls; lightweight semaphores; delays on a virtual
// microsecond clock that jumps to the next wake-up when every task waits;
// events at virtual times; deadlock reports. It is plain C++ without threads,
// host headers, exceptions or RTTI, and it allocates nothing: the kernel
// (kernel.cpp) owns the Task, Sem and Event records and moves the processor
// between contexts for it (ContextPort below). See README.md in this folder.
#ifndef KEX_BOARD_SCHEDULER_H
#define KEX_BOARD_SCHEDULER_H

#include <stddef.h>
#include <stdint.h>

#include "platform/mqx.h"

namespace kexsched {

struct Task;

// What the scheduler asks of whoever runs it (the kernel, which hands the
// mechanics on to the board's port, port.h). The scheduler decides who runs;
// the context port only knows how to give a task a stack of its own, how to
// move the processor from one context to another, and what to do while no
// task is ready.
//
// There are two kinds of context: one per task, and the idle context, which is
// the context that called Scheduler::Run (a Task pointer of nullptr names it).
// Switches happen only inside kernel calls, so a switch is an ordinary function
// call on both sides. Every call below is made on the single thread of control
// that runs the scheduler; none is made from an interrupt.
class ContextPort {
 public:
  // Prepares the context of t with a stack of its own of at least
  // t->stack_bytes. When t is first switched to, the context calls
  // Scheduler::TaskMain(t) on that stack; TaskMain never returns. false when
  // there is no room for it: the task is then not created.
  virtual bool MakeContext(Task* t) = 0;

  // Saves the running context as `from` and resumes `to` (nullptr: the idle
  // context). Returns when some later Switch resumes `from`.
  virtual void Switch(Task* from, Task* to) = 0;

  // Like Switch, but `from` has ended (or is abandoned for good) and is never
  // resumed: its registers need not be saved. Does not return.
  virtual void Leave(Task* from, Task* to) = 0;

  // Gives back the stack and context of a task that ended. Called from another
  // context (never from t's own), at the latest when the scheduler is destroyed.
  virtual void FreeContext(Task* t) = 0;

  // No task is ready. The earliest wake-up or event is due at virtual time
  // next_us (UINT64_MAX: none); the clock reads now_us. The port may hand in
  // events that arrived from outside (Scheduler::AddEvent) and, in a mode where
  // virtual time follows a wall clock, wait for it. true: the clock may jump to
  // next_us now. false: something changed (an event arrived, a stop was asked
  // for); the scheduler looks again before it calls Idle once more.
  virtual bool Idle(uint64_t now_us, uint64_t next_us) = 0;

  // A fatal error stops the run (text without a trailing newline); the kernel
  // prints it. Called before the stop takes effect.
  virtual void OnFatal(const char* text) { (void)text; }

  // A task is about to run (only when Scheduler::SetTracing(true)).
  virtual void OnDispatch(const Task* t) { (void)t; }

 protected:
  ~ContextPort() = default;
};

constexpr uint64_t kNever = UINT64_MAX;

enum class Stop : uint8_t {
  Running,        // not stopped yet
  Exit,           // a task called _mqx_exit(code)
  AllTasksEnded,  // every task returned from its entry function
  Deadlock,       // every task blocked for good, a likely deadlock, or a task
                  // that polls in a loop while nothing can change
  Fatal,          // misuse of the kernel, or the firmware gave up; see message
  TimeLimit,      // the time limit was reached
  Requested,      // stopped from outside (an event, another thread)
  Hung,           // a task made no kernel call for too long (board watchdog)
  Overrun,        // a task overran its stack (the board's guard)
  OutOfMemory,    // the firmware could not get memory it cannot do without
  Fault,          // the processor faulted in a task (the board's fault handler)
};
const char* StopName(Stop s);

enum class TaskState : uint8_t { Ready, Running, WaitSem, Delayed, IoWait, Blocked, Done };

struct Sem;

// One task. The kernel fills the first block and keeps the record alive for as
// long as the scheduler lives; the rest is the scheduler's.
struct Task {
  const char* name = "";
  unsigned priority = 0;
  _task_id id = 0;
  size_t stack_bytes = 0;

  TaskState state = TaskState::Ready;
  Sem* waiting_on = nullptr;
  _mqx_uint sem_result = MQX_OK;
  uint64_t wake_us = 0;
  uint64_t wake_seq = 0;
  uint64_t since_us = 0;       // when the present wait began
  Sem* polling = nullptr;      // the semaphore its polls have failed on since poll_since_us
  uint64_t poll_since_us = 0;
  Task* next = nullptr;        // ready list or delayed list
  Task* next_waiter = nullptr; // waiters of waiting_on
  Task* next_task = nullptr;   // every task, in creation order
};

// The scheduler's record of one live lightweight semaphore (LWSEM_STRUCT::
// WAITERS points here). The kernel allocates it for _lwsem_create.
struct Sem {
  LWSEM_STRUCT* sem = nullptr;
  int serial = 0;               // creation order, for diagnostics
  uint64_t created_us = 0;
  uint64_t last_post_us = 0;    // the latest post (0: none yet)
  char creator[48] = {};        // "task \"name\"" or "the board"
  Task* first_waiter = nullptr;
  Task* last_waiter = nullptr;
  size_t waiters = 0;
  Sem* next_live = nullptr;
};

// Something the board does at a virtual time (pen, tilt, card, screenshot).
// Events run on the idle context while no task runs; at equal times in the
// order added and before the tasks that wake then. fn may post semaphores but
// not block; it owns e from the moment it is called.
struct Event {
  uint64_t time_us = 0;
  uint64_t seq = 0;
  void (*fn)(Event* e) = nullptr;
  Event* next = nullptr;
};

class Scheduler {
 public:
  explicit Scheduler(ContextPort& port);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // ---- set-up (before Run, or from a task or event) ----
  // Creates task t (name, priority, id, stack_bytes filled) ready to run after
  // its equals. From a task, a new task more urgent than the caller runs
  // before this returns. false when the port has no room for its context.
  bool AddTask(Task* t);
  void AddEvent(Event* e);
  void SetTimeLimit(uint64_t us) { time_limit_us_ = us; }
  // A task that has waited (or polled) this long on a semaphore that nobody
  // posted meanwhile is reported as a likely deadlock; 0 turns it off.
  void SetLikelyDeadlockAfter(uint64_t us) { likely_deadlock_us_ = us; }
  void SetTracing(bool on) { tracing_ = on; }

  // Runs on the calling (idle) context until a stop; returns its reason.
  // Tasks that have not ended then stay suspended for good.
  Stop Run();
  // The main function of every task's context: runs entry(t) (the board's
  // body of the task) and ends the task when it returns.
  [[noreturn]] void TaskMain(Task* t, void (*entry)(Task*));

  // ---- state ----
  uint64_t now_us() const { return now_us_; }
  Task* current() const { return current_; }
  bool started() const { return started_; }
  bool stopped() const { return stop_ != Stop::Running; }
  Stop stop_reason() const { return stop_; }
  int exit_code() const { return exit_code_; }
  const char* message() const { return message_; }
  Task* first_task() const { return tasks_; }
  Task* FindTask(_task_id id) const;
  // The live semaphore behind sem, or nullptr when sem is not one.
  Sem* FindSem(const LWSEM_STRUCT* sem) const;
  bool has_events() const { return events_ != nullptr; }
  // Every live semaphore (linked through next_live), for a board's clean-up.
  Sem* first_sem() const { return sems_; }
  // Removes and returns the earliest event not yet run (nullptr: none), for
  // a board's clean-up after the run.
  Event* TakeEvent() {
    Event* e = events_;
    if (e) events_ = e->next;
    if (!events_) last_event_ = nullptr;
    return e;
  }

  // ---- kernel calls (from a task unless said otherwise) ----
  // Records the stop (the first one wins). A stop takes effect at the next
  // switch: no task runs after it.
  void StopRun(Stop reason, int code, const char* message);
  // A fatal error: stops the run; a calling task never runs again, other
  // callers return.
  void Fatal(const char* message);
  // The calling task stops for good and never runs again.
  [[noreturn]] void Park();
  // The board gives up the running task for good (a stack overrun, a hung
  // task) from outside its normal flow: afterwards no task is current, and the
  // board resumes the idle context itself (ContextPort::Leave). Returns it.
  Task* DropCurrent() {
    Task* t = current_;
    current_ = nullptr;
    return t;
  }
  // _task_block.
  void BlockForGood();
  // Suspends the calling task for us microseconds (state Delayed or IoWait);
  // 0 lets the ready tasks of its priority run first. Outside a task before
  // Run, time just passes.
  void Delay(uint64_t us, TaskState state = TaskState::Delayed);

  // Calls that find nothing to do (a poll of a semaphore whose count is 0, a
  // zero delay) cost the processor time on a board. After this many in a row
  // with nothing else happening, the running task stays ready and the clock
  // moves on to the next wake-up or event, as it would while a board's task
  // spins; with nothing due, the run stops naming the task.
  static constexpr uint32_t kEmptyCallsBeforeTimePasses = 1000;

  // Lightweight semaphores. fresh is a record for a new semaphore, its
  // creator already filled in; the return value is a record the board may free
  // (the semaphore's old record, or fresh itself when the call failed).
  Sem* SemCreate(LWSEM_STRUCT* sem, _mqx_int count, Sem* fresh, _mqx_uint* result);
  // call names the calling function in the fatal message when it would block
  // outside a task.
  _mqx_uint SemWait(LWSEM_STRUCT* sem, const char* call = "_lwsem_wait");
  bool SemPoll(LWSEM_STRUCT* sem);
  _mqx_uint SemPost(LWSEM_STRUCT* sem);
  // The record to free (nullptr when sem was not a semaphore) in *dead.
  _mqx_uint SemDestroy(LWSEM_STRUCT* sem, Sem** dead);

  // One line about t: "task "name" (id 0x..., priority p): what it does".
  void Describe(const Task* t, char* out, size_t size) const;

 private:
  void MakeReady(Task* t, bool front = false);
  Task* PopReady();
  void Dispatch(Task* t);
  void SwitchAway(Task* self);
  void MaybePreempt();
  void Sleep(uint64_t us, TaskState state);
  void WakeSemWaiter(Sem* s, _mqx_uint result);
  void FreeDead();
  uint64_t NextDue() const;
  const Task* StaleWaiter(uint64_t* since) const;
  void Progress() { empty_calls_ = 0; }
  void EmptyCall(bool yield);
  void ForgetPolls(const Sem* s);
  void Report(const char* head);
  void RunDueEvents();

  ContextPort& port_;
  uint64_t now_us_ = 0;
  Stop stop_ = Stop::Running;
  int exit_code_ = 0;
  bool started_ = false;
  bool tracing_ = false;
  Task* current_ = nullptr;
  Task* tasks_ = nullptr;      // every task, in creation order
  Task* last_task_ = nullptr;
  Task* ready_ = nullptr;      // by priority, first come first served
  Task* delayed_ = nullptr;    // by (wake_us, wake_seq)
  Task* dead_ = nullptr;       // ended, its context not yet freed
  Event* events_ = nullptr;    // by (time_us, seq)
  Event* last_event_ = nullptr;
  Sem* sems_ = nullptr;
  int sem_serial_ = 0;
  uint64_t wake_seq_ = 0;
  uint64_t event_seq_ = 0;
  uint64_t time_limit_us_ = 0;
  uint64_t likely_deadlock_us_ = 0;
  uint32_t empty_calls_ = 0;  // failed polls and zero delays since anything else happened
  bool time_passes_ = false;  // the running task spins: the clock moves before it runs on
  const Task* spinner_ = nullptr;
  char message_[4096] = {};
};

}  // namespace kexsched

#endif  // KEX_BOARD_SCHEDULER_H

// The virtual-time kernel of the bare-metal Cortex-M4 board: the host
// board's rules on real context switches. The most urgent ready task runs
// (lowest priority number), equal priorities first come first served, no
// time slicing; switches happen only inside kernel calls; the clock is
// virtual and jumps to the next wake-up or event when no task is ready.
//
// Every task runs on its own stack, taken from the board's heap, painted at
// creation and guarded by eight words at its lowest addresses and eight
// below it (the top of a zone kept free) that each switch checks: a task that overran its stack stops the run with its name. At the
// end of a run the board prints each task's stack high-water mark, the heap
// high-water mark and the instructions each task executed outside the
// board's own code (the kernel, the device models and the console).
#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "qemu/board.h"
#include "qemu/report.h"
#include "sim/board.h"
#include "sim/devices.h"
#include "sim/frontend/session.h"
#include "sim/kernel.h"

namespace kexsim {

// Ready tasks wait in a ready queue, WaitSem tasks in a semaphore's waiters, Delayed and IoWait
// tasks in the delayed set. Blocked and Done tasks are in none of these, so nothing here makes
// them ready again.
enum class TaskState { Ready, Running, WaitSem, Delayed, IoWait, Blocked, Done };

struct SemInfo;

struct Task {
  _task_id id = 0;
  std::string name;
  unsigned priority = 0;
  TASK_FPTR entry = nullptr;
  uintptr_t param = 0;
  std::function<void()> body;
  TaskState state = TaskState::Ready;
  // Set only while the task is in WaitSem; Describe reads the semaphore's serial and count through
  // it.
  SemInfo* waiting_on = nullptr;
  uint64_t wake_us = 0;
  // Copied into the delayed set's key, so tasks due at the same microsecond wake in the order they
  // went to sleep.
  uint64_t wake_seq = 0;
  // Written by whoever readies a waiter: MQX_OK from _lwsem_post, MQX_INVALID_LWSEM from
  // _lwsem_destroy. _lwsem_wait returns it after resuming.
  _mqx_uint sem_result = MQX_OK;
  // The slot BoardOpenError hands out while this task runs, so each task keeps its own last open
  // error.
  _mqx_int last_open_error = 0;
  // The processor's side.
  uint32_t* sp = nullptr;
  uint32_t* stack = nullptr;  // lowest word: the guard
  // A multiple of 8 bytes, counting neither the red zone below nor anything else of the malloc
  // block.
  size_t stack_size = 0;
  // Only instructions run outside every KernelScope; SwitchTo and KernelScope add the slices.
  uint64_t instructions = 0;
  int kernel_scopes = 0;  // KernelScope depth of this task
};

// Board-side record of one lightweight semaphore, reached through the struct's WAITERS field.
// Serial, creator and creation time only feed the deadlock report.
struct SemInfo {
  LWSEM_STRUCT* sem = nullptr;
  int serial = 0;
  std::string creator;
  uint64_t created_us = 0;
  // First come first served: a post wakes the front waiter whatever its priority.
  std::deque<Task*> waiters;
};

// An event due at time_us; seq is the order of scheduling and breaks ties between equal times.
struct Event {
  uint64_t time_us;
  uint64_t seq;
  std::function<void()> fn;
};

// All state of one run. Only one Core is active (g_core), and every kernel call reaches it through
// CurrentCore.
class Core {
 public:
  explicit Core(const Options& o) : opt(o) { dev = std::make_unique<Devices>(); }
  Options opt;
  bool started = false;
  Stop stop_reason = Stop::Running;
  int exit_code = 0;
  std::string stop_message;
  uint64_t now_us = 0;
  Task* current = nullptr;
  std::vector<std::unique_ptr<Task>> tasks;
  // Priority number to FIFO queue. std::map iterates keys in ascending order, so the first
  // non-empty queue holds the most urgent tasks.
  std::map<unsigned, std::deque<Task*>> ready;
  // Sorted by wake time, then by wake_seq; the task pointer only completes the key.
  std::set<std::tuple<uint64_t, uint64_t, Task*>> delayed;
  // A binary heap under EventLater, so front() is always the earliest event.
  std::vector<Event> events;
  uint64_t event_seq = 0;
  uint64_t wake_seq = 0;
  std::unordered_set<SemInfo*> sems;
  int sem_serial = 0;
  const TASK_TEMPLATE_STRUCT* boot_list = nullptr;
  std::string console;
  std::vector<std::pair<uint64_t, std::string>> trace;
  std::vector<std::function<void()>> present_hooks;
  // The BoardOpenError slot used while no task runs.
  _mqx_int open_error_outside = 0;
  // Figures of counted blocks only: those _mem_alloc gave a task outside any KernelScope.
  size_t heap_in_use = 0, heap_peak = 0, heap_allocations = 0, heap_frees = 0;
  std::unique_ptr<Devices> dev;

  bool stopped() const { return stop_reason != Stop::Running; }
};

namespace {

// The VALID marker _lwsem_create writes and ValidSem requires.
constexpr _mqx_uint kSemValid = 0x6C77736Du;  // "lwsm"
constexpr uint64_t kUsPerMs = 1000;
constexpr uint32_t kStackGuard = 0x4B535447u;  // "KSTG"
constexpr size_t kGuardWords = 8;               // the lowest 32 bytes of a stack
constexpr size_t kRedZone = 512;                // guarded bytes below each stack
// Every word of a fresh stack above the guard words; StackUsed measures how far upward from the
// bottom this fill survives.
constexpr uint32_t kStackPaint = 0xA5A5A5A5u;
// Used when a template or TaskSpec asks for stack size 0.
constexpr size_t kDefaultStack = 8192;

Core* g_core = nullptr;      // the active kernel's
Kernel* g_kernel = nullptr;
// Switched only by SwitchTo, so it always names the context whose stack is live.
Task* g_task = nullptr;      // the task running now; nullptr on the board's own stack
int g_board_scopes = 0;
// Points at the running context's own counter, so a task switched out inside a KernelScope keeps
// its depth until it resumes.
int* g_in_kernel = &g_board_scopes;  // KernelScope depth of the running context
// Where KexContextSwitch keeps the board's stack pointer while some task runs.
uint32_t* g_board_sp = nullptr;
uint64_t g_mark = 0;         // instruction count when the running task got the processor
// Set only around one event's call in Control, so _mqx_exit from an event can return to the
// board's loop.
jmp_buf* g_event_exit = nullptr;

// Before any Kernel exists, calls land in one standalone core that is created once and never
// freed. _task_create checks g_core and refuses to create tasks there.
Core& CurrentCore() {
  if (!g_core) {
    static Core* standalone = new Core(Options());
    return *standalone;
  }
  return *g_core;
}

struct EventLater {
  // A greater-than comparison, so the std heap functions keep the earliest time, then the lowest
  // seq, at the front.
  bool operator()(const Event& a, const Event& b) const {
    return a.time_us != b.time_us ? a.time_us > b.time_us : a.seq > b.seq;
  }
};

// ---- stacks -----------------------------------------------------------------------

size_t StackUsed(const Task* t) {
  // Scans upward from the first word above the guard while the paint is intact. Example: a
  // 8192-byte stack has 2048 words; if word 1900 is the first repainted one, (2048 - 1900) * 4 =
  // 592 bytes count as used. The 104-byte frame KexContextMake zeroed is always among them.
  size_t words = t->stack_size / 4;
  size_t i = kGuardWords;
  while (i < words && t->stack[i] == kStackPaint) ++i;
  return (words - i) * 4;
}

// Ends the host run at once, so no StopRun, run result or run report follows.
[[noreturn]] void StackOverrun(const Task* t) {
  std::fprintf(stderr,
               "kexqemu: fatal: task \"%s\" overran its stack of %u bytes (guard words at 0x%08lx "
               "overwritten)\n",
               t->name.c_str(), static_cast<unsigned>(t->stack_size),
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(t->stack)));
  std::fflush(stderr);
  kexqemu::HostExit(kexqemu::kExitStackOverrun);
}

// Checks both the eight guard words at the stack's bottom and the eight topmost words of the red
// zone below it.
void CheckGuard(const Task* t) {
  if (!t || !t->stack) return;
  for (size_t i = 0; i < kGuardWords; ++i)
    if (t->stack[i] != kStackGuard) StackOverrun(t);
  // An overrun grows downwards: it reaches the zone's top words first.
  for (size_t i = 1; i <= kGuardWords; ++i)
    if (t->stack[-static_cast<ptrdiff_t>(i)] != kStackGuard) StackOverrun(t);
}

// ---- switching ----------------------------------------------------------------------

// Gives the processor from the running context (a task, or the board when
// from is nullptr) to the task to (or to the board when nullptr). A task's
// instructions are counted while it runs outside the board's own code.
void SwitchTo(Task* from, Task* to) {
  if (from) {
    // The slice since g_mark counts only when the task is not inside a KernelScope; inside one,
    // KernelScope's constructor has already charged it.
    if (*g_in_kernel == 0) from->instructions += kexqemu::Instructions() - g_mark;
    CheckGuard(from);
  }
  // A task switching to itself, as a yield with no equal ready task does, keeps the processor
  // without a context switch.
  if (from != to) {
    CheckGuard(to);
    g_task = to;
    g_in_kernel = to ? &to->kernel_scopes : &g_board_scopes;
    uint32_t** save = from ? &from->sp : &g_board_sp;
    uint32_t* load = to ? to->sp : g_board_sp;
    // The mark for the context being resumed. A brand-new task starts in TaskMain with
    // kernel_scopes 0 and is charged from here.
    g_mark = kexqemu::Instructions();
    kexqemu::KexContextSwitch(save, load);
  }
  // Runs when this context gets the processor back, so the time it spent switched out is never
  // charged to it.
  g_mark = kexqemu::Instructions();
}

void AddTrace(Core& core, const Task* t) {
  if (core.opt.trace) core.trace.emplace_back(core.now_us, t->name);
}

// front is used only by MaybePreempt; every other caller queues behind tasks of the same priority.
void MakeReady(Core& core, Task* t, bool front = false) {
  t->state = TaskState::Ready;
  auto& q = core.ready[t->priority];
  if (front)
    q.push_front(t);
  else
    q.push_back(t);
}

Task* PopReady(Core& core) {
  for (auto& [prio, q] : core.ready) {
    if (!q.empty()) {
      Task* t = q.front();
      q.pop_front();
      return t;
    }
  }
  return nullptr;
}

// Picks the next task (or none) and makes it current.
Task* DispatchNext(Core& core) {
  // Once the run has stopped, no task is dispatched, so every switch after that leads back to the
  // board.
  Task* n = core.stopped() ? nullptr : PopReady(core);
  core.current = n;
  if (n) {
    n->state = TaskState::Running;
    AddTrace(core, n);
  }
  return n;
}

[[noreturn]] void Park(Core& core, Task* self) {
  // The run is over: this task never runs again.
  if (core.current == self) core.current = nullptr;
  // Hands the processor to the board's loop in Control, which then sees the stop and ends the run.
  SwitchTo(self, nullptr);
  for (;;) {
  }
}

void SwitchAway(Core& core, Task* self) {
  Task* next = DispatchNext(core);
  SwitchTo(self, next);
  // The switch returns only when some context gives this task the processor again; if the run
  // stopped meanwhile, the task must not go on.
  if (core.stopped()) Park(core, self);
}

void MaybePreempt(Core& core, Task* self) {
  // Only the first non-empty queue matters: a task preempts only when strictly more urgent, and
  // equal priorities never take the processor from the caller.
  for (auto& [prio, q] : core.ready) {
    if (q.empty()) continue;
    if (prio < self->priority) {
      MakeReady(core, self, true);  // a preempted task resumes before its equals
      SwitchAway(core, self);
    }
    return;
  }
}

void Sleep(Core& core, Task* self, uint64_t us, TaskState state) {
  // Checks the caller's guard before its stack memory is trusted by the emplace into the delayed
  // set.
  CheckGuard(self);  // before the board's own bookkeeping touches the heap
  self->state = state;
  self->wake_us = core.now_us + us;
  self->wake_seq = ++core.wake_seq;
  core.delayed.emplace(self->wake_us, self->wake_seq, self);
  SwitchAway(core, self);
}

void StopRun(Core& core, Stop reason, int code, const std::string& message) {
  // The first reason stays. A later Fatal or _mqx_exit does not replace an earlier stop's code or
  // message.
  if (core.stopped()) return;
  core.stop_reason = reason;
  core.exit_code = code;
  core.stop_message = message;
}

void Fatal(Core& core, const std::string& message) {
  std::fprintf(stderr, "kexsim: fatal: %s\n", message.c_str());
  StopRun(core, Stop::Fatal, 1, message);
  // From a task this never returns; from the board it returns and the caller must unwind by
  // itself.
  if (g_task) Park(core, g_task);
}

std::string Describe(const Core& core, const Task* t) {
  char head[160];
  std::snprintf(head, sizeof head, "task \"%s\" (id 0x%x, priority %u): ", t->name.c_str(),
                static_cast<unsigned>(t->id), t->priority);
  std::string s = head;
  switch (t->state) {
    case TaskState::Ready: return s + "ready";
    case TaskState::Running: return s + "running";
    case TaskState::Done: return s + "ended";
    case TaskState::Blocked: return s + "blocked for good (_task_block)";
    case TaskState::Delayed:
    case TaskState::IoWait: {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s until %lu.%03lu ms",
                    t->state == TaskState::Delayed ? "in _time_delay" : "in I/O",
                    static_cast<unsigned long>(t->wake_us / 1000),
                    static_cast<unsigned long>(t->wake_us % 1000));
      return s + buf;
    }
    case TaskState::WaitSem: {
      const SemInfo* si = t->waiting_on;
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "waits on lightweight semaphore #%d (created by %s at %lu ms, count %d, "
                    "%u waiting)",
                    si->serial, si->creator.c_str(), static_cast<unsigned long>(si->created_us / 1000),
                    static_cast<int>(si->sem->VALUE), static_cast<unsigned>(si->waiters.size()));
      return s + buf;
    }
  }
  return s;
}

std::string DeadlockReport(const Core& core) {
  char head[96];
  std::snprintf(head, sizeof head, "deadlock at %lu ms: no task can ever run again",
                static_cast<unsigned long>(core.now_us / 1000));
  std::string r = head;
  for (const auto& t : core.tasks) {
    if (t->state == TaskState::Done) continue;
    r += "\n  " + Describe(core, t.get());
  }
  return r;
}

SemInfo* ValidSem(const Core& core, LWSEM_STRUCT* sem) {
  // A semaphore counts only if its VALID marker is set and its WAITERS points at a SemInfo that
  // this core registered for exactly this struct. A copied struct or one destroyed and zeroed
  // fails these checks.
  if (!sem || sem->VALID != kSemValid) return nullptr;
  auto* si = static_cast<SemInfo*>(sem->WAITERS);
  if (!core.sems.count(si) || si->sem != sem) return nullptr;
  return si;
}

Task* FindTask(const Core& core, _task_id id) {
  for (const auto& t : core.tasks)
    if (t->id == id) return t.get();
  return nullptr;
}

// Every task starts here, on its own stack.
void TaskMain() {
  Core& core = CurrentCore();
  Task* self = g_task;
  // A TaskSpec body runs when given; otherwise the template entry gets the creation parameter cut
  // to 32 bits.
  if (self->body)
    self->body();
  else
    self->entry(static_cast<uint_32>(self->param));
  // Ending a task is the board's work, so its final bookkeeping is not counted as the task's
  // instructions.
  KernelScope scope;
  self->state = TaskState::Done;
  if (core.current == self) {
    Task* next = DispatchNext(core);
    SwitchTo(self, next);
  }
  // A Done task is in no queue and is never dispatched again, so control never reaches past the
  // switch. The loop keeps TaskMain from returning.
  for (;;) {
  }
}

Task* NewTask(Core& core, const char* name, unsigned priority, TASK_FPTR entry, uintptr_t param,
              std::function<void()> body, size_t stack_size) {
  auto t = std::make_unique<Task>();
  // Ids are 0x10000 or'ed with the count of tasks so far plus one: the first task gets 0x10001,
  // the next 0x10002.
  t->id = static_cast<_task_id>(0x10000u | (core.tasks.size() + 1));
  t->name = name ? name : "";
  t->priority = priority;
  t->entry = entry;
  t->param = param;
  t->body = std::move(body);
  // Rounded down to a multiple of 8 for the frame's alignment; a request of 1001 gives 1000, and 0
  // gives 8192.
  t->stack_size = (stack_size ? stack_size : kDefaultStack) & ~static_cast<size_t>(7);
  // Below the stack lies a zone of guard words outside its size, so that an
  // overrun is caught before it reaches the board's own memory.
  auto* block = static_cast<uint32_t*>(std::malloc(kRedZone + t->stack_size));
  // kRedZone / 4 = 128 guard words come first, and the stack proper starts after them.
  t->stack = block ? block + kRedZone / 4 : nullptr;
  if (!t->stack) {
    std::fprintf(stderr, "kexqemu: no memory for the stack of task \"%s\"\n", t->name.c_str());
    kexqemu::HostExit(kExitFatal);
  }
  for (size_t i = 0; i < kRedZone / 4; ++i) block[i] = kStackGuard;
  for (size_t i = 0; i < t->stack_size / 4; ++i) t->stack[i] = i < kGuardWords ? kStackGuard : kStackPaint;
  // The initial frame takes the top 26 words of the stack.
  t->sp = kexqemu::KexContextMake(t->stack, t->stack_size, TaskMain);
  core.tasks.push_back(std::move(t));
  return core.tasks.back().get();
}

// The board's loop: runs while no task runs. It advances the clock, delivers
// events, wakes sleepers and finds deadlocks.
RunResult Control(Core& core) {
  core.started = true;
  // The most urgent auto-started task runs first; the board's loop resumes only when no task is
  // running.
  Task* first = DispatchNext(core);
  if (first) SwitchTo(nullptr, first);
  while (!core.stopped()) {
    uint64_t next = UINT64_MAX;
    // The earliest wake-up and the earliest event together decide how far the clock jumps.
    if (!core.delayed.empty()) next = std::get<0>(*core.delayed.begin());
    if (!core.events.empty()) next = std::min(next, core.events.front().time_us);
    // Nothing will ever happen again: the run ends cleanly when every task is Done, and as a
    // deadlock with exit code 1 when any task still waits or is blocked.
    if (next == UINT64_MAX) {
      bool all_done = std::all_of(core.tasks.begin(), core.tasks.end(),
                                  [](const auto& t) { return t->state == TaskState::Done; });
      if (all_done)
        StopRun(core, Stop::AllTasksEnded, 0, "");
      else
        StopRun(core, Stop::Deadlock, 1, DeadlockReport(core));
      break;
    }
    // A wake-up exactly at the limit still happens. Example: with a 5000 ms limit, an event at
    // 5,000,001 us stops the run with the clock at 5,000,000 us.
    if (core.opt.time_limit_ms && next > core.opt.time_limit_ms * kUsPerMs) {
      core.now_us = std::max(core.now_us, core.opt.time_limit_ms * kUsPerMs);
      StopRun(core, Stop::TimeLimit, 0, "");
      break;
    }
    // The clock never goes backwards, so events scheduled in the past run at the current time.
    core.now_us = std::max(core.now_us, next);
    // Events due now, in order, before the tasks that wake now.
    while (!core.events.empty() && core.events.front().time_us <= core.now_us && !core.stopped()) {
      std::pop_heap(core.events.begin(), core.events.end(), EventLater());
      Event e = std::move(core.events.back());
      core.events.pop_back();
      KernelScope scope;  // an event is the board's work, not a task's
      jmp_buf exit_point;
      g_event_exit = &exit_point;
      // An event may make tasks ready but never switches to them, since no task is running; they
      // are dispatched below.
      if (setjmp(exit_point) == 0) e.fn();  // _mqx_exit from an event comes back here
      g_event_exit = nullptr;
    }
    if (core.stopped()) break;
    // Woken tasks join the back of their priority's queue in wake order.
    while (!core.delayed.empty() && std::get<0>(*core.delayed.begin()) <= core.now_us) {
      Task* t = std::get<2>(*core.delayed.begin());
      core.delayed.erase(core.delayed.begin());
      MakeReady(core, t);
    }
    // current is null here whenever the last running task slept, blocked, waited or ended.
    if (core.current == nullptr) {
      Task* n = DispatchNext(core);
      if (n) SwitchTo(nullptr, n);
    }
  }
  RunResult r;
  r.reason = core.stop_reason;
  r.exit_code = core.exit_code;
  r.message = core.stop_message;
  r.time_ms = core.now_us / kUsPerMs;
  kexqemu::PrintRunReport();
  return r;
}

bool RequireTask(Core& core, const char* call) {
  if (g_task) return true;
  Fatal(core, std::string(call) + " would block outside a task");
  return false;
}

}  // namespace

// The board's own code (kernel, device models, console) does not count as
// the task's instructions.
KernelScope::KernelScope() {
  // Entering the outermost scope charges the running task's slice up to now; nested scopes change
  // nothing but the depth.
  if (++*g_in_kernel == 1 && g_task) g_task->instructions += kexqemu::Instructions() - g_mark;
}
KernelScope::~KernelScope() {
  // Leaving the outermost scope restarts the task's slice.
  if (--*g_in_kernel == 0 && g_task) g_mark = kexqemu::Instructions();
}

const char* StopName(Stop s) {
  switch (s) {
    case Stop::Running: return "running";
    case Stop::Exit: return "exit";
    case Stop::AllTasksEnded: return "all tasks ended";
    case Stop::Deadlock: return "deadlock";
    case Stop::Fatal: return "fatal error";
    case Stop::TimeLimit: return "time limit";
    case Stop::Requested: return "stopped";
  }
  return "?";
}

// ---- what the device models ask of the board -------------------------------------

Devices& BoardDevices() { return *CurrentCore().dev; }
uint64_t BoardNowUs() { return CurrentCore().now_us; }
const void* BoardTaskKey() { return g_task; }
const char* BoardTaskName() { return g_task ? g_task->name.c_str() : nullptr; }
_mqx_int& BoardOpenError() {
  return g_task ? g_task->last_open_error : CurrentCore().open_error_outside;
}
void BoardPresented() {
  KernelScope scope;
  kexqemu::NotePresent(CurrentCore().dev->regs.display().Frames());
  for (auto& hook : CurrentCore().present_hooks) hook();
}
// The locks do nothing: only one context runs at a time, and a task loses the processor only
// inside kernel calls.
BoardMutex::BoardMutex() : impl_(nullptr) {}
BoardMutex::~BoardMutex() {}
void BoardMutex::lock() {}
void BoardMutex::unlock() {}

void IoWait(uint64_t us) {
  Core& core = CurrentCore();
  // Nothing happens without the io_timing option, for zero time, or on the board's own stack.
  if (!core.opt.io_timing || us == 0 || !g_task) return;
  Sleep(core, g_task, us, TaskState::IoWait);
}

// ---- Kernel ----------------------------------------------------------------------------

Kernel::Kernel(const Options& options) {
  // The newest Kernel becomes the active one for every kernel call and device model.
  KernelScope scope;
  core_ = std::make_shared<Core>(options);
  g_core = core_.get();
  g_kernel = this;
}

Kernel::~Kernel() {
  KernelScope scope;
  StopRun(*core_, Stop::Requested, 0, "kernel destroyed");
  if (g_kernel == this) g_kernel = nullptr;
  // The core stays: tasks that did not end still point into it.
  new std::shared_ptr<Core>(core_);
}

RunResult Kernel::Run(const TASK_TEMPLATE_STRUCT* list) {
  KernelScope scope;
  if (core_->started) {
    RunResult r;
    r.reason = Stop::Fatal;
    r.message = "a kernel runs only once";
    return r;
  }
  core_->boot_list = list;
  // The list ends at the first entry with both a zero template index and no entry address; only
  // auto-start entries become tasks, in list order.
  for (const TASK_TEMPLATE_STRUCT* t = list; t && (t->TASK_TEMPLATE_INDEX || t->TASK_ADDRESS); ++t) {
    if (!(t->TASK_ATTRIBUTES & MQX_AUTO_START_TASK)) continue;
    Task* task = NewTask(*core_, t->TASK_NAME, t->TASK_PRIORITY, t->TASK_ADDRESS,
                         t->CREATION_PARAMETER, nullptr, t->TASK_STACKSIZE);
    MakeReady(*core_, task);
  }
  return Control(*core_);
}

RunResult Kernel::RunTask(std::function<void()> body, const char* name, unsigned priority) {
  std::vector<TaskSpec> v;
  v.push_back(TaskSpec{name, priority, std::move(body)});
  return RunTasks(std::move(v));
}

RunResult Kernel::RunTasks(std::vector<TaskSpec> specs) {
  KernelScope scope;
  if (core_->started) {
    RunResult r;
    r.reason = Stop::Fatal;
    r.message = "a kernel runs only once";
    return r;
  }
  for (auto& s : specs) {
    Task* task = NewTask(*core_, s.name.c_str(), s.priority, nullptr, 0, std::move(s.body), 0);
    MakeReady(*core_, task);
  }
  return Control(*core_);
}

// time_ms is absolute virtual time; a time already past runs the event at the loop's next pass.
void Kernel::At(uint64_t time_ms, std::function<void()> fn) {
  KernelScope scope;
  core_->events.push_back(Event{time_ms * kUsPerMs, ++core_->event_seq, std::move(fn)});
  std::push_heap(core_->events.begin(), core_->events.end(), EventLater());
}

uint64_t Kernel::Inject(std::function<void()> fn) {
  KernelScope scope;
  uint64_t t = core_->now_us;
  // Due now, behind events already scheduled for the same time; the return value is that time in
  // milliseconds.
  core_->events.push_back(Event{t, ++core_->event_seq, std::move(fn)});
  std::push_heap(core_->events.begin(), core_->events.end(), EventLater());
  return t / kUsPerMs;
}

// Only records the stop; the switch back to the board happens at the next kernel call that would
// switch.
void Kernel::Stop(int code) { StopRun(*core_, Stop::Requested, code, ""); }

uint64_t Kernel::NowMs() const { return core_->now_us / kUsPerMs; }
uint64_t Kernel::NowUs() const { return core_->now_us; }
std::string Kernel::Console() const { return core_->console; }
void Kernel::ClearConsole() { core_->console.clear(); }
std::vector<std::string> Kernel::Trace() const {
  KernelScope scope;
  std::vector<std::string> out;
  // Each entry reads as the microsecond of dispatch and the task's name.
  for (const auto& [us, name] : core_->trace) out.push_back(std::to_string(us) + " " + name);
  return out;
}
const Options& Kernel::options() const { return core_->opt; }
HeapStats Kernel::Heap() const {
  HeapStats s;
  s.in_use = core_->heap_in_use;
  s.peak = core_->heap_peak;
  s.allocations = core_->heap_allocations;
  s.frees = core_->heap_frees;
  return s;
}
void Kernel::OnPresent(std::function<void()> fn) {
  KernelScope scope;
  core_->present_hooks.push_back(std::move(fn));
}
RegisterBus& Kernel::Registers() { return core_->dev->regs; }
Display& Kernel::Lcd() { return core_->dev->regs.display(); }
I2cBus& Kernel::I2c() { return core_->dev->i2c; }
TouchPanel& Kernel::Touch() { return core_->dev->touch; }
Accelerometer& Kernel::Accel() { return core_->dev->accel; }
SdCard& Kernel::Card() { return core_->dev->card; }

Kernel* ActiveKernel() { return g_kernel; }

}  // namespace kexsim

// ---- what the board reports ------------------------------------------------------------

namespace kexqemu {

std::vector<TaskFigures> TaskReport() {
  std::vector<TaskFigures> out;
  kexsim::Core& core = kexsim::CurrentCore();
  for (const auto& t : core.tasks)
    out.push_back(TaskFigures{t->name, t->stack_size, kexsim::StackUsed(t.get()), t->instructions});
  return out;
}

HeapFigures HeapReport() {
  kexsim::Core& core = kexsim::CurrentCore();
  HeapFigures h;
  h.peak = core.heap_peak;
  h.in_use = core.heap_in_use;
  h.allocations = core.heap_allocations;
  return h;
}

uint64_t NowUs() { return kexsim::CurrentCore().now_us; }

uint64_t RunningTaskInstructions() {
  // Instructions of every task so far, the running one's up to now.
  uint64_t sum = 0;
  for (const auto& t : kexsim::CurrentCore().tasks) sum += t->instructions;
  // Adds the running task's open slice only outside a KernelScope, as KernelScope itself would
  // when charging it.
  if (kexsim::g_task && *kexsim::g_in_kernel == 0) sum += Instructions() - kexsim::g_mark;
  return sum;
}

}  // namespace kexqemu

using namespace kexsim;

// ---- heap -------------------------------------------------------------------------------

namespace {
// Each block carries its size and whether it counts as task heap.
struct BlockHeader {
  // The requested size, cut to 32 bits; _mem_free subtracts it from the heap figures.
  uint32_t size;
  // kCounted, kBoard or kFreed, telling _mem_free what the block is.
  uint32_t magic;
};
static_assert(sizeof(BlockHeader) == 8, "blocks stay 8-byte aligned");
constexpr uint32_t kCounted = 0x4B6D656Du;  // "Kmem": a task's block
constexpr uint32_t kBoard = 0x4B626F61u;    // "Kboa": the board's block
// Replaces the marker before a block is released.
constexpr uint32_t kFreed = 0x4B667265u;
}  // namespace

extern "C" void* _mem_alloc(_mem_size size) {
  // Only what tasks ask for counts; the board's own containers do not.
  Core* core = g_task && !*g_in_kernel ? g_core : nullptr;
  // Example: with a 65536-byte limit and 65000 in use, a request of 600 gives 65600 > 65536 and
  // stops the run; Fatal then parks the task and never returns.
  if (core && core->opt.heap_limit && core->heap_in_use + size > core->opt.heap_limit) {
    KernelScope scope;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "heap exhausted: _mem_alloc(%u) by task \"%s\" at %lu ms; %u of %u bytes in use",
                  static_cast<unsigned>(size), g_task->name.c_str(),
                  static_cast<unsigned long>(core->now_us / 1000),
                  static_cast<unsigned>(core->heap_in_use),
                  static_cast<unsigned>(core->opt.heap_limit));
    Fatal(*core, buf);
  }
  // Zeroed memory; a zero-byte request still gets one byte, so each call returns a distinct block.
  auto* h = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + (size ? size : 1)));
  if (!h) {
    std::fprintf(stderr, "kexqemu: fatal: board memory exhausted (_mem_alloc(%u))\n",
                 static_cast<unsigned>(size));
    kexqemu::HostExit(kExitFatal);
  }
  h->size = static_cast<uint32_t>(size);
  h->magic = core ? kCounted : kBoard;
  if (core) {
    core->heap_in_use += size;
    core->heap_peak = std::max(core->heap_peak, core->heap_in_use);
    ++core->heap_allocations;
  }
  // The caller sees the memory just after the 8-byte header.
  return h + 1;
}

extern "C" _mqx_uint _mem_free(void* mem_ptr) {
  if (!mem_ptr) return MQX_INVALID_POINTER;
  BlockHeader* h = static_cast<BlockHeader*>(mem_ptr) - 1;
  if (h->magic != kCounted && h->magic != kBoard) {
    // Only a task's own code stops the run; the board's code just gets the error code.
    if (g_task && !*g_in_kernel) {
      KernelScope scope;
      Fatal(CurrentCore(),
            std::string("_mem_free of a block that _mem_alloc did not give (or freed twice) by task \"") +
                g_task->name + "\"");
    }
    return MQX_INVALID_POINTER;
  }
  // A counted block lowers the in-use figure even when the board frees it.
  if (h->magic == kCounted && g_core) {
    g_core->heap_in_use -= h->size;
    ++g_core->heap_frees;
  }
  h->magic = kFreed;
  std::free(h);
  return MQX_OK;
}

extern "C" void _mem_zero(void* mem_ptr, _mem_size size) {
  if (mem_ptr && size) std::memset(mem_ptr, 0, size);
}

// ---- console ------------------------------------------------------------------------------

extern "C" _mqx_int _io_printf(const char* format, ...) {
  KernelScope scope;
  // Output longer than 511 characters is cut when stored, but the full length vsnprintf computed
  // is returned: a 600-character line appends 511 and returns 600.
  static char text[512];  // not on the task's stack: the board's buffer
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return -1;
  size_t len = std::min(static_cast<size_t>(n), sizeof text - 1);
  Core& core = CurrentCore();
  core.console.append(text, len);
  if (core.opt.echo_console) {
    std::fwrite(text, 1, len, stdout);
    std::fflush(stdout);
  }
  return n;
}

// ---- tasks ----------------------------------------------------------------------------------

extern "C" _task_id _task_create(_processor_number, _mqx_uint template_index,
                                 uintptr_t create_parameter) {
  KernelScope scope;
  Core& core = CurrentCore();
  if (!g_core || core.stopped()) return MQX_NULL_TASK_ID;
  const TASK_TEMPLATE_STRUCT* tpl = nullptr;
  uintptr_t param = 0;
  // With index 0, create_parameter is the address of a template, and the task gets that template's
  // own creation parameter; otherwise the template is looked up by index in the boot list and
  // create_parameter is passed on.
  if (template_index == 0) {
    tpl = reinterpret_cast<const TASK_TEMPLATE_STRUCT*>(create_parameter);
    if (tpl) param = tpl->CREATION_PARAMETER;
  } else {
    for (const TASK_TEMPLATE_STRUCT* t = core.boot_list;
         t && (t->TASK_TEMPLATE_INDEX || t->TASK_ADDRESS); ++t) {
      if (t->TASK_TEMPLATE_INDEX == template_index) {
        tpl = t;
        break;
      }
    }
    param = create_parameter;
  }
  // Also fails for an index missing from the boot list, or an entry without an address.
  if (!tpl || !tpl->TASK_ADDRESS) return MQX_NULL_TASK_ID;
  Task* task = NewTask(core, tpl->TASK_NAME, tpl->TASK_PRIORITY, tpl->TASK_ADDRESS, param, nullptr,
                       tpl->TASK_STACKSIZE);
  MakeReady(core, task);
  // Created from a task, a more urgent new task runs at once; created from an event, it waits for
  // the board's dispatch.
  if (g_task) MaybePreempt(core, g_task);
  return task->id;
}

extern "C" _task_id _task_get_id(void) { return g_task ? g_task->id : MQX_NULL_TASK_ID; }

extern "C" _mqx_uint _task_get_priority(_task_id task_id, _mqx_uint* priority_ptr) {
  Core& core = CurrentCore();
  // MQX_NULL_TASK_ID asks for the calling task's priority.
  const Task* t = task_id == MQX_NULL_TASK_ID ? g_task : FindTask(core, task_id);
  if (!t || !priority_ptr) return MQX_INVALID_POINTER;
  *priority_ptr = t->priority;
  return MQX_OK;
}

extern "C" void _task_block(void) {
  KernelScope scope;
  Core& core = CurrentCore();
  if (!RequireTask(core, "_task_block")) return;
  // The task joins no queue; if every other task ends, the run stops as a deadlock that lists it
  // as blocked for good.
  g_task->state = TaskState::Blocked;
  SwitchAway(core, g_task);
}

extern "C" void _mqx_exit(_mqx_uint error) {
  Core& core = CurrentCore();
  StopRun(core, Stop::Exit, static_cast<int>(error), "");
  // Each way out leaves this function: a task parks, an event jumps back to Control, and any other
  // caller ends the host run with the error as status.
  if (g_task) Park(core, g_task);
  if (core.started && g_event_exit) longjmp(*g_event_exit, 1);
  std::fflush(stdout);
  kexqemu::HostExit(static_cast<int>(error));
}

// ---- lightweight semaphores ---------------------------------------------------------------------

extern "C" _mqx_uint _lwsem_create(LWSEM_STRUCT_PTR sem, _mqx_int initial_count) {
  if (!sem) return MQX_INVALID_POINTER;
  KernelScope scope;
  Core& core = CurrentCore();
  // Creating an already valid semaphore again replaces its record, unless tasks are waiting on it.
  if (SemInfo* old = ValidSem(core, sem)) {
    if (!old->waiters.empty()) {
      Fatal(core, "_lwsem_create on a semaphore that tasks wait on");
      return MQX_INVALID_LWSEM;
    }
    core.sems.erase(old);
    delete old;
  }
  auto* si = new SemInfo();
  si->sem = sem;
  si->serial = ++core.sem_serial;
  si->creator = g_task ? "task \"" + g_task->name + "\"" : "the board";
  si->created_us = core.now_us;
  core.sems.insert(si);
  sem->VALUE = initial_count;
  sem->WAITERS = si;
  sem->VALID = kSemValid;
  return MQX_OK;
}

extern "C" _mqx_uint _lwsem_wait(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  Core& core = CurrentCore();
  SemInfo* si = ValidSem(core, sem);
  if (!si) return MQX_INVALID_LWSEM;
  // A positive count is taken at once, even on the board's stack.
  if (sem->VALUE > 0) {
    sem->VALUE = sem->VALUE - 1;
    return MQX_OK;
  }
  if (!RequireTask(core, "_lwsem_wait")) return MQX_CANNOT_CALL_FUNCTION_FROM_ISR;
  Task* self = g_task;
  self->state = TaskState::WaitSem;
  self->waiting_on = si;
  self->sem_result = MQX_OK;
  si->waiters.push_back(self);
  // Resumes after a post or a destroy readied this task; sem_result tells which.
  SwitchAway(core, self);
  self->waiting_on = nullptr;
  return self->sem_result;
}

extern "C" boolean _lwsem_poll(LWSEM_STRUCT_PTR sem) {
  Core& core = CurrentCore();
  // Never blocks; 1 means a unit was taken.
  if (!ValidSem(core, sem) || sem->VALUE <= 0) return 0;
  sem->VALUE = sem->VALUE - 1;
  return 1;
}

extern "C" _mqx_uint _lwsem_post(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  Core& core = CurrentCore();
  SemInfo* si = ValidSem(core, sem);
  if (!si) return MQX_INVALID_LWSEM;
  // The count rises only when nobody waits; a post to a waiter hands the unit over directly, so
  // VALUE stays at zero.
  if (si->waiters.empty()) {
    sem->VALUE = sem->VALUE + 1;
    return MQX_OK;
  }
  Task* w = si->waiters.front();
  si->waiters.pop_front();
  w->sem_result = MQX_OK;
  MakeReady(core, w);
  // Example: a priority-5 task posts to a priority-3 waiter, which then takes the processor at
  // once; a waiter of priority 5 or higher number waits behind the poster.
  if (g_task) MaybePreempt(core, g_task);
  return MQX_OK;
}

extern "C" _mqx_uint _lwsem_destroy(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  Core& core = CurrentCore();
  SemInfo* si = ValidSem(core, sem);
  if (!si) return MQX_INVALID_LWSEM;
  // Every waiter wakes, in waiting order, with MQX_INVALID_LWSEM as the result of its _lwsem_wait.
  for (Task* w : si->waiters) {
    w->sem_result = MQX_INVALID_LWSEM;
    w->waiting_on = nullptr;
    MakeReady(core, w);
  }
  si->waiters.clear();
  core.sems.erase(si);
  delete si;
  sem->VALID = 0;
  sem->WAITERS = nullptr;
  if (g_task) MaybePreempt(core, g_task);
  return MQX_OK;
}

// ---- time ---------------------------------------------------------------------------------------

extern "C" void _time_delay(uint_32 ms) {
  KernelScope scope;
  Core& core = CurrentCore();
  if (!g_task) {
    // Before the run starts no task can be waiting, so the board's clock just advances.
    if (!core.started) {
      core.now_us += static_cast<uint64_t>(ms) * kUsPerMs;  // nothing else runs: time just passes
      return;
    }
    Fatal(core, "_time_delay outside a task");
    return;
  }
  // A zero delay yields to ready tasks of equal priority; with none ready, the task gets the
  // processor straight back.
  if (ms == 0) {
    MakeReady(core, g_task);  // behind its equals
    SwitchAway(core, g_task);
    return;
  }
  // Example: at 2,500 us, _time_delay(10) wakes the task at 12,500 us.
  Sleep(core, g_task, static_cast<uint64_t>(ms) * kUsPerMs, TaskState::Delayed);
}

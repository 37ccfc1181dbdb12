// The kernel every board runs: the scheduler (scheduler.h) in virtual time,
// the RTOS calls of platform/mqx.h as forwarders to it, events from the
// board and from other threads, the heap, the console, and the Kernel API of
// kernel.h. What differs between boards (contexts, clocks, how a stop
// unwinds, locks) comes from the port (port.h).
#include "board/kernel.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/core.h"
#include "board/devices.h"
#include "board/status.h"

namespace kexsim {

namespace {

// The core for threads that have none in their ThreadState, such as front-end threads. Each Kernel
// sets it on construction and clears it on destruction if it is still the active one.
std::atomic<Core*> g_active_core{nullptr};
std::atomic<Kernel*> g_active_kernel{nullptr};
// Pre-incremented for each Core, so every core gets a distinct non-zero generation. Heap blocks
// record it so a free is counted only against the core that counted the allocation.
std::atomic<uint32_t> g_core_gen{0};

constexpr uint64_t kUsPerMs = 1000;

// Made on first use by calls that come while no Kernel exists, and never deleted. Its standalone
// flag makes fatal errors abort and refuses task creation.
Core& Standalone() {
  static Core* core = [] {
    KernelScope scope;
    return new Core(Options(), true);
  }();
  return *core;
}

// The calling thread's running task when it belongs to core.
Task* TaskOf(const Core& core) {
  // Also null when the thread runs a task of another core, so calls on core from such a thread act
  // as if outside any task.
  const ThreadState& th = port::ThisThread();
  return th.core == &core ? th.task : nullptr;
}

// The core of a kernel call, fed to the watchdog.
Core& Call() {
  Core& core = CurrentCore();
  core.Enter();
  return core;
}

// board_depth counts nested KernelScopes on this thread. Only the outermost entry and exit tell
// the port, and only while a task runs. _mem_alloc does not charge allocations made at a depth
// above 0 to tasks.
void EnterBoardCode() {
  ThreadState& th = port::ThisThread();
  if (th.board_depth++ == 0 && th.task) port::BoardCodeEnters(th.task);
}

void LeaveBoardCode() {
  ThreadState& th = port::ThisThread();
  if (--th.board_depth == 0 && th.task) port::BoardCodeLeaves(th.task);
}

}  // namespace

KernelScope::KernelScope() { EnterBoardCode(); }
KernelScope::~KernelScope() { LeaveBoardCode(); }

// Order of preference: the core of the run this thread is in, then the active kernel's core, then
// the standalone core.
Core& CurrentCore() {
  if (Core* c = port::ThisThread().core) return *c;
  Core* c = g_active_core.load();
  return c ? *c : Standalone();
}

Task::~Task() {
  if (context) port::DeleteContext(context);
}

// ---------------------------------------------------------------------------
// Core

Core::Core(const Options& options, bool is_standalone)
    : opt(options), standalone(is_standalone), gen(++g_core_gen) {
  // Limits are given in ms and kept in us: 250 ms becomes 250000.
  sched.SetTimeLimit(opt.time_limit_ms * kUsPerMs);
  sched.SetLikelyDeadlockAfter(opt.likely_deadlock_ms * kUsPerMs);
  sched.SetTracing(opt.trace);
  dev = std::make_unique<Devices>();
  port = port::NewCoreState(*this);
}

Core::~Core() {
  // Walks the live semaphores by next_live, taking the next pointer before each delete.
  for (kexsched::Sem* s = sched.first_sem(); s;) {
    kexsched::Sem* next = s->next_live;
    delete s;
    s = next;
  }
  for (BoardEvent* e : inbox) delete e;
  // Events never delivered.
  while (kexsched::Event* e = sched.TakeEvent()) delete static_cast<BoardEvent*>(e);
  // Stacks of tasks that ended were given back as they ended; those of tasks
  // that never ended go now.
  for (auto& t : tasks) FreeContext(t.get());
  tasks.clear();
  port::DeleteCoreState(port);
}

// Read under the lock because front-end threads ask for the time while the run thread moves it.
uint64_t Core::ShownNowUs() const {
  BoardLock lk(m);
  return shown_now_us;
}

void Core::SetShownNow(uint64_t us) {
  BoardLock lk(m);
  shown_now_us = us;
}

void Core::Fatal(const std::string& message) { sched.Fatal(message.c_str()); }

// Only the standalone core aborts the process. A kernel run only prints here and goes on to stop
// through the scheduler.
void Core::OnFatal(const char* text) {
  std::fprintf(stderr, "%s: fatal: %s%s\n", port::ProgramName(), text,
               standalone ? " (no kernel runs)" : "");
  if (standalone) {
    std::fflush(stderr);
    port::Abort();
  }
}

// Records virtual time and task name for each dispatch; Kernel::Trace formats them.
void Core::OnDispatch(const kexsched::Task* t) {
  BoardLock lk(m);
  trace.emplace_back(sched.now_us(), t->name);
}

// Requests of other threads (Kernel::Inject, Kernel::Stop), taken at the next
// kernel call or idle moment of the run.
void Core::TakeOutside() {
  KernelScope scope;
  std::vector<BoardEvent*> arrived;
  bool stop = false;
  int code = 0;
  {
    // The flag is cleared under the same lock Post sets it under, so an event posted after the
    // swap sets it again and is not lost.
    BoardLock lk(m);
    arrived.swap(inbox);
    stop = stop_requested;
    code = stop_request_code;
    outside.store(false, std::memory_order_relaxed);
  }
  // Events join the scheduler in posting order. A stop request is applied after them.
  for (BoardEvent* e : arrived) sched.AddEvent(e);
  if (stop) sched.StopRun(kexsched::Stop::Requested, code, "");
}

// The caller gives up the event. Ring wakes a run that is waiting in real time.
void Core::Post(BoardEvent* e) {
  {
    BoardLock lk(m);
    inbox.push_back(e);
    outside.store(true);
  }
  port::Ring(*this);
}

namespace {

void RunEventWork(void* work) { (*static_cast<std::function<void()>*>(work))(); }

// Takes ownership, so the event is deleted even when its work unwinds through _mqx_exit.
void RunBoardEvent(kexsched::Event* e) {
  std::unique_ptr<BoardEvent> event(static_cast<BoardEvent*>(e));
  KernelScope scope;  // an event is the board's work, not a task's
  Core& core = CurrentCore();
  ThreadState& th = port::ThisThread();
  const int depth = th.board_depth;
  core.in_event = true;
  port::RunUnwindable(RunEventWork, &event->work);  // _mqx_exit from the event returns here
  core.in_event = false;
  th.board_depth = depth;  // an unwinding that skipped the scopes it left
}

// The scheduler owns the event until it runs. RunBoardEvent, or the Core destructor for one never
// delivered, deletes it.
BoardEvent* NewEvent(uint64_t time_us, std::function<void()> fn) {
  auto* e = new BoardEvent();
  e->time_us = time_us;
  e->fn = RunBoardEvent;
  e->work = std::move(fn);
  return e;
}

}  // namespace

void Core::AddEvent(uint64_t time_us, std::function<void()> fn) {
  sched.AddEvent(NewEvent(time_us, std::move(fn)));
}

// The virtual time the wall clock has reached since the run started. With virt_base_us 5000 and
// 2000 us of wall time passed, it gives 7000.
uint64_t Core::WallVirtUs() const { return virt_base_us + (port::WallUs() - wall_base_us); }

// Called by the scheduler when no task can run, with now and the time of the next event. False
// makes it look again; true lets it jump to next. In real time the wait lasts until wall time
// wall_base + (next - virt_base), and when WaitUntil returns true the scheduler looks again
// instead of advancing.
bool Core::Idle(uint64_t now, uint64_t next) {
  SetShownNow(now);
  if (outside.load(std::memory_order_relaxed)) {
    TakeOutside();
    return false;  // look again: an event arrived or the run stops
  }
  if (opt.realtime && next > now && port::WaitUntil(*this, wall_base_us + (next - virt_base_us)))
    return false;
  // The shown time never goes backwards, even when next is earlier than now.
  SetShownNow(std::max(now, next));
  return true;
}

// ---------------------------------------------------------------------------
// Contexts: the kernel's records around the port's switch

bool Core::MakeContext(kexsched::Task* t) { return port::MakeContext(*this, static_cast<Task*>(t)); }

void Core::FreeContext(kexsched::Task* t) { port::FreeContext(*this, static_cast<Task*>(t)); }

// Nesting depth belongs to a task. The thread's depth is saved into the outgoing task, or into
// idle_depth when from is null (the scheduler itself), and the incoming one's is loaded, so a task
// switched out inside a KernelScope resumes at its depth. th.task is set back to f once
// port::Switch returns, that is when f runs again.
void Core::Switch(kexsched::Task* from, kexsched::Task* to) {
  Task* f = static_cast<Task*>(from);
  Task* t = static_cast<Task*>(to);
  ThreadState& th = port::ThisThread();
  (f ? f->board_depth : idle_depth) = th.board_depth;
  th.board_depth = t ? t->board_depth : idle_depth;
  th.task = t;
  on_cpu.store(t, std::memory_order_relaxed);
  port::Switch(*this, f, t);
  th.task = f;
}

// Like Switch, but the outgoing task does not resume, so its depth is not saved.
void Core::Leave(kexsched::Task* from, kexsched::Task* to) {
  Task* t = static_cast<Task*>(to);
  ThreadState& th = port::ThisThread();
  th.board_depth = t ? t->board_depth : idle_depth;
  th.task = t;
  on_cpu.store(t, std::memory_order_relaxed);
  port::Leave(*this, static_cast<Task*>(from), t);
}

namespace {
// Tasks from RunTask or RunTasks run their body; tasks from templates run entry with the
// parameter. The EnterBoardCode after the return has no matching leave, so the task's end runs at
// a depth of at least 1.
void RunTaskBody(kexsched::Task* base) {
  Task* task = static_cast<Task*>(base);
  if (task->body)
    task->body();
  else
    task->entry(static_cast<uint_32>(task->param));
  EnterBoardCode();  // from here on the task's end is the kernel's work
}
}  // namespace

void TaskStarts(Task* t) {
  CurrentCore().sched.TaskMain(t, RunTaskBody);
}

// Stops the run, takes the current task out of the scheduler, and leaves it without switching back
// to it.
void AbandonRunningTask(Core& core, kexsched::Stop reason, int code, const char* message) {
  core.sched.StopRun(reason, code, message);
  Task* t = static_cast<Task*>(core.sched.DropCurrent());
  core.Leave(t, nullptr);
}

// Runs the scheduler on the calling thread. The thread's previous core is kept and put back
// afterwards. Requests posted before the run are taken before the first dispatch. time_ms is
// truncated, so 1999 us gives 1.
RunResult Core::Execute() {
  ran = true;
  ThreadState& th = port::ThisThread();
  Core* outer = th.core;
  th.core = this;
  port::RunStarts(*this);
  running = true;
  wall_base_us = port::WallUs();
  virt_base_us = sched.now_us();
  if (outside.load()) TakeOutside();
  sched.Run();
  port::RunEnds(*this);
  on_cpu.store(nullptr);
  running = false;
  th.core = outer;
  th.task = nullptr;
  SetShownNow(sched.now_us());
  RunResult r;
  r.reason = sched.stop_reason();
  r.exit_code = sched.exit_code();
  r.message = sched.message();
  r.time_ms = sched.now_us() / kUsPerMs;
  return r;
}

// Ids are 0x10000 | (count + 1): the first task gets 0x10001 and the second 0x10002. A task the
// scheduler refuses is removed again, so the next task gets the same number. name points into
// name_text, which stays in place because the Task lives on the heap.
Task* Core::NewTask(const char* name, unsigned priority, size_t stack_bytes, TASK_FPTR entry,
                    uintptr_t param, std::function<void()> body) {
  auto t = std::make_unique<Task>();
  t->id = static_cast<_task_id>(0x10000u | (tasks.size() + 1));
  t->name_text = name ? name : "";
  t->name = t->name_text.c_str();
  t->priority = priority;
  t->stack_bytes = stack_bytes;
  t->entry = entry;
  t->param = param;
  t->body = std::move(body);
  tasks.push_back(std::move(t));
  Task* task = tasks.back().get();
  if (!sched.AddTask(task)) {
    tasks.pop_back();
    return nullptr;
  }
  return task;
}

// ---------------------------------------------------------------------------
// Kernel

Kernel::Kernel(const Options& options) {
  // The new kernel becomes the active one and replaces any earlier kernel for threads without a
  // core.
  KernelScope scope;
  core_ = std::make_shared<Core>(options, false);
  g_active_core.store(core_.get());
  g_active_kernel.store(this);
}

Kernel::~Kernel() {
  KernelScope scope;
  // From another thread during a run, the stop goes through the request path. Otherwise the
  // scheduler is stopped directly.
  if (core_->running && !core_->OnRunThread())
    Stop(0);
  else
    core_->sched.StopRun(Stop::Requested, 0, "kernel destroyed");
  // The globals are cleared only if no later kernel has taken them over.
  if (g_active_kernel.load() == this) {
    g_active_kernel.store(nullptr);
    g_active_core.store(nullptr);
  }
  // A run that left tasks suspended may leave the board's memory pointing
  // into them; on a board that asks for it, the core stays for good.
  bool suspended = false;
  // Any task not Done counts: suspended, blocked or never started.
  for (const auto& t : core_->tasks) suspended |= t->state != TaskState::Done;
  if (suspended && port::KeepsAbandonedRuns()) {
    // Never freed, so the cores kept here stay for the whole process.
    static auto* kept = new std::vector<std::shared_ptr<Core>>();
    kept->push_back(core_);
  }
}

namespace {
RunResult RanTwice() {
  RunResult r;
  r.reason = Stop::Fatal;
  r.message = "a kernel runs only once";
  return r;
}
}  // namespace

// The list ends at the first entry with both template index and address 0. Only auto-start entries
// become tasks, in list order; the rest can be made later by index with _task_create. A second Run
// or RunTasks on the same kernel returns a fatal result without running.
RunResult Kernel::Run(const TASK_TEMPLATE_STRUCT* list) {
  KernelScope scope;
  if (core_->ran) return RanTwice();
  core_->boot_list = list;
  for (const TASK_TEMPLATE_STRUCT* t = list; t && (t->TASK_TEMPLATE_INDEX || t->TASK_ADDRESS); ++t) {
    if (!(t->TASK_ATTRIBUTES & MQX_AUTO_START_TASK)) continue;
    core_->NewTask(t->TASK_NAME, t->TASK_PRIORITY, t->TASK_STACKSIZE, t->TASK_ADDRESS,
                   t->CREATION_PARAMETER, nullptr);
  }
  return core_->Execute();
}

RunResult Kernel::RunTask(std::function<void()> body, const char* name, unsigned priority) {
  std::vector<TaskSpec> v;
  v.push_back(TaskSpec{name, priority, std::move(body)});
  return RunTasks(std::move(v));
}

RunResult Kernel::RunTasks(std::vector<TaskSpec> specs) {
  KernelScope scope;
  if (core_->ran) return RanTwice();
  // Every body task gets the port's stack size for bodies. A task the scheduler refuses is
  // skipped.
  for (auto& s : specs)
    core_->NewTask(s.name.c_str(), s.priority, port::BodyStackBytes(), nullptr, 0,
                   std::move(s.body));
  return core_->Execute();
}

void Kernel::At(uint64_t time_ms, std::function<void()> fn) {
  KernelScope scope;
  // Before the run, or from the run thread, the event goes straight to the scheduler. From any
  // other thread it goes through the inbox.
  if (!core_->running || core_->OnRunThread())
    core_->AddEvent(time_ms * kUsPerMs, std::move(fn));
  else
    core_->Post(NewEvent(time_ms * kUsPerMs, std::move(fn)));
}

uint64_t Kernel::Inject(std::function<void()> fn) {
  KernelScope scope;
  // The shown time, or in real time the time the wall clock has reached if that is later, so an
  // event from a front-end thread is not placed in the past. The returned ms are truncated.
  uint64_t t = core_->ShownNowUs();
  if (core_->opt.realtime && core_->running) t = std::max(t, core_->WallVirtUs());
  core_->Post(NewEvent(t, std::move(fn)));
  return t / kUsPerMs;
}

void Kernel::Stop(int code) {
  KernelScope scope;
  if (!core_->running || core_->OnRunThread()) {
    core_->sched.StopRun(Stop::Requested, code, "");
    return;
  }
  {
    BoardLock lk(core_->m);
    // The first request's code wins. Later requests from other threads change nothing until
    // TakeOutside applies the stop.
    if (!core_->stop_requested) {
      core_->stop_requested = true;
      core_->stop_request_code = code;
    }
    core_->outside.store(true);
  }
  port::Ring(*core_);
}

uint64_t Kernel::NowMs() const { return NowUs() / kUsPerMs; }
// Other threads get the shown time, which moves only at idle moments and at the end of the run,
// not the scheduler's live clock.
uint64_t Kernel::NowUs() const {
  if (!core_->running || core_->OnRunThread()) return core_->sched.now_us();
  return core_->ShownNowUs();
}
std::string Kernel::Console() const {
  KernelScope scope;
  BoardLock lk(core_->m);
  return core_->console;
}
void Kernel::ClearConsole() {
  BoardLock lk(core_->m);
  core_->console.clear();
}
// Each line is virtual us and task name, such as "12000 main".
std::vector<std::string> Kernel::Trace() const {
  KernelScope scope;
  BoardLock lk(core_->m);
  std::vector<std::string> out;
  out.reserve(core_->trace.size());
  for (const auto& [us, name] : core_->trace) out.push_back(std::to_string(us) + " " + name);
  return out;
}
const Options& Kernel::options() const { return core_->opt; }

// The four counters are read one after another, so a task allocating meanwhile can leave them
// slightly out of step.
HeapStats Kernel::Heap() const {
  HeapCounters& c = core_->heap;
  HeapStats s;
  s.in_use = c.in_use.load();
  s.peak = c.peak.load();
  s.allocations = c.allocations.load();
  s.frees = c.frees.load();
  return s;
}

// Each hook is called after every presented frame, by BoardPresented on the thread presenting it.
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

Kernel* ActiveKernel() { return g_active_kernel.load(); }

// ---------------------------------------------------------------------------
// What the device models ask of the kernel

Devices& BoardDevices() { return *CurrentCore().dev; }
uint64_t BoardNowUs() { return CurrentCore().sched.now_us(); }
const void* BoardTaskKey() { return port::ThisThread().task; }
const char* BoardTaskName() {
  const Task* t = port::ThisThread().task;
  return t ? t->name : nullptr;
}
// Each task has its own slot, so one task's failed open does not change another's
// _io_ferror(NULL).
_mqx_int& BoardOpenError() {
  Task* t = port::ThisThread().task;
  return t ? t->last_open_error : CurrentCore().open_error_outside;
}
void BoardAddEvent(uint64_t time_us, std::function<void()> fn) {
  CurrentCore().AddEvent(time_us, std::move(fn));
}
// Tells the port about the frame first, then calls the hooks in the order they were added.
void BoardPresented() {
  KernelScope scope;  // the front ends' copies are the board's work
  Core& core = CurrentCore();
  port::FramePresented(core, core.dev->regs.display().Frames());
  for (auto& hook : core.present_hooks) hook();
}

// Does nothing when I/O timing is off, for 0 us, or outside a task of this core. Otherwise it
// counts as a kernel call and delays the task in the IoWait state.
void IoWait(uint64_t us) {
  Core& core = CurrentCore();
  if (!core.opt.io_timing || us == 0) return;
  if (!TaskOf(core)) return;  // outside a task I/O is instant
  core.Enter();
  core.sched.Delay(us, TaskState::IoWait);
}

// ---------------------------------------------------------------------------
// The heap's block header

namespace {
// Sits just before each block. alignas keeps the block after it aligned like memory from the C
// library.
struct alignas(alignof(std::max_align_t)) BlockHeader {
  size_t size;
  uint32_t magic;
  uint32_t gen;  // the generation of the core whose task heap holds it; 0: the board's
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0,
              "the block after the header keeps the C library's alignment");
constexpr uint32_t kBlockMagic = 0x4B6D656Du;  // "Kmem"
// A freed header no longer carries kBlockMagic, so _mem_free refuses it.
constexpr uint32_t kFreedMagic = 0x4B667265u;
}  // namespace

}  // namespace kexsim

using namespace kexsim;

namespace kexsim {
namespace {
enum class Refusal { PastTheLimit, LargerThanAddresses, LargerThanMemory };

// Reports the first request of a run that the heap could not meet (out of
// line: the heap's path that meets requests keeps a small frame).
__attribute__((noinline)) void ReportRefused(Core* core, const ThreadState& th, _mem_size size,
                                             Refusal why) {
  KernelScope scope;
  // heap_failures counts every refusal, but only the first of a core is printed. Requests not
  // charged to a core are printed each time.
  if (core && core->heap_failures++ != 0) return;
  char what[96];
  switch (why) {
    case Refusal::PastTheLimit:
      std::snprintf(what, sizeof what, "%lu of %lu bytes in use",
                    static_cast<unsigned long>(core->heap.in_use.load()),
                    static_cast<unsigned long>(core->opt.heap_limit));
      break;
    case Refusal::LargerThanAddresses:
      std::snprintf(what, sizeof what, "more than the address space holds");
      break;
    case Refusal::LargerThanMemory:
      std::snprintf(what, sizeof what, "more than the board's memory holds");
      break;
  }
  std::fprintf(stderr, "%s: heap exhausted: _mem_alloc(%lu) by %s%s%s at %lu ms: %s (answered NULL)\n",
               port::ProgramName(), static_cast<unsigned long>(size), th.task ? "task \"" : "",
               th.task ? th.task->name : "the board", th.task ? "\"" : "",
               static_cast<unsigned long>(CurrentCore().sched.now_us() / kUsPerMs), what);
}
}  // namespace
}  // namespace kexsim

// Charged only for tasks at depth 0. The limit test avoids overflow by comparing in_use with limit
// - size. With a limit of 1000 and 900 in use, 200 bytes are refused (900 > 800), while 100 bytes
// are allowed (900 > 900 is false) and fill the heap to exactly 1000.
extern "C" void* _mem_alloc(_mem_size size) {
  const ThreadState& th = port::ThisThread();
  // Only what tasks ask for counts; the board's own containers do not.
  Core* core = (th.task && th.board_depth == 0) ? th.core : nullptr;
  // As on the real board, every request the heap cannot meet answers NULL:
  // past the heap limit, or more than the board's memory holds (the header
  // and the block together must not wrap around the address space).
  if (core && core->opt.heap_limit &&
      (size > core->opt.heap_limit || core->heap.in_use.load() > core->opt.heap_limit - size)) {
    ReportRefused(core, th, size, Refusal::PastTheLimit);
    return nullptr;
  }
  // Keeps header plus block well below SIZE_MAX, so the calloc size cannot wrap.
  if (size > SIZE_MAX / 2 - sizeof(BlockHeader)) {
    ReportRefused(core, th, size, Refusal::LargerThanAddresses);
    return nullptr;
  }
  // The block comes zeroed. A request of 0 still gets one byte, so it has a distinct non-null
  // address.
  auto* h = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + (size ? size : 1)));
  if (!h) {
    ReportRefused(core, th, size, Refusal::LargerThanMemory);
    return nullptr;
  }
  h->size = size;
  h->magic = kBlockMagic;
  h->gen = core ? core->gen : 0;
  if (core) {
    HeapCounters& c = core->heap;
    size_t now = c.in_use.fetch_add(size) + size;
    size_t peak = c.peak.load();
    // Retries only while this total is above the peak; a failed compare reloads peak, so a larger
    // peak from another thread ends the loop.
    while (now > peak && !c.peak.compare_exchange_weak(peak, now)) {
    }
    c.allocations.fetch_add(1);
  }
  return h + 1;
}

// The pointer must come from _mem_alloc, which is checked by the magic in the header. A bad
// pointer freed by a task at depth 0 stops the run as fatal; from board code it only answers
// invalid pointer.
extern "C" _mqx_uint _mem_free(void* mem_ptr) {
  if (!mem_ptr) return MQX_INVALID_POINTER;
  BlockHeader* h = static_cast<BlockHeader*>(mem_ptr) - 1;
  if (h->magic != kBlockMagic) {
    const ThreadState& th = port::ThisThread();
    if (th.task && th.board_depth == 0) {
      KernelScope scope;
      th.core->Fatal(
          std::string("_mem_free of a block that _mem_alloc did not give (or freed twice) by task \"") +
          th.task->name + "\"");
    }
    return MQX_INVALID_POINTER;
  }
  Core* active = g_active_core.load();
  // The counters change only when the block carries the active core's generation. Blocks of the
  // board, or of an earlier kernel, are freed without being subtracted.
  if (h->gen && active && active->gen == h->gen) {
    HeapCounters& c = active->heap;
    c.in_use.fetch_sub(h->size);
    c.frees.fetch_add(1);
  }
  h->magic = kFreedMagic;
  std::free(h);
  return MQX_OK;
}

extern "C" void _mem_zero(void* mem_ptr, _mem_size size) {
  if (mem_ptr && size) std::memset(mem_ptr, 0, size);
}

// ---------------------------------------------------------------------------
// Console

extern "C" _mqx_int _io_printf(const char* format, ...) {
  KernelScope scope;
  // Measured first, then formatted into the board's memory: nothing large on
  // the task's stack.
  va_list ap;
  va_start(ap, format);
  // vsnprintf with no buffer gives only the length. The va_list is started again because the
  // measuring call used it up. With "%d" and 42, n is 2, the buffer gets 3 bytes, and the text is
  // then cut back to 2.
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n < 0) return -1;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, format);
  std::vsnprintf(&text[0], text.size(), format, ap);
  va_end(ap);
  text.resize(static_cast<size_t>(n));
  // Counted as a kernel call only after formatting, so the watchdog sees the call even when
  // formatting took long.
  Core& core = Call();
  {
    BoardLock lk(core.m);
    core.console += text;
  }
  // Written outside the lock: a task stopped for good while the write blocks
  // (the watchdog) leaves the lock free for the rest of the run.
  if (core.opt.echo_console) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  return n;
}

// ---------------------------------------------------------------------------
// Tasks

extern "C" _task_id _task_create(_processor_number, _mqx_uint template_index,
                                 uintptr_t create_parameter) {
  KernelScope scope;
  Core& core = Call();
  // Refused on the standalone core and once the run has stopped.
  if (core.standalone || core.stopped()) return MQX_NULL_TASK_ID;
  const TASK_TEMPLATE_STRUCT* tpl = nullptr;
  uintptr_t param = 0;
  // Index 0 means create_parameter is a template pointer, and the task parameter comes from that
  // template. Any other index is looked up in the boot list, and the caller's parameter is used.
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
  if (!tpl || !tpl->TASK_ADDRESS) return MQX_NULL_TASK_ID;
  Task* task = core.NewTask(tpl->TASK_NAME, tpl->TASK_PRIORITY, tpl->TASK_STACKSIZE,
                            tpl->TASK_ADDRESS, param, nullptr);
  return task ? task->id : MQX_NULL_TASK_ID;
}

extern "C" _mqx_uint _task_get_priority(_task_id task_id, _mqx_uint* priority_ptr) {
  KernelScope scope;
  Core& core = Call();
  const kexsched::Task* t =
      task_id == MQX_NULL_TASK_ID ? TaskOf(core) : core.sched.FindTask(task_id);
  if (!t || !priority_ptr) return MQX_INVALID_POINTER;
  *priority_ptr = t->priority;
  return MQX_OK;
}

extern "C" _task_id _task_get_id(void) {
  // Reads only the thread's state: MQX_NULL_TASK_ID outside a task.
  const Task* t = port::ThisThread().task;
  return t ? t->id : MQX_NULL_TASK_ID;
}

extern "C" void _task_block(void) {
  KernelScope scope;
  Core& core = Call();
  // Blocking needs a task to block; outside one it stops the run as fatal.
  if (!TaskOf(core)) {
    core.Fatal("_task_block would block outside a task");
    return;
  }
  core.sched.BlockForGood();
}

extern "C" void _mqx_exit(_mqx_uint error) {
  KernelScope scope;
  Core& core = Call();
  // The run stops with error as its exit code. After that, a task is parked and code in an event
  // unwinds back to RunBoardEvent. Code that is in neither flushes stdout and ends the process
  // with that code.
  core.sched.StopRun(kexsched::Stop::Exit, static_cast<int>(error), "");
  if (TaskOf(core)) core.sched.Park();
  if (core.in_event) port::UnwindEvent();  // back to the event's runner
  std::fflush(stdout);
  port::Exit(static_cast<int>(error));
}

extern "C" void KexBoardOutOfMemory(_mem_size size) {
  KernelScope scope;
  Core& core = Call();
  const Task* task = TaskOf(core);
  char message[160];
  std::snprintf(message, sizeof message, "%s%s%s could not get %lu bytes that it cannot go on without",
                task ? "task \"" : "code outside any task", task ? task->name : "", task ? "\"" : "",
                static_cast<unsigned long>(size));
  // A task stops the run with kExitOutOfMemory and is parked. Code outside tasks prints the
  // message and ends the process with the same status.
  if (task) {
    core.sched.StopRun(kexsched::Stop::OutOfMemory, kExitOutOfMemory, message);
    core.sched.Park();
  }
  std::fprintf(stderr, "%s: out of memory: %s\n", port::ProgramName(), message);
  std::fflush(stderr);
  port::Exit(kExitOutOfMemory);
}

extern "C" void KexBoardHalt(const char* where) {
  KernelScope scope;
  Core& core = Call();
  const Task* task = TaskOf(core);
  // Used for the message, for example: KexLoopForever called by main in task "ui": it would spin
  // here for good.
  std::string who = task ? "task \"" + std::string(task->name) + "\""
                         : std::string("code outside any task");
  std::string message = "KexLoopForever called by " + std::string(where ? where : "?") + " in " +
                        who + ": it would spin here for good";
  if (task) core.Fatal(message);  // parks the task: never returns
  std::fprintf(stderr, "%s: fatal: %s\n", port::ProgramName(), message.c_str());
  std::fflush(stderr);
  port::Abort();
}

// ---------------------------------------------------------------------------
// Time

extern "C" void _time_delay(uint_32 ms) {
  KernelScope scope;
  Core& core = Call();
  // Refused only while a run is going. Before or after a run, the delay still goes to the
  // scheduler, and the shown time then follows its clock.
  if (!TaskOf(core) && core.running) {
    core.Fatal("_time_delay outside a task");
    return;
  }
  core.sched.Delay(static_cast<uint64_t>(ms) * kUsPerMs);
  if (!core.running) core.SetShownNow(core.sched.now_us());
}

// ---------------------------------------------------------------------------
// Lightweight semaphores

extern "C" _mqx_uint _lwsem_create(LWSEM_STRUCT_PTR sem, _mqx_int initial_count) {
  if (!sem) return MQX_INVALID_POINTER;
  KernelScope scope;
  Core& core = Call();
  // The record is made before the scheduler is asked, which keeps allocation out of the scheduler.
  // Whatever SemCreate hands back is deleted here, so a record the scheduler does not keep is
  // freed.
  auto* fresh = new kexsched::Sem();
  // Names the creator in the record, as task "main" or the board.
  if (const Task* task = TaskOf(core))
    std::snprintf(fresh->creator, sizeof fresh->creator, "task \"%s\"", task->name);
  else
    std::snprintf(fresh->creator, sizeof fresh->creator, "the board");
  _mqx_uint result = MQX_OK;
  delete core.sched.SemCreate(sem, initial_count, fresh, &result);
  return result;
}

extern "C" _mqx_uint _lwsem_wait(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  return Call().sched.SemWait(sem);
}

extern "C" boolean _lwsem_poll(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  return Call().sched.SemPoll(sem) ? 1 : 0;
}

extern "C" _mqx_uint _lwsem_post(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  return Call().sched.SemPost(sem);
}

extern "C" _mqx_uint _lwsem_destroy(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  kexsched::Sem* dead = nullptr;
  // The scheduler hands back the record it drops through dead, and it is deleted here after the
  // call.
  _mqx_uint result = Call().sched.SemDestroy(sem, &dead);
  delete dead;
  return result;
}

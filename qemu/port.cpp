// The kernel of the bare-metal Cortex-M4 board: the scheduler every board
// shares (sim/sched: priorities, first come first served among equals,
// switches only in kernel calls, a virtual clock that jumps when every task
// waits) on this processor's context switch (context.cpp), and the kexsim
// API (sim/kernel.h) that the front end's scripts and screenshots use.
//
// Every task runs on its own stack, taken from the board's heap, painted at
// creation and guarded by eight words at its lowest addresses and eight
// below it (the top of a zone kept free) that each switch checks: a task
// that overran its stack stops the run with its name. At the end of a run
// the board prints each task's stack high-water mark, the heap high-water
// mark and the instructions each task executed outside the board's own code
// (the kernel, the device models and the console).
#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qemu/board.h"
#include "qemu/report.h"
#include "sim/board.h"
#include "sim/devices.h"
#include "sim/frontend/session.h"
#include "sim/kernel.h"
#include "sim/sched/sched.h"

namespace kexsim {

struct Task : kexsched::Task {
  std::string name_text;  // name points here
  TASK_FPTR entry = nullptr;
  uintptr_t param = 0;
  std::function<void()> body;
  _mqx_int last_open_error = 0;
  // The processor's side.
  uint32_t* sp = nullptr;
  uint32_t* block = nullptr;  // the allocation: the zone, then the stack
  uint32_t* stack = nullptr;  // lowest word of the stack: the guard
  size_t stack_size = 0;
  size_t stack_used = 0;      // high-water mark, kept when the stack is freed
  uint64_t instructions = 0;
  int kernel_scopes = 0;      // KernelScope depth of this task
};

struct BoardEvent : kexsched::Event {
  std::function<void()> work;
};

class Core final : public kexsched::ContextPort {
 public:
  explicit Core(const Options& o) : opt(o) {
    dev = std::make_unique<Devices>();
    sched.SetTimeLimit(opt.time_limit_ms * 1000);
    sched.SetLikelyDeadlockAfter(opt.likely_deadlock_ms * 1000);
    sched.SetTracing(opt.trace);
  }
  Options opt;
  kexsched::Scheduler sched{*this};
  bool ran = false;
  std::vector<std::unique_ptr<Task>> tasks;
  const TASK_TEMPLATE_STRUCT* boot_list = nullptr;
  std::string console;
  std::vector<std::pair<uint64_t, std::string>> trace;
  std::vector<std::function<void()>> present_hooks;
  _mqx_int open_error_outside = 0;
  size_t heap_in_use = 0, heap_peak = 0, heap_allocations = 0, heap_frees = 0;
  std::unique_ptr<Devices> dev;

  Task* NewTask(const char* name, unsigned priority, size_t stack_bytes, TASK_FPTR entry,
                uintptr_t param, std::function<void()> body);
  void AddEvent(uint64_t time_us, std::function<void()> fn);
  uint32_t heap_failures = 0;  // requests the heap limit refused
  RunResult Execute();

  // ContextPort
  bool MakeContext(kexsched::Task* t) override;
  void Switch(kexsched::Task* from, kexsched::Task* to) override;
  [[noreturn]] void Leave(kexsched::Task* from, kexsched::Task* to) override;
  void FreeContext(kexsched::Task* t) override;
  bool Idle(uint64_t, uint64_t) override { return true; }  // no wall clock to follow
  void OnFatal(const char* text) override { std::fprintf(stderr, "kexsim: fatal: %s\n", text); }
  void OnDispatch(const kexsched::Task* t) override { trace.emplace_back(sched.now_us(), t->name); }
};

namespace {

constexpr uint64_t kUsPerMs = 1000;
constexpr uint32_t kStackGuard = 0x4B535447u;  // "KSTG"
constexpr uint32_t kStackPaint = 0xA5A5A5A5u;
constexpr size_t kGuardWords = 8;               // the lowest 32 bytes of a stack
constexpr size_t kRedZone = 512;                // guarded bytes below each stack
constexpr size_t kBodyStackBytes = 8192;        // tasks given as C++ bodies

Core* g_core = nullptr;      // the active kernel's
Kernel* g_kernel = nullptr;
Task* g_task = nullptr;      // the task running now; nullptr on the board's own stack
int g_board_scopes = 0;
int* g_in_kernel = &g_board_scopes;  // KernelScope depth of the running context
uint32_t* g_board_sp = nullptr;
uint64_t g_mark = 0;         // instruction count when the running task last left the board's code
jmp_buf* g_event_exit = nullptr;

Core& CurrentCore() {
  if (!g_core) {
    static Core* standalone = new Core(Options());
    return *standalone;
  }
  return *g_core;
}

// ---- stacks -----------------------------------------------------------------------

size_t StackUsed(const Task* t) {
  if (!t->stack) return t->stack_used;
  size_t words = t->stack_size / 4;
  size_t i = kGuardWords;
  while (i < words && t->stack[i] == kStackPaint) ++i;
  return (words - i) * 4;
}

[[noreturn]] void StackOverrun(const Task* t) {
  std::fprintf(stderr,
               "kexqemu: fatal: task \"%s\" overran its stack of %u bytes (guard words at 0x%08lx "
               "overwritten)\n",
               t->name, static_cast<unsigned>(t->stack_size),
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(t->stack)));
  std::fflush(stderr);
  kexqemu::HostExit(kexqemu::kExitStackOverrun);
}

void CheckGuard(const Task* t) {
  if (!t || !t->stack) return;
  // An overrun grows downwards: it reaches these words first.
  for (size_t i = 0; i < kGuardWords; ++i)
    if (t->stack[i] != kStackGuard) StackOverrun(t);
  for (size_t i = 1; i <= kGuardWords; ++i)
    if (t->stack[-static_cast<ptrdiff_t>(i)] != kStackGuard) StackOverrun(t);
}

// ---- switching ----------------------------------------------------------------------

// Gives the processor from the running context (a task, or the board when
// from is nullptr) to the task to (or to the board when nullptr). A task's
// instructions are counted while it runs outside the board's own code.
void SwitchTo(Task* from, Task* to) {
  if (from) {
    if (*g_in_kernel == 0) from->instructions += kexqemu::Instructions() - g_mark;
    CheckGuard(from);
  }
  if (from != to) {
    CheckGuard(to);
    g_task = to;
    g_in_kernel = to ? &to->kernel_scopes : &g_board_scopes;
    uint32_t** save = from ? &from->sp : &g_board_sp;
    uint32_t* load = to ? to->sp : g_board_sp;
    g_mark = kexqemu::Instructions();
    kexqemu::KexContextSwitch(save, load);
  }
  g_mark = kexqemu::Instructions();
}

// Every task's context starts here, on its own stack.
void TaskEntry() {
  Task* self = g_task;
  CurrentCore().sched.TaskMain(self, [](kexsched::Task* t) {
    Task* task = static_cast<Task*>(t);
    if (task->body)
      task->body();
    else
      task->entry(static_cast<uint_32>(task->param));
    // From here on the task's end is the kernel's work.
    ++task->kernel_scopes;
    task->instructions += kexqemu::Instructions() - g_mark;
  });
}

void RunBoardEvent(kexsched::Event* e) {
  std::unique_ptr<BoardEvent> event(static_cast<BoardEvent*>(e));
  KernelScope scope;  // an event is the board's work, not a task's
  jmp_buf exit_point;
  g_event_exit = &exit_point;
  if (setjmp(exit_point) == 0) event->work();  // _mqx_exit from an event comes back here
  g_event_exit = nullptr;
}

bool InTask() { return g_task != nullptr; }

}  // namespace

bool Core::MakeContext(kexsched::Task* kt) {
  Task* t = static_cast<Task*>(kt);
  t->stack_size = (t->stack_bytes ? t->stack_bytes : kBodyStackBytes) & ~static_cast<size_t>(7);
  // Below the stack lies a zone of guard words outside its size, so that an
  // overrun is caught before it reaches the board's own memory.
  t->block = static_cast<uint32_t*>(std::malloc(kRedZone + t->stack_size));
  if (!t->block) return false;
  t->stack = t->block + kRedZone / 4;
  for (size_t i = 0; i < kRedZone / 4; ++i) t->block[i] = kStackGuard;
  for (size_t i = 0; i < t->stack_size / 4; ++i)
    t->stack[i] = i < kGuardWords ? kStackGuard : kStackPaint;
  t->sp = kexqemu::KexContextMake(t->stack, t->stack_size, TaskEntry);
  return true;
}

void Core::Switch(kexsched::Task* from, kexsched::Task* to) {
  SwitchTo(static_cast<Task*>(from), static_cast<Task*>(to));
}

void Core::Leave(kexsched::Task* from, kexsched::Task* to) {
  SwitchTo(static_cast<Task*>(from), static_cast<Task*>(to));
  for (;;) {
  }
}

void Core::FreeContext(kexsched::Task* kt) {
  Task* t = static_cast<Task*>(kt);
  t->stack_used = StackUsed(t);
  std::free(t->block);
  t->block = t->stack = nullptr;
}

void Core::AddEvent(uint64_t time_us, std::function<void()> fn) {
  auto* e = new BoardEvent();
  e->time_us = time_us;
  e->fn = RunBoardEvent;
  e->work = std::move(fn);
  sched.AddEvent(e);
}

RunResult Core::Execute() {
  ran = true;
  sched.Run();
  RunResult r;
  r.reason = sched.stop_reason();
  r.exit_code = sched.exit_code();
  r.message = sched.message();
  r.time_ms = sched.now_us() / kUsPerMs;
  kexqemu::PrintRunReport();
  return r;
}

// The board's own code (kernel, device models, console) does not count as
// the task's instructions.
KernelScope::KernelScope() {
  if (++*g_in_kernel == 1 && g_task) g_task->instructions += kexqemu::Instructions() - g_mark;
}
KernelScope::~KernelScope() {
  if (--*g_in_kernel == 0 && g_task) g_mark = kexqemu::Instructions();
}

// ---- what the device models ask of the board -------------------------------------

Devices& BoardDevices() { return *CurrentCore().dev; }
uint64_t BoardNowUs() { return CurrentCore().sched.now_us(); }
const void* BoardTaskKey() { return g_task; }
const char* BoardTaskName() { return g_task ? g_task->name : nullptr; }
_mqx_int& BoardOpenError() {
  return g_task ? g_task->last_open_error : CurrentCore().open_error_outside;
}
void BoardAddEvent(uint64_t time_us, std::function<void()> fn) {
  CurrentCore().AddEvent(time_us, std::move(fn));
}
void BoardPresented() {
  KernelScope scope;
  kexqemu::NotePresent(CurrentCore().dev->regs.display().Frames());
  for (auto& hook : CurrentCore().present_hooks) hook();
}
BoardMutex::BoardMutex() : impl_(nullptr) {}
BoardMutex::~BoardMutex() {}
void BoardMutex::lock() {}
void BoardMutex::unlock() {}

void IoWait(uint64_t us) {
  Core& core = CurrentCore();
  if (!core.opt.io_timing || us == 0 || !InTask()) return;  // outside a task I/O is instant
  core.sched.Delay(us, kexsched::TaskState::IoWait);
}

// ---- Kernel ----------------------------------------------------------------------------

Kernel::Kernel(const Options& options) {
  KernelScope scope;
  core_ = std::make_shared<Core>(options);
  g_core = core_.get();
  g_kernel = this;
}

Kernel::~Kernel() {
  KernelScope scope;
  Stop(0);
  if (g_kernel == this) g_kernel = nullptr;
  // The core stays: tasks that did not end still point into it.
  new std::shared_ptr<Core>(core_);
}

#include "sim/kernel_run.inc"

void Kernel::At(uint64_t time_ms, std::function<void()> fn) {
  KernelScope scope;
  core_->AddEvent(time_ms * kUsPerMs, std::move(fn));
}

uint64_t Kernel::Inject(std::function<void()> fn) {
  KernelScope scope;
  uint64_t t = core_->sched.now_us();
  core_->AddEvent(t, std::move(fn));
  return t / kUsPerMs;
}

void Kernel::Stop(int code) {
  core_->sched.StopRun(Stop::Requested, code, core_->ran ? "" : "kernel destroyed");
}

uint64_t Kernel::NowMs() const { return core_->sched.now_us() / kUsPerMs; }
uint64_t Kernel::NowUs() const { return core_->sched.now_us(); }
std::string Kernel::Console() const { return core_->console; }
void Kernel::ClearConsole() { core_->console.clear(); }
std::vector<std::string> Kernel::Trace() const {
  KernelScope scope;
  std::vector<std::string> out;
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
  for (const auto& t : kexsim::CurrentCore().tasks)
    out.push_back(TaskFigures{t->name_text, t->stack_size, kexsim::StackUsed(t.get()), t->instructions});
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

uint64_t NowUs() { return kexsim::CurrentCore().sched.now_us(); }

uint64_t RunningTaskInstructions() {
  // Instructions of every task so far, the running one's up to now.
  uint64_t sum = 0;
  for (const auto& t : kexsim::CurrentCore().tasks) sum += t->instructions;
  if (kexsim::g_task && *kexsim::g_in_kernel == 0) sum += Instructions() - kexsim::g_mark;
  return sum;
}

}  // namespace kexqemu

using namespace kexsim;

// ---- heap -------------------------------------------------------------------------------

namespace {
// Each block carries its size and whether it counts as task heap.
struct BlockHeader {
  uint32_t size;
  uint32_t magic;
};
static_assert(sizeof(BlockHeader) == 8, "blocks stay 8-byte aligned");
constexpr uint32_t kCounted = 0x4B6D656Du;  // "Kmem": a task's block
constexpr uint32_t kBoard = 0x4B626F61u;    // "Kboa": the board's block
constexpr uint32_t kFreed = 0x4B667265u;
}  // namespace

extern "C" void* _mem_alloc(_mem_size size) {
  // Only what tasks ask for counts; the board's own containers do not.
  Core* core = g_task && !*g_in_kernel ? g_core : nullptr;
  if (core && core->opt.heap_limit && core->heap_in_use + size > core->opt.heap_limit) {
    KernelScope scope;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "heap exhausted: _mem_alloc(%u) by task \"%s\" at %lu ms; %u of %u bytes in use",
                  static_cast<unsigned>(size), g_task->name,
                  static_cast<unsigned long>(core->sched.now_us() / 1000),
                  static_cast<unsigned>(core->heap_in_use),
                  static_cast<unsigned>(core->opt.heap_limit));
    // As on the real board, a request the heap cannot meet answers NULL.
    if (core->heap_failures++ == 0) std::fprintf(stderr, "kexqemu: %s (answered NULL)\n", buf);
    return nullptr;
  }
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
  return h + 1;
}

extern "C" _mqx_uint _mem_free(void* mem_ptr) {
  if (!mem_ptr) return MQX_INVALID_POINTER;
  BlockHeader* h = static_cast<BlockHeader*>(mem_ptr) - 1;
  if (h->magic != kCounted && h->magic != kBoard) {
    if (g_task && !*g_in_kernel) {
      KernelScope scope;
      std::string text = std::string("_mem_free of a block that _mem_alloc did not give (or freed twice) by task \"") +
                         g_task->name + "\"";
      CurrentCore().sched.Fatal(text.c_str());
    }
    return MQX_INVALID_POINTER;
  }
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

namespace {
// What the calls shared with the host board need.
Core& ApiCore() { return CurrentCore(); }
Task* ApiTask(const Core&) { return InTask() ? g_task : nullptr; }
bool ApiCanCreateTasks(const Core& core) { return &core == g_core && !core.sched.stopped(); }
void ApiFatal(Core& core, const char* message) { core.sched.Fatal(message); }
}  // namespace

#include "sim/kernel_api.inc"

extern "C" _task_id _task_get_id(void) { return g_task ? g_task->id : MQX_NULL_TASK_ID; }

extern "C" void _mqx_exit(_mqx_uint error) {
  KernelScope scope;
  Core& core = CurrentCore();
  core.sched.StopRun(kexsched::Stop::Exit, static_cast<int>(error), "");
  if (InTask()) core.sched.Park();
  if (core.ran && g_event_exit) longjmp(*g_event_exit, 1);
  std::fflush(stdout);
  kexqemu::HostExit(static_cast<int>(error));
}

extern "C" void KexBoardHalt(const char* where) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::string who = InTask() ? "task \"" + std::string(g_task->name) + "\"" : "code outside any task";
  std::string message = "KexLoopForever called by " + std::string(where ? where : "?") + " in " +
                        who + ": it would spin here for good";
  if (InTask()) core.sched.Fatal(message.c_str());  // parks the task: never returns
  std::fprintf(stderr, "kexsim: fatal: %s\n", message.c_str());
  kexqemu::HostExit(kExitFatal);
}

// ---- time ---------------------------------------------------------------------------------------

extern "C" void _time_delay(uint_32 ms) {
  KernelScope scope;
  Core& core = CurrentCore();
  if (!InTask() && core.ran) {
    core.sched.Fatal("_time_delay outside a task");
    return;
  }
  core.sched.Delay(static_cast<uint64_t>(ms) * kUsPerMs);
}

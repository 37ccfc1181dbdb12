// The port (board/port.h) of the bare-metal Cortex-M4 board: one thread of
// control, the processor's context switch (context.cpp), semihosting for the
// program's end, and the board's figures.
//
// Every task runs on its own stack, taken from the board's heap, painted at
// creation and guarded by eight words at its lowest addresses and eight
// below it (the top of a zone kept free) that each switch checks: a task
// that overran its stack stops the run with its name. At the end of a run
// the board prints each task's stack high-water mark, the heap high-water
// mark and the instructions each task executed outside the board's own code
// (the kernel, the device models and the console).
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/core.h"
#include "board/frontend/session.h"
#include "board/port.h"
#include "qemu/board.h"
#include "qemu/report.h"

namespace kexsim {
namespace port {

struct Context {
  uint32_t* sp = nullptr;
  uint32_t* block = nullptr;  // the allocation: the zone, then the stack
  uint32_t* stack = nullptr;  // lowest word of the stack: the guard
  size_t stack_size = 0;
  size_t stack_used = 0;      // high-water mark, kept when the stack is freed
  uint64_t instructions = 0;
};

struct CoreState {
  uint32_t* idle_sp = nullptr;  // the board's own stack while a task runs
};

namespace {

constexpr uint32_t kStackGuard = 0x4B535447u;  // "KSTG"
constexpr uint32_t kStackPaint = 0xA5A5A5A5u;
constexpr size_t kGuardWords = 8;               // the lowest 32 bytes of a stack
constexpr size_t kRedZone = 512;                // guarded bytes below each stack

ThreadState g_state;
uint64_t g_mark = 0;  // instruction count when the running task last left the board's code
jmp_buf* g_event_exit = nullptr;

size_t StackUsed(const Context* c) {
  if (!c->stack) return c->stack_used;
  size_t words = c->stack_size / 4;
  size_t i = kGuardWords;
  while (i < words && c->stack[i] == kStackPaint) ++i;
  return (words - i) * 4;
}

[[noreturn]] void StackOverrun(const Task* t) {
  std::fprintf(stderr,
               "kexqemu: fatal: task \"%s\" overran its stack of %u bytes (guard words at 0x%08lx "
               "overwritten)\n",
               t->name, static_cast<unsigned>(t->context->stack_size),
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(t->context->stack)));
  std::fflush(stderr);
  kexqemu::HostExit(kexqemu::kExitStackOverrun);
}

void CheckGuard(const Task* t) {
  if (!t || !t->context || !t->context->stack) return;
  const uint32_t* stack = t->context->stack;
  // An overrun grows downwards: it reaches these words first.
  for (size_t i = 0; i < kGuardWords; ++i)
    if (stack[i] != kStackGuard) StackOverrun(t);
  for (size_t i = 1; i <= kGuardWords; ++i)
    if (stack[-static_cast<ptrdiff_t>(i)] != kStackGuard) StackOverrun(t);
}

// Every task's context starts here, on its own stack.
void ContextMain() { TaskStarts(g_state.task); }

}  // namespace

const char* ProgramName() { return "kexqemu"; }

ThreadState& ThisThread() { return g_state; }

CoreState* NewCoreState(Core&) { return new CoreState(); }
void DeleteCoreState(CoreState* state) { delete state; }

size_t BodyStackBytes() { return 8192; }

// Tasks that did not end still point into their kernel's memory.
bool KeepsAbandonedRuns() { return true; }

bool MakeContext(Core&, Task* t) {
  size_t size = (t->stack_bytes ? t->stack_bytes : BodyStackBytes()) & ~static_cast<size_t>(7);
  // Below the stack lies a zone of guard words outside its size, so that an
  // overrun is caught before it reaches the board's own memory.
  auto* block = static_cast<uint32_t*>(std::malloc(kRedZone + size));
  if (!block) return false;
  if (!t->context) t->context = new Context();
  Context& c = *t->context;
  c.stack_size = size;
  c.block = block;
  c.stack = block + kRedZone / 4;
  for (size_t i = 0; i < kRedZone / 4; ++i) c.block[i] = kStackGuard;
  for (size_t i = 0; i < size / 4; ++i) c.stack[i] = i < kGuardWords ? kStackGuard : kStackPaint;
  c.sp = kexqemu::KexContextMake(c.stack, size, ContextMain);
  return true;
}

// Gives the processor from the running context (a task, or the board when
// from is nullptr) to the task to (or to the board when nullptr). A task's
// instructions are counted while it runs outside the board's own code.
void Switch(Core& core, Task* from, Task* to) {
  if (from) {
    if (from->board_depth == 0) from->context->instructions += kexqemu::Instructions() - g_mark;
    CheckGuard(from);
  }
  CheckGuard(to);
  uint32_t** save = from ? &from->context->sp : &core.port->idle_sp;
  uint32_t* load = to ? to->context->sp : core.port->idle_sp;
  g_mark = kexqemu::Instructions();
  kexqemu::KexContextSwitch(save, load);
  g_mark = kexqemu::Instructions();
}

void Leave(Core& core, Task* from, Task* to) {
  Switch(core, from, to);
  for (;;) {
  }
}

void FreeContext(Core&, Task* t) {
  Context* c = t->context;
  if (!c || !c->block) return;
  c->stack_used = StackUsed(c);
  std::free(c->block);
  c->block = c->stack = nullptr;
}

void DeleteContext(Context* context) { delete context; }

void RunStarts(Core&) {}
void RunEnds(Core&) { kexqemu::PrintRunReport(); }

// The board's own code (kernel, device models, console) does not count as
// the task's instructions.
void BoardCodeEnters(Task* t) { t->context->instructions += kexqemu::Instructions() - g_mark; }
void BoardCodeLeaves(Task*) { g_mark = kexqemu::Instructions(); }

void FramePresented(Core&, uint64_t frame) { kexqemu::NotePresent(frame); }

// QEMU counts one instruction a nanosecond (-icount shift=0).
uint64_t WallUs() { return kexqemu::Instructions() / 1000; }
// No wall clock to follow: virtual time jumps.
bool WaitUntil(Core&, uint64_t) { return false; }
void Ring(Core&) {}

void RunUnwindable(void (*work)(void*), void* arg) {
  jmp_buf exit_point;
  jmp_buf* outer = g_event_exit;
  g_event_exit = &exit_point;
  if (setjmp(exit_point) == 0) work(arg);
  g_event_exit = outer;
}

void UnwindEvent() { longjmp(*g_event_exit, 1); }

void Exit(int code) {
  std::fflush(stdout);
  kexqemu::HostExit(code);
}

void Abort() { kexqemu::HostExit(kExitFatal); }

}  // namespace port

BoardMutex::BoardMutex() : impl_(nullptr) {}
BoardMutex::~BoardMutex() {}
void BoardMutex::lock() {}
void BoardMutex::unlock() {}

}  // namespace kexsim

// ---- what the board reports ------------------------------------------------------------

namespace kexqemu {

std::vector<TaskFigures> TaskReport() {
  std::vector<TaskFigures> out;
  for (const auto& t : kexsim::CurrentCore().tasks) {
    const kexsim::port::Context* c = t->context;
    out.push_back(TaskFigures{t->name_text, c ? c->stack_size : 0,
                              c ? kexsim::port::StackUsed(c) : 0, c ? c->instructions : 0});
  }
  return out;
}

HeapFigures HeapReport() {
  kexsim::Core& core = kexsim::CurrentCore();
  HeapFigures h;
  h.peak = core.heap.peak.load();
  h.in_use = core.heap.in_use.load();
  h.allocations = core.heap.allocations.load();
  return h;
}

uint64_t NowUs() { return kexsim::CurrentCore().sched.now_us(); }

uint64_t RunningTaskInstructions() {
  // Instructions of every task so far, the running one's up to now.
  uint64_t sum = 0;
  for (const auto& t : kexsim::CurrentCore().tasks)
    if (t->context) sum += t->context->instructions;
  const kexsim::ThreadState& th = kexsim::port::g_state;
  if (th.task && th.board_depth == 0) sum += Instructions() - kexsim::port::g_mark;
  return sum;
}

}  // namespace kexqemu

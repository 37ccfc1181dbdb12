// The port (board/port.h) of the bare-metal Cortex-M4 board: one thread of
// control, the processor's context switch (context.cpp), semihosting for the
// program's end, and the board's figures.
//
// Tasks run in thread mode on the process stack pointer; exceptions run on
// the main one, a stack of their own. Every task's stack comes from the
// board's heap, painted at creation, with a guard below it that the memory
// protection unit keeps from every access while the task runs: an access
// there faults, and the run stops with the task's name. A processor fault in
// a task and a task that makes no kernel call for the watchdog's time
// (SysTick) stop the run the same way; the handler returns into a function
// that gives up the task on a stack of its own. At the end of a run the board
// prints each task's stack high-water mark, the heap high-water mark and the
// instructions each task executed outside the board's own code (the kernel,
// the device models and the console).
#include <malloc.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/core.h"
#include "board/frontend/session.h"
#include "board/port.h"
#include "board/status.h"
#include "qemu/board.h"
#include "qemu/report.h"

namespace kexsim {
namespace port {

struct Context {
  uint32_t* sp = nullptr;
  uint32_t* block = nullptr;  // the allocation: the guard, then the stack
  uint32_t* stack = nullptr;  // lowest word of the stack
  size_t stack_size = 0;
  size_t stack_used = 0;      // high-water mark, kept when the stack is freed
  uint64_t instructions = 0;
};

struct CoreState {
  uint32_t* idle_sp = nullptr;  // the board's own stack while a task runs
};

namespace {

constexpr uint32_t kStackPaint = 0xA5A5A5A5u;

ThreadState g_state;
uint64_t g_mark = 0;  // instruction count when the running task last left the board's code
jmp_buf* g_event_exit = nullptr;

volatile uint32_t& Reg(uint32_t a) { return *reinterpret_cast<volatile uint32_t*>(a); }

size_t StackUsed(const Context* c) {
  if (!c->stack) return c->stack_used;
  size_t words = c->stack_size / 4;
  size_t i = 0;
  while (i < words && c->stack[i] == kStackPaint) ++i;
  return (words - i) * 4;
}

// ---- the memory protection unit --------------------------------------------------

constexpr uint32_t kMpuCtrl = 0xE000ED94, kMpuRnr = 0xE000ED98, kMpuRbar = 0xE000ED9C,
                   kMpuRasr = 0xE000EDA0;

// Region 0 covers the guard below the stack of the task that runs; every
// other access goes by the default memory map. The region changes only for
// another task's stack: every change empties the emulator's address
// translation cache (and costs a real processor little). The board's own code
// between two tasks touches no guard; a guard whose memory goes back to the
// heap stops being guarded then (ForgetGuard).
const void* g_guarded = nullptr;

void GuardStackOf(const Task* t) {
  if (!t || !t->context || !t->context->block || t->context->block == g_guarded) return;
  static bool on = false;
  if (!on) {
    Reg(kMpuCtrl) = 5;  // enabled, the default map for privileged accesses
    on = true;
  }
  uint32_t size_field = 0;
  while ((2u << size_field) < kexqemu::kStackGuardBytes) ++size_field;  // 2^(field+1) bytes
  Reg(kMpuRnr) = 0;
  Reg(kMpuRbar) = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t->context->block));
  Reg(kMpuRasr) = (1u << 28) | (size_field << 1) | 1u;  // no access, no execution, enabled
  asm volatile("dsb\n isb" ::: "memory");
  g_guarded = t->context->block;
}

void ForgetGuard(const void* block) {
  if (block != g_guarded) return;
  Reg(kMpuRnr) = 0;
  Reg(kMpuRasr) = 0;
  asm volatile("dsb\n isb" ::: "memory");
  g_guarded = nullptr;
}

// Every task's context starts here, on its own stack.
void ContextMain() { TaskStarts(g_state.task); }

}  // namespace

const char* ProgramName() { return "kexqemu"; }
const char* BoardName() { return "the emulated Cortex-M4 board (qemu-system-arm, mps2-an386)"; }

ThreadState& ThisThread() { return g_state; }

CoreState* NewCoreState(Core&) { return new CoreState(); }
void DeleteCoreState(CoreState* state) { delete state; }

size_t BodyStackBytes() { return 8192; }

// Tasks that did not end still point into their kernel's memory.
bool KeepsAbandonedRuns() { return true; }

bool MakeContext(Core&, Task* t) {
  size_t size = (t->stack_bytes ? t->stack_bytes : BodyStackBytes()) & ~static_cast<size_t>(7);
  // The guard below the stack, aligned to its size as the protection unit
  // wants it.
  auto* block = static_cast<uint32_t*>(memalign(kexqemu::kStackGuardBytes,
                                                kexqemu::kStackGuardBytes + size));
  if (!block) return false;
  if (!t->context) t->context = new Context();
  Context& c = *t->context;
  c.stack_size = size;
  c.block = block;
  c.stack = block + kexqemu::kStackGuardBytes / 4;
  for (size_t i = 0; i < size / 4; ++i) c.stack[i] = kStackPaint;
  c.sp = kexqemu::KexContextMake(c.stack, size, ContextMain);
  return true;
}

// Gives the processor from the running context (a task, or the board when
// from is nullptr) to the task to (or to the board when nullptr). A task's
// instructions are counted while it runs outside the board's own code.
void Switch(Core& core, Task* from, Task* to) {
  if (from && from->board_depth == 0)
    from->context->instructions += kexqemu::Instructions() - g_mark;
  GuardStackOf(to);
  uint32_t** save = from ? &from->context->sp : &core.port->idle_sp;
  uint32_t* load = to ? to->context->sp : core.port->idle_sp;
  g_mark = kexqemu::Instructions();
  if (!to) {
    kexqemu::NoteIdle();  // no task is ready
  } else if (!from) {
    kexqemu::NoteBusy();
  }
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
  ForgetGuard(c->block);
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

// ---- a task given up from an exception handler --------------------------------------

namespace {

using kexsim::port::Reg;

constexpr uint32_t kCfsr = 0xE000ED28, kHfsr = 0xE000ED2C, kMmfar = 0xE000ED34,
                   kBfar = 0xE000ED38, kFpccr = 0xE000EF34;
constexpr uint32_t kThreadProcessStack = 0xD;  // exc_return's low bits: thread mode, PSP

struct Rescue {
  kexsim::Core* core = nullptr;
  kexsim::Stop reason = kexsim::Stop::Running;
  int code = 0;
  char message[256] = {};
};
Rescue g_rescue;
// Where the function that gives up the task runs: the task's own stack may
// be the trouble.
alignas(8) uint32_t g_rescue_stack[512];

[[noreturn]] void GiveUpTask() {
  kexsim::AbandonRunningTask(*g_rescue.core, g_rescue.reason, g_rescue.code, g_rescue.message);
}

// A frame that the exception return turns into a call of GiveUpTask on the
// rescue stack.
uint32_t* RescueFrame(kexsim::Core& core, kexsim::Stop reason, int code) {
  g_rescue.core = &core;
  g_rescue.reason = reason;
  g_rescue.code = code;
  Reg(kFpccr) = Reg(kFpccr) & ~1u;  // no lazy saving of floating-point state is pending
  uint32_t* sp = g_rescue_stack + sizeof g_rescue_stack / sizeof g_rescue_stack[0] - 8;
  for (int i = 0; i < 6; ++i) sp[i] = 0;  // r0-r3, r12, lr
  sp[6] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&GiveUpTask)) & ~1u;  // pc
  sp[7] = 0x01000000u;                                                             // xPSR: Thumb
  return sp;
}

struct Watch {
  uint32_t beat = 0;
  const kexsim::Task* task = nullptr;
  uint64_t since_us = 0;
};
Watch g_watch;

}  // namespace

namespace {

// The task whose stack (or the guard below it) holds the address: while a
// switch saves the registers of the task that gives way, the kernel already
// names the next one (or the board) as running.
const kexsim::Task* OwnerOf(const kexsim::Core& core, uintptr_t a) {
  for (const auto& t : core.tasks) {
    const kexsim::port::Context* c = t->context;
    if (!c || !c->block) continue;
    const uintptr_t guard = reinterpret_cast<uintptr_t>(c->block);
    if (a >= guard && a < guard + kStackGuardBytes + c->stack_size) return t.get();
  }
  return nullptr;
}

}  // namespace

uint32_t* FaultInTask(uint32_t exc_return, const uint32_t* frame) {
  const kexsim::ThreadState& th = kexsim::port::g_state;
  uint32_t cfsr = Reg(kCfsr), hfsr = Reg(kHfsr), mmfar = Reg(kMmfar), bfar = Reg(kBfar);
  uint32_t psp;
  asm volatile("mrs %0, psp" : "=r"(psp));
  // A frame that could not be pushed is not there to read (and may lie in
  // a guard, which faults again).
  const bool stacking = (cfsr & 0x18u) != 0;
  const bool from_thread = (exc_return & 0xF) == kThreadProcessStack;
  const kexsim::Task* t = nullptr;
  if (from_thread && th.core) {
    t = OwnerOf(*th.core, psp);
    if (!t) t = th.task;
  }
  if (!t || !t->context || !t->context->block) {
    char text[200];
    if (stacking && from_thread)
      std::snprintf(text, sizeof text,
                    "kexqemu: fault outside any task: its registers could not be saved at "
                    "0x%08lx (cfsr 0x%08lx hfsr 0x%08lx)\n",
                    static_cast<unsigned long>(psp), static_cast<unsigned long>(cfsr),
                    static_cast<unsigned long>(hfsr));
    else
      std::snprintf(text, sizeof text,
                    "kexqemu: fault outside any task: pc 0x%08lx lr 0x%08lx cfsr 0x%08lx hfsr "
                    "0x%08lx bfar 0x%08lx\n",
                    static_cast<unsigned long>(frame[6]), static_cast<unsigned long>(frame[5]),
                    static_cast<unsigned long>(cfsr), static_cast<unsigned long>(hfsr),
                    static_cast<unsigned long>(bfar));
    Semihost(0x04, reinterpret_cast<uintptr_t>(text));  // SYS_WRITE0
    HostExit(kexsim::kExitFault);
  }
  const uintptr_t guard = reinterpret_cast<uintptr_t>(t->context->block);
  const uintptr_t bottom = guard + kStackGuardBytes;
  const bool in_guard = (cfsr & 0x80u) && mmfar >= guard && mmfar < bottom;
  Reg(kCfsr) = cfsr;  // cleared for the faults to come
  Reg(kHfsr) = hfsr;
  if (in_guard || stacking || psp < bottom) {
    std::snprintf(g_rescue.message, sizeof g_rescue.message,
                  "task \"%s\" overran its stack of %u bytes (into the guard below it at "
                  "0x%08lx)",
                  t->name, static_cast<unsigned>(t->context->stack_size),
                  static_cast<unsigned long>(guard));
    return RescueFrame(*th.core, kexsim::Stop::Overrun, kexsim::kExitStackOverrun);
  }
  std::snprintf(g_rescue.message, sizeof g_rescue.message,
                "task \"%s\" made the processor fault at pc 0x%08lx%s (cfsr 0x%08lx, address "
                "0x%08lx)",
                t->name, static_cast<unsigned long>(frame[6]),
                th.board_depth ? " in the board's code" : "", static_cast<unsigned long>(cfsr),
                static_cast<unsigned long>((cfsr & 0x80u) ? mmfar : bfar));
  return RescueFrame(*th.core, kexsim::Stop::Fault, kexsim::kExitFault);
}

uint32_t* WatchdogTick(uint32_t exc_return) {
  const kexsim::ThreadState& th = kexsim::port::g_state;
  kexsim::Core* core = th.core;
  if (!core || !core->running || !core->opt.watchdog_ms) {
    g_watch = Watch();
    return nullptr;
  }
  const kexsim::Task* t = core->on_cpu.load(std::memory_order_relaxed);
  uint32_t beat = core->beat.load(std::memory_order_relaxed);
  uint64_t now = kexsim::port::WallUs();
  if (!t || beat != g_watch.beat || t != g_watch.task) {
    g_watch.beat = beat;
    g_watch.task = t;
    g_watch.since_us = now;
    return nullptr;
  }
  if (now - g_watch.since_us < core->opt.watchdog_ms * 1000) return nullptr;
  // Stopped only in its own code, never inside the board's (the heap, the
  // models), which must stay whole for the end of the run.
  if ((exc_return & 0xF) != kThreadProcessStack || th.task != t || th.board_depth != 0)
    return nullptr;
  std::snprintf(g_rescue.message, sizeof g_rescue.message,
                "task \"%s\" made no kernel call for %lu ms of wall time (at virtual time %lu "
                "ms); it is stopped",
                t->name, static_cast<unsigned long>(core->opt.watchdog_ms),
                static_cast<unsigned long>(core->sched.now_us() / 1000));
  g_watch = Watch();
  return RescueFrame(*core, kexsim::Stop::Hung, kexsim::kExitHung);
}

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

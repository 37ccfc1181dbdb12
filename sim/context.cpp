// Task contexts of the host board: every task is a user-space context on the
// thread that calls Kernel::Run, with a stack of its own (mmap, guard pages
// below it), switched by Boost.Context and annotated for AddressSanitizer and
// ThreadSanitizer in those builds. A task that runs into its guard pages
// stops the run with a message naming it; so does a task that makes the
// processor fault elsewhere (outside the sanitizer builds, whose own
// handlers report such faults).
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/detail/fcontext.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "board/status.h"
#include "sim/host.h"

#ifdef KEXSIM_ASAN
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif
#ifdef KEXSIM_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace kexsim {
namespace port {

namespace bctx = boost::context::detail;

namespace {

// Stacks: what a template asks for is sized for a 32-bit processor; 64-bit
// host code (and more so instrumented code) needs more. A task gets four times
// its size plus a margin for the host library calls made on its stack
// (formatted output, files); the sanitizer builds get more of both.
#if defined(KEXSIM_ASAN) || defined(KEXSIM_TSAN)
constexpr size_t kStackFactor = 8;
constexpr size_t kStackMargin = 1024 * 1024;
#else
constexpr size_t kStackFactor = 4;
constexpr size_t kStackMargin = 256 * 1024;
#endif
// Below each stack: inaccessible pages, four times the largest frame the
// firmware and the board may make (the build refuses larger ones, and with
// -fstack-clash-protection any larger frame or alloca touches each page as
// it grows), so that an overrun faults there instead of writing into a
// neighbouring mapping.
constexpr size_t kGuardBytes = 256 * 1024;

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Called in the context just resumed: records where the one that gave way
// stopped, and finishes the sanitizers' switch.
void Arrived(bctx::transfer_t from, Context* self) {
  if (from.data) static_cast<Context*>(from.data)->ctx = from.fctx;
#ifdef KEXSIM_ASAN
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(self->fake_stack, &bottom, &size);
  Context& idle = State(*ThisThread().core).idle;
  if (!idle.stack_lo && from.data == &idle) {  // learn the idle stack once
    idle.stack_lo = bottom;
    idle.stack_size = size;
  }
#else
  (void)self;
#endif
}

// Leaves the running context (saving it in from unless it never resumes) for to.
void Jump(Context* from, Context* to, bool from_ends) {
#ifdef KEXSIM_ASAN
  __sanitizer_start_switch_fiber(from_ends ? nullptr : &from->fake_stack, to->stack_lo,
                                 to->stack_size);
#endif
#ifdef KEXSIM_TSAN
  __tsan_switch_to_fiber(to->tsan, 0);
#endif
  bctx::transfer_t back = bctx::jump_fcontext(to->ctx, from_ends ? nullptr : from);
  Arrived(back, from);
}

void ContextMain(bctx::transfer_t from) {
  Task* self = ThisThread().task;
  Arrived(from, self->context);
  TaskStarts(self);
}

Context* Of(Core& core, Task* t) { return t ? t->context : &State(core).idle; }

}  // namespace

size_t BodyStackBytes() { return 64 * 1024; }

bool MakeContext(Core&, Task* t) {
  KernelScope scope;
  const size_t page = PageSize();
  size_t want = t->stack_bytes * kStackFactor + kStackMargin;
  size_t stack = (want + page - 1) / page * page;
  if (!t->context) t->context = new Context();
  Context& f = *t->context;
  f.guard = kGuardBytes;
  f.map_size = stack + f.guard;
  void* map = mmap(nullptr, f.map_size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (map == MAP_FAILED) return false;
  f.map = static_cast<char*>(map);
  mprotect(f.map, f.guard, PROT_NONE);  // the stack grows down into the guard
  f.stack_lo = f.map + f.guard;
  f.stack_size = stack;
  f.ctx = bctx::make_fcontext(f.map + f.map_size, stack, ContextMain);
#ifdef KEXSIM_ASAN
  __lsan_register_root_region(f.stack_lo, f.stack_size);
#endif
#ifdef KEXSIM_TSAN
  f.tsan = __tsan_create_fiber(0);
#endif
  return true;
}

void FreeContext(Core&, Task* t) {
  if (!t->context || !t->context->map) return;
  Context& f = *t->context;
#ifdef KEXSIM_ASAN
  __lsan_unregister_root_region(f.stack_lo, f.stack_size);
#endif
#ifdef KEXSIM_TSAN
  __tsan_destroy_fiber(f.tsan);
  f.tsan = nullptr;
#endif
  munmap(f.map, f.map_size);
  f.map = nullptr;
}

void DeleteContext(Context* context) { delete context; }

void Switch(Core& core, Task* from, Task* to) { Jump(Of(core, from), Of(core, to), false); }

void Leave(Core& core, Task* from, Task* to) {
  Jump(Of(core, from), Of(core, to), true);
  std::abort();  // an ended context is never resumed
}

// ---------------------------------------------------------------------------
// Stack overruns and the watchdog: both give up the running task from a
// signal handler and resume the idle context, which ends the run.

void WriteErr(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(2, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

void AbandonFromSignal(Core& core, kexsched::Stop reason, int code, const char* message) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGSEGV);
  sigaddset(&set, SIGBUS);
  sigaddset(&set, SIGILL);
  sigaddset(&set, SIGFPE);
  sigaddset(&set, SIGURG);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // the handler is never returned from
#ifdef KEXSIM_TSAN
  // ThreadSanitizer cannot follow a context switch out of a signal handler.
  WriteErr(reason == kexsched::Stop::Hung      ? "kexsim: watchdog: "
           : reason == kexsched::Stop::Overrun ? "kexsim: stack overrun: "
                                               : "kexsim: fault: ");
  WriteErr(message);
  WriteErr("\n");
  _exit(code);
#endif
  AbandonRunningTask(core, reason, code, message);
}

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
struct sigaction g_old_handlers[4];
char g_fault_text[320];

[[maybe_unused]] const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "an access to memory that is not there (SIGSEGV)";
    case SIGBUS: return "a bus error (SIGBUS)";
    case SIGILL: return "an undefined instruction (SIGILL)";
    default: return "an arithmetic fault (SIGFPE)";
  }
}

void OnFault(int sig, siginfo_t* info, void* uc) {
  const ThreadState& th = ThisThread();
  Task* t = th.task;
  const char* addr = static_cast<const char*>(info->si_addr);
  if (sig == SIGSEGV && th.core && t && t->context && t->context->map &&
      addr >= t->context->map && addr < t->context->map + t->context->guard) {
    std::snprintf(g_fault_text, sizeof g_fault_text,
                  "task \"%s\" overran its stack (%zu bytes on the host for the %zu it asks for)",
                  t->name, t->context->stack_size, t->stack_bytes);
    AbandonFromSignal(*th.core, kexsched::Stop::Overrun, kExitStackOverrun, g_fault_text);
  }
#if !defined(KEXSIM_ASAN) && !defined(KEXSIM_TSAN)
  if (th.core && t) {
    std::snprintf(g_fault_text, sizeof g_fault_text,
                  "task \"%s\" made the processor fault: %s at %p%s", t->name, SignalName(sig),
                  info->si_addr, th.board_depth ? " in the board's code" : "");
    AbandonFromSignal(*th.core, kexsched::Stop::Fault, kExitFault, g_fault_text);
  }
#endif
  // Not ours: the previous handler (or the default action) takes the fault
  // when the instruction runs again.
  for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i)
    if (kFaultSignals[i] == sig) sigaction(sig, &g_old_handlers[i], nullptr);
}

}  // namespace

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i)
      sigaction(kFaultSignals[i], &sa, &g_old_handlers[i]);
    struct sigaction wd;
    std::memset(&wd, 0, sizeof wd);
    wd.sa_handler = OnWatchdogSignal;
    wd.sa_flags = SA_ONSTACK;
    sigemptyset(&wd.sa_mask);
    sigaction(SIGURG, &wd, nullptr);
  });
  // The handlers run on an alternate stack: the faulting one is full.
  stack_t now;
  if (sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE)) {
    static thread_local std::vector<char> alt;
    alt.resize(64 * 1024);
    stack_t ss;
    ss.ss_sp = alt.data();
    ss.ss_size = alt.size();
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);
  }
}

}  // namespace port
}  // namespace kexsim

// The host board's kernel: its context port for the shared scheduler
// (sim/sched), the RTOS calls of platform/mqx.h as forwarders to it, events,
// the watchdog, heap and console.
#include "sim/kernel.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/context/detail/fcontext.hpp>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sim/core.h"
#include "sim/devices.h"

#if defined(__SANITIZE_ADDRESS__)
#define KEXSIM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEXSIM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KEXSIM_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KEXSIM_TSAN 1
#endif
#endif
#ifdef KEXSIM_ASAN
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif
#ifdef KEXSIM_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace kexsim {

namespace bctx = boost::context::detail;

namespace {

thread_local Core* tls_core = nullptr;
thread_local Task* tls_task = nullptr;
thread_local int tls_in_kernel = 0;

std::atomic<Core*> g_active_core{nullptr};
std::atomic<Kernel*> g_active_kernel{nullptr};

constexpr uint64_t kUsPerMs = 1000;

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
// Tasks given as C++ bodies (RunTask, RunTasks) have no template size.
constexpr size_t kBodyStackBytes = 64 * 1024;
// Below each stack: inaccessible pages, more than any one frame, so that an
// overrun faults there instead of writing into a neighbouring mapping.
constexpr size_t kGuardBytes = 256 * 1024;

Core& Standalone() {
  static Core* core = [] {
    KernelScope scope;
    return new Core(Options(), true);
  }();
  return *core;
}

struct ExitFromEvent {};

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Writes text to standard error from a signal handler.
void WriteErr(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(2, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

KernelScope::KernelScope() { ++tls_in_kernel; }
KernelScope::~KernelScope() { --tls_in_kernel; }

Core& CurrentCore() {
  if (tls_core) return *tls_core;
  Core* c = g_active_core.load();
  return c ? *c : Standalone();
}
Task* CurrentTask() { return tls_task; }

// ---------------------------------------------------------------------------
// Core

namespace {
std::atomic<uint64_t> g_core_gen{0};
}

Core::Core(const Options& options, bool is_standalone)
    : opt(options), standalone(is_standalone), gen(++g_core_gen) {
  sched.SetTimeLimit(opt.time_limit_ms * kUsPerMs);
  sched.SetLikelyDeadlockAfter(opt.likely_deadlock_ms * kUsPerMs);
  sched.SetTracing(opt.trace);
  dev = std::make_unique<Devices>();
}

Core::~Core() {
  for (kexsched::Sem* s = sched.first_sem(); s;) {
    kexsched::Sem* next = s->next_live;
    delete s;
    s = next;
  }
  for (HostEvent* e : inbox) delete e;
  // Events never delivered.
  while (kexsched::Event* e = sched.TakeEvent()) delete static_cast<HostEvent*>(e);
  // Stacks of tasks that ended were given back as they ended. Those of tasks
  // that never ended go now; with the leak checker they stay mapped for good,
  // so that what their frames point to is not reported as lost.
#ifndef KEXSIM_ASAN
  for (auto& t : tasks) FreeContext(t.get());
#endif
}

bool Core::OnRunThread() const { return tls_core == this; }

void Core::Fatal(const std::string& message) { sched.Fatal(message.c_str()); }

void Core::OnFatal(const char* text) {
  if (standalone) {
    std::fprintf(stderr, "kexsim: fatal: %s (no kernel runs)\n", text);
    std::abort();
  }
  std::fprintf(stderr, "kexsim: fatal: %s\n", text);
}

void Core::OnDispatch(const kexsched::Task* t) {
  std::lock_guard<std::mutex> lk(m);
  trace.emplace_back(sched.now_us(), t->name);
}

// Requests of other threads (Kernel::Inject, Kernel::Stop), taken at the next
// kernel call or idle moment of the run.
void Core::TakeOutside() {
  KernelScope scope;
  std::vector<HostEvent*> arrived;
  bool stop = false;
  int code = 0;
  std::string message;
  {
    std::lock_guard<std::mutex> lk(m);
    arrived.swap(inbox);
    stop = stop_requested;
    code = stop_request_code;
    message = stop_request_message;
    outside.store(false, std::memory_order_relaxed);
  }
  for (HostEvent* e : arrived) sched.AddEvent(e);
  if (stop) sched.StopRun(kexsched::Stop::Requested, code, message.c_str());
}

namespace {
void RunHostEvent(kexsched::Event* e) {
  std::unique_ptr<HostEvent> event(static_cast<HostEvent*>(e));
  KernelScope scope;  // an event is the board's work, not a task's
  try {
    event->work();
  } catch (const ExitFromEvent&) {
    // _mqx_exit from an event: the stop is already recorded
  }
}
}  // namespace

void Core::AddEvent(uint64_t time_us, std::function<void()> fn) {
  auto* e = new HostEvent();
  e->time_us = time_us;
  e->fn = RunHostEvent;
  e->work = std::move(fn);
  sched.AddEvent(e);
}

uint64_t Core::WallVirtUs() const {
  auto wall = std::chrono::steady_clock::now() - wall_base;
  return virt_base_us +
         static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
}

bool Core::Idle(uint64_t now, uint64_t next) {
  now_us.store(now, std::memory_order_relaxed);
  if (outside.load(std::memory_order_relaxed)) {
    TakeOutside();
    return false;  // look again: an event arrived or the run stops
  }
  if (opt.realtime && next > now) {
    auto due = wall_base + std::chrono::microseconds(next - virt_base_us);
    std::unique_lock<std::mutex> lk(m);
    if (idle_cv.wait_until(lk, due, [&] { return outside.load(std::memory_order_relaxed); }))
      return false;
  }
  now_us.store(std::max(now, next), std::memory_order_relaxed);
  return true;
}

// ---------------------------------------------------------------------------
// Contexts

namespace {

// Called in the context just resumed: records where the one that gave way
// stopped, and finishes the sanitizers' switch.
void Arrived(bctx::transfer_t from, Fiber* self) {
  if (from.data) static_cast<Fiber*>(from.data)->ctx = from.fctx;
#ifdef KEXSIM_ASAN
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(self->fake_stack, &bottom, &size);
  Core& core = *tls_core;
  if (!core.idle.stack_lo && from.data == &core.idle) {  // learn the idle stack once
    core.idle.stack_lo = bottom;
    core.idle.stack_size = size;
  }
#else
  (void)self;
#endif
}

// Leaves the running context (saving it in from unless it never resumes) for to.
void Jump(Fiber* from, Fiber* to, bool from_ends) {
#ifdef KEXSIM_ASAN
  __sanitizer_start_switch_fiber(from_ends ? nullptr : &from->fake_stack, to->stack_lo,
                                 to->stack_size);
#endif
#ifdef KEXSIM_TSAN
  __tsan_switch_to_fiber(to->tsan, 0);
#endif
  from->in_kernel = tls_in_kernel;
  tls_in_kernel = to->in_kernel;
  bctx::transfer_t back = bctx::jump_fcontext(to->ctx, from_ends ? nullptr : from);
  Arrived(back, from);
}

void FiberMain(bctx::transfer_t from) {
  Task* self = tls_task;
  Arrived(from, &self->fiber);
  tls_core->sched.TaskMain(self, [](kexsched::Task* t) {
    Task* task = static_cast<Task*>(t);
    if (task->body) {
      task->body();
    } else {
      task->entry(static_cast<uint_32>(task->param));
    }
  });
}

}  // namespace

bool Core::MakeContext(kexsched::Task* base) {
  Task* t = static_cast<Task*>(base);
  KernelScope scope;
  const size_t page = PageSize();
  size_t want = t->stack_bytes * kStackFactor + kStackMargin;
  size_t stack = (want + page - 1) / page * page;
  Fiber& f = t->fiber;
  f.guard = kGuardBytes;
  f.map_size = stack + f.guard;
  void* map = mmap(nullptr, f.map_size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (map == MAP_FAILED) return false;
  f.map = static_cast<char*>(map);
  mprotect(f.map, f.guard, PROT_NONE);  // the stack grows down into the guard
  f.stack_lo = f.map + f.guard;
  f.stack_size = stack;
  f.ctx = bctx::make_fcontext(f.map + f.map_size, stack, FiberMain);
  f.in_kernel = 0;
#ifdef KEXSIM_ASAN
  __lsan_register_root_region(f.stack_lo, f.stack_size);
#endif
#ifdef KEXSIM_TSAN
  f.tsan = __tsan_create_fiber(0);
#endif
  return true;
}

void Core::FreeContext(kexsched::Task* base) {
  Fiber& f = static_cast<Task*>(base)->fiber;
  if (!f.map) return;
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

void Core::Switch(kexsched::Task* from, kexsched::Task* to) {
  Task* f = static_cast<Task*>(from);
  Task* t = static_cast<Task*>(to);
  tls_task = t;
  on_cpu.store(t, std::memory_order_relaxed);
  Jump(f ? &f->fiber : &idle, t ? &t->fiber : &idle, false);
  tls_task = f;
}

void Core::Leave(kexsched::Task* from, kexsched::Task* to) {
  Task* t = static_cast<Task*>(to);
  tls_task = t;
  on_cpu.store(t, std::memory_order_relaxed);
  Jump(&static_cast<Task*>(from)->fiber, t ? &t->fiber : &idle, true);
  std::abort();  // an ended context is never resumed
}

// ---------------------------------------------------------------------------
// Stack overruns and the watchdog: both give up the running task from a
// signal handler and resume the idle context, which ends the run.

void Core::Abandon(Task* t, kexsched::Stop reason, int code, const char* message) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGSEGV);
  sigaddset(&set, SIGURG);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // the handler is never returned from
#ifdef KEXSIM_TSAN
  // ThreadSanitizer cannot follow a context switch out of a signal handler.
  WriteErr(reason == kexsched::Stop::Hung ? "kexsim: watchdog: " : "kexsim: fatal: ");
  WriteErr(message);
  WriteErr("\n");
  _exit(reason == kexsched::Stop::Hung ? 3 : 4);
#endif
  if (reason == kexsched::Stop::Fatal) {
    WriteErr("kexsim: fatal: ");
    WriteErr(message);
    WriteErr("\n");
  }
  sched.StopRun(reason, code, message);
  sched.DropCurrent();
  Leave(t, nullptr);
}

namespace {

struct sigaction g_old_segv;
char g_segv_text[320];

void OnSegv(int sig, siginfo_t* info, void* uc) {
  Core* core = tls_core;
  Task* t = tls_task;
  const char* addr = static_cast<const char*>(info->si_addr);
  if (core && t && t->fiber.map && addr >= t->fiber.map && addr < t->fiber.map + t->fiber.guard) {
    std::snprintf(g_segv_text, sizeof g_segv_text,
                  "task \"%s\" overran its stack (%zu bytes on the host for the %zu it asks for)",
                  t->name, t->fiber.stack_size, t->stack_bytes);
    core->Abandon(t, kexsched::Stop::Fatal, 1, g_segv_text);
  }
  // Not ours: the previous handler (or the default action) takes the fault
  // when the instruction runs again.
  sigaction(SIGSEGV, &g_old_segv, nullptr);
}

void OnWatchdog(int) {
  Core* core = tls_core;
  Task* t = tls_task;
  if (!core || !t || t != core->hung_task.load() || core->beat.load() != core->hung_beat.load())
    return;  // the task has moved on meanwhile
  core->Abandon(t, kexsched::Stop::Hung, 3, core->hung_message);
}

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnSegv;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &g_old_segv);
    struct sigaction wd;
    std::memset(&wd, 0, sizeof wd);
    wd.sa_handler = OnWatchdog;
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

}  // namespace

namespace {

// One thread watches every running kernel: a task that stays on the processor
// without a kernel call for its kernel's watchdog_ms of wall time is stopped
// by a signal to the thread that runs it.
class Watchdog {
 public:
  static Watchdog& Get() {
    static Watchdog* w = new Watchdog();  // lives as long as the program
    return *w;
  }
  void Add(Core* c) {
    std::lock_guard<std::mutex> lk(mu_);
    Watched w;
    w.core = c;
    w.since = Clock::now();
    watched_.push_back(w);
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    if (watched_.size() == 1) cv_.notify_all();
  }
  void Remove(Core* c) {
    std::lock_guard<std::mutex> lk(mu_);
    watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                  [c](const Watched& w) { return w.core == c; }),
                   watched_.end());
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Watched {
    Core* core;
    uint64_t beat = 0;
    Task* task = nullptr;
    Clock::time_point since;
    bool fired = false;
  };

  void Loop() {
    std::unique_lock<std::mutex> lk(mu_);
    for (;;) {
      if (watched_.empty()) {
        cv_.wait(lk);
        continue;
      }
      Clock::duration step = std::chrono::milliseconds(250);
      for (const Watched& w : watched_)
        step = std::min<Clock::duration>(step, std::chrono::milliseconds(w.core->opt.watchdog_ms) / 4);
      cv_.wait_for(lk, step);
      auto now = Clock::now();
      for (Watched& w : watched_) Check(w, now);
    }
  }

  static void Check(Watched& w, Clock::time_point now) {
    Core& c = *w.core;
    uint64_t b = c.beat.load();
    Task* t = c.on_cpu.load();
    if (!t || b != w.beat || t != w.task) {
      w.beat = b;
      w.task = t;
      w.since = now;
      return;
    }
    auto limit = std::chrono::milliseconds(c.opt.watchdog_ms);
    if (w.fired) {
      // The run thread ends the run from the signal; if it cannot (the
      // signal is held back), the whole program ends here.
      if (now - w.since > limit + std::chrono::seconds(5)) {
        WriteErr("kexsim: watchdog: ");
        WriteErr(c.hung_message);
        WriteErr("\n");
        _exit(3);
      }
      return;
    }
    if (now - w.since < limit) return;
    std::snprintf(c.hung_message, sizeof c.hung_message,
                  "task \"%s\" made no kernel call for %" PRIu64
                  " ms of wall time (at virtual time %" PRIu64 " ms); it is stopped",
                  t->name, static_cast<uint64_t>(c.opt.watchdog_ms), c.now_us.load() / kUsPerMs);
    c.hung_beat.store(b);
    c.hung_task.store(t);
    w.fired = true;
    pthread_kill(c.run_thread, SIGURG);
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Watched> watched_;
  std::thread thread_;
};

}  // namespace

RunResult Core::Execute() {
  ran = true;
  InstallHandlers();
  Core* outer = tls_core;
  tls_core = this;
  run_thread = pthread_self();
  running = true;
  wall_base = std::chrono::steady_clock::now();
  virt_base_us = sched.now_us();
#ifdef KEXSIM_TSAN
  idle.tsan = __tsan_get_current_fiber();
#endif
  if (opt.watchdog_ms) Watchdog::Get().Add(this);
  if (outside.load()) TakeOutside();
  sched.Run();
  if (opt.watchdog_ms) Watchdog::Get().Remove(this);
  on_cpu.store(nullptr);
  running = false;
  tls_core = outer;
  tls_task = nullptr;
  now_us.store(sched.now_us());
  RunResult r;
  r.reason = sched.stop_reason();
  r.exit_code = sched.exit_code();
  r.message = sched.message();
  r.time_ms = sched.now_us() / kUsPerMs;
  return r;
}

// ---------------------------------------------------------------------------
// Kernel

Kernel::Kernel(const Options& options) {
  KernelScope scope;
  core_ = std::make_shared<Core>(options, false);
  g_active_core.store(core_.get());
  g_active_kernel.store(this);
}

Kernel::~Kernel() {
  KernelScope scope;
  if (core_->running && !core_->OnRunThread())
    Stop(0);
  else
    core_->sched.StopRun(Stop::Requested, 0, "kernel destroyed");
  if (g_active_kernel.load() == this) {
    g_active_kernel.store(nullptr);
    g_active_core.store(nullptr);
  }
#ifdef KEXSIM_ASAN
  // Under the leak checker, the core of a run that left tasks suspended stays
  // alive, with their stacks: what the firmware of that run still holds
  // (through its tasks and semaphores) is abandoned with the board, not lost.
  bool suspended = false;
  for (const auto& t : core_->tasks) suspended |= t->state != TaskState::Done;
  if (suspended) {
    static auto* kept = new std::vector<std::shared_ptr<Core>>();
    kept->push_back(core_);
  }
#endif
}

#include "sim/kernel_run.inc"

void Kernel::At(uint64_t time_ms, std::function<void()> fn) {
  KernelScope scope;
  if (!core_->running || core_->OnRunThread()) {
    core_->AddEvent(time_ms * kUsPerMs, std::move(fn));
    return;
  }
  auto* e = new HostEvent();
  e->time_us = time_ms * kUsPerMs;
  e->fn = RunHostEvent;
  e->work = std::move(fn);
  std::lock_guard<std::mutex> lk(core_->m);
  core_->inbox.push_back(e);
  core_->outside.store(true);
  core_->idle_cv.notify_all();
}

uint64_t Kernel::Inject(std::function<void()> fn) {
  KernelScope scope;
  auto* e = new HostEvent();
  e->fn = RunHostEvent;
  e->work = std::move(fn);
  std::lock_guard<std::mutex> lk(core_->m);
  uint64_t t = core_->now_us.load();
  if (core_->opt.realtime && core_->running) t = std::max(t, core_->WallVirtUs());
  e->time_us = t;
  core_->inbox.push_back(e);
  core_->outside.store(true);
  core_->idle_cv.notify_all();
  return t / kUsPerMs;
}

void Kernel::Stop(int code) {
  KernelScope scope;
  if (!core_->running || core_->OnRunThread()) {
    core_->sched.StopRun(Stop::Requested, code, "");
    return;
  }
  std::lock_guard<std::mutex> lk(core_->m);
  if (!core_->stop_requested) {
    core_->stop_requested = true;
    core_->stop_request_code = code;
  }
  core_->outside.store(true);
  core_->idle_cv.notify_all();
}

uint64_t Kernel::NowMs() const { return NowUs() / kUsPerMs; }
uint64_t Kernel::NowUs() const {
  if (!core_->running || core_->OnRunThread()) return core_->sched.now_us();
  return core_->now_us.load();
}
std::string Kernel::Console() const {
  KernelScope scope;
  std::lock_guard<std::mutex> lk(core_->m);
  return core_->console;
}
void Kernel::ClearConsole() {
  std::lock_guard<std::mutex> lk(core_->m);
  core_->console.clear();
}
std::vector<std::string> Kernel::Trace() const {
  KernelScope scope;
  std::lock_guard<std::mutex> lk(core_->m);
  std::vector<std::string> out;
  out.reserve(core_->trace.size());
  for (const auto& [us, name] : core_->trace) out.push_back(std::to_string(us) + " " + name);
  return out;
}
const Options& Kernel::options() const { return core_->opt; }

void Kernel::OnPresent(std::function<void()> fn) {
  KernelScope scope;
  core_->present_hooks.push_back(std::move(fn));
}

Kernel* ActiveKernel() { return g_active_kernel.load(); }

// ---------------------------------------------------------------------------
// Heap

namespace {
struct BlockHeader {
  uint64_t size;
  uint32_t magic;
  uint32_t counted;  // 1 when the block belongs to the task heap of its core
  Core* core;
  uint64_t gen;
};
static_assert(sizeof(BlockHeader) % 16 == 0, "blocks stay 16-byte aligned");
constexpr uint32_t kBlockMagic = 0x4B6D656Du;  // "Kmem"
constexpr uint32_t kFreedMagic = 0x4B667265u;
}  // namespace

HeapStats Kernel::Heap() const {
  HeapCounters& c = core_->heap;
  HeapStats s;
  s.in_use = c.in_use.load();
  s.peak = c.peak.load();
  s.allocations = c.allocations.load();
  s.frees = c.frees.load();
  return s;
}


}  // namespace kexsim

using namespace kexsim;



extern "C" void* _mem_alloc(_mem_size size) {
  Core* core = (tls_task && !tls_in_kernel) ? tls_core : nullptr;
  if (core) {
    HeapCounters& c = core->heap;
    if (core->opt.heap_limit && c.in_use.load() + size > core->opt.heap_limit) {
      // As on the board, a request the heap cannot meet answers NULL; the
      // first such request of a run is reported.
      KernelScope scope;
      char buf[256];
      std::snprintf(buf, sizeof buf,
                    "heap exhausted: _mem_alloc(%zu) by task \"%s\" at %" PRIu64
                    " ms; %zu of %zu bytes in use",
                    static_cast<size_t>(size), tls_task->name, core->sched.now_us() / 1000,
                    c.in_use.load(), core->opt.heap_limit);
      if (core->heap_failures++ == 0) std::fprintf(stderr, "kexsim: %s (answered NULL)\n", buf);
      return nullptr;
    }
  }
  auto* h = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + (size ? size : 1)));
  if (!h) {
    std::fprintf(stderr, "kexsim: fatal: host memory exhausted (_mem_alloc(%zu))\n",
                 static_cast<size_t>(size));
    std::abort();
  }
  h->size = size;
  h->magic = kBlockMagic;
  h->counted = core ? 1 : 0;
  h->core = core;
  h->gen = core ? core->gen : 0;
  if (core) {
    HeapCounters& c = core->heap;
    size_t now = c.in_use.fetch_add(size) + size;
    size_t peak = c.peak.load();
    while (now > peak && !c.peak.compare_exchange_weak(peak, now)) {
    }
    c.allocations.fetch_add(1);
  }
  return h + 1;
}

extern "C" _mqx_uint _mem_free(void* mem_ptr) {
  if (!mem_ptr) return MQX_INVALID_POINTER;
  BlockHeader* h = static_cast<BlockHeader*>(mem_ptr) - 1;
  if (h->magic != kBlockMagic) {
    if (tls_task && !tls_in_kernel) {
      KernelScope scope;
      tls_core->Fatal(std::string("_mem_free of a block that _mem_alloc did not give (or freed twice) by task \"") +
                          tls_task->name + "\"");
    }
    return MQX_INVALID_POINTER;
  }
  Core* active = g_active_core.load();
  if (h->counted && h->core == active && active->gen == h->gen) {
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
  char small[512];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return -1;
  std::string text;
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    text.resize(static_cast<size_t>(n) + 1);
    va_start(ap, format);
    std::vsnprintf(&text[0], text.size(), format, ap);
    va_end(ap);
    text.resize(static_cast<size_t>(n));
  }
  Core& core = CurrentCore();
  core.Enter();
  std::lock_guard<std::mutex> lk(core.m);
  core.console += text;
  if (core.opt.echo_console) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  return n;
}

// ---------------------------------------------------------------------------
// Tasks

namespace {
// The core of a kernel call, fed to the watchdog.
Core& Call() {
  Core& core = CurrentCore();
  core.Enter();
  return core;
}
bool InTaskOf(const Core& core) { return tls_task && tls_core == &core; }

// What the calls shared with the other boards need.
Core& ApiCore() { return Call(); }
Task* ApiTask(const Core& core) { return InTaskOf(core) ? tls_task : nullptr; }
bool ApiCanCreateTasks(const Core& core) { return !core.standalone && !core.stopped(); }
void ApiFatal(Core& core, const char* message) { core.Fatal(message); }
}  // namespace

#include "sim/kernel_api.inc"

extern "C" _task_id _task_get_id(void) { return tls_task ? tls_task->id : MQX_NULL_TASK_ID; }

extern "C" void _mqx_exit(_mqx_uint error) {
  KernelScope scope;
  Core& core = Call();
  core.sched.StopRun(kexsched::Stop::Exit, static_cast<int>(error), "");
  if (InTaskOf(core)) core.sched.Park();
  if (core.running && !core.standalone) throw ExitFromEvent();  // caught by the event
  std::fflush(stdout);
  std::_Exit(static_cast<int>(error));
}

extern "C" void KexBoardHalt(const char* where) {
  KernelScope scope;
  Core& core = Call();
  std::string who = InTaskOf(core) ? "task \"" + std::string(tls_task->name) + "\""
                                   : std::string("code outside any task");
  std::string message = "KexLoopForever called by " + std::string(where ? where : "?") + " in " +
                        who + ": it would spin here for good";
  if (InTaskOf(core)) {
    core.Fatal(message);  // parks the task: never returns
  }
  std::fprintf(stderr, "kexsim: fatal: %s\n", message.c_str());
  std::abort();
}

// ---------------------------------------------------------------------------
// Time

extern "C" void _time_delay(uint_32 ms) {
  KernelScope scope;
  Core& core = Call();
  if (!InTaskOf(core) && core.running) {
    core.Fatal("_time_delay outside a task");
    return;
  }
  core.sched.Delay(static_cast<uint64_t>(ms) * kUsPerMs);
  if (!core.running) core.now_us.store(core.sched.now_us());
}

namespace kexsim {
// ---------------------------------------------------------------------------
// What the device models ask of the board

Devices& BoardDevices() { return *CurrentCore().dev; }
uint64_t BoardNowUs() { return CurrentCore().sched.now_us(); }
const void* BoardTaskKey() { return tls_task; }
const char* BoardTaskName() { return tls_task ? tls_task->name : nullptr; }
_mqx_int& BoardOpenError() {
  return tls_task ? tls_task->last_open_error : CurrentCore().open_error_outside;
}
void BoardAddEvent(uint64_t time_us, std::function<void()> fn) {
  CurrentCore().AddEvent(time_us, std::move(fn));
}
void BoardPresented() {
  for (auto& hook : CurrentCore().present_hooks) hook();
}

BoardMutex::BoardMutex() : impl_(new std::mutex) {}
BoardMutex::~BoardMutex() { delete static_cast<std::mutex*>(impl_); }
void BoardMutex::lock() { static_cast<std::mutex*>(impl_)->lock(); }
void BoardMutex::unlock() { static_cast<std::mutex*>(impl_)->unlock(); }

// Blocking device I/O: the calling task waits us microseconds of bus time.
void IoWait(uint64_t us) {
  Core& core = CurrentCore();
  if (!core.opt.io_timing || us == 0) return;
  if (!InTaskOf(core)) return;  // outside a task I/O is instant
  core.Enter();
  core.sched.Delay(us, TaskState::IoWait);
}
}  // namespace kexsim

namespace kexsim {
RegisterBus& Kernel::Registers() { return core_->dev->regs; }
Display& Kernel::Lcd() { return core_->dev->regs.display(); }
I2cBus& Kernel::I2c() { return core_->dev->i2c; }
TouchPanel& Kernel::Touch() { return core_->dev->touch; }
Accelerometer& Kernel::Accel() { return core_->dev->accel; }
SdCard& Kernel::Card() { return core_->dev->card; }
}  // namespace kexsim

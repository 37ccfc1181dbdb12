// The host board's virtual-time kernel: scheduler, tasks, lightweight
// semaphores, delays, heap and console.
#include "sim/kernel.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sim/core.h"
#include "sim/devices.h"

namespace kexsim {

namespace {

// These are set only by TaskThread, so the controller, event code and host threads see null here
// and CurrentCore falls back to the active or standalone core.
thread_local Core* tls_core = nullptr;
thread_local Task* tls_task = nullptr;
// Counts the KernelScopes open on this thread; while it is nonzero, _mem_alloc treats a task's
// allocation as the kernel's own and leaves it out of the heap counters and limit.
thread_local int tls_in_kernel = 0;

// The core of the most recently constructed Kernel, cleared only by that Kernel's destructor;
// _mem_free also reads it to decide which core's counters a block belongs to.
std::atomic<Core*> g_active_core{nullptr};
std::atomic<Kernel*> g_active_kernel{nullptr};

constexpr _mqx_uint kSemValid = 0x6C77736Du;  // "lwsm"
constexpr uint64_t kUsPerMs = 1000;

// A core built on first use for code that calls the API while no Kernel is active; it is never
// freed, and standalone makes _task_create refuse and blocking calls abort.
Core& Standalone() {
  static Core* core = [] {
    KernelScope scope;
    return new Core(Options(), true);
  }();
  return *core;
}

// Thrown by _mqx_exit when event code calls it during a run, unwinding out of the event function
// to the controller's catch instead of ending the process.
struct ExitFromEvent {};

// The std heap functions keep the greatest element on top, so this reversed order puts the
// earliest time first and, at equal times, the lower seq first: events at 5 ms with seq 3 and seq
// 1 run seq 1 first.
struct EventLater {
  bool operator()(const Event& a, const Event& b) const {
    return a.time_us != b.time_us ? a.time_us > b.time_us : a.seq > b.seq;
  }
};

}  // namespace

KernelScope::KernelScope() { ++tls_in_kernel; }
KernelScope::~KernelScope() { --tls_in_kernel; }

// A task thread uses its own core; any other thread uses the active kernel's core, and failing
// that the standalone one.
Core& CurrentCore() {
  if (tls_core) return *tls_core;
  Core* c = g_active_core.load();
  return c ? *c : Standalone();
}
Task* CurrentTask() { return tls_task; }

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

// ---------------------------------------------------------------------------
// Core

namespace {
// Each core takes a new generation, so a heap block can be matched to the exact core that counted
// it even if a later core lands at the same address.
std::atomic<uint64_t> g_core_gen{0};
}

Core::Core(const Options& options, bool is_standalone)
    : opt(options), standalone(is_standalone), gen(++g_core_gen) {
  dev = std::make_unique<Devices>();
}

// Only the SemInfo records are held as raw pointers here; tasks and devices go with their smart
// pointers.
Core::~Core() {
  for (SemInfo* si : sems) delete si;
}

Task* Core::NewTask(const char* name, unsigned priority, TASK_FPTR entry, uintptr_t param,
                    std::function<void()> body) {
  auto t = std::make_unique<Task>();
  // Ids are 0x10000 OR'ed with the one-based position in tasks, so the third task created gets
  // 0x10003.
  t->id = static_cast<_task_id>(0x10000u | (tasks.size() + 1));
  t->name = name ? name : "";
  t->priority = priority;
  t->entry = entry;
  t->param = param;
  t->body = std::move(body);
  tasks.push_back(std::move(t));
  return tasks.back().get();
}

namespace {
// Heap-allocated by StartThread and deleted by the new thread once its task's code has returned.
struct ThreadStart {
  std::shared_ptr<Core> keep;  // a task thread keeps its kernel's core alive
  Core* core;
  Task* task;
};

// Each task has its own detached host thread, but its code runs only while the task is
// core->current; it waits for that turn, runs body (RunTasks) or the template entry, then marks
// itself Done under the lock and, if it still holds the turn, passes it on.
void* TaskThread(void* arg) {
  ThreadStart* start = static_cast<ThreadStart*>(arg);
  Core* core = start->core;
  Task* self = start->task;
  tls_core = core;
  tls_task = self;
  {
    std::unique_lock<std::mutex> lk(core->m);
    core->WaitForTurn(self, lk);
  }
  if (self->body) {
    self->body();
  } else {
    self->entry(static_cast<uint_32>(self->param));
  }
  KernelScope scope;
  // Moved out before start is deleted and held to the end of the function, so the core and its
  // mutex outlive the unique_lock below even if the Kernel is already gone.
  std::shared_ptr<Core> keep = std::move(start->keep);  // outlives the lock below
  delete start;
  std::unique_lock<std::mutex> lk(core->m);
  self->state = TaskState::Done;
  // Only the task holding the turn passes it on; DispatchNext picks the next ready task or wakes
  // the controller.
  if (core->current == self) core->DispatchNext();
  return nullptr;
}
}  // namespace

// Threads get 4 MiB stacks and run detached, so nothing joins them; a task without a thread could
// never run, so a failure aborts.
void Core::StartThread(Task* t) {
  auto* start = new ThreadStart{shared_from_this(), this, t};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 4u << 20);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  int rc = pthread_create(&t->thread, &attr, TaskThread, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "kexsim: cannot start a host thread for task \"%s\"\n", t->name.c_str());
    std::abort();
  }
}

// PopReady takes the first non-empty queue in ready's order, and MaybePreempt treats a smaller
// priority number as more urgent; front lets a preempted task go ahead of its equals.
void Core::MakeReady(Task* t, bool front) {
  t->state = TaskState::Ready;
  auto& q = ready[t->priority];
  if (front) q.push_front(t); else q.push_back(t);
}

Task* Core::PopReady() {
  for (auto& [prio, q] : ready) {
    if (!q.empty()) {
      Task* t = q.front();
      q.pop_front();
      return t;
    }
  }
  return nullptr;
}

void Core::AddTrace(const Task* t) {
  if (opt.trace) trace.emplace_back(now_us, t->name);
}

// The turn changes hands only here, with m held: the chosen task's own cv is woken, or, with
// nothing ready or the run stopped, current is cleared and the controller waiting on idle_cv is
// woken.
void Core::DispatchNext() {
  Task* n = stopped() ? nullptr : PopReady();
  if (n) {
    current = n;
    n->state = TaskState::Running;
    AddTrace(n);
    n->cv.notify_one();
  } else {
    current = nullptr;
    idle_cv.notify_all();
  }
}

// cv.wait releases m on each pass, and the endless loop absorbs every later notify_all from
// StopLocked, so the thread stays blocked without holding the lock.
void Core::Park(Task* self, std::unique_lock<std::mutex>& lk) {
  // The run is over: this thread never runs firmware code again.
  if (current == self) current = nullptr;
  idle_cv.notify_all();
  for (;;) self->cv.wait(lk);
}

// A loop, because a wakeup can be spurious or a broadcast for other tasks; it returns only when
// this task holds the turn and the run goes on.
void Core::WaitForTurn(Task* self, std::unique_lock<std::mutex>& lk) {
  while (current != self || stopped()) {
    if (stopped()) Park(self, lk);
    self->cv.wait(lk);
  }
}

// Callers first set self's state and queue it where needed (ready, delayed or a semaphore's
// waiters); this gives up the turn and blocks until dispatched again.
void Core::SwitchAway(Task* self, std::unique_lock<std::mutex>& lk) {
  DispatchNext();
  WaitForTurn(self, lk);
}

// Only the first non-empty queue is looked at: if it is more urgent, self goes to the front of its
// own queue and yields; if it is equal or less urgent the function returns, so an equal never
// preempts.
void Core::MaybePreempt(Task* self, std::unique_lock<std::mutex>& lk) {
  for (auto& [prio, q] : ready) {
    if (q.empty()) continue;
    if (prio < self->priority) {
      MakeReady(self, true);  // a preempted task resumes before its equals
      SwitchAway(self, lk);
    }
    return;
  }
}

// wake_seq orders sleepers that wake at the same time by when they went to sleep; e.g. at now_us
// 2000 a delay of 1500 us wakes at 3500.
void Core::Sleep(Task* self, uint64_t us, TaskState state, std::unique_lock<std::mutex>& lk) {
  self->state = state;
  self->wake_us = now_us + us;
  self->wake_seq = ++wake_seq;
  delayed.emplace(self->wake_us, self->wake_seq, self);
  SwitchAway(self, lk);
}

// The first stop wins and later calls change nothing; it wakes the controller and every task
// thread so each can see stopped() and park.
void Core::StopLocked(Stop reason, int code, const std::string& message) {
  if (stopped()) return;
  stop_reason = reason;
  exit_code = code;
  stop_message = message;
  idle_cv.notify_all();
  for (auto& t : tasks) t->cv.notify_all();
}

// A task thread of this core parks here for good; event code and other threads get control back,
// so their callers must return right after.
void Core::Fatal(const std::string& message, std::unique_lock<std::mutex>& lk) {
  std::string text = "kexsim: fatal: " + message;
  std::fprintf(stderr, "%s\n", text.c_str());
  StopLocked(Stop::Fatal, 1, message);
  if (Task* self = tls_task; self && tls_core == this) Park(self, lk);
}

std::string Core::Describe(const Task* t) const {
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
      std::snprintf(buf, sizeof buf, "%s until %" PRIu64 ".%03" PRIu64 " ms",
                    t->state == TaskState::Delayed ? "in _time_delay" : "in I/O",
                    t->wake_us / 1000, t->wake_us % 1000);
      return s + buf;
    }
    case TaskState::WaitSem: {
      const SemInfo* si = t->waiting_on;
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "waits on lightweight semaphore #%d (created by %s at %" PRIu64
                    " ms, count %d, %zu waiting)",
                    si->serial, si->creator.c_str(), si->created_us / 1000,
                    static_cast<int>(si->sem->VALUE), si->waiters.size());
      return s + buf;
    }
  }
  return s;
}

// Ended tasks are left out, so the report lists only the tasks that are stuck.
std::string Core::DeadlockReport() const {
  char head[96];
  std::snprintf(head, sizeof head, "deadlock at %" PRIu64 " ms: no task can ever run again",
                now_us / 1000);
  std::string r = head;
  for (const auto& t : tasks) {
    if (t->state == TaskState::Done) continue;
    r += "\n  " + Describe(t.get());
  }
  return r;
}

// Accepted only when VALID carries the tag, WAITERS points at a SemInfo this core still owns and
// that record points back at the same struct, so a copied struct, another core's or a destroyed
// one is refused.
SemInfo* Core::ValidSem(LWSEM_STRUCT* sem) const {
  if (!sem || sem->VALID != kSemValid) return nullptr;
  auto* si = static_cast<SemInfo*>(sem->WAITERS);
  if (!sems.count(si) || si->sem != sem) return nullptr;
  return si;
}

Task* Core::FindTask(_task_id id) const {
  for (const auto& t : tasks)
    if (t->id == id) return t.get();
  return nullptr;
}

// The virtual time at the start of Control plus the wall time elapsed since, for realtime runs.
uint64_t Core::WallVirtUs() const {
  auto wall = std::chrono::steady_clock::now() - wall_base;
  return virt_base_us +
         static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
}

// The controller: runs while no task runs. It advances the clock, delivers
// events, wakes sleepers and finds deadlocks.
RunResult Core::Control(std::unique_lock<std::mutex>& lk) {
  started = true;
  wall_base = std::chrono::steady_clock::now();
  // These two bases tie virtual time to the wall clock for the realtime waits and WallVirtUs.
  virt_base_us = now_us;
  DispatchNext();
  while (!stopped()) {
    // The controller works only while no task holds the turn, so virtual time never moves under a
    // running task.
    idle_cv.wait(lk, [&] { return current == nullptr || stopped(); });
    if (stopped()) break;
    uint64_t next = UINT64_MAX;
    // The next moment anything can happen is the earlier of the first sleeper and the top of the
    // events heap.
    if (!delayed.empty()) next = std::get<0>(*delayed.begin());
    if (!events.empty()) next = std::min(next, events.front().time_us);
    // Nothing is scheduled: if every task has ended the run ends with code 0; otherwise the
    // remaining tasks wait on something nothing can ever deliver, which is a deadlock.
    if (next == UINT64_MAX) {
      bool all_done = std::all_of(tasks.begin(), tasks.end(),
                                  [](const auto& t) { return t->state == TaskState::Done; });
      if (all_done)
        StopLocked(Stop::AllTasksEnded, 0, "");
      else
        StopLocked(Stop::Deadlock, 1, DeadlockReport());
      break;
    }
    // The run stops before jumping past the limit: with a 100 ms limit and the next wake at 150000
    // us, the clock is set to 100000 us and the run stops with code 0.
    if (opt.time_limit_ms && next > opt.time_limit_ms * kUsPerMs) {
      now_us = std::max(now_us, opt.time_limit_ms * kUsPerMs);
      StopLocked(Stop::TimeLimit, 0, "");
      break;
    }
    // In realtime mode the controller sleeps until the wall clock reaches the next moment; a stop,
    // an injected event or a task taking the turn ends the wait early, and the loop computes the
    // next moment again.
    if (opt.realtime && next > now_us) {
      auto due = wall_base + std::chrono::microseconds(next - virt_base_us);
      size_t n_events = events.size();
      bool interrupted = idle_cv.wait_until(lk, due, [&] {
        return stopped() || events.size() != n_events || current != nullptr;
      });
      if (interrupted) continue;  // recompute: an event was injected
    }
    // max keeps time from going back when an event was stamped in the past; it then runs at the
    // current time.
    now_us = std::max(now_us, next);
    // Events due now, in order, before the tasks that wake now.
    while (!events.empty() && events.front().time_us <= now_us && !stopped()) {
      std::pop_heap(events.begin(), events.end(), EventLater());
      Event e = std::move(events.back());
      events.pop_back();
      lk.unlock();
      {
        KernelScope scope;  // an event is the board's work, not a task's
        try {
          e.fn();
        } catch (const ExitFromEvent&) {
          // _mqx_exit from an event: the stop is already recorded
        }
        // The function and its captures are destroyed while the lock is still released, so a
        // destructor that calls into the kernel does not block on m.
        std::function<void()>().swap(e.fn);
      }
      lk.lock();
    }
    if (stopped()) break;
    // Wakes each sleeper whose time has come, in time then sequence order, each to the back of its
    // priority queue.
    while (!delayed.empty() && std::get<0>(*delayed.begin()) <= now_us) {
      Task* t = std::get<2>(*delayed.begin());
      delayed.erase(delayed.begin());
      MakeReady(t);
    }
    // Starts the most urgent ready task; with none ready, current stays clear and the next loop
    // turn finds the next moment.
    if (current == nullptr) DispatchNext();
  }
  // Let every waiting task thread see the stop and park.
  for (auto& t : tasks) t->cv.notify_all();
  // Waits until whichever task held the turn has parked or ended, so no task runs firmware code
  // once Control returns.
  idle_cv.wait(lk, [&] { return current == nullptr; });
  RunResult r;
  r.reason = stop_reason;
  r.exit_code = exit_code;
  r.message = stop_message;
  // Whole milliseconds, rounded down: 2999 us reports 2 ms.
  r.time_ms = now_us / kUsPerMs;
  return r;
}

// ---------------------------------------------------------------------------
// Kernel

Kernel::Kernel(const Options& options) {
  KernelScope scope;
  core_ = std::make_shared<Core>(options, false);
  // A newer Kernel replaces the active one; an older Kernel's destructor clears these only while
  // it is still the active one.
  g_active_core.store(core_.get());
  g_active_kernel.store(this);
}

// Stopping wakes every task thread so it parks; the destructor does not wait for them.
Kernel::~Kernel() {
  KernelScope scope;
  {
    std::unique_lock<std::mutex> lk(core_->m);
    core_->StopLocked(Stop::Requested, 0, "kernel destroyed");
  }
  if (g_active_kernel.load() == this) {
    g_active_kernel.store(nullptr);
    g_active_core.store(nullptr);
  }
  // Threads of tasks that did not end stay parked and keep the core alive.
}

// started is set by Control and never cleared, so a second Run or RunTasks gets a Fatal result
// without running anything.
RunResult Kernel::Run(const TASK_TEMPLATE_STRUCT* list) {
  KernelScope scope;
  std::unique_lock<std::mutex> lk(core_->m);
  if (core_->started) {
    RunResult r;
    r.reason = Stop::Fatal;
    r.message = "a kernel runs only once";
    return r;
  }
  core_->boot_list = list;
  // The list ends at the first entry whose index and address are both zero; only auto-start
  // entries become tasks, in list order, so equals start in that order.
  for (const TASK_TEMPLATE_STRUCT* t = list; t && (t->TASK_TEMPLATE_INDEX || t->TASK_ADDRESS); ++t) {
    if (!(t->TASK_ATTRIBUTES & MQX_AUTO_START_TASK)) continue;
    Task* task = core_->NewTask(t->TASK_NAME, t->TASK_PRIORITY, t->TASK_ADDRESS,
                                t->CREATION_PARAMETER, nullptr);
    core_->MakeReady(task);
    core_->StartThread(task);
  }
  return core_->Control(lk);
}

RunResult Kernel::RunTask(std::function<void()> body, const char* name, unsigned priority) {
  std::vector<TaskSpec> v;
  v.push_back(TaskSpec{name, priority, std::move(body)});
  return RunTasks(std::move(v));
}

// Each spec becomes a task in spec order, with its body run instead of a template entry.
RunResult Kernel::RunTasks(std::vector<TaskSpec> specs) {
  KernelScope scope;
  std::unique_lock<std::mutex> lk(core_->m);
  if (core_->started) {
    RunResult r;
    r.reason = Stop::Fatal;
    r.message = "a kernel runs only once";
    return r;
  }
  for (auto& s : specs) {
    Task* task = core_->NewTask(s.name.c_str(), s.priority, nullptr, 0, std::move(s.body));
    core_->MakeReady(task);
    core_->StartThread(task);
  }
  return core_->Control(lk);
}

// time_ms is absolute virtual time; a moment already past runs at the current time on the
// controller's next turn, and the notify cuts short a realtime wait so it can recompute.
void Kernel::At(uint64_t time_ms, std::function<void()> fn) {
  KernelScope scope;
  std::lock_guard<std::mutex> lk(core_->m);
  core_->events.push_back(Event{time_ms * kUsPerMs, ++core_->event_seq, std::move(fn)});
  std::push_heap(core_->events.begin(), core_->events.end(), EventLater());
  core_->idle_cv.notify_all();
}

// Stamped at the current virtual time, or after the start of a realtime run at the wall-derived
// time if that is later, so it runs at the controller's next turn; the stamp is returned in whole
// ms.
uint64_t Kernel::Inject(std::function<void()> fn) {
  KernelScope scope;
  std::lock_guard<std::mutex> lk(core_->m);
  uint64_t t = core_->now_us;
  if (core_->opt.realtime && core_->started) t = std::max(t, core_->WallVirtUs());
  core_->events.push_back(Event{t, ++core_->event_seq, std::move(fn)});
  std::push_heap(core_->events.begin(), core_->events.end(), EventLater());
  core_->idle_cv.notify_all();
  return t / kUsPerMs;
}

// A task that holds the turn keeps running until it next waits for its turn, where it parks.
void Kernel::Stop(int code) {
  KernelScope scope;
  std::lock_guard<std::mutex> lk(core_->m);
  core_->StopLocked(Stop::Requested, code, "");
}

uint64_t Kernel::NowMs() const { return NowUs() / kUsPerMs; }
uint64_t Kernel::NowUs() const {
  std::lock_guard<std::mutex> lk(core_->m);
  return core_->now_us;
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

// BoardPresented runs the hooks on its calling thread without taking m.
void Kernel::OnPresent(std::function<void()> fn) {
  KernelScope scope;
  std::lock_guard<std::mutex> lk(core_->m);
  core_->present_hooks.push_back(std::move(fn));
}

Kernel* ActiveKernel() { return g_active_kernel.load(); }

// ---------------------------------------------------------------------------
// Heap

namespace {
// Sits in front of every _mem_alloc block, which hands out h + 1; core and gen name the core that
// counted the block.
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

// The atomics are read one at a time without the lock, so the four values can be from slightly
// different moments.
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

// Only allocations made by task code count toward its core's heap and limit; kernel code inside a
// KernelScope and threads without a task get blocks with counted 0.
extern "C" void* _mem_alloc(_mem_size size) {
  Core* core = (tls_task && !tls_in_kernel) ? tls_core : nullptr;
  if (core) {
    HeapCounters& c = core->heap;
    // Going over the limit is fatal and parks the task for good: with a limit of 1024, 1000 bytes
    // in use and a request of 32, 1032 > 1024 stops the run.
    if (core->opt.heap_limit && c.in_use.load() + size > core->opt.heap_limit) {
      KernelScope scope;
      std::unique_lock<std::mutex> lk(core->m);
      char buf[256];
      std::snprintf(buf, sizeof buf,
                    "heap exhausted: _mem_alloc(%zu) by task \"%s\" at %" PRIu64
                    " ms; %zu of %zu bytes in use",
                    static_cast<size_t>(size), tls_task->name.c_str(), core->now_us / 1000,
                    c.in_use.load(), core->opt.heap_limit);
      core->Fatal(buf, lk);
    }
  }
  // calloc returns zeroed memory, and a request of 0 still gets one byte so each call returns its
  // own pointer.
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
    // fetch_add returns the old total; the CAS loop raises peak to the new total, reloading peak
    // on failure and stopping once peak is already at least now.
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
  // A pointer whose header lacks kBlockMagic is refused: fatal from task code, just
  // MQX_INVALID_POINTER elsewhere.
  if (h->magic != kBlockMagic) {
    if (tls_task && !tls_in_kernel) {
      KernelScope scope;
      std::unique_lock<std::mutex> lk(tls_core->m);
      tls_core->Fatal(std::string("_mem_free of a block that _mem_alloc did not give (or freed twice) by task \"") +
                          tls_task->name + "\"",
                      lk);
    }
    return MQX_INVALID_POINTER;
  }
  Core* active = g_active_core.load();
  // Only a block counted by the core still active, matched by generation, reduces the counters, so
  // blocks from an earlier run do not change the current figures.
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
  // vsnprintf returns the full length even when it truncates, so longer output is formatted again
  // into a string of exact size, which needs a fresh va_start.
  int n = std::vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return -1;
  std::string text;
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    // One more byte for the terminating null vsnprintf writes; the resize after it drops that
    // byte.
    text.resize(static_cast<size_t>(n) + 1);
    va_start(ap, format);
    std::vsnprintf(&text[0], text.size(), format, ap);
    va_end(ap);
    text.resize(static_cast<size_t>(n));
  }
  // The text goes to the console of whichever core CurrentCore picks, the standalone one included.
  Core& core = CurrentCore();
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
// Blocking calls need a task; the standalone kernel and event code have none.
bool RequireTask(Core& core, std::unique_lock<std::mutex>& lk, const char* call) {
  if (tls_task && tls_core == &core) return true;
  std::string msg = std::string(call) + " would block outside a task";
  // With no kernel running there is no run to stop, so the process aborts.
  if (core.standalone) {
    std::fprintf(stderr, "kexsim: fatal: %s (no kernel runs)\n", msg.c_str());
    std::abort();
  }
  core.Fatal(msg, lk);
  return false;
}
}  // namespace

// Index 0 means create_parameter is a template pointer and the template's own CREATION_PARAMETER
// is passed; any other index is looked up in the list given to Run and create_parameter is passed;
// an unknown index or a template without an address gives MQX_NULL_TASK_ID.
extern "C" _task_id _task_create(_processor_number, _mqx_uint template_index,
                                 uintptr_t create_parameter) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::unique_lock<std::mutex> lk(core.m);
  if (core.standalone || core.stopped()) return MQX_NULL_TASK_ID;
  const TASK_TEMPLATE_STRUCT* tpl = nullptr;
  uintptr_t param = 0;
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
  Task* task = core.NewTask(tpl->TASK_NAME, tpl->TASK_PRIORITY, tpl->TASK_ADDRESS, param, nullptr);
  core.MakeReady(task);
  core.StartThread(task);
  // A task that creates a more urgent task yields to it at once; event code and other threads only
  // queue it.
  if (Task* self = tls_task; self && tls_core == &core) core.MaybePreempt(self, lk);
  return task->id;
}

extern "C" _task_id _task_get_id(void) { return tls_task ? tls_task->id : MQX_NULL_TASK_ID; }

extern "C" _mqx_uint _task_get_priority(_task_id task_id, _mqx_uint* priority_ptr) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::lock_guard<std::mutex> lk(core.m);
  // MQX_NULL_TASK_ID asks for the caller's own priority.
  const Task* t = task_id == MQX_NULL_TASK_ID ? tls_task : core.FindTask(task_id);
  if (!t || !priority_ptr) return MQX_INVALID_POINTER;
  *priority_ptr = t->priority;
  return MQX_OK;
}

// Nothing in this file readies a Blocked task; Describe calls it blocked for good, and once no
// other task can run the controller reports a deadlock.
extern "C" void _task_block(void) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::unique_lock<std::mutex> lk(core.m);
  if (!RequireTask(core, lk, "_task_block")) return;
  Task* self = tls_task;
  self->state = TaskState::Blocked;
  core.SwitchAway(self, lk);
}

// From a task it records the stop and parks; from event code during a run it throws to the
// controller; before a run or on the standalone core it flushes stdout and ends the process with
// error as its status.
extern "C" void _mqx_exit(_mqx_uint error) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::unique_lock<std::mutex> lk(core.m);
  core.StopLocked(Stop::Exit, static_cast<int>(error), "");
  if (tls_task && tls_core == &core) core.Park(tls_task, lk);
  if (core.started && !core.standalone) throw ExitFromEvent();  // caught by the controller
  std::fflush(stdout);
  std::_Exit(static_cast<int>(error));
}

// ---------------------------------------------------------------------------
// Lightweight semaphores

extern "C" _mqx_uint _lwsem_create(LWSEM_STRUCT_PTR sem, _mqx_int initial_count) {
  if (!sem) return MQX_INVALID_POINTER;
  KernelScope scope;
  Core& core = CurrentCore();
  std::unique_lock<std::mutex> lk(core.m);
  // Creating a live semaphore again replaces its record and serial; this is fatal while tasks wait
  // on it, since they would wait on a record that no longer exists.
  if (SemInfo* old = core.ValidSem(sem)) {
    if (!old->waiters.empty()) {
      core.Fatal("_lwsem_create on a semaphore that tasks wait on", lk);
      return MQX_INVALID_LWSEM;
    }
    core.sems.erase(old);
    delete old;
  }
  auto* si = new SemInfo();
  si->sem = sem;
  si->serial = ++core.sem_serial;
  si->creator = tls_task && tls_core == &core ? "task \"" + tls_task->name + "\"" : "the board";
  si->created_us = core.now_us;
  core.sems.insert(si);
  sem->VALUE = initial_count;
  // WAITERS holds this core's SemInfo rather than a queue, and ValidSem checks it back against
  // sems.
  sem->WAITERS = si;
  sem->VALID = kSemValid;
  return MQX_OK;
}

extern "C" _mqx_uint _lwsem_wait(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::unique_lock<std::mutex> lk(core.m);
  SemInfo* si = core.ValidSem(sem);
  if (!si) return MQX_INVALID_LWSEM;
  // A positive count is taken at once from any thread; only waiting at zero needs a task.
  if (sem->VALUE > 0) {
    sem->VALUE = sem->VALUE - 1;
    return MQX_OK;
  }
  if (!RequireTask(core, lk, "_lwsem_wait")) return MQX_CANNOT_CALL_FUNCTION_FROM_ISR;
  Task* self = tls_task;
  self->state = TaskState::WaitSem;
  self->waiting_on = si;
  // Whoever wakes the task sets the result: MQX_OK from a post, MQX_INVALID_LWSEM from a destroy.
  self->sem_result = MQX_OK;
  si->waiters.push_back(self);
  core.SwitchAway(self, lk);
  self->waiting_on = nullptr;
  return self->sem_result;
}

// It never blocks, so events and non-task threads can use it; an invalid semaphore reads as
// unavailable.
extern "C" boolean _lwsem_poll(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::lock_guard<std::mutex> lk(core.m);
  if (!core.ValidSem(sem) || sem->VALUE <= 0) return 0;
  sem->VALUE = sem->VALUE - 1;
  return 1;
}

extern "C" _mqx_uint _lwsem_post(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::unique_lock<std::mutex> lk(core.m);
  SemInfo* si = core.ValidSem(sem);
  if (!si) return MQX_INVALID_LWSEM;
  // With waiters, a post hands its unit straight to the first waiter instead of raising the count:
  // at count 0 with two waiters, the first wakes, VALUE stays 0 and the second keeps waiting.
  if (si->waiters.empty()) {
    sem->VALUE = sem->VALUE + 1;
    return MQX_OK;
  }
  Task* w = si->waiters.front();
  si->waiters.pop_front();
  w->sem_result = MQX_OK;
  core.MakeReady(w);
  if (Task* self = tls_task; self && tls_core == &core) core.MaybePreempt(self, lk);
  return MQX_OK;
}

extern "C" _mqx_uint _lwsem_destroy(LWSEM_STRUCT_PTR sem) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::unique_lock<std::mutex> lk(core.m);
  SemInfo* si = core.ValidSem(sem);
  if (!si) return MQX_INVALID_LWSEM;
  // Every waiter wakes with MQX_INVALID_LWSEM, and clearing VALID makes later calls on the struct
  // fail.
  for (Task* w : si->waiters) {
    w->sem_result = MQX_INVALID_LWSEM;
    w->waiting_on = nullptr;
    core.MakeReady(w);
  }
  si->waiters.clear();
  core.sems.erase(si);
  delete si;
  sem->VALID = 0;
  sem->WAITERS = nullptr;
  if (Task* self = tls_task; self && tls_core == &core) core.MaybePreempt(self, lk);
  return MQX_OK;
}

// ---------------------------------------------------------------------------
// Time

extern "C" void _time_delay(uint_32 ms) {
  KernelScope scope;
  Core& core = CurrentCore();
  std::unique_lock<std::mutex> lk(core.m);
  if (!(tls_task && tls_core == &core)) {
    if (core.standalone || !core.started) {
      // No task can run here, so a delay of 10 ms just adds 10000 us to the clock.
      core.now_us += static_cast<uint64_t>(ms) * kUsPerMs;  // nothing else runs: time just passes
      return;
    }
    core.Fatal("_time_delay outside a task", lk);
    return;
  }
  Task* self = tls_task;
  // A zero delay is a yield: the task goes behind ready tasks of its own priority and runs again
  // after they have had their turn.
  if (ms == 0) {
    core.MakeReady(self);  // behind its equals
    core.SwitchAway(self, lk);
    return;
  }
  core.Sleep(self, static_cast<uint64_t>(ms) * kUsPerMs, TaskState::Delayed, lk);
}

namespace kexsim {
// ---------------------------------------------------------------------------
// What the device models ask of the board

Devices& BoardDevices() { return *CurrentCore().dev; }
// Read without the core lock.
uint64_t BoardNowUs() { return CurrentCore().now_us; }
// The task pointer serves only as an identity, null outside a task.
const void* BoardTaskKey() { return tls_task; }
const char* BoardTaskName() { return tls_task ? tls_task->name.c_str() : nullptr; }
// Outside a task, one slot on the core is shared by every caller.
_mqx_int& BoardOpenError() {
  return tls_task ? tls_task->last_open_error : CurrentCore().open_error_outside;
}
void BoardPresented() {
  for (auto& hook : CurrentCore().present_hooks) hook();
}

// The mutex is reached only through impl_, created here and deleted by the destructor.
BoardMutex::BoardMutex() : impl_(new std::mutex) {}
BoardMutex::~BoardMutex() { delete static_cast<std::mutex*>(impl_); }
void BoardMutex::lock() { static_cast<std::mutex*>(impl_)->lock(); }
void BoardMutex::unlock() { static_cast<std::mutex*>(impl_)->unlock(); }

// Blocking device I/O: the calling task waits us microseconds of bus time.
void IoWait(uint64_t us) {
  Core& core = CurrentCore();
  // With io_timing off or a zero duration, I/O takes no virtual time and needs no lock.
  if (!core.opt.io_timing || us == 0) return;
  std::unique_lock<std::mutex> lk(core.m);
  if (!(tls_task && tls_core == &core)) return;  // outside a task I/O is instant
  // The task sleeps as in a delay, but reports show it as waiting in I/O.
  core.Sleep(tls_task, us, TaskState::IoWait, lk);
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

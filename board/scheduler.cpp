// The scheduler every board runs; see scheduler.h.
#include "board/scheduler.h"

#include "board/status.h"

#include <stdio.h>
#include <string.h>

namespace kexsched {

namespace {
// Marker that SemCreate stores in LWSEM_STRUCT::VALID and SemDestroy zeroes; FindSem rejects any
// struct without it before it walks the live list.
constexpr _mqx_uint kSemValid = 0x6C77736Du;  // "lwsm"

// Milliseconds for messages (printf without 64-bit support on small boards;
// 32 bits of milliseconds last 49 days).
unsigned long Ms(uint64_t us) { return static_cast<unsigned long>(us / 1000); }
}

// Fixed text for each stop reason; "?" covers a value outside the enum.
const char* StopName(Stop s) {
  switch (s) {
    case Stop::Running: return "running";
    case Stop::Exit: return "exit";
    case Stop::AllTasksEnded: return "all tasks ended";
    case Stop::Deadlock: return "deadlock";
    case Stop::Fatal: return "fatal error";
    case Stop::TimeLimit: return "time limit";
    case Stop::Requested: return "stopped";
    case Stop::Hung: return "hung task";
    case Stop::Overrun: return "stack overrun";
    case Stop::OutOfMemory: return "out of memory";
    case Stop::Fault: return "processor fault";
  }
  return "?";
}

Scheduler::Scheduler(ContextPort& port) : port_(port) {}

// Frees only the contexts still queued on dead_, those of tasks that ended; tasks that never ended
// are not freed here.
Scheduler::~Scheduler() { FreeDead(); }

// ---------------------------------------------------------------------------
// Queues

void Scheduler::MakeReady(Task* t, bool front) {
  // Setting the state here means every task on the ready list reads as Ready to Describe and
  // StaleWaiter.
  t->state = TaskState::Ready;
  // Behind every task of its priority (or, for a preempted task, before
  // them), after every more urgent one.
  Task** p = &ready_;
  // Example: with ready priorities 2,3,3,5, a new priority-3 task walks past 2 and both 3s and
  // lands before 5 when front is false; with front true it stops before the first 3.
  while (*p && ((*p)->priority < t->priority || (!front && (*p)->priority == t->priority)))
    p = &(*p)->next;
  t->next = *p;
  *p = t;
}

// The head is always the most urgent and earliest queued task; clearing next frees the link for
// the delayed list or dead_.
Task* Scheduler::PopReady() {
  Task* t = ready_;
  if (t) {
    ready_ = t->next;
    t->next = nullptr;
  }
  return t;
}

void Scheduler::Dispatch(Task* t) {
  // current_ changes before the port switches, so kernel calls made on the new context already see
  // their own task.
  current_ = t;
  t->state = TaskState::Running;
  if (tracing_) port_.OnDispatch(t);
}

void Scheduler::FreeDead() {
  // Each ended task is pushed here just before Leave, so its context is always freed later by
  // another context, never by itself.
  while (Task* t = dead_) {
    dead_ = t->next;
    t->next = nullptr;
    port_.FreeContext(t);
  }
}

// The running task gives way: it is already queued, waiting or delayed.
void Scheduler::SwitchAway(Task* self) {
  // After a stop nobody is taken from the ready list and control goes to the idle context; n ==
  // self happens when the caller queued itself and nothing as urgent was ahead of it.
  Task* n = stopped() ? nullptr : PopReady();
  if (n == self) {  // it was the only one ready: no switch
    Dispatch(self);
    return;
  }
  if (n) {
    Dispatch(n);
  } else {
    // No task is ready: Switch(self, nullptr) returns to the loop in Run.
    current_ = nullptr;
  }
  port_.Switch(self, n);
  // Resumed: by the idle context or by a task that gave way to this one.
  if (dead_) FreeDead();
  // A stop recorded while this task was suspended means it must never continue, so it parks
  // instead of returning into the kernel call.
  if (stopped()) Park();
}

void Scheduler::MaybePreempt() {
  Task* self = current_;
  // Only a strictly more urgent task (lower number) preempts; a ready task of equal priority waits
  // until the caller gives way.
  if (!self || !ready_ || ready_->priority >= self->priority) return;
  MakeReady(self, true);  // a preempted task resumes before its equals
  SwitchAway(self);
}

void Scheduler::Park() {
  Task* self = current_;
  current_ = nullptr;
  for (;;) port_.Switch(self, nullptr);  // the idle context never resumes it
}

// ---------------------------------------------------------------------------
// Tasks

bool Scheduler::AddTask(Task* t) {
  // The context is made before the task joins any list, so a failure leaves the lists untouched.
  if (!port_.MakeContext(t)) return false;
  Progress();
  t->next_task = nullptr;
  if (last_task_) last_task_->next_task = t; else tasks_ = t;
  last_task_ = t;
  MakeReady(t);
  // Before Run, or from an event, current_ is null and nothing is preempted.
  MaybePreempt();
  return true;
}

void Scheduler::TaskMain(Task* t, void (*entry)(Task*)) {
  // The first code on a new stack frees contexts that ended earlier, since no context frees its
  // own.
  if (dead_) FreeDead();
  entry(t);
  t->state = TaskState::Done;
  Progress();
  // The ending task picks its successor itself, then joins dead_ so that a later context returns
  // its stack.
  Task* n = stopped() ? nullptr : PopReady();
  if (n) Dispatch(n); else current_ = nullptr;
  t->next = dead_;
  dead_ = t;
  port_.Leave(t, n);
  for (;;) {
  }
}

Task* Scheduler::FindTask(_task_id id) const {
  for (Task* t = tasks_; t; t = t->next_task)
    if (t->id == id) return t;
  return nullptr;
}

// The task joins no list, so nothing wakes it; once nothing else is due, Run finds it not Done and
// reports a deadlock.
void Scheduler::BlockForGood() {
  Progress();
  Task* self = current_;
  self->state = TaskState::Blocked;
  self->since_us = now_us_;
  SwitchAway(self);
}

void Scheduler::Sleep(uint64_t us, TaskState state) {
  Progress();
  Task* self = current_;
  self->state = state;
  // Tasks are kept sorted by wake time; the walk passes every entry with wake_us <= its own, so
  // equal wake times keep call order: two tasks due at 5000 us, then a third due at 5000 us, wake
  // in that order.
  self->wake_us = now_us_ + us;
  self->wake_seq = ++wake_seq_;
  self->since_us = now_us_;
  Task** p = &delayed_;
  while (*p && (*p)->wake_us <= self->wake_us) p = &(*p)->next;
  self->next = *p;
  *p = self;
  SwitchAway(self);
}

void Scheduler::Delay(uint64_t us, TaskState state) {
  // Before Run with no task the clock just advances; after Run has started, a delay with no task
  // running is fatal; zero counts as a yield.
  if (!current_) {
    if (!started_) {
      now_us_ += us;  // nothing else runs: time just passes
      return;
    }
    Fatal(state == TaskState::IoWait ? "blocking I/O outside a task" : "_time_delay outside a task");
    return;
  }
  if (us == 0) {
    EmptyCall(true);
    return;
  }
  Sleep(us, state);
}

void Scheduler::EmptyCall(bool yield) {
  Task* self = current_;
  if (!self) return;
  // Calls 1 to 999 in a row only yield (or, for a poll, return); the 1000th makes time pass. Any
  // Progress() resets the count.
  if (++empty_calls_ < kEmptyCallsBeforeTimePasses) {
    if (yield) {
      MakeReady(self);  // behind its equals
      SwitchAway(self);
    }
    return;
  }
  // It spins: the clock moves on to the next wake-up or event before it runs
  // again (before its equals after a poll, behind them after a yield), and
  // a more urgent task woken then runs first, as after an interrupt.
  empty_calls_ = 0;
  time_passes_ = true;
  spinner_ = self;
  MakeReady(self, !yield);
  current_ = nullptr;
  // The task is already back on the ready list; Run sees time_passes_, skips dispatch, moves the
  // clock to the next due time, then pops the ready list again.
  port_.Switch(self, nullptr);
  if (dead_) FreeDead();
  if (stopped()) Park();
}

void Scheduler::ForgetPolls(const Sem* s) {
  // Run after a semaphore's record is replaced or destroyed, so no task's polling keeps pointing
  // at it.
  for (Task* t = tasks_; t; t = t->next_task)
    if (t->polling == s) t->polling = nullptr;
}

// ---------------------------------------------------------------------------
// Stops

void Scheduler::StopRun(Stop reason, int code, const char* message) {
  // The first stop wins; later reasons, codes and messages are dropped. A null message is stored
  // as empty text, and long text is cut to fit message_.
  if (stopped()) return;
  stop_ = reason;
  exit_code_ = code;
  snprintf(message_, sizeof message_, "%s", message ? message : "");
}

void Scheduler::Fatal(const char* message) {
  // The port hears only of a fatal error that is the first stop.
  if (!stopped()) port_.OnFatal(message);
  StopRun(Stop::Fatal, kexsim::kExitFatal, message);
  // A calling task never returns from here; callers on the idle context or in an event return with
  // the stop recorded.
  if (current_) Park();
}

void Scheduler::Describe(const Task* t, char* out, size_t size) const {
  int n = snprintf(out, size, "task \"%s\" (id 0x%x, priority %u): ", t->name,
                   static_cast<unsigned>(t->id), t->priority);
  // When the head does not fit, the truncated head is all that is written.
  if (n < 0 || static_cast<size_t>(n) >= size) return;
  out += n;
  size -= static_cast<size_t>(n);
  switch (t->state) {
    case TaskState::Ready:
    case TaskState::Running:
      n = snprintf(out, size, "%s", t->state == TaskState::Ready ? "ready" : "running");
      // The poll note is appended only when the state text fitted whole.
      if (t->polling && n > 0 && static_cast<size_t>(n) < size)
        snprintf(out + n, size - static_cast<size_t>(n),
                 ", polls lightweight semaphore #%d in vain since %lu ms", t->polling->serial,
                 Ms(t->poll_since_us));
      return;
    case TaskState::Done: snprintf(out, size, "ended"); return;
    case TaskState::Blocked: snprintf(out, size, "blocked for good (_task_block)"); return;
    case TaskState::Delayed:
    case TaskState::IoWait:
      // Example: wake_us 1234567 prints "until 1234.567 ms".
      snprintf(out, size, "%s until %lu.%03u ms",
               t->state == TaskState::Delayed ? "in _time_delay" : "in I/O", Ms(t->wake_us),
               static_cast<unsigned>(t->wake_us % 1000));
      return;
    case TaskState::WaitSem: {
      const Sem* s = t->waiting_on;
      snprintf(out, size,
               "waits on lightweight semaphore #%d (created by %s at %lu ms, count %d, "
               "%u waiting) since %lu ms",
               s->serial, s->creator, Ms(s->created_us), static_cast<int>(s->sem->VALUE),
               static_cast<unsigned>(s->waiters), Ms(t->since_us));
      return;
    }
  }
}

// The stop message: head, then one line for every task that has not ended.
void Scheduler::Report(const char* head) {
  size_t used = static_cast<size_t>(snprintf(message_, sizeof message_, "%s", head));
  // Each task that has not ended gets a line; the loop stops once fewer than 4 bytes remain, and
  // strlen finds where Describe stopped writing.
  for (const Task* t = tasks_; t && used + 4 < sizeof message_; t = t->next_task) {
    if (t->state == TaskState::Done) continue;
    int n = snprintf(message_ + used, sizeof message_ - used, "\n  ");
    if (n < 0) break;
    used += static_cast<size_t>(n);
    if (used >= sizeof message_) break;
    Describe(t, message_ + used, sizeof message_ - used);
    used += strlen(message_ + used);
  }
}

// ---------------------------------------------------------------------------
// The idle context

uint64_t Scheduler::NextDue() const {
  // kNever when no task is delayed and no event is pending.
  uint64_t next = kNever;
  if (delayed_) next = delayed_->wake_us;
  if (events_ && events_->time_us < next) next = events_->time_us;
  return next;
}

// The task that has waited (or polled in vain) longest on a semaphore that
// nobody posted since it began, and since when; nullptr when none does.
const Task* Scheduler::StaleWaiter(uint64_t* since) const {
  const Task* found = nullptr;
  for (const Task* t = tasks_; t; t = t->next_task) {
    const Sem* s = nullptr;
    uint64_t from = 0;
    if (t->state == TaskState::WaitSem) {
      s = t->waiting_on;
      from = t->since_us;
    } else if (t->polling && (t->state == TaskState::Ready || t->state == TaskState::Delayed ||
                              t->state == TaskState::IoWait)) {
      s = t->polling;
      from = t->poll_since_us;
    }
    if (!s) continue;
    // The count starts at the later of the wait's start and the semaphore's last post: a wait
    // begun at 2000 ms on a semaphore posted at 5000 ms counts from 5000 ms. The earliest such
    // start wins.
    if (s->last_post_us > from) from = s->last_post_us;
    if (!found || from < *since) {
      found = t;
      *since = from;
    }
  }
  return found;
}

void Scheduler::AddEvent(Event* e) {
  // Both paths put an event after every queued event at the same time, so seq order holds among
  // equals; appending at the tail avoids a walk for events added in time order.
  e->seq = ++event_seq_;
  e->next = nullptr;
  if (!events_) {
    events_ = last_event_ = e;
    return;
  }
  if (e->time_us >= last_event_->time_us) {  // the common case: in time order
    last_event_->next = e;
    last_event_ = e;
    return;
  }
  Event** p = &events_;
  while (*p && (*p)->time_us <= e->time_us) p = &(*p)->next;
  e->next = *p;
  *p = e;
}

void Scheduler::RunDueEvents() {
  // Each event is unlinked before fn runs, since fn owns e and may add events; a stop made by one
  // event leaves the rest queued.
  while (events_ && events_->time_us <= now_us_ && !stopped()) {
    Event* e = events_;
    events_ = e->next;
    if (!events_) last_event_ = nullptr;
    e->fn(e);
  }
}

Stop Scheduler::Run() {
  started_ = true;
  while (!stopped()) {
    if (dead_) FreeDead();
    // While a task spins, ready tasks are not dispatched until the clock has moved once.
    if (!time_passes_) {
      if (Task* n = PopReady()) {
        Dispatch(n);
        port_.Switch(nullptr, n);  // back here when no task is ready, or one spins
        continue;
      }
    }
    // No task is ready, or the running one spins (EmptyCall) and stays ready
    // while the clock moves on.
    const bool spinning = time_passes_;
    time_passes_ = false;
    uint64_t next = NextDue();
    // A spinner with nothing ever due could never see a change.
    if (next == kNever && spinning) {
      char head[200];
      snprintf(head, sizeof head,
               "livelock at %lu ms: task \"%s\" polls or yields in a loop, and nothing is due "
               "that could ever change what it finds",
               Ms(now_us_), spinner_->name);
      StopRun(Stop::Deadlock, kexsim::kExitDeadlock, "");
      Report(head);
      break;
    }
    // Nothing is due and nobody spins: either every task ended or the rest wait for good.
    if (next == kNever) {
      bool all_done = true;
      for (const Task* t = tasks_; t; t = t->next_task) all_done &= t->state == TaskState::Done;
      if (all_done) {
        StopRun(Stop::AllTasksEnded, 0, "");
      } else {
        char head[96];
        snprintf(head, sizeof head, "deadlock at %lu ms: no task can ever run again",
                 Ms(now_us_));
        StopRun(Stop::Deadlock, kexsim::kExitDeadlock, "");
        Report(head);
      }
      break;
    }
    // Example: limit 10 s, next due at 12 s: the clock is set to 10 s and the run stops without
    // running anything at 12 s.
    if (time_limit_us_ && next > time_limit_us_) {
      if (now_us_ < time_limit_us_) now_us_ = time_limit_us_;
      StopRun(Stop::TimeLimit, 0, "");
      break;
    }
    // A task has waited (or polled in vain) a long time on a semaphore that
    // nobody posted meanwhile, while other tasks and events went on: nobody
    // will, most likely. Whatever else happens does not count.
    uint64_t since = 0;
    const Task* stale = likely_deadlock_us_ ? StaleWaiter(&since) : nullptr;
    // Example: stale count from 5000 ms with a 10 s setting: if the next due time is past 15000
    // ms, the clock is set to 15000 ms and the run stops.
    if (stale && next > since + likely_deadlock_us_) {
      if (now_us_ < since + likely_deadlock_us_) now_us_ = since + likely_deadlock_us_;
      const bool waits = stale->state == TaskState::WaitSem;
      char head[240];
      snprintf(head, sizeof head,
               "likely deadlock at %lu ms: task \"%s\" has %s lightweight semaphore #%d%s for %lu "
               "s, and nobody posted it meanwhile",
               Ms(now_us_), stale->name, waits ? "waited on" : "polled",
               waits ? stale->waiting_on->serial : stale->polling->serial, waits ? "" : " in vain",
               static_cast<unsigned long>(likely_deadlock_us_ / 1000000));
      StopRun(Stop::Deadlock, kexsim::kExitDeadlock, "");
      Report(head);
      break;
    }
    if (!port_.Idle(now_us_, next)) {
      // Restoring the flag keeps a spinning task waiting for the clock to move.
      time_passes_ = spinning;  // look again: something came from outside
      continue;
    }
    if (now_us_ < next) {
      // Time passing counts as progress, so the spin count restarts.
      now_us_ = next;
      Progress();
    }
    // Events due now, in order, before the tasks that wake now.
    RunDueEvents();
    if (stopped()) break;
    // Due tasks wake in (wake_us, wake_seq) order, each behind its equals on the ready list.
    while (delayed_ && delayed_->wake_us <= now_us_) {
      Task* t = delayed_;
      delayed_ = t->next;
      MakeReady(t);
    }
  }
  if (dead_) FreeDead();
  current_ = nullptr;
  return stop_;
}

// ---------------------------------------------------------------------------
// Lightweight semaphores

Sem* Scheduler::FindSem(const LWSEM_STRUCT* sem) const {
  // The struct must carry the marker and point through WAITERS at a live record that points back
  // to this struct; a copy of the struct fails the last check.
  if (!sem || sem->VALID != kSemValid) return nullptr;
  for (Sem* s = sems_; s; s = s->next_live)
    if (s == sem->WAITERS) return s->sem == sem ? s : nullptr;
  return nullptr;
}

Sem* Scheduler::SemCreate(LWSEM_STRUCT* sem, _mqx_int count, Sem* fresh, _mqx_uint* result) {
  Sem* old = FindSem(sem);
  // Re-creating a live semaphore: with waiters it is fatal and fresh goes back to be freed;
  // otherwise the old record is unlinked and returned.
  if (old) {
    if (old->waiters) {
      *result = MQX_INVALID_LWSEM;
      Fatal("_lwsem_create on a semaphore that tasks wait on");
      return fresh;
    }
    for (Sem** p = &sems_; *p; p = &(*p)->next_live) {
      if (*p == old) {
        *p = old->next_live;
        break;
      }
    }
  }
  if (old) ForgetPolls(old);
  fresh->sem = sem;
  fresh->serial = ++sem_serial_;
  fresh->created_us = now_us_;
  fresh->first_waiter = fresh->last_waiter = nullptr;
  fresh->waiters = 0;
  fresh->next_live = sems_;
  sems_ = fresh;
  sem->VALUE = count;
  sem->WAITERS = fresh;
  sem->VALID = kSemValid;
  *result = MQX_OK;
  return old;
}

_mqx_uint Scheduler::SemWait(LWSEM_STRUCT* sem, const char* call) {
  Progress();
  // Any wait ends a run of failed polls.
  if (current_) current_->polling = nullptr;
  Sem* s = FindSem(sem);
  if (!s) return MQX_INVALID_LWSEM;
  // With a count left the caller takes one and never switches.
  if (sem->VALUE > 0) {
    sem->VALUE = sem->VALUE - 1;
    return MQX_OK;
  }
  Task* self = current_;
  if (!self) {
    char text[96];
    snprintf(text, sizeof text, "%s would block outside a task", call);
    Fatal(text);
    return MQX_CANNOT_CALL_FUNCTION_FROM_ISR;
  }
  self->state = TaskState::WaitSem;
  self->waiting_on = s;
  self->sem_result = MQX_OK;
  self->since_us = now_us_;
  self->next_waiter = nullptr;
  // Waiters queue first come first served; WakeSemWaiter takes from the front.
  if (s->last_waiter) s->last_waiter->next_waiter = self; else s->first_waiter = self;
  s->last_waiter = self;
  ++s->waiters;
  SwitchAway(self);
  // Resumed by WakeSemWaiter: the result is MQX_OK from a post or MQX_INVALID_LWSEM from
  // SemDestroy.
  self->waiting_on = nullptr;
  return self->sem_result;
}

bool Scheduler::SemPoll(LWSEM_STRUCT* sem) {
  Sem* s = FindSem(sem);
  if (s && sem->VALUE > 0) {
    sem->VALUE = sem->VALUE - 1;
    if (current_) current_->polling = nullptr;
    Progress();
    return true;
  }
  // The start is recorded only when the polled semaphore changes, so repeated polls keep the
  // earliest time for StaleWaiter.
  if (current_ && s && current_->polling != s) {
    current_->polling = s;
    current_->poll_since_us = now_us_;
  }
  EmptyCall(false);
  return false;
}

void Scheduler::WakeSemWaiter(Sem* s, _mqx_uint result) {
  // Precondition: at least one waiter. On MQX_OK waiting_on stays set until SemWait clears it
  // after resuming.
  Task* w = s->first_waiter;
  s->first_waiter = w->next_waiter;
  if (!s->first_waiter) s->last_waiter = nullptr;
  w->next_waiter = nullptr;
  --s->waiters;
  w->sem_result = result;
  if (result != MQX_OK) w->waiting_on = nullptr;
  MakeReady(w);
}

_mqx_uint Scheduler::SemPost(LWSEM_STRUCT* sem) {
  Sem* s = FindSem(sem);
  if (!s) return MQX_INVALID_LWSEM;
  Progress();
  s->last_post_us = now_us_;
  // A post with a waiter hands the unit straight to it: VALUE stays at 0 and the waiter does not
  // decrement.
  if (!s->first_waiter) {
    sem->VALUE = sem->VALUE + 1;
    return MQX_OK;
  }
  WakeSemWaiter(s, MQX_OK);
  MaybePreempt();
  return MQX_OK;
}

_mqx_uint Scheduler::SemDestroy(LWSEM_STRUCT* sem, Sem** dead) {
  Sem* s = FindSem(sem);
  *dead = s;
  if (!s) return MQX_INVALID_LWSEM;
  Progress();
  ForgetPolls(s);
  while (s->first_waiter) WakeSemWaiter(s, MQX_INVALID_LWSEM);
  for (Sem** p = &sems_; *p; p = &(*p)->next_live) {
    if (*p == s) {
      *p = s->next_live;
      break;
    }
  }
  sem->VALID = 0;
  sem->WAITERS = nullptr;
  MaybePreempt();
  return MQX_OK;
}

}  // namespace kexsched

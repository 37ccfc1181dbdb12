// The scheduler every board runs; see scheduler.h.
#include "board/scheduler.h"

#include <stdio.h>
#include <string.h>

namespace kexsched {

namespace {
constexpr _mqx_uint kSemValid = 0x6C77736Du;  // "lwsm"

// Milliseconds for messages (printf without 64-bit support on small boards;
// 32 bits of milliseconds last 49 days).
unsigned long Ms(uint64_t us) { return static_cast<unsigned long>(us / 1000); }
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
    case Stop::Hung: return "hung task";
  }
  return "?";
}

Scheduler::Scheduler(ContextPort& port) : port_(port) {}

Scheduler::~Scheduler() { FreeDead(); }

// ---------------------------------------------------------------------------
// Queues

void Scheduler::MakeReady(Task* t, bool front) {
  t->state = TaskState::Ready;
  // Behind every task of its priority (or, for a preempted task, before
  // them), after every more urgent one.
  Task** p = &ready_;
  while (*p && ((*p)->priority < t->priority || (!front && (*p)->priority == t->priority)))
    p = &(*p)->next;
  t->next = *p;
  *p = t;
}

Task* Scheduler::PopReady() {
  Task* t = ready_;
  if (t) {
    ready_ = t->next;
    t->next = nullptr;
  }
  return t;
}

void Scheduler::Dispatch(Task* t) {
  current_ = t;
  t->state = TaskState::Running;
  if (tracing_) port_.OnDispatch(t);
}

void Scheduler::FreeDead() {
  while (Task* t = dead_) {
    dead_ = t->next;
    t->next = nullptr;
    port_.FreeContext(t);
  }
}

// The running task gives way: it is already queued, waiting or delayed.
void Scheduler::SwitchAway(Task* self) {
  Task* n = stopped() ? nullptr : PopReady();
  if (n == self) {  // it was the only one ready: no switch
    Dispatch(self);
    return;
  }
  if (n) {
    Dispatch(n);
  } else {
    current_ = nullptr;
  }
  port_.Switch(self, n);
  // Resumed: by the idle context or by a task that gave way to this one.
  if (dead_) FreeDead();
  if (stopped()) Park();
}

void Scheduler::MaybePreempt() {
  Task* self = current_;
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
  if (!port_.MakeContext(t)) return false;
  t->next_task = nullptr;
  if (last_task_) last_task_->next_task = t; else tasks_ = t;
  last_task_ = t;
  MakeReady(t);
  MaybePreempt();
  return true;
}

void Scheduler::TaskMain(Task* t, void (*entry)(Task*)) {
  if (dead_) FreeDead();
  entry(t);
  t->state = TaskState::Done;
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

void Scheduler::BlockForGood() {
  Task* self = current_;
  self->state = TaskState::Blocked;
  self->since_us = now_us_;
  SwitchAway(self);
}

void Scheduler::Sleep(uint64_t us, TaskState state) {
  Task* self = current_;
  self->state = state;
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
  if (!current_) {
    if (!started_) {
      now_us_ += us;  // nothing else runs: time just passes
      return;
    }
    Fatal(state == TaskState::IoWait ? "blocking I/O outside a task" : "_time_delay outside a task");
    return;
  }
  if (us == 0) {
    MakeReady(current_);  // behind its equals
    SwitchAway(current_);
    return;
  }
  Sleep(us, state);
}

// ---------------------------------------------------------------------------
// Stops

void Scheduler::StopRun(Stop reason, int code, const char* message) {
  if (stopped()) return;
  stop_ = reason;
  exit_code_ = code;
  snprintf(message_, sizeof message_, "%s", message ? message : "");
}

void Scheduler::Fatal(const char* message) {
  if (!stopped()) port_.OnFatal(message);
  StopRun(Stop::Fatal, 1, message);
  if (current_) Park();
}

void Scheduler::Describe(const Task* t, char* out, size_t size) const {
  int n = snprintf(out, size, "task \"%s\" (id 0x%x, priority %u): ", t->name,
                   static_cast<unsigned>(t->id), t->priority);
  if (n < 0 || static_cast<size_t>(n) >= size) return;
  out += n;
  size -= static_cast<size_t>(n);
  switch (t->state) {
    case TaskState::Ready: snprintf(out, size, "ready"); return;
    case TaskState::Running: snprintf(out, size, "running"); return;
    case TaskState::Done: snprintf(out, size, "ended"); return;
    case TaskState::Blocked: snprintf(out, size, "blocked for good (_task_block)"); return;
    case TaskState::Delayed:
    case TaskState::IoWait:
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
  uint64_t next = kNever;
  if (delayed_) next = delayed_->wake_us;
  if (events_ && events_->time_us < next) next = events_->time_us;
  return next;
}

bool Scheduler::AnySemWaiter(uint64_t* longest_since) const {
  bool any = false;
  for (const Task* t = tasks_; t; t = t->next_task) {
    if (t->state != TaskState::WaitSem) continue;
    if (!any || t->since_us < *longest_since) *longest_since = t->since_us;
    any = true;
  }
  return any;
}

void Scheduler::AddEvent(Event* e) {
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
  while (events_ && events_->time_us <= now_us_ && !stopped()) {
    Event* e = events_;
    events_ = e->next;
    if (!events_) last_event_ = nullptr;
    last_progress_us_ = now_us_;
    e->fn(e);
  }
}

Stop Scheduler::Run() {
  started_ = true;
  last_progress_us_ = now_us_;
  while (!stopped()) {
    if (dead_) FreeDead();
    if (Task* n = PopReady()) {
      Dispatch(n);
      port_.Switch(nullptr, n);  // back here when no task is ready
      continue;
    }
    uint64_t next = NextDue();
    if (next == kNever) {
      bool all_done = true;
      for (const Task* t = tasks_; t; t = t->next_task) all_done &= t->state == TaskState::Done;
      if (all_done) {
        StopRun(Stop::AllTasksEnded, 0, "");
      } else {
        char head[96];
        snprintf(head, sizeof head, "deadlock at %lu ms: no task can ever run again",
                 Ms(now_us_));
        StopRun(Stop::Deadlock, 1, "");
        Report(head);
      }
      break;
    }
    if (time_limit_us_ && next > time_limit_us_) {
      if (now_us_ < time_limit_us_) now_us_ = time_limit_us_;
      StopRun(Stop::TimeLimit, 0, "");
      break;
    }
    // A task has waited on a semaphore for a long time while nothing but
    // delays woke anybody, and no event is due that could post it: nobody
    // will, most likely.
    uint64_t since = 0;
    if (likely_deadlock_us_ && !events_ && AnySemWaiter(&since)) {
      uint64_t from = since > last_progress_us_ ? since : last_progress_us_;
      uint64_t due = from + likely_deadlock_us_;
      if (next > due) {
        if (now_us_ < due) now_us_ = due;
        char head[200];
        snprintf(head, sizeof head,
                 "likely deadlock at %lu ms: for %lu s no task was woken but by its own "
                 "delays, and a task waits on a semaphore",
                 Ms(now_us_), static_cast<unsigned long>(likely_deadlock_us_ / 1000000));
        StopRun(Stop::Deadlock, 1, "");
        Report(head);
        break;
      }
    }
    if (!port_.Idle(now_us_, next)) continue;
    if (now_us_ < next) now_us_ = next;
    // Events due now, in order, before the tasks that wake now.
    RunDueEvents();
    if (stopped()) break;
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
  if (!sem || sem->VALID != kSemValid) return nullptr;
  for (Sem* s = sems_; s; s = s->next_live)
    if (s == sem->WAITERS) return s->sem == sem ? s : nullptr;
  return nullptr;
}

Sem* Scheduler::SemCreate(LWSEM_STRUCT* sem, _mqx_int count, Sem* fresh, _mqx_uint* result) {
  Sem* old = FindSem(sem);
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
  Sem* s = FindSem(sem);
  if (!s) return MQX_INVALID_LWSEM;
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
  if (s->last_waiter) s->last_waiter->next_waiter = self; else s->first_waiter = self;
  s->last_waiter = self;
  ++s->waiters;
  SwitchAway(self);
  self->waiting_on = nullptr;
  return self->sem_result;
}

bool Scheduler::SemPoll(LWSEM_STRUCT* sem) {
  if (!FindSem(sem) || sem->VALUE <= 0) return false;
  sem->VALUE = sem->VALUE - 1;
  return true;
}

void Scheduler::WakeSemWaiter(Sem* s, _mqx_uint result) {
  Task* w = s->first_waiter;
  s->first_waiter = w->next_waiter;
  if (!s->first_waiter) s->last_waiter = nullptr;
  w->next_waiter = nullptr;
  --s->waiters;
  w->sem_result = result;
  if (result != MQX_OK) w->waiting_on = nullptr;
  last_progress_us_ = now_us_;
  MakeReady(w);
}

_mqx_uint Scheduler::SemPost(LWSEM_STRUCT* sem) {
  Sem* s = FindSem(sem);
  if (!s) return MQX_INVALID_LWSEM;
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

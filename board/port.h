// The context port: what a board supplies so that the scheduler (sched.h) can
// run tasks on it. The scheduler decides who runs; the port only knows how to
// give a task a stack of its own, how to move the processor from one context to
// another, and what to do while no task is ready.
//
// There are two kinds of context: one per task, and the idle context, which is
// the context that called Scheduler::Run (a Task pointer of nullptr names it).
// Switches happen only inside kernel calls, so a switch is an ordinary function
// call on both sides: saving the callee-saved registers and the stack pointer
// of `from` and loading those of `to` is enough (on a Cortex-M4 a direct
// register save and restore in Switch, or a PendSV raised there, both fit).
//
// Every call below is made on the single thread of control that runs the
// scheduler; none is made from an interrupt.
#ifndef KEX_SIM_SCHED_CONTEXT_H
#define KEX_SIM_SCHED_CONTEXT_H

#include <stddef.h>
#include <stdint.h>

namespace kexsched {

struct Task;

class ContextPort {
 public:
  // Prepares the context of t with a stack of its own of at least stack_bytes
  // (t->stack_bytes, already given a board's margin if it wants one). When t
  // is first switched to, the context calls Scheduler::TaskMain(t) on that
  // stack; TaskMain never returns. false when there is no room for it: the task
  // is then not created.
  virtual bool MakeContext(Task* t) = 0;

  // Saves the running context as `from` and resumes `to` (nullptr: the idle
  // context). Returns when some later Switch resumes `from`.
  virtual void Switch(Task* from, Task* to) = 0;

  // Like Switch, but `from` has ended (or is abandoned for good) and is never
  // resumed: its registers need not be saved. Does not return.
  virtual void Leave(Task* from, Task* to) = 0;

  // Gives back the stack and context of a task that ended. Called from another
  // context (never from t's own), at the latest when the scheduler is destroyed.
  virtual void FreeContext(Task* t) = 0;

  // No task is ready. The earliest wake-up or event is due at virtual time
  // next_us (UINT64_MAX: none); the clock reads now_us. The port may hand in
  // events that arrived from outside (Scheduler::AddEvent) and, in a mode where
  // virtual time follows a wall clock, wait for it. true: the clock may jump to
  // next_us now. false: something changed (an event arrived, a stop was asked
  // for); the scheduler looks again before it calls Idle once more.
  virtual bool Idle(uint64_t now_us, uint64_t next_us) = 0;

  // A fatal error stops the run (text without a trailing newline); boards
  // print it. Called before the stop takes effect.
  virtual void OnFatal(const char* text) { (void)text; }

  // A task is about to run (only when Scheduler::SetTracing(true)).
  virtual void OnDispatch(const Task* t) { (void)t; }

 protected:
  ~ContextPort() = default;
};

}  // namespace kexsched

#endif  // KEX_SIM_SCHED_CONTEXT_H

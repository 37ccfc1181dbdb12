// The port (board/port.h) of the browser board: one thread of control (the
// page's), fibers for the tasks (context.cpp), the page's clock, and waits
// that give the page its turn.
//
// A run that waits for the wall clock cannot block a browser: the wait
// unwinds the kernel's call chain (Asyncify) back to the page, which resumes
// it from a timer, or at once when something arrives from the page (Ring).
// Calls from the page are made only while the run waits; they see a thread
// state of their own (FromPage), as the window's thread does on the host.
#include <emscripten.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "web/board.h"

// Gives the page its turn for ms milliseconds of real time (0: as short as the
// page allows), or until the page wakes the run (kexweb_wake). The kernel's
// call chain is unwound meanwhile and rewound afterwards.
EM_JS(void, kexweb_sleep, (double ms), {
  Asyncify.handleSleep(function(wakeUp) {
    var done = false;
    var timer = 0;
    var wake = function() {
      if (done) return;
      done = true;
      if (timer) clearTimeout(timer);
      Module["kexWake"] = null;
      wakeUp();
    };
    // Called from a call of the page into the board: the run resumes after it.
    Module["kexWake"] = function() { queueMicrotask(wake); };
    if (ms > 0) {
      timer = setTimeout(wake, ms);
    } else {
      // A message comes back sooner than the shortest timeout.
      var channel = new MessageChannel();
      channel.port1.onmessage = function() { channel.port1.close(); wake(); };
      channel.port2.postMessage(0);
    }
  });
});

EM_JS(void, kexweb_wake, (), {
  if (Module["kexWake"]) Module["kexWake"]();
});

namespace kexweb {

namespace {
bool g_fast = false;
uint64_t g_jumped_us = 0;     // how far the fast clock has jumped ahead of the wall clock
double g_last_turn_ms = 0;    // when the page last had its turn
int g_from_page = 0;
kexsim::ThreadState g_run;    // the run's thread of control
kexsim::ThreadState g_page;   // the page's calls while the run waits
}  // namespace

FromPage::FromPage() { ++g_from_page; }
FromPage::~FromPage() { --g_from_page; }

void SetFastClock(bool fast) { g_fast = fast; }
bool FastClock() { return g_fast; }

}  // namespace kexweb

namespace kexsim {
namespace port {

namespace {
jmp_buf* g_event_exit = nullptr;
}  // namespace

const char* ProgramName() { return "kexweb"; }
const char* BoardName() { return "the browser board (WebAssembly)"; }

ThreadState& ThisThread() { return kexweb::g_from_page ? kexweb::g_page : kexweb::g_run; }

CoreState* NewCoreState(Core&) { return new CoreState(); }
void DeleteCoreState(CoreState* state) { delete state; }

// Tasks that did not end still point into their kernel's memory.
bool KeepsAbandonedRuns() { return true; }

void RunStarts(Core& core) {
  InitIdleContext(core);
  kexweb::g_last_turn_ms = emscripten_get_now();
}
void RunEnds(Core&) {}

void BoardCodeEnters(Task*) {}
void BoardCodeLeaves(Task*) {}
void FramePresented(Core&, uint64_t) {}

uint64_t WallUs() {
  return static_cast<uint64_t>(emscripten_get_now() * 1000.0) + kexweb::g_jumped_us;
}

bool WaitUntil(Core& core, uint64_t wall_us) {
  CoreState& s = State(core);
  const uint64_t now = WallUs();
  double turn_ms = -1;  // no turn for the page
  if (kexweb::g_fast) {
    if (wall_us > now) kexweb::g_jumped_us += wall_us - now;
  } else if (wall_us > now) {
    turn_ms = static_cast<double>(wall_us - now) / 1000.0;
  }
  // A run that never has to wait (fast, or behind the wall clock) still
  // lets the page draw and take input now and then.
  if (turn_ms < 0 && emscripten_get_now() - kexweb::g_last_turn_ms >= kexweb::kTurnEveryMs)
    turn_ms = 0;
  if (turn_ms >= 0 && !s.rung) {
    s.waiting = true;
    kexweb_sleep(turn_ms);
    s.waiting = false;
    kexweb::g_last_turn_ms = emscripten_get_now();
  }
  bool rung = s.rung;
  s.rung = false;
  return rung;
}

void Ring(Core& core) {
  CoreState& s = State(core);
  s.rung = true;
  if (s.waiting) kexweb_wake();
}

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
  std::exit(code);
}

void Abort() { std::abort(); }

}  // namespace port

// One thread of control: nothing to lock.
BoardMutex::BoardMutex() : impl_(nullptr) {}
BoardMutex::~BoardMutex() {}
void BoardMutex::lock() { (void)impl_; }
void BoardMutex::unlock() {}

}  // namespace kexsim

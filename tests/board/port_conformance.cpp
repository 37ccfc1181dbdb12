// The checks every board's port passes; see port_conformance.h.
#include "tests/board/port_conformance.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "board/kernel.h"
#include "board/port.h"
#include "board/status.h"
#include "platform/mqx.h"

namespace kexsim {

namespace {

// Every check that runs tasks shares this. A task body cannot return a message, so it records one
// here, and the check reads it after the run returns. Those checks clear it first, so no failure
// carries into the next check.
std::string g_failure;  // the first thing a task found wrong

// Only the first message is kept, so the report names the earliest thing that went wrong rather
// than what followed from it.
void Fail(const std::string& what) {
  if (g_failure.empty()) g_failure = what;
}

// The value is widened through unsigned long to match %lu. The 24 bytes hold the 20 digits of the
// largest 64-bit value plus the terminator.
std::string Num(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(v));
  return buf;
}

// Returns empty only when the reason, exit code and virtual time all match. Otherwise it gives the
// run's stop name, code and time next to the expected ones, and appends the run's own message when
// there is one.
std::string ExpectStop(const RunResult& r, Stop reason, int code, uint64_t time_ms) {
  if (r.reason == reason && r.exit_code == code && r.time_ms == time_ms) return "";
  return std::string("the run stopped with \"") + StopName(r.reason) + "\" (code " +
         Num(static_cast<uint64_t>(r.exit_code)) + ") at " + Num(r.time_ms) + " ms, not \"" +
         StopName(reason) + "\" (code " + Num(static_cast<uint64_t>(code)) + ") at " +
         Num(time_ms) + " ms" + (r.message.empty() ? "" : ": " + r.message);
}

// ---- switches keep registers ---------------------------------------------------------

// Values read from memory the compiler cannot see through, held in locals
// (registers a called function must keep, or the stack) across give_way,
// then compared with the memory again: a switch that lost a register or a
// word of the stack changes one of them.
volatile uint32_t g_words[12];
volatile float g_floats[8];

// noinline gives the locals a frame of their own that lives across give_way. Memory is filled from
// seed by the same formula before and after the call, so if nothing was lost every local equals
// the refilled memory. For seed 7000 the floats are 0 * 0.25 + i, that is 0.0 to 7.0; for seed
// 9005 they run from 1.25 to 8.25.
__attribute__((noinline)) bool HoldAcross(uint32_t seed, void (*give_way)()) {
  for (int i = 0; i < 12; ++i) g_words[i] = seed * 2654435761u + static_cast<uint32_t>(i) * 40503u;
  for (int i = 0; i < 8; ++i) g_floats[i] = static_cast<float>(seed % 1000) * 0.25f + static_cast<float>(i);
  uint32_t a0 = g_words[0], a1 = g_words[1], a2 = g_words[2], a3 = g_words[3], a4 = g_words[4],
           a5 = g_words[5], a6 = g_words[6], a7 = g_words[7], a8 = g_words[8], a9 = g_words[9],
           a10 = g_words[10], a11 = g_words[11];
  float f0 = g_floats[0], f1 = g_floats[1], f2 = g_floats[2], f3 = g_floats[3], f4 = g_floats[4],
        f5 = g_floats[5], f6 = g_floats[6], f7 = g_floats[7];
  give_way();  // other tasks run here and fill the same memory with their own values
  // Other tasks wrote their own seeds into the arrays during give_way, so the arrays are refilled
  // from this task's seed before the comparison; a local that changed across the switch then no
  // longer matches.
  for (int i = 0; i < 12; ++i) g_words[i] = seed * 2654435761u + static_cast<uint32_t>(i) * 40503u;
  for (int i = 0; i < 8; ++i) g_floats[i] = static_cast<float>(seed % 1000) * 0.25f + static_cast<float>(i);
  return a0 == g_words[0] && a1 == g_words[1] && a2 == g_words[2] && a3 == g_words[3] &&
         a4 == g_words[4] && a5 == g_words[5] && a6 == g_words[6] && a7 == g_words[7] &&
         a8 == g_words[8] && a9 == g_words[9] && a10 == g_words[10] && a11 == g_words[11] &&
         f0 == g_floats[0] && f1 == g_floats[1] && f2 == g_floats[2] && f3 == g_floats[3] &&
         f4 == g_floats[4] && f5 == g_floats[5] && f6 == g_floats[6] && f7 == g_floats[7];
}

// The "urgent" task creates this at count 0 and waits on it; the "poster" posts it once per round.
LWSEM_STRUCT g_ping;

// A zero delay moves no virtual time, so the expected end at 30 ms counts only the 3 ms sleeps.
void YieldToEquals() { _time_delay(0); }
void Sleep() { _time_delay(3); }
void WaitPing() { _lwsem_wait(&g_ping); }
void PostPing() { _lwsem_post(&g_ping); }  // readies a more urgent task: a switch inside

// The switch is tested under three loads: equal tasks giving way to each other, a task woken from
// a semaphore wait, and a poster preempted inside its own post. "urgent" at 8 is more urgent than
// the equal tasks at 9, and "poster" at 10 is less urgent, so it gets to post only while the
// others are blocked.
std::string SwitchesKeepRegisters() {
  g_failure.clear();
  Kernel k;
  std::vector<Kernel::TaskSpec> tasks;
  // n is captured by value, so the three tasks use the seeds 0–19, 1000–1019 and 2000–2019 and
  // never write each other's values.
  for (uint32_t n = 0; n < 3; ++n)
    tasks.push_back({"equal", 9, [n] {
                       for (uint32_t round = 0; round < 20; ++round) {
                         // Odd rounds yield and even rounds sleep, so each equal task sleeps ten
                         // times for 3 ms.
                         if (!HoldAcross(n * 1000 + round, round % 2 ? YieldToEquals : Sleep))
                           Fail("a task at equal priority found its values changed after a switch");
                       }
                     }});
  tasks.push_back({"urgent", 8, [] {
                     // The semaphore is created by the most urgent task, so it exists before the
                     // poster's first post.
                     _lwsem_create(&g_ping, 0);
                     for (uint32_t round = 0; round < 20; ++round)
                       if (!HoldAcross(7000 + round, WaitPing))
                         Fail("a task woken by a post found its values changed");
                   }});
  tasks.push_back({"poster", 10, [] {
                     for (uint32_t round = 0; round < 20; ++round)
                       if (!HoldAcross(9000 + round, PostPing))
                         Fail("a task preempted inside a post found its values changed");
                   }});
  RunResult r = k.RunTasks(std::move(tasks));
  if (!g_failure.empty()) return g_failure;
  return ExpectStop(r, Stop::AllTasksEnded, 0, 30);  // ten sleeps of 3 ms
}

// A task gets the stack its template asks for.
std::string StackHoldsWhatItAsksFor() {
  g_failure.clear();
  // One auto-started task with a 4096-byte stack at priority 9; the all-zero entry ends the list.
  static const TASK_TEMPLATE_STRUCT kList[] = {
      {1,
       [](uint_32) {
         volatile uint8_t big[3072];  // most of the 4096 bytes asked for
         // i * 7 is cut to a byte, so byte 40 holds 280 - 256 = 24; any of the 3072 bytes
         // overwritten during the switch fails the second pass.
         for (size_t i = 0; i < sizeof big; ++i) big[i] = static_cast<uint8_t>(i * 7);
         _time_delay(1);  // a switch with the deep stack in use
         for (size_t i = 0; i < sizeof big; ++i)
           if (big[i] != static_cast<uint8_t>(i * 7)) {
             Fail("the stack changed across a switch");
             break;
           }
       },
       4096, 9, "deep", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0},
  };
  Kernel k;
  RunResult r = k.Run(kList);
  if (!g_failure.empty()) return g_failure;
  return ExpectStop(r, Stop::AllTasksEnded, 0, 1);
}

// ---- a stop unwinds ---------------------------------------------------------------

bool SameThreadState(const ThreadState& a, const ThreadState& b) {
  // These are the three fields a finished run must hand back to its caller unchanged: core, task
  // and board_depth.
  return a.core == b.core && a.task == b.task && a.board_depth == b.board_depth;
}

std::string ExitFromAnEventUnwindsToTheRunsCaller() {
  // The state is taken before any kernel exists. The inner scope destroys the kernel before the
  // comparison, so the check covers both the run and the kernel's destruction.
  const ThreadState before = port::ThisThread();
  bool after_exit = false, later_event = false;
  RunResult r;
  {
    Kernel k;
    // The event exits with 7 at 5 ms. If _mqx_exit returned, after_exit would be set and the check
    // would fail.
    k.At(5, [&] {
      _mqx_exit(7);
      after_exit = true;
    });
    k.At(6, [&] { later_event = true; });
    // The task blocks forever, so only the event can end the run.
    r = k.RunTask([] { _task_block(); });
  }
  if (after_exit) return "_mqx_exit from an event returned to the event";
  if (later_event) return "an event ran after the stop";
  if (!SameThreadState(before, port::ThisThread()))
    return "the run's caller is not back where it was (core, task or board depth)";
  return ExpectStop(r, Stop::Exit, 7, 5);
}

// The waiter at 8 blocks on a semaphore that is never posted; the exiter at 9 exits with 3 after 2
// ms. Neither task may run on, and the run must end as Exit, code 3, at 2 ms.
std::string ExitFromATaskEndsTheRun() {
  bool after_exit = false, waiter_ran_again = false;
  const ThreadState before = port::ThisThread();
  static LWSEM_STRUCT never;
  Kernel k;
  RunResult r = k.RunTasks(
      {{"waiter", 8, [&] {
          _lwsem_create(&never, 0);
          _lwsem_wait(&never);
          waiter_ran_again = true;
        }},
       {"exiter", 9, [&] {
          _time_delay(2);
          _mqx_exit(3);
          after_exit = true;
        }}});
  if (after_exit) return "_mqx_exit returned to its task";
  if (waiter_ran_again) return "a waiting task ran after the stop";
  if (!SameThreadState(before, port::ThisThread())) return "the run's caller is not back where it was";
  return ExpectStop(r, Stop::Exit, 3, 2);
}

std::string StopFromAnEventEndsTheRun() {
  Kernel k;
  Kernel* kp = &k;
  // kp is copied into the event, which stops the kernel with 2 at 4 ms while the task would
  // otherwise delay forever.
  k.At(4, [kp] { kp->Stop(2); });
  RunResult r = k.RunTask([] {
    for (;;) _time_delay(1);
  });
  return ExpectStop(r, Stop::Requested, 2, 4);
}

// ---- time advances ----------------------------------------------------------------

std::string DelaysAdvanceVirtualTimeExactly() {
  g_failure.clear();
  Kernel k;
  Kernel* kp = &k;
  uint64_t event_us = 0;
  // 250 ms falls inside the 1000 ms delay that starts at 18 ms, so the event checks that the clock
  // reads exactly 250000 us mid-delay.
  k.At(250, [kp, &event_us] { event_us = kp->NowUs(); });
  RunResult r = k.RunTask([kp] {
    // Zero and 1 ms test the edges; the four delays sum to 1018 ms, the expected stop time.
    static const uint_32 kDelays[] = {0, 1, 17, 1000};
    for (uint_32 ms : kDelays) {
      uint64_t t0 = kp->NowUs();
      _time_delay(ms);
      if (kp->NowUs() - t0 != static_cast<uint64_t>(ms) * 1000)
        Fail("_time_delay(" + Num(ms) + ") moved the clock by " + Num(kp->NowUs() - t0) + " us");
    }
  });
  if (!g_failure.empty()) return g_failure;
  if (event_us != 250000) return "an event for 250 ms ran at " + Num(event_us) + " us";
  return ExpectStop(r, Stop::AllTasksEnded, 0, 1018);
}

std::string WallClockMovesAndNeverGoesBack() {
  uint64_t first = port::WallUs(), last = first;
  // volatile keeps the additions from being dropped, so processor time really passes between
  // readings.
  volatile uint32_t work = 0;
  // The loop ends as soon as the reading changes, or after 100000000 iterations if the clock never
  // moves.
  for (uint32_t i = 0; i < 100000000u && last == first; ++i) {
    work = work + i;
    uint64_t now = port::WallUs();
    if (now < last) return "the wall clock went back from " + Num(last) + " to " + Num(now) + " us";
    last = now;
  }
  if (last == first) return "the wall clock did not move while the processor worked";
  return "";
}

// ---- events from outside ----------------------------------------------------------

std::string InjectedEventsRunAtTheTimeTheyArrive() {
  static LWSEM_STRUCT woken;
  Kernel k;
  Kernel* kp = &k;
  uint64_t woke_ms = 0, injected_ms = 0;
  // The task waits 10 ms, injects an event that posts the semaphore, then waits on it. Inject must
  // answer the current 10 ms, and the task must wake with the clock still at 10 ms, so no time
  // passes between arrival and run.
  RunResult r = k.RunTask([&, kp] {
    _lwsem_create(&woken, 0);
    _time_delay(10);
    injected_ms = kp->Inject([] { _lwsem_post(&woken); });
    _lwsem_wait(&woken);
    woke_ms = kp->NowMs();
  });
  if (injected_ms != 10 || woke_ms != 10)
    return "an event injected at 10 ms was given " + Num(injected_ms) + " ms and woke its task at " +
           Num(woke_ms) + " ms";
  return ExpectStop(r, Stop::AllTasksEnded, 0, 10);
}

// ---- the heap ------------------------------------------------------------------------

std::string HeapBlocksAreAlignedForAnyType() {
  static const size_t kSizes[] = {1, 3, 8, 13, 64, 1000};
  for (size_t size : kSizes) {
    void* p = _mem_alloc(static_cast<_mem_size>(size));
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    _mem_free(p);
    if (!p) return "_mem_alloc(" + Num(size) + ") gave nothing";
    // With an alignment of 16, a block at an address that is 8 past a multiple of 16 fails here.
    if (at % alignof(std::max_align_t) != 0)
      return "_mem_alloc(" + Num(size) + ") gave a block at an address not aligned for any type";
  }
  return "";
}

// Every request that the heap cannot meet answers NULL and leaves the heap
// as it was, on the board's memory and under a heap limit: sizes that would
// wrap around the address space with the block's header, sizes larger than
// any memory, sizes past the limit. (A quarter of a 32-bit address space is
// memory a board may have: the browser's grows to half of it. Without a limit
// a 32-bit board is asked only for what no memory of it can hold.)
std::string RequestsTheHeapCannotMeetAnswerNull() {
  static const size_t kSizes[] = {SIZE_MAX,         SIZE_MAX - 1,     SIZE_MAX - 15,
                                  SIZE_MAX - 64,    SIZE_MAX / 2 + 1, SIZE_MAX / 2,
                                  SIZE_MAX / 4 * 3, SIZE_MAX / 4};
  static constexpr size_t kLimit = 1 << 20;
  // Pass 0 has no limit and pass 1 has one. Each pass builds its own kernel, so the heap figures
  // read afterwards cover that pass alone.
  for (int limited = 0; limited < 2; ++limited) {
    g_failure.clear();
    Options o;
    o.echo_console = false;
    o.heap_limit = limited ? kLimit : 0;
    Kernel k(o);
    RunResult r = k.RunTask([limited] {
      for (size_t size : kSizes) {
        // On a 32-bit board without a limit, only SIZE_MAX / 4 is skipped: 1073741823 is below
        // 2147483647, while SIZE_MAX / 2 and every larger size stay.
        if (!limited && sizeof(void*) == 4 && size < SIZE_MAX / 2) continue;
        if (void* p = _mem_alloc(static_cast<_mem_size>(size))) {
          _mem_free(p);
          Fail("_mem_alloc(" + Num(size) + ") gave a block" + (limited ? " under a heap limit" : ""));
        }
      }
      if (limited) {
        // The limit must admit one block of exactly kLimit bytes, then refuse even one more byte
        // while that block is held.
        void* whole = _mem_alloc(kLimit);
        if (!whole) Fail("_mem_alloc of the whole heap limit answered NULL");
        if (void* more = _mem_alloc(1)) {
          _mem_free(more);
          Fail("_mem_alloc(1) past the heap limit gave a block");
        }
        _mem_free(whole);
      }
      void* p = _mem_alloc(1000);
      if (!p) Fail("_mem_alloc(1000) answered NULL after the refused requests");
      _mem_free(p);
    });
    if (!g_failure.empty()) return g_failure;
    HeapStats h = k.Heap();
    // Refused requests must not count. The limited pass allocated twice (the whole limit and 1000
    // bytes) and the unlimited pass once; everything was freed, so nothing is in use.
    if (h.in_use != 0 || h.allocations != (limited ? 2u : 1u))
      return "the refused requests changed the heap's figures: " + Num(h.in_use) + " bytes in use, " +
             Num(h.allocations) + " allocations";
    std::string stop = ExpectStop(r, Stop::AllTasksEnded, 0, 0);
    if (!stop.empty()) return stop;
  }
  if (void* p = _mem_alloc(static_cast<_mem_size>(SIZE_MAX))) {
    _mem_free(p);
    return "_mem_alloc(" + Num(SIZE_MAX) + ") outside any run gave a block";
  }
  return "";
}

// The firmware's own operator new[] (the heap's, rtos/KexAlloc.cpp) asked for
// more than any heap holds, as new KEXCHAR[-1] asks: it never returns; the
// run stops as out of memory, naming the task, and the others stop with it.
std::string FirmwareNewThatCannotBeMetStopsTheRun() {
  // Greedy at 9 waits 3 ms and asks operator new[] for SIZE_MAX bytes. Ticker at 10 never ends by
  // itself, so the run can only end if it stops along with Greedy, as OutOfMemory at 3 ms.
  bool returned = false;
  Options o;
  o.echo_console = false;
  Kernel k(o);
  RunResult r = k.RunTasks({{"Greedy", 9, [&returned] {
                               _time_delay(3);
                               void* p = ::operator new[](static_cast<size_t>(SIZE_MAX));
                               returned = true;
                               ::operator delete[](p);
                             }},
                            {"Ticker", 10, [] {
                               for (;;) _time_delay(1);
                             }}});
  if (returned) return "operator new[] of more than any heap holds returned to its caller";
  // find(...) must be 0, so the text has to open the message, not merely appear in it.
  if (r.message.find("task \"Greedy\" could not get") != 0)
    return "the stop does not name the task: \"" + r.message + "\"";
  return ExpectStop(r, Stop::OutOfMemory, kExitOutOfMemory, 3);
}

}  // namespace

const std::vector<PortCheck>& PortChecks() {
  // The list is built on the first call. Its order is the order RunPortChecks runs the checks, and
  // each name matches its function so that only can select it.
  static const std::vector<PortCheck> checks = {
      {"SwitchesKeepRegisters", SwitchesKeepRegisters},
      {"StackHoldsWhatItAsksFor", StackHoldsWhatItAsksFor},
      {"ExitFromAnEventUnwindsToTheRunsCaller", ExitFromAnEventUnwindsToTheRunsCaller},
      {"ExitFromATaskEndsTheRun", ExitFromATaskEndsTheRun},
      {"StopFromAnEventEndsTheRun", StopFromAnEventEndsTheRun},
      {"DelaysAdvanceVirtualTimeExactly", DelaysAdvanceVirtualTimeExactly},
      {"WallClockMovesAndNeverGoesBack", WallClockMovesAndNeverGoesBack},
      {"InjectedEventsRunAtTheTimeTheyArrive", InjectedEventsRunAtTheTimeTheyArrive},
      {"HeapBlocksAreAlignedForAnyType", HeapBlocksAreAlignedForAnyType},
      {"RequestsTheHeapCannotMeetAnswerNull", RequestsTheHeapCannotMeetAnswerNull},
      {"FirmwareNewThatCannotBeMetStopsTheRun", FirmwareNewThatCannotBeMetStopsTheRun},
  };
  return checks;
}

int RunPortChecks(const std::string& only) {
  int failed = 0, ran = 0;
  for (const PortCheck& c : PortChecks()) {
    if (!only.empty() && only != c.name) continue;
    ++ran;
    std::string why = c.run();
    if (why.empty()) {
      std::printf("port: ok %s\n", c.name);
    } else {
      std::printf("port: FAILED %s: %s\n", c.name, why.c_str());
      ++failed;
    }
  }
  if (ran == 0) std::printf("port: FAILED no check is called %s\n", only.c_str());
  std::fflush(stdout);
  // This reads as (failed || ran == 0) ? 1 : 0: any failed check, or no check run at all, gives 1.
  return failed || ran == 0 ? 1 : 0;
}

}  // namespace kexsim

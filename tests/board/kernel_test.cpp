// Scheduler, semaphores, delays, task creation, exit, deadlock, heap and
// console of the kernel every board runs (board/), here on the host's port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kex_platform.h"
#include "board/kernel.h"

using kexsim::Kernel;
using kexsim::Options;
using kexsim::Stop;

namespace {

Options Quiet() {
  Options o;
  o.echo_console = false;
  return o;
}

// Tasks run one at a time, so they share this log without a lock.
std::vector<std::string> g_log;
void Log(const std::string& s) { g_log.push_back(s); }
std::string Stamp(const std::string& s) {
  return s + "@" + std::to_string(kexsim::ActiveKernel()->NowMs());
}

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
};

TEST_F(KernelTest, MostUrgentFirstAndFifoAmongEquals) {
  Kernel k(Quiet());
  std::vector<Kernel::TaskSpec> tasks;
  for (auto [name, prio] : std::vector<std::pair<const char*, unsigned>>{
           {"A10", 10}, {"B9", 9}, {"C10", 10}, {"D9", 9}, {"E12", 12}}) {
    std::string n = name;
    tasks.push_back({n, prio, [n] { Log(n); }});
  }
  auto r = k.RunTasks(tasks);
  EXPECT_EQ(r.reason, Stop::AllTasksEnded);
  EXPECT_EQ(g_log, (std::vector<std::string>{"B9", "D9", "A10", "C10", "E12"}));
}

// A post that readies a more urgent waiter switches at once; a waiter of the
// same or lower urgency waits until the poster blocks.
TEST_F(KernelTest, PostSwitchesOnlyToAMoreUrgentWaiter) {
  struct Case {
    unsigned waiter_prio;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {9, {"poster before", "waiter woke", "poster after"}},
      {10, {"poster before", "poster after", "waiter woke"}},
      {11, {"poster before", "poster after", "waiter woke"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waiter_prio);
    g_log.clear();
    Kernel k(Quiet());
    static LWSEM_STRUCT sem;
    ASSERT_EQ(_lwsem_create(&sem, 0), MQX_OK);
    auto r = k.RunTasks({
        {"waiter", c.waiter_prio, [] {
           EXPECT_EQ(_lwsem_wait(&sem), MQX_OK);
           Log("waiter woke");
         }},
        {"poster", 10, [] {
           _time_delay(5);  // the waiter is blocked by now
           Log("poster before");
           _lwsem_post(&sem);
           Log("poster after");
         }},
    });
    EXPECT_EQ(r.reason, Stop::AllTasksEnded);
    EXPECT_EQ(g_log, c.expected);
    EXPECT_EQ(sem.VALUE, 0);
  }
}

// A task preempted by a more urgent one resumes before the ready tasks of its
// own priority.
TEST_F(KernelTest, PreemptedTaskResumesBeforeItsEquals) {
  Kernel k(Quiet());
  static LWSEM_STRUCT sem;
  _lwsem_create(&sem, 0);
  k.RunTasks({
      {"urgent", 5, [] { _lwsem_wait(&sem); Log("urgent"); }},
      {"first", 10, [] { _lwsem_post(&sem); Log("first"); }},
      {"second", 10, [] { Log("second"); }},
  });
  EXPECT_EQ(g_log, (std::vector<std::string>{"urgent", "first", "second"}));
}

TEST_F(KernelTest, PollNeverBlocksAndCountsDown) {
  Kernel k(Quiet());
  auto r = k.RunTask([] {
    static LWSEM_STRUCT sem;
    _lwsem_create(&sem, 2);
    std::string s;
    for (int i = 0; i < 3; ++i) s += _lwsem_poll(&sem) ? "T" : "F";
    _lwsem_post(&sem);
    s += _lwsem_poll(&sem) ? "T" : "F";
    s += std::to_string(sem.VALUE);
    Log(Stamp(s));
    _lwsem_wait(&sem);  // nothing left and nobody to post: blocks for good
    Log("woke");
  });
  // The run stops as a deadlock at once, and the line after the wait never runs.
  EXPECT_EQ(r.reason, Stop::Deadlock) << r.message;
  EXPECT_EQ(r.time_ms, 0u);
  EXPECT_NE(r.message.find("task \"main\""), std::string::npos) << r.message;
  EXPECT_EQ(g_log, (std::vector<std::string>{"TTFT0@0"}));
}

TEST_F(KernelTest, DelaysWakeInTimeOrderAndTheClockJumps) {
  Kernel k(Quiet());
  std::vector<Kernel::TaskSpec> tasks;
  // name, delay: equal wake times keep the order in which the tasks slept.
  for (auto [name, ms] : std::vector<std::pair<const char*, unsigned>>{
           {"t30", 30}, {"t10", 10}, {"t20a", 20}, {"t20b", 20}, {"long", 3600000}}) {
    std::string n = name;
    unsigned d = ms;
    tasks.push_back({n, 10, [n, d] { _time_delay(d); Log(Stamp(n)); }});
  }
  auto r = k.RunTasks(tasks);
  EXPECT_EQ(r.reason, Stop::AllTasksEnded);
  EXPECT_EQ(g_log, (std::vector<std::string>{"t10@10", "t20a@20", "t20b@20", "t30@30",
                                             "long@3600000"}));
  EXPECT_EQ(r.time_ms, 3600000u);
}

TEST_F(KernelTest, DelayZeroLetsEqualsRunFirst) {
  Kernel k(Quiet());
  k.RunTasks({{"a", 10, [] { Log("a1"); _time_delay(0); Log("a2"); }},
              {"b", 10, [] { Log("b"); }},
              {"low", 11, [] { Log("low"); }}});
  EXPECT_EQ(g_log, (std::vector<std::string>{"a1", "b", "a2", "low"}));
}

// A task that polls in a loop, or yields with zero delays, waiting for what
// an event or another task brings: time passes while it spins, as on a
// board, so the event comes, a more urgent task falls due, the time limit
// ends the run; with nothing due at all, the run stops naming the spinner.
LWSEM_STRUCT g_spin_sem;
volatile bool g_spin_flag;
void PollUntilPosted() {
  while (!_lwsem_poll(&g_spin_sem)) {
  }
  Log(Stamp("got"));
}
TEST_F(KernelTest, PollingAndYieldingLetTimePass) {
  struct Case {
    const char* what;
    std::vector<Kernel::TaskSpec> tasks;
    uint64_t event_ms;  // an event posts the semaphore and sets the flag (0: none)
    Stop reason;
    uint64_t time_ms;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"poll until an event posts", {{"Poller", 9, PollUntilPosted}}, 250,
       Stop::AllTasksEnded, 250, {"got@250"}},
      {"yield until an event sets a flag",
       {{"Yielder", 9, [] {
          while (!g_spin_flag) _time_delay(0);
          Log(Stamp("flag"));
        }},
        {"Equal", 9, [] { for (int i = 0; i < 3; ++i) _time_delay(100); Log(Stamp("equal")); }}},
       330, Stop::AllTasksEnded, 330, {"equal@300", "flag@330"}},
      {"a more urgent task falls due and posts",
       {{"Poller", 9, PollUntilPosted},
        {"Poster", 8, [] { _time_delay(400); Log(Stamp("post")); _lwsem_post(&g_spin_sem); }}},
       0, Stop::AllTasksEnded, 400, {"post@400", "got@400"}},
      {"the time limit comes",
       {{"Poller", 9, PollUntilPosted}, {"Ticker", 8, [] { for (;;) _time_delay(50); }}}, 0,
       Stop::TimeLimit, 1000, {}},
      {"nothing is due", {{"Poller", 9, PollUntilPosted}, {"Low", 10, [] { Log("low ran"); }}}, 0,
       Stop::Deadlock, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    g_spin_flag = false;
    Options o = Quiet();
    o.time_limit_ms = 1000;
    o.watchdog_ms = 0;
    Kernel k(o);
    _lwsem_create(&g_spin_sem, 0);
    if (c.event_ms) k.At(c.event_ms, [] {
      _lwsem_post(&g_spin_sem);
      g_spin_flag = true;
    });
    auto r = k.RunTasks(c.tasks);
    EXPECT_EQ(r.reason, c.reason) << r.message;
    EXPECT_EQ(r.time_ms, c.time_ms);
    EXPECT_EQ(g_log, c.log);
    if (c.reason == Stop::Deadlock) {
      EXPECT_EQ(r.message.find("livelock at 0 ms: task \"Poller\" polls or yields in a loop, and "
                               "nothing is due that could ever change what it finds"),
                0u)
          << r.message;
    }
  }
}

TEST_F(KernelTest, DeadlockNamesEveryTaskAndWhatItWaitsOn) {
  Kernel k(Quiet());
  static LWSEM_STRUCT s1, s2;
  auto r = k.RunTasks({
      {"Alpha", 9, [] {
         _lwsem_create(&s1, 0);
         _lwsem_create(&s2, 0);
         _time_delay(40);
         _lwsem_wait(&s1);
       }},
      {"Beta", 10, [] { _time_delay(50); _lwsem_wait(&s2); }},
      {"Gamma", 11, [] { _task_block(); }},
      {"Done", 12, [] {}},
  });
  EXPECT_EQ(r.reason, Stop::Deadlock);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.time_ms, 50u);
  const std::string& m = r.message;
  EXPECT_NE(m.find("deadlock at 50 ms"), std::string::npos) << m;
  EXPECT_NE(m.find("task \"Alpha\" (id 0x10001, priority 9): waits on lightweight semaphore #1 "
                   "(created by task \"Alpha\" at 0 ms"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("task \"Beta\" (id 0x10002, priority 10): waits on lightweight semaphore #2"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("task \"Gamma\" (id 0x10003, priority 11): blocked for good"), std::string::npos)
      << m;
  EXPECT_EQ(m.find("Done"), std::string::npos) << m;
}

// A producer/consumer scenario with delays, preemption and creation; two runs
// give the same switch trace.
void Scenario() {
  static LWSEM_STRUCT items;
  _lwsem_create(&items, 0);
  static TASK_TEMPLATE_STRUCT consumer = {0, [](uint_32) {
    for (int i = 0; i < 20; ++i) {
      _lwsem_wait(&items);
      Log(Stamp("got"));
    }
    _mqx_exit(7);
  }, 2048, 8, "consumer", 0, 0, 0};
  _task_create(0, 0, reinterpret_cast<uintptr_t>(&consumer));
  for (int i = 0; i < 20; ++i) {
    _time_delay(static_cast<uint_32>(3 + (i * 7) % 11));
    _lwsem_post(&items);
    if (i % 3 == 0) _lwsem_post(&items);
  }
  _task_block();
}

TEST_F(KernelTest, SameScenarioGivesTheSameTrace) {
  std::vector<std::string> traces[2], logs[2];
  int codes[2];
  for (int run = 0; run < 2; ++run) {
    g_log.clear();
    Options o = Quiet();
    o.trace = true;
    Kernel k(o);
    auto r = k.RunTasks({{"producer", 10, Scenario},
                         {"ticker", 9, [] { for (;;) _time_delay(5); }}});
    codes[run] = r.exit_code;
    EXPECT_EQ(r.reason, Stop::Exit);
    traces[run] = k.Trace();
    logs[run] = g_log;
  }
  EXPECT_EQ(codes[0], 7);
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(logs[0].size(), 20u);
  EXPECT_GT(traces[0].size(), 40u);
}

TEST_F(KernelTest, CreateStartsARunTimeTemplateOrAListEntry) {
  static TASK_TEMPLATE_STRUCT list[] = {
      {1, [](uint_32) {
         _mqx_uint prio = 0;
         _task_get_priority(_task_get_id(), &prio);
         Log("boot prio " + std::to_string(prio));
         static TASK_TEMPLATE_STRUCT tpl;
         _mem_zero(&tpl, sizeof tpl);
         tpl.TASK_ADDRESS = [](uint_32 p) { Log("urgent param " + std::to_string(p)); };
         tpl.TASK_STACKSIZE = 2048;
         tpl.TASK_PRIORITY = 8;
         tpl.TASK_NAME = "Urgent";
         tpl.CREATION_PARAMETER = 42;
         _task_id id = _task_create(0, 0, reinterpret_cast<uintptr_t>(&tpl));
         Log(id != MQX_NULL_TASK_ID ? "created" : "failed");  // after the urgent task ran
         _task_create(0, 2, 5);  // index 2 of this list, less urgent: runs later
         Log("after list create");
         EXPECT_EQ(_task_create(0, 77, 0), MQX_NULL_TASK_ID);
       }, 2048, 9, "Boot", MQX_AUTO_START_TASK, 0, 0},
      {2, [](uint_32 p) { Log("listed param " + std::to_string(p)); }, 2048, 11, "Listed", 0, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0}};
  Kernel k(Quiet());
  auto r = k.Run(list);
  EXPECT_EQ(r.reason, Stop::AllTasksEnded);
  EXPECT_EQ(g_log, (std::vector<std::string>{"boot prio 9", "urgent param 42", "created",
                                             "after list create", "listed param 5"}));
}

TEST_F(KernelTest, ExitEndsTheRunWithItsCode) {
  Kernel k(Quiet());
  auto r = k.RunTasks({{"main", 9, [] { _time_delay(25); Log("exit"); _mqx_exit(3); }},
                       {"other", 9, [] { for (;;) { _time_delay(10); Log(Stamp("tick")); } }}});
  EXPECT_EQ(r.reason, Stop::Exit);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.time_ms, 25u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"tick@10", "tick@20", "exit"}));
}

TEST_F(KernelTest, DestroyReleasesWaitersWithAnError) {
  Kernel k(Quiet());
  static LWSEM_STRUCT sem;
  _lwsem_create(&sem, 0);
  k.RunTasks({{"waiter", 9, [] { Log(_lwsem_wait(&sem) == MQX_OK ? "ok" : "error"); }},
              {"killer", 10, [] {
                 EXPECT_EQ(_lwsem_destroy(&sem), MQX_OK);
                 EXPECT_NE(_lwsem_post(&sem), MQX_OK);
                 EXPECT_FALSE(_lwsem_poll(&sem));
               }}});
  EXPECT_EQ(g_log, (std::vector<std::string>{"error"}));
}

TEST_F(KernelTest, EventsRunAtTheirTimeBeforeTasksWakingThen) {
  Kernel k(Quiet());
  static LWSEM_STRUCT sem;
  _lwsem_create(&sem, 0);
  k.At(30, [] { Log(Stamp("event")); _lwsem_post(&sem); });
  k.At(100, [] { Log(Stamp("late event")); });
  auto r = k.RunTasks({{"sleeper", 9, [] { _time_delay(30); Log(Stamp("sleeper")); }},
                       {"waiter", 9, [] { _lwsem_wait(&sem); Log(Stamp("waiter")); }}});
  EXPECT_EQ(r.reason, Stop::AllTasksEnded);
  // The event readies the waiter before the sleeper's wake-up at the same time.
  EXPECT_EQ(g_log, (std::vector<std::string>{"event@30", "waiter@30", "sleeper@30",
                                             "late event@100"}));
}

TEST_F(KernelTest, TimeLimitAndStopEndTheRun) {
  {
    Options o = Quiet();
    o.time_limit_ms = 1000;
    Kernel k(o);
    auto r = k.RunTask([] { for (;;) _time_delay(300); });
    EXPECT_EQ(r.reason, Stop::TimeLimit);
    EXPECT_EQ(r.time_ms, 1000u);
  }
  {
    Kernel k(Quiet());
    k.At(70, [&k] { k.Stop(4); });
    auto r = k.RunTask([] { for (;;) _time_delay(50); });
    EXPECT_EQ(r.reason, Stop::Requested);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.time_ms, 70u);
  }
}

TEST_F(KernelTest, BlockingOutsideATaskIsFatal) {
  Kernel k(Quiet());
  static LWSEM_STRUCT sem;
  _lwsem_create(&sem, 0);
  k.At(5, [] { _lwsem_wait(&sem); });
  auto r = k.RunTask([] { for (;;) _time_delay(10); });
  EXPECT_EQ(r.reason, Stop::Fatal);
  EXPECT_NE(r.message.find("_lwsem_wait would block outside a task"), std::string::npos);
}

TEST_F(KernelTest, HeapAccountingAndLimit) {
  {
    Kernel k(Quiet());
    static void* b;
    k.RunTask([] {
      void* a = _mem_alloc(1000);
      b = _mem_alloc(24);
      EXPECT_EQ(static_cast<unsigned char*>(a)[999], 0);
      _mem_free(a);
      void* c = _mem_alloc(10);
      _mem_free(c);
      EXPECT_EQ(_mem_free(nullptr), MQX_INVALID_POINTER);
    });
    auto h = k.Heap();
    EXPECT_EQ(h.in_use, 24u);
    EXPECT_EQ(h.peak, 1024u);
    EXPECT_EQ(h.allocations, 3u);
    EXPECT_EQ(h.frees, 2u);
    _mem_free(b);  // blocks of tasks may be given back by the test afterwards
    EXPECT_EQ(k.Heap().in_use, 0u);
  }
  {
    Options o = Quiet();
    o.heap_limit = 4096;
    Kernel k(o);
    static void* blocks[10];
    auto r = k.RunTask([] {
      for (int i = 0; i < 10; ++i) {
        blocks[i] = _mem_alloc(1000);
        Log("got " + std::to_string(i));
      }
    }, "Hungry");
    // Past the limit the heap answers NULL, as on the board, and the task
    // goes on.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(blocks[i] == nullptr, i >= 4) << i;
    for (void* p : blocks) _mem_free(p);
    EXPECT_EQ(r.reason, Stop::AllTasksEnded);
    EXPECT_EQ(g_log.size(), 10u);
    EXPECT_EQ(k.Heap().peak, 4000u);
    EXPECT_EQ(k.Heap().allocations, 4u);
  }
}

// A task that waits on a semaphore nobody posts is reported once it has
// waited the likely-deadlock time, whatever else goes on: other tasks that
// wake each other with posts, events that arrive all along. A waiter that a
// task still wakes is not, and one that an event posts is reported only that
// long after the post.
TEST_F(KernelTest, LikelyDeadlockWhenNobodyPostsAWaitersSemaphore) {
  struct Case {
    const char* what;
    uint64_t likely_ms;
    bool posted_by_task;     // a task posts the semaphore every second
    uint64_t event_post_ms;  // an event posts it once (0: none)
    bool busy;               // two tasks wake each other, and events come every 100 ms
    Stop reason;
    uint64_t time_ms;
    const char* waits_since;
  };
  const Case cases[] = {
      {"nobody posts", 60000, false, 0, false, Stop::Deadlock, 90000, "since 30000 ms"},
      {"a task posts", 60000, true, 0, false, Stop::TimeLimit, 300000, ""},
      {"an event posts", 60000, false, 80000, false, Stop::Deadlock, 140000, "since 80000 ms"},
      {"others are busy", 60000, false, 0, true, Stop::Deadlock, 90000, "since 30000 ms"},
      {"report off", 0, false, 0, true, Stop::TimeLimit, 300000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options o = Quiet();
    o.time_limit_ms = 300000;
    o.likely_deadlock_ms = c.likely_ms;
    Kernel k(o);
    static LWSEM_STRUCT sem, ping, pong;
    _lwsem_create(&sem, 0);
    _lwsem_create(&ping, 0);
    _lwsem_create(&pong, 0);
    if (c.event_post_ms) k.At(c.event_post_ms, [] { _lwsem_post(&sem); });
    std::vector<Kernel::TaskSpec> tasks = {
        {"Waiter", 9, [] {
           _time_delay(30000);
           for (;;) _lwsem_wait(&sem);
         }},
        {"Ticker", 10, [] { for (;;) _time_delay(50); }},
    };
    if (c.posted_by_task)
      tasks.push_back({"Poster", 11, [] { for (;;) { _time_delay(1000); _lwsem_post(&sem); } }});
    if (c.busy) {
      tasks.push_back({"Ping", 11, [] { for (;;) { _time_delay(700); _lwsem_post(&pong); _lwsem_wait(&ping); } }});
      tasks.push_back({"Pong", 11, [] { for (;;) { _lwsem_wait(&pong); _lwsem_post(&ping); } }});
      for (uint64_t t = 100; t < 300000; t += 100) k.At(t, [] {});
    }
    auto r = k.RunTasks(tasks);
    EXPECT_EQ(r.reason, c.reason) << r.message;
    EXPECT_EQ(r.time_ms, c.time_ms);
    if (c.reason != Stop::Deadlock) continue;
    EXPECT_EQ(r.message.find("likely deadlock at " + std::to_string(c.time_ms) +
                             " ms: task \"Waiter\" has waited on lightweight semaphore #1 for 60 "
                             "s, and nobody posted it meanwhile"),
              0u)
        << r.message;
    EXPECT_NE(r.message.find(std::string("task \"Waiter\" (id 0x10001, priority 9): waits on "
                                         "lightweight semaphore #1 (created by the board at 0 ms, "
                                         "count 0, 1 waiting) ") +
                             c.waits_since),
              std::string::npos)
        << r.message;
    EXPECT_NE(r.message.find("task \"Ticker\" (id 0x10002, priority 10): in _time_delay until"),
              std::string::npos)
        << r.message;
  }
}

// The firmware's last resort after a failed semaphore call: on the host it
// ends the run and names who gave up.
TEST_F(KernelTest, BoardHaltIsFatalAndNamesItsCaller) {
  Kernel k(Quiet());
  auto r = k.RunTasks({{"Stuck", 9, [] { _time_delay(7); KexBoardHalt("SemWait"); Log("never"); }},
                       {"Other", 10, [] { for (;;) _time_delay(10); }}});
  EXPECT_EQ(r.reason, Stop::Fatal);
  EXPECT_EQ(r.time_ms, 7u);
  EXPECT_EQ(r.message,
            "KexLoopForever called by SemWait in task \"Stuck\": it would spin here for good");
  EXPECT_TRUE(g_log.empty());
}

TEST_F(KernelTest, ConsoleIsCaptured) {
  Kernel k(Quiet());
  k.RunTask([] {
    _io_printf("SD card installed to %s\n", "a:");
    _io_printf("%d   %d   %d\n", -1, 0, 16384);
  });
  EXPECT_EQ(k.Console(), "SD card installed to a:\n-1   0   16384\n");
}

}  // namespace

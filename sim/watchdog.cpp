// The host board's watchdog: one thread watches every running kernel; a task
// that stays on the processor without a kernel call for its kernel's
// watchdog_ms of wall time is stopped by a signal to the thread that runs it,
// and the run ends with Stop::Hung and a message naming the task.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>
#include <vector>

#include "board/status.h"
#include "sim/host.h"

namespace kexsim {
namespace port {

namespace {

constexpr uint64_t kUsPerMs = 1000;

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
    uint32_t beat = 0;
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
    CoreState& s = State(c);
    uint32_t b = c.beat.load();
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
        WriteErr(s.hung_message);
        WriteErr("\n");
        _exit(kExitHung);
      }
      return;
    }
    if (now - w.since < limit) return;
    std::snprintf(s.hung_message, sizeof s.hung_message,
                  "task \"%s\" made no kernel call for %" PRIu64
                  " ms of wall time (at virtual time %" PRIu64 " ms); it is stopped",
                  t->name, static_cast<uint64_t>(c.opt.watchdog_ms), c.ShownNowUs() / kUsPerMs);
    s.hung_beat.store(b);
    s.hung_task.store(t);
    w.fired = true;
    pthread_kill(s.run_thread, SIGURG);
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Watched> watched_;
  std::thread thread_;
};

}  // namespace

void OnWatchdogSignal(int) {
  const ThreadState& th = ThisThread();
  Core* core = th.core;
  Task* t = th.task;
  if (!core || !t) return;
  CoreState& s = State(*core);
  if (t != s.hung_task.load() || core->beat.load() != s.hung_beat.load())
    return;  // the task has moved on meanwhile
  AbandonFromSignal(*core, kexsched::Stop::Hung, kExitHung, s.hung_message);
}

void WatchRun(Core& core) {
  State(core).run_thread = pthread_self();
  if (core.opt.watchdog_ms) Watchdog::Get().Add(&core);
}

void UnwatchRun(Core& core) {
  if (core.opt.watchdog_ms) Watchdog::Get().Remove(&core);
}

}  // namespace port
}  // namespace kexsim

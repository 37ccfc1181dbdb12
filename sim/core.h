// Inside of the host board's kernel (not for firmware or tests: use kernel.h).
#ifndef KEX_SIM_CORE_H
#define KEX_SIM_CORE_H

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/mqx.h"
#include "sim/board.h"
#include "sim/kernel.h"

namespace kexsim {

class Devices;

enum class TaskState { Ready, Running, WaitSem, Delayed, IoWait, Blocked, Done };

struct SemInfo;

struct Task {
  _task_id id = 0;
  std::string name;
  unsigned priority = 0;
  TASK_FPTR entry = nullptr;
  uintptr_t param = 0;
  std::function<void()> body;  // used instead of entry when set
  TaskState state = TaskState::Ready;
  SemInfo* waiting_on = nullptr;
  uint64_t wake_us = 0;
  uint64_t wake_seq = 0;
  _mqx_uint sem_result = MQX_OK;
  std::condition_variable cv;
  pthread_t thread{};
  _mqx_int last_open_error = 0;  // for _io_ferror(NULL)
};

struct SemInfo {
  LWSEM_STRUCT* sem = nullptr;
  int serial = 0;           // creation order, for diagnostics
  std::string creator;      // task (or "board") that created it
  uint64_t created_us = 0;
  std::deque<Task*> waiters;
};

struct Event {
  uint64_t time_us;
  uint64_t seq;
  std::function<void()> fn;
};

struct HeapCounters {
  std::atomic<size_t> in_use{0}, peak{0}, allocations{0}, frees{0};
};

class Core : public std::enable_shared_from_this<Core> {
 public:
  explicit Core(const Options& options, bool standalone);
  ~Core();

  // ---- state guarded by m ----
  mutable std::mutex m;
  std::condition_variable idle_cv;
  Options opt;
  bool standalone;
  const uint64_t gen;  // tells blocks of this core from those of earlier ones
  HeapCounters heap;
  bool started = false;
  Stop stop_reason = Stop::Running;
  int exit_code = 0;
  std::string stop_message;
  uint64_t now_us = 0;
  Task* current = nullptr;
  std::vector<std::unique_ptr<Task>> tasks;
  std::map<unsigned, std::deque<Task*>> ready;
  std::set<std::tuple<uint64_t, uint64_t, Task*>> delayed;
  std::vector<Event> events;  // kept as a heap ordered by (time, seq)
  uint64_t event_seq = 0;
  uint64_t wake_seq = 0;
  std::unordered_set<SemInfo*> sems;
  int sem_serial = 0;
  const TASK_TEMPLATE_STRUCT* boot_list = nullptr;
  std::string console;
  std::vector<std::pair<uint64_t, std::string>> trace;
  std::chrono::steady_clock::time_point wall_base;
  uint64_t virt_base_us = 0;
  std::vector<std::function<void()>> present_hooks;
  _mqx_int open_error_outside = 0;  // _io_fopen's reason outside tasks

  std::unique_ptr<Devices> dev;

  bool stopped() const { return stop_reason != Stop::Running; }

  // ---- scheduling (caller holds m through lk) ----
  Task* NewTask(const char* name, unsigned priority, TASK_FPTR entry, uintptr_t param,
                std::function<void()> body);
  void StartThread(Task* t);
  void MakeReady(Task* t, bool front = false);
  Task* PopReady();
  void DispatchNext();
  void WaitForTurn(Task* self, std::unique_lock<std::mutex>& lk);
  [[noreturn]] void Park(Task* self, std::unique_lock<std::mutex>& lk);
  // The running task gives way: it is already queued or blocked.
  void SwitchAway(Task* self, std::unique_lock<std::mutex>& lk);
  // Preempts self in favour of a more urgent ready task, if there is one.
  void MaybePreempt(Task* self, std::unique_lock<std::mutex>& lk);
  void Sleep(Task* self, uint64_t us, TaskState state, std::unique_lock<std::mutex>& lk);
  void StopLocked(Stop reason, int code, const std::string& message);
  // Fatal error: stops the run; parks the calling task (returns if the caller is
  // not a task).
  void Fatal(const std::string& message, std::unique_lock<std::mutex>& lk);
  std::string DeadlockReport() const;
  std::string Describe(const Task* t) const;
  SemInfo* ValidSem(LWSEM_STRUCT* sem) const;
  Task* FindTask(_task_id id) const;

  // ---- controller ----
  RunResult Control(std::unique_lock<std::mutex>& lk);
  uint64_t WallVirtUs() const;

  void AddTrace(const Task* t);
};

// The core serving the calling thread: its task's kernel, else the active one,
// else the standalone one.
Core& CurrentCore();
// The task running on the calling thread, or nullptr.
Task* CurrentTask();

}  // namespace kexsim

#endif  // KEX_SIM_CORE_H

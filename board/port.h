// The port: what a board supplies so that the kernel (kernel.cpp), the device
// models and the front end in this folder run on it. Everything here is
// declared once and defined by exactly one board folder (sim/ for the Linux
// host, qemu/ for the emulated Cortex-M4, web/ for the browser); a board differs from the others
// only here and in its own start-up and front end. Each item says what the
// board guarantees; the kernel relies on nothing else.
//
// The kernel calls the port from one thread of control at a time per run
// (the thread that called Kernel::Run, its tasks' contexts and its events);
// only Ring and the BoardMutex are used from other threads. Nothing here is
// called from an interrupt.
//
// Besides these, a board links one implementation of each of the front end's
// outputs (frontend/window.h, frontend/gif.h, frontend/png_file.h); a board
// without a window links frontend/window_none.cpp.
#ifndef KEX_BOARD_PORT_H
#define KEX_BOARD_PORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/mqx.h"
#include "board/scheduler.h"

namespace kexsim {

class Core;
struct Task;

// ---- What the kernel gives the port ------------------------------------------

// What the calling thread of control is doing: the core whose run it runs,
// the task running on it (nullptr on a run's idle context and outside runs)
// and how deep it is in the board's own code (KernelScope). The kernel keeps
// the fields; the port only stores them (ThisThread below).
struct ThreadState {
  Core* core = nullptr;
  Task* task = nullptr;
  int board_depth = 0;
};

// The first thing a new task context runs, on its own stack, once the kernel
// has switched to it (ThisThread().task is the task). Never returns.
[[noreturn]] void TaskStarts(Task* t);

// Gives up the running task of core for good from outside its normal flow (a
// stack overrun or a hung task found by a signal handler): the run stops with
// reason, code and message, and the idle context resumes. Never returns.
[[noreturn]] void AbandonRunningTask(Core& core, kexsched::Stop reason, int code,
                                     const char* message);

namespace port {

// ---- Identity -----------------------------------------------------------------

// The name that starts the board's own messages ("kexsim", "kexqemu").
const char* ProgramName();
// What the board is, for its programs' help ("the host board (Linux)").
const char* BoardName();

// ---- Threads of control --------------------------------------------------------

// The calling thread's state: one record per host thread on a board with
// threads, a single record on a board without. Zero-initialised before its
// first use; usable from a signal handler on the thread it belongs to.
ThreadState& ThisThread();

// ---- Contexts -------------------------------------------------------------------

// The board's record of a task's context (its stack and saved registers).
struct Context;
// The board's state for one kernel (the idle context among it).
struct CoreState;

CoreState* NewCoreState(Core& core);
void DeleteCoreState(CoreState* state);

// The stack a task gets that has no template size (one given to the kernel as
// a C++ body); templates give theirs in Task::stack_bytes.
size_t BodyStackBytes();

// Gives t a context (t->context): a stack of its own of at least
// t->stack_bytes, which the board may enlarge for its own needs, and an entry
// that calls TaskStarts(t) the first time the kernel switches to it. false
// when there is no room: the task is then not created.
bool MakeContext(Core& core, Task* t);

// Saves the registers that a called function must keep, and the stack
// pointer, of the running context (task from, or the idle context of core
// when from is nullptr) and resumes to (nullptr: the idle context). Returns
// when a later Switch resumes from, with its registers as they were. The
// kernel has already set ThisThread() for to.
void Switch(Core& core, Task* from, Task* to);

// Like Switch for a context that never resumes (ended or abandoned): its
// registers need not be saved. Does not return.
[[noreturn]] void Leave(Core& core, Task* from, Task* to);

// Gives back the stack of t (it ended, or its kernel goes away); called from
// another context than t's own. The record stays for DeleteContext.
void FreeContext(Core& core, Task* t);
// Deletes the record itself (when the kernel deletes its task).
void DeleteContext(Context* context);

// true: a kernel whose run left tasks suspended is never deleted, so that
// what those tasks hold stays reachable (a leak checker then reports nothing,
// and nothing left on a suspended stack points into freed memory).
bool KeepsAbandonedRuns();

// ---- Runs -----------------------------------------------------------------------

// Called on the thread of the run before the first switch (RunStarts) and
// after the last one (RunEnds): a board installs its fault handlers, starts
// watching for hung tasks, prints its figures.
void RunStarts(Core& core);
void RunEnds(Core& core);

// The running task t enters or leaves the board's own code (the kernel, the
// device models, the console): a board that counts what tasks execute stops
// and resumes counting here.
void BoardCodeEnters(Task* t);
void BoardCodeLeaves(Task* t);

// A frame was presented (the count of frames so far).
void FramePresented(Core& core, uint64_t frame);

// ---- Time -----------------------------------------------------------------------

// A wall clock in microseconds that never goes backwards and advances while
// the processor works. Virtual time follows it in real-time runs.
uint64_t WallUs();

// Waits until WallUs() reaches wall_us or until Ring(core) is called,
// whichever comes first; true when it was rung (a ring that came before the
// wait also counts). A board without a wall clock to follow returns false at
// once: virtual time then jumps.
bool WaitUntil(Core& core, uint64_t wall_us);
// From any thread: something arrived from outside for core (an injected
// event, a stop request); wakes WaitUntil.
void Ring(Core& core);

// ---- Stops ----------------------------------------------------------------------

// Runs work(arg) (an event of the board) so that UnwindEvent, called from
// within it, ends the work at once and returns here.
void RunUnwindable(void (*work)(void* arg), void* arg);
// Ends the innermost RunUnwindable's work (_mqx_exit from an event).
[[noreturn]] void UnwindEvent();
// Ends the program with status code (standard output flushed).
[[noreturn]] void Exit(int code);
// Ends the program at once after a fault that no run can report (its message
// already printed).
[[noreturn]] void Abort();

// ---- The heap -------------------------------------------------------------------
//
// _mem_alloc takes its blocks from the C library's calloc and puts the
// kernel's header (kernel.cpp: size, mark, owner) before each. A board's
// calloc returns memory aligned for any type (std::max_align_t) and zeroed,
// and NULL for a request it cannot meet (it never ends the program); the
// header keeps that alignment for the block after it.

}  // namespace port

// ---- Locks for state another host thread reads -----------------------------------

// A lock for state that another host thread (a window) may read. A board
// without threads makes it free.
class BoardMutex {
 public:
  BoardMutex();
  ~BoardMutex();
  BoardMutex(const BoardMutex&) = delete;
  BoardMutex& operator=(const BoardMutex&) = delete;
  void lock();
  void unlock();

 private:
  void* impl_;
};

class BoardLock {
 public:
  explicit BoardLock(BoardMutex& m) : m_(m) { m_.lock(); }
  ~BoardLock() { m_.unlock(); }
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

 private:
  BoardMutex& m_;
};

// ---- Files of the host: the SD card folder, scripts ------------------------------
//
// The card's files are reached through these two questions alone, so that
// every board refuses the same paths for the same reasons (board/io.cpp
// decides): a card folder that is no folder, a file that is not a regular
// file (a folder, a pipe, a device), a link that leads out of the card folder.

// What path names, links followed. A link that leads nowhere is Other.
enum class HostPathKind { Missing, Folder, File, Other };
HostPathKind HostKindOf(const std::string& path);
// TRUE when path exists and its real location (links followed) is folder
// itself or lies inside it.
bool HostInside(const std::string& folder, const std::string& path);
// The size of the open file, or -1.
long HostFileSize(std::FILE* fp);

}  // namespace kexsim

#endif  // KEX_BOARD_PORT_H

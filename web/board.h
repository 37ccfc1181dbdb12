// The browser board's records behind the port (board/port.h), shared by its
// files: a task's context (an Emscripten fiber over Asyncify, with a C stack
// and an unwind stack of its own), the state it keeps for each kernel, the
// page's way into the board, and the board's clock modes.
#ifndef KEX_WEB_BOARD_H
#define KEX_WEB_BOARD_H

#include <emscripten/fiber.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/core.h"
#include "board/port.h"

namespace kexsim {
namespace port {

// A task's context, or the idle context of a run (the one that called
// Kernel::Run, whose stacks are the program's own).
struct Context {
  emscripten_fiber_t fiber;
  char* block = nullptr;       // the allocation: the red zone, the C stack, the unwind stack
  uint32_t* stack = nullptr;   // lowest word of the C stack: the guard words
  size_t stack_size = 0;
  size_t unwind_size = 0;
};

// The C stack a task gets for the stack_bytes its template asks for: a
// template's size is the Cortex-M4's, where every local lives; here most
// locals are WebAssembly locals, kept on the unwind stack while the task is
// switched out. Room is added for the C library's calls made on it
// (formatted output, files). Its lowest kStackGuardWords words are a guard,
// and so are the kRedZoneBytes below it: an overrun is found at the next
// switch before it reaches other memory.
constexpr size_t CStackBytes(size_t stack_bytes) {
  return (stack_bytes * 2 + 16 * 1024 + 15) & ~static_cast<size_t>(15);
}
constexpr size_t kStackGuardWords = 16;
constexpr size_t kRedZoneBytes = 1024;

struct CoreState {
  Context idle;
  std::vector<char> idle_unwind;  // where the idle context's frames go while a task runs
  bool rung = false;              // something came from outside since the last wait
  bool waiting = false;           // the run waits in WaitUntil (the page has its turn)
};

inline CoreState& State(Core& core) { return *core.port; }

// Makes the calling context the idle context of core's run (RunStarts).
void InitIdleContext(Core& core);

// Checks the guard words of t's C stack; a task that overran them stops the
// program with its name.
void CheckGuard(const Task* t);

}  // namespace port
}  // namespace kexsim

namespace kexweb {

// Marks a call from the page (an input event, a question, a stop) while the
// run waits: the kernel sees it as another thread of control, as it sees
// the window's thread on the host.
class FromPage {
 public:
  FromPage();
  ~FromPage();
  FromPage(const FromPage&) = delete;
  FromPage& operator=(const FromPage&) = delete;
};

// The board's clock. Paced (the default): the wall clock of the page,
// which virtual time follows in a real-time run. Fast: the clock jumps to
// every wake-up the kernel waits for, so virtual time goes as fast as the
// processor allows. In both, a run that waits gives the page its turn at
// least every kTurnEveryMs of real time, so that it stays responsive and
// shows the frames.
void SetFastClock(bool fast);
bool FastClock();
constexpr double kTurnEveryMs = 25;

// The panel's 0xAARRGGBB pixels as the bytes of a canvas (R, G, B, 255).
void ToRgba(const std::vector<uint32_t>& pixels, uint8_t* rgba);

}  // namespace kexweb

#endif  // KEX_WEB_BOARD_H

// Task contexts of the browser board. WebAssembly cannot switch stacks by
// itself: every task is an Emscripten fiber, whose switch unwinds the
// running call chain into the context's unwind stack and rewinds the other
// one's (Asyncify). Each task has a C stack of its own for what does not
// live in WebAssembly locals (arrays, objects whose address is taken), with
// guard words at its lowest addresses and in a red zone below it that every
// switch checks: a task that overran its stack stops the program with its
// name.
#include <cstdio>
#include <cstdlib>

#include "web/board.h"

namespace kexsim {
namespace port {

namespace {

// Where a switched-out context keeps its call chain's WebAssembly locals: the
// demo's scripts keep at most 444 bytes there (measured in the tour, a maze
// won and a drawn Connect Four).
constexpr size_t kUnwindBytes = 16 * 1024;
constexpr size_t kIdleUnwindBytes = 64 * 1024;

constexpr uint32_t kStackGuard = 0x4B535447u;  // "KSTG"

Context* Of(Core& core, Task* t) { return t ? t->context : &State(core).idle; }

void FiberMain(void* arg) { TaskStarts(static_cast<Task*>(arg)); }

}  // namespace

void CheckGuard(const Task* t) {
  if (!t || !t->context || !t->context->stack) return;
  // The red zone below the stack, then the stack's own lowest words.
  const uint32_t* zone = reinterpret_cast<const uint32_t*>(t->context->block);
  for (size_t i = 0; i < kRedZoneBytes / 4 + kStackGuardWords; ++i) {
    if (zone[i] != kStackGuard) {
      std::fprintf(stderr,
                   "kexweb: fatal: task \"%s\" overran its stack of %zu bytes (%zu asked for)\n",
                   t->name, t->context->stack_size, t->stack_bytes);
      std::fflush(stderr);
      std::abort();
    }
  }
}

size_t BodyStackBytes() { return 16 * 1024; }

bool MakeContext(Core&, Task* t) {
  KernelScope scope;
  const size_t stack = CStackBytes(t->stack_bytes);
  char* block = static_cast<char*>(std::malloc(kRedZoneBytes + stack + kUnwindBytes));
  if (!block) return false;
  if (!t->context) t->context = new Context();
  Context& c = *t->context;
  c.block = block;
  c.stack = reinterpret_cast<uint32_t*>(block + kRedZoneBytes);
  c.stack_size = stack;
  c.unwind_size = kUnwindBytes;
  uint32_t* zone = reinterpret_cast<uint32_t*>(block);
  for (size_t i = 0; i < kRedZoneBytes / 4 + kStackGuardWords; ++i) zone[i] = kStackGuard;
  char* lowest = block + kRedZoneBytes;
  emscripten_fiber_init(&c.fiber, FiberMain, t, lowest, stack, lowest + stack, kUnwindBytes);
  return true;
}

void FreeContext(Core&, Task* t) {
  if (!t->context || !t->context->block) return;
  std::free(t->context->block);
  t->context->block = nullptr;
  t->context->stack = nullptr;
}

void DeleteContext(Context* context) { delete context; }

// The idle context is the one that runs the kernel: the caller of
// Kernel::Run, on the program's own stack.
void InitIdleContext(Core& core) {
  CoreState& s = State(core);
  s.idle_unwind.resize(kIdleUnwindBytes);
  emscripten_fiber_init_from_current_context(&s.idle.fiber, s.idle_unwind.data(),
                                             s.idle_unwind.size());
}

void Switch(Core& core, Task* from, Task* to) {
  CheckGuard(from);
  CheckGuard(to);
  emscripten_fiber_swap(&Of(core, from)->fiber, &Of(core, to)->fiber);
}

void Leave(Core& core, Task* from, Task* to) {
  Switch(core, from, to);
  std::abort();  // an ended context is never resumed
}

}  // namespace port
}  // namespace kexsim

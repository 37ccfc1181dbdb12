// Task contexts of the browser board. WebAssembly cannot switch stacks by
// itself: every task is an Emscripten fiber, whose switch unwinds the
// running call chain into the context's unwind stack and rewinds the other
// one's (Asyncify). Each task has a C stack of its own for what does not
// live in WebAssembly locals (arrays, objects whose address is taken), with
// guard words at its lowest addresses that every switch checks: a task that
// overran its stack stops the program with its name.
#include <cstdio>
#include <cstdlib>

#include "web/board.h"

namespace kexsim {
namespace port {

namespace {

// What a template asks for is sized for the Cortex-M4's stack, where every
// local lives; here most locals are WebAssembly locals, kept on the unwind
// stack while the task is switched out. Both stacks get room for the C
// library's calls made on them (formatted output, files).
constexpr size_t kStackFactor = 2;
constexpr size_t kStackMargin = 16 * 1024;
constexpr size_t kUnwindBytes = 64 * 1024;
constexpr size_t kIdleUnwindBytes = 64 * 1024;

constexpr uint32_t kStackGuard = 0x4B535447u;  // "KSTG"
constexpr size_t kGuardWords = 16;             // the lowest 64 bytes of a C stack

Context* Of(Core& core, Task* t) { return t ? t->context : &State(core).idle; }

void FiberMain(void* arg) { TaskStarts(static_cast<Task*>(arg)); }

}  // namespace

void CheckGuard(const Task* t) {
  if (!t || !t->context || !t->context->stack) return;
  for (size_t i = 0; i < kGuardWords; ++i) {
    if (t->context->stack[i] != kStackGuard) {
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
  size_t stack = (t->stack_bytes * kStackFactor + kStackMargin + 15) & ~static_cast<size_t>(15);
  char* block = static_cast<char*>(std::malloc(stack + kUnwindBytes));
  if (!block) return false;
  if (!t->context) t->context = new Context();
  Context& c = *t->context;
  c.block = block;
  c.stack = reinterpret_cast<uint32_t*>(block);
  c.stack_size = stack;
  c.unwind_size = kUnwindBytes;
  for (size_t i = 0; i < kGuardWords; ++i) c.stack[i] = kStackGuard;
  emscripten_fiber_init(&c.fiber, FiberMain, t, block, stack, block + stack, kUnwindBytes);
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

// Inside of the bare-metal Cortex-M4 board (qemu/): semihosting, the
// instruction counter, task contexts and the board's reports.
#ifndef KEX_QEMU_BOARD_H
#define KEX_QEMU_BOARD_H

#include <cstddef>
#include <cstdint>

namespace kexqemu {

// Below each task's stack lies a guard of this many bytes (a power of two,
// the guard aligned to it) that the memory protection unit keeps from every
// access while the task runs: more than the largest frame the firmware and the
// board may make (the build refuses larger ones), so that no frame can reach
// past it. A task that touches it stops the run with its name.
constexpr size_t kStackGuardBytes = 4096;

// The exception handlers' business with tasks (port.cpp). Each is called in
// handler mode with exc_return (the handler's lr); a non-null result is the
// process stack pointer of a frame that returns to thread mode in a function
// that ends the run, giving up the running task (the handler then returns
// with 0xFFFFFFFD); nullptr: return as usual.
uint32_t* FaultInTask(uint32_t exc_return, const uint32_t* frame);
uint32_t* WatchdogTick(uint32_t exc_return);

// One semihosting call (operation op, argument block arg); the host's result.
uintptr_t Semihost(uint32_t op, uintptr_t arg);
// Instructions executed since reset (QEMU's instruction counting must be on).
uint64_t Instructions();
// Ends the run with the status code; does not return.
[[noreturn]] void HostExit(int code);

// ---- Contexts ------------------------------------------------------------------

// Saves the callee-saved core and floating-point registers of the caller on
// its stack, stores its stack pointer in *save_sp and resumes the context
// whose stack pointer is load_sp.
extern "C" void KexContextSwitch(uint32_t** save_sp, uint32_t* load_sp);
// Prepares a stack (lowest address base, size bytes) so that switching to
// the returned stack pointer calls entry() on it; entry must not return.
uint32_t* KexContextMake(void* base, size_t size, void (*entry)(void));

}  // namespace kexqemu

#endif  // KEX_QEMU_BOARD_H

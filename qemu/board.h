// Inside of the bare-metal Cortex-M4 board (qemu/): semihosting, the
// instruction counter, task contexts and the board's reports.
#ifndef KEX_QEMU_BOARD_H
#define KEX_QEMU_BOARD_H

#include <cstddef>
#include <cstdint>

namespace kexqemu {

// Exit statuses beyond kexsim's: a processor fault, a task that overran its stack.
constexpr int kExitFault = 5;
constexpr int kExitStackOverrun = 6;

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

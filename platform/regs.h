// Memory-mapped hardware registers (LCD controller, clock gates, pin
// multiplexers, memory protection unit, system-bus cache).
//
// KexRegRead / KexRegWrite access the 32-bit register at a K70 address. On
// the board they are plain volatile accesses; on a Linux host, and on the
// emulated Cortex-M4 board (built with KEX_REGISTER_MODELS), they go to the
// register bus of the device models in sim/, where a register that holds an
// address (e.g. the LCD controller's screen start address) keeps the full
// host pointer, so values are uintptr_t: an address written is read back whole.
#ifndef KEX_PLATFORM_REGS_H
#define KEX_PLATFORM_REGS_H

#include <stdint.h>

#if defined(__arm__) && !defined(__linux__) && !defined(KEX_REGISTER_MODELS)

static inline uintptr_t KexRegRead(uint32_t addr) {
  return *(volatile uint32_t*)(uintptr_t)addr;
}
static inline void KexRegWrite(uint32_t addr, uintptr_t value) {
  *(volatile uint32_t*)(uintptr_t)addr = (uint32_t)value;
}

#else

#ifdef __cplusplus
extern "C" {
#endif
// The value of the register at addr (a register the model does not know reads 0
// and is reported).
uintptr_t KexRegRead(uint32_t addr);
// Writes value to the register at addr, with the register's side effects.
void KexRegWrite(uint32_t addr, uintptr_t value);
#ifdef __cplusplus
}
#endif

#endif

// Read-modify-write helpers.
static inline void KexRegSetBits(uint32_t addr, uintptr_t bits) {
  KexRegWrite(addr, KexRegRead(addr) | bits);
}
static inline void KexRegClearBits(uint32_t addr, uintptr_t bits) {
  KexRegWrite(addr, KexRegRead(addr) & ~bits);
}

#endif  // KEX_PLATFORM_REGS_H

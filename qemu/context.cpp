// Task contexts of the Cortex-M4. Switches happen only inside kernel calls,
// which are ordinary function calls, so a switch saves what the procedure
// call standard asks a callee to keep: r4-r11, the return address, s16-s31
// and the floating-point status and control register.
#include <cstring>

#include "qemu/board.h"

// Frame on a stack, lowest address first:
//   FPSCR, s16..s31, r4..r11, lr     (26 words, 104 bytes)
asm(R"(
  .syntax unified
  .thumb
  .text
  .global KexContextSwitch
  .type KexContextSwitch, %function
  .thumb_func
KexContextSwitch:
  push {r4-r11, lr}
  vpush {s16-s31}
  vmrs r2, fpscr
  push {r2}
  str sp, [r0]
  mov sp, r1
  pop {r2}
  vmsr fpscr, r2
  vpop {s16-s31}
  pop {r4-r11, pc}
  .size KexContextSwitch, .-KexContextSwitch
)");

namespace kexqemu {

uint32_t* KexContextMake(void* base, size_t size, void (*entry)(void)) {
  uintptr_t top = (reinterpret_cast<uintptr_t>(base) + size) & ~static_cast<uintptr_t>(7);
  uint32_t* sp = reinterpret_cast<uint32_t*>(top) - 26;
  std::memset(sp, 0, 26 * sizeof(uint32_t));
  sp[25] = reinterpret_cast<uint32_t>(entry) | 1u;  // lr: Thumb state
  return sp;
}

}  // namespace kexqemu

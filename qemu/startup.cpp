// Start-up of the bare-metal image: vector table, reset handler, fault
// handlers, semihosting calls and the instruction counter. Thread mode (the
// board's code and every task) runs on the process stack pointer, from the
// main stack on; the exception handlers run on the main stack pointer, on a
// stack of their own, so that a handler still runs when a task's stack is
// used up.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qemu/board.h"

extern "C" {
extern uint32_t __data_start, __data_end, __data_load, __bss_start__, __bss_end__;
extern uint32_t __main_stack_top, __handler_stack_top;
void __libc_init_array(void);
void initialise_monitor_handles(void);
int main(int argc, char** argv);
void KexResetHandler(void);
void KexReset(void);
void KexFaultHandler(void);
void KexSysTickHandler(void);
void KexIgnoredHandler(void);
// The C library's constructors call these; the image has nothing to add.
void _init(void) {}
void _fini(void) {}
// The handle of this image for destructors registered at exit.
void* __dso_handle = &__dso_handle;
extern char __heap_start, __heap_end;

// The C library's heap grows through the external memory (task stacks live
// in it too, so the library's own check against the stack pointer would not do).
void* _sbrk(ptrdiff_t increment) {
  static char* brk = &__heap_start;
  if (increment > &__heap_end - brk) {
    errno = ENOMEM;
    return reinterpret_cast<void*>(-1);
  }
  char* old = brk;
  brk += increment;
  return old;
}
}

namespace {
constexpr uint32_t kCpacr = 0xE000ED88;
constexpr uint32_t kSysTickCtrl = 0xE000E010;
constexpr uint32_t kSysTickLoad = 0xE000E014;
constexpr uint32_t kSysTickVal = 0xE000E018;
constexpr uint32_t kSysTickReload = 0x00FFFFFF;

volatile uint32_t& Reg(uint32_t a) { return *reinterpret_cast<volatile uint32_t*>(a); }

volatile uint32_t g_tick_wraps = 0;

char g_cmdline[1024];
char* g_argv[64];
}  // namespace

typedef void (*Vector)(void);

// Vector table: initial stack pointer, then the exception handlers.
extern "C" __attribute__((section(".vectors"), used)) const Vector kex_vectors[16] = {
    reinterpret_cast<Vector>(&__handler_stack_top),
    KexResetHandler,
    KexFaultHandler,    // NMI
    KexFaultHandler,    // hard fault
    KexFaultHandler,    // memory management fault
    KexFaultHandler,    // bus fault
    KexFaultHandler,    // usage fault
    nullptr, nullptr, nullptr, nullptr,
    KexIgnoredHandler,  // SVCall
    KexIgnoredHandler,  // debug monitor
    nullptr,
    KexIgnoredHandler,  // PendSV
    KexSysTickHandler,
};

namespace kexqemu {

uintptr_t Semihost(uint32_t op, uintptr_t arg) {
  register uintptr_t r0 asm("r0") = op;
  register uintptr_t r1 asm("r1") = arg;
  asm volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
  return r0;
}

uint64_t Instructions() {
  // SysTick counts the processor clock (25 MHz) down; QEMU's instruction
  // counting (-icount shift=0) runs one instruction per nanosecond, so one
  // tick is 40 instructions.
  uint32_t wraps, val;
  do {
    wraps = g_tick_wraps;
    val = Reg(kSysTickVal);
  } while (wraps != g_tick_wraps);
  uint64_t ticks = static_cast<uint64_t>(wraps) * (kSysTickReload + 1ull) + (kSysTickReload - val);
  return ticks * 40;
}

[[noreturn]] void HostExit(int code) {
  // The extended exit call carries the status to the host (ADP_Stopped_ApplicationExit).
  uint32_t block[2] = {0x20026u, static_cast<uint32_t>(code)};
  Semihost(0x20, reinterpret_cast<uintptr_t>(block));
  Semihost(0x18, 0x20026u);
  for (;;) {
  }
}

}  // namespace kexqemu

extern "C" void KexIgnoredHandler(void) {}

extern "C" __attribute__((used)) uint32_t* KexTick(uint32_t exc_return) {
  g_tick_wraps = g_tick_wraps + 1;
  return kexqemu::WatchdogTick(exc_return);
}

extern "C" __attribute__((used)) uint32_t* KexFault(uint32_t exc_return, const uint32_t* frame) {
  return kexqemu::FaultInTask(exc_return, frame);
}

// Both handlers may end with a new process stack for the return to thread
// mode (see qemu/board.h): then it returns there with 0xFFFFFFFD, into a
// frame without floating-point state.
extern "C" __attribute__((naked)) void KexSysTickHandler(void) {
  asm volatile(
      "push {r4, lr}\n"
      "mov r0, lr\n"
      "bl KexTick\n"
      "pop {r4, lr}\n"
      "cbz r0, 1f\n"
      "msr psp, r0\n"
      "mvn lr, #2\n"  // 0xFFFFFFFD
      "1: bx lr\n");
}

// The stacked frame (main or process stack) goes with exc_return.
extern "C" __attribute__((naked)) void KexFaultHandler(void) {
  asm volatile(
      "push {r4, lr}\n"
      "mov r0, lr\n"
      "tst lr, #4\n"
      "ite eq\n"
      "mrseq r1, msp\n"
      "mrsne r1, psp\n"
      "it eq\n"
      "addeq r1, r1, #8\n"  // the main stack holds the two words pushed here too
      "bl KexFault\n"
      "pop {r4, lr}\n"
      "msr psp, r0\n"
      "mvn lr, #2\n"  // 0xFFFFFFFD
      "bx lr\n");
}

// Thread mode moves to the process stack pointer (on the main stack); the
// main stack pointer keeps the handlers' stack it starts with.
extern "C" __attribute__((naked, noreturn)) void KexResetHandler(void) {
  asm volatile(
      "ldr r0, =__main_stack_top\n"
      "msr psp, r0\n"
      "movs r0, #2\n"
      "msr control, r0\n"
      "isb\n"
      "b KexReset\n");
}

extern "C" __attribute__((noreturn, used)) void KexReset(void) {
  uint32_t* src = &__data_load;
  for (uint32_t* dst = &__data_start; dst < &__data_end;) *dst++ = *src++;
  for (uint32_t* dst = &__bss_start__; dst < &__bss_end__;) *dst++ = 0;
  // Full access to the floating-point unit (CP10, CP11).
  Reg(kCpacr) = Reg(kCpacr) | (0xFu << 20);
  asm volatile("dsb\n isb" ::: "memory");
  // Bus, memory management and usage faults get their own report.
  Reg(0xE000ED24) = Reg(0xE000ED24) | (7u << 16);
  Reg(kSysTickLoad) = kSysTickReload;
  Reg(kSysTickVal) = 0;
  Reg(kSysTickCtrl) = 7;  // processor clock, interrupt on wrap, on
  initialise_monitor_handles();
  __libc_init_array();

  // The command line from the host: program name first, words after.
  uint32_t block[2] = {reinterpret_cast<uintptr_t>(g_cmdline), sizeof g_cmdline - 1};
  int argc = 0;
  g_argv[argc++] = const_cast<char*>("kexqemu");
  if (kexqemu::Semihost(0x15, reinterpret_cast<uintptr_t>(block)) == 0) {
    g_cmdline[block[1]] = 0;
    char* p = g_cmdline;
    bool first = true;
    while (*p && argc < 63) {
      while (*p == ' ') *p++ = 0;
      if (!*p) break;
      if (first) {
        first = false;  // the image's own name
      } else {
        g_argv[argc++] = p;
      }
      while (*p && *p != ' ') ++p;
    }
  }
  g_argv[argc] = nullptr;
  int rc = main(argc, g_argv);
  std::fflush(stdout);
  std::fflush(stderr);
  kexqemu::HostExit(rc);
}

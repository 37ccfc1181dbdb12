// Self-tests of the board that need the processor: the context switch keeps
// what a called function must keep (r4-r11, s16-s31, the FPSCR); a task that
// overruns its stack, step by step or with one large frame, a task that
// makes no kernel call and a task that makes the processor fault each stop
// the run with its name while the others go on to the end of the run.
#include <cstdio>
#include <cstring>

#include "platform/mqx.h"
#include "qemu/report.h"
#include "board/frontend/session.h"
#include "board/kernel.h"

// Fills r4-r11, s16-s31 and the FPSCR's rounding mode from seed, gives way
// (_time_delay(ms): other tasks run and fill the same registers with their
// own values), then stores r4-r11, s16-s31 and the FPSCR into out[25].
extern "C" void KexRegisterRoundTrip(uint32_t seed, uint32_t ms, uint32_t* out);
asm(R"(
  .syntax unified
  .thumb
  .text
  .global KexRegisterRoundTrip
  .type KexRegisterRoundTrip, %function
  .thumb_func
KexRegisterRoundTrip:
  push {r4-r11, lr}
  vpush {s16-s31}
  sub sp, sp, #4
  str r2, [sp]
  mov r4, r0
  add r5, r0, #1
  add r6, r0, #2
  add r7, r0, #3
  add r8, r0, #4
  add r9, r0, #5
  add r10, r0, #6
  add r11, r0, #7
  vmov s16, s17, r4, r5
  vmov s18, s19, r6, r7
  vmov s20, s21, r8, r9
  vmov s22, s23, r10, r11
  vmov s24, s25, r11, r10
  vmov s26, s27, r9, r8
  vmov s28, s29, r7, r6
  vmov s30, s31, r5, r4
  vmrs r3, fpscr
  bic r3, r3, #0x00C00000
  and r2, r0, #3
  orr r3, r3, r2, lsl #22
  vmsr fpscr, r3
  mov r0, r1
  bl _time_delay
  ldr r0, [sp]
  stmia r0!, {r4-r11}
  vstmia r0!, {s16-s31}
  vmrs r1, fpscr
  str r1, [r0]
  bic r1, r1, #0x00C00000
  vmsr fpscr, r1
  add sp, sp, #4
  vpop {s16-s31}
  pop {r4-r11, pc}
  .size KexRegisterRoundTrip, .-KexRegisterRoundTrip
)");

namespace {

int g_round_trips = 0;
int g_changed = 0;

void RoundTripTask(uint_32 param) {
  for (uint32_t k = 0; k < 20; ++k) {
    uint32_t seed = param * 0x01000000u + k * 16;
    uint32_t out[25];
    KexRegisterRoundTrip(seed, 1 + param % 3, out);
    uint32_t want[25];
    for (uint32_t i = 0; i < 8; ++i) want[i] = seed + i;                   // r4-r11
    for (uint32_t i = 0; i < 8; ++i) want[8 + i] = seed + i;               // s16-s23
    for (uint32_t i = 0; i < 8; ++i) want[16 + i] = seed + 7 - i;          // s24-s31
    for (int i = 0; i < 24; ++i)
      if (out[i] != want[i]) ++g_changed;
    if (((out[24] >> 22) & 3) != (seed & 3)) ++g_changed;                  // rounding mode
    ++g_round_trips;
  }
}

void OverseerTask(uint_32) {
  // The three round-trip tasks are more urgent; this one waits them out.
  _time_delay(1000);
  _io_printf("context: %d round trips, %d registers changed\n", g_round_trips, g_changed);
  _mqx_exit(g_round_trips == 60 && g_changed == 0 ? 0 : 1);
}

TASK_TEMPLATE_STRUCT g_context_list[] = {
    {1, RoundTripTask, 1024, 8, "RoundTripA", MQX_AUTO_START_TASK, 1, 0},
    {2, RoundTripTask, 1024, 8, "RoundTripB", MQX_AUTO_START_TASK, 2, 0},
    {3, RoundTripTask, 1024, 9, "RoundTripC", MQX_AUTO_START_TASK, 3, 0},
    {4, OverseerTask, 1024, 10, "Overseer", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// Uses about bytes of stack, then gives way, which lets the kernel check the
// task's guard words.
int Deep(int bytes) {
  volatile char frame[128];
  for (int i = 0; i < static_cast<int>(sizeof frame); ++i) frame[i] = static_cast<char>(bytes);
  if (bytes > 0) return Deep(bytes - static_cast<int>(sizeof frame)) + frame[0];
  _time_delay(1);
  return frame[0];
}

void OverrunTask(uint_32) {
  Deep(256);  // well inside the stack
  _io_printf("Overrun: within its stack\n");
  Deep(640);  // a little more than the stack
  _io_printf("Overrun: not stopped\n");
  _mqx_exit(0);
}

// One frame far larger than the stack: its lowest bytes lie below the stack
// and past any guard words, where the neighbouring task's stack is.
__attribute__((noinline)) int Large(int seed) {
  volatile char buffer[2800];
  for (int i = 0; i < static_cast<int>(sizeof buffer); ++i) buffer[i] = static_cast<char>(seed + i);
  _time_delay(1);
  return buffer[seed % sizeof buffer];
}

void LargeFrameTask(uint_32) {
  _time_delay(5);  // the neighbour waits with its registers on its stack
  _io_printf("Overrun: %d\n", Large(3));
  _io_printf("Overrun: not stopped\n");
  _mqx_exit(0);
}

// A neighbour whose saved registers a stray frame would overwrite, and who
// says so when it resumes whole.
void NeighbourTask(uint_32) {
  for (int i = 0; i < 3; ++i) _time_delay(10);
  _io_printf("Neighbour: resumed whole\n");
}

TASK_TEMPLATE_STRUCT g_overrun_lists[2][3] = {
    {{1, OverrunTask, 1024, 9, "Overrun", MQX_AUTO_START_TASK, 0, 0},
     {2, NeighbourTask, 1024, 10, "Neighbour", MQX_AUTO_START_TASK, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {{1, NeighbourTask, 1024, 10, "Neighbour", MQX_AUTO_START_TASK, 0, 0},
     {2, LargeFrameTask, 1024, 9, "Overrun", MQX_AUTO_START_TASK, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}},
};

// A task that stops making kernel calls, beside one that goes on.
volatile uint32_t g_spins = 0;
TASK_TEMPLATE_STRUCT g_hang_list[] = {
    {1, [](uint_32) { _time_delay(25); for (;;) g_spins = g_spins + 1; }, 1024, 9, "Spinner",
     MQX_AUTO_START_TASK, 0, 0},
    {2, [](uint_32) { for (;;) _time_delay(10); }, 1024, 10, "Ticker", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// A task that writes where no memory answers.
TASK_TEMPLATE_STRUCT g_fault_list[] = {
    {1, [](uint_32) {
       _time_delay(7);
       *reinterpret_cast<volatile uint32_t*>(0xF0000000u) = 1;
       _io_printf("Fault: not stopped\n");
     }, 1024, 9, "Faulty", MQX_AUTO_START_TASK, 0, 0},
    {2, [](uint_32) { for (;;) _time_delay(10); }, 1024, 10, "Ticker", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// Runs a list as kexqemu runs the demo: its status, why on standard error.
int RunList(const TASK_TEMPLATE_STRUCT* list, uint64_t watchdog_ms = 0) {
  kexsim::Options o;
  o.watchdog_ms = watchdog_ms;
  o.time_limit_ms = 60000;
  kexsim::Kernel k(o);
  return kexsim::ExitStatusOf(k.Run(list));
}

}  // namespace

namespace kexqemu {
int ContextTest() { return RunList(g_context_list); }
int OverrunTest(bool large_frame) { return RunList(g_overrun_lists[large_frame ? 1 : 0]); }
int HangTest(uint64_t watchdog_ms) { return RunList(g_hang_list, watchdog_ms); }
int FaultTest() { return RunList(g_fault_list); }
}  // namespace kexqemu

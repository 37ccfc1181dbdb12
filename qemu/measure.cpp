// Instruction counts of single operations on the Cortex-M4, measured inside
// one task (no switch happens in between, so the count is the operation's;
// the device models' share, e.g. the copy of a presented frame, is not).
#include <cstdio>
#include <cstring>

#include "gamelib/GameLib.h"
#include "qemu/board.h"
#include "qemu/report.h"
#include "screendrv/K70_TWRLCDScreen.h"
#include "sim/kernel.h"

namespace kexqemu {

namespace {

class MeasuredScreen : public K70_TWRLCDScreen {
 public:
  MeasuredScreen() : K70_TWRLCDScreen(KexRect(0, 0, 479, 271)) {}
  using K70_TWRLCDScreen::MemoryToScreen;
};

void Print(const char* what, uint64_t instructions) {
  std::printf("kexqemu: measure %-34s %12s instructions\n", what, Count(instructions).c_str());
}

// A loop of exactly 2 * n + 1 instructions (subs, bne per turn; the mov).
__attribute__((noinline)) void CountedLoop(uint32_t n) {
  asm volatile(
      "mov r0, %0\n"
      "1: subs r0, r0, #1\n"
      "bne 1b\n"
      :
      : "r"(n)
      : "r0", "cc");
}

void MeasureTask(uint_32) {
  {
    // The counter itself: a known number of instructions.
    uint64_t start = RunningTaskInstructions();
    CountedLoop(500000);
    Print("counter check (1000001 instructions)", RunningTaskInstructions() - start);
  }
  {
    MeasuredScreen screen;
    DrawSurface* base = screen.GetSurfaceList();
    base->DrawCount = 1;
    base->Invalid = KexRect(0, 0, 479, 271);
    uint64_t start = RunningTaskInstructions();
    screen.MemoryToScreen();
    Print("whole-screen MemoryToScreen", RunningTaskInstructions() - start);
  }
  {
    // The computer answers an X in the centre.
    KEXINT board[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    KEXINT row = 0, col = 0;
    uint64_t start = RunningTaskInstructions();
    BestPosition(board, &row, &col);
    Print("tic-tac-toe computer move", RunningTaskInstructions() - start);
  }
  {
    // The computer answers a red token in the middle column.
    KEXUBYTE board[49], mark[49];
    std::memset(board, 0, sizeof board);
    std::memset(mark, 0, sizeof mark);
    ini_modify();
    board[get_index(1, 4)] = 1;
    uint64_t start = RunningTaskInstructions();
    KEXUBYTE column = play(board, mark);
    Print("Connect Four computer move", RunningTaskInstructions() - start);
    if (column < 1 || column > 7) std::printf("kexqemu: measure: no column answered\n");
  }
  _mqx_exit(0);
}

TASK_TEMPLATE_STRUCT g_measure_list[] = {
    {1, MeasureTask, 8192, 9, "Measure", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

}  // namespace

int Measure() {
  kexsim::Options o;
  o.echo_console = true;
  kexsim::Kernel k(o);
  kexsim::RunResult r = k.Run(g_measure_list);
  return r.exit_code;
}

}  // namespace kexqemu

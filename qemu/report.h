// What the Cortex-M4 board measures during a run and prints at its end.
#ifndef KEX_QEMU_REPORT_H
#define KEX_QEMU_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kexqemu {

struct TaskFigures {
  std::string name;
  size_t stack_size;     // bytes
  size_t stack_used;     // high-water mark: bytes below the top ever written
  uint64_t instructions; // executed while the task had the processor
};
struct HeapFigures {
  size_t peak = 0;       // most task heap bytes ever in use
  size_t in_use = 0;
  size_t allocations = 0;
};

std::vector<TaskFigures> TaskReport();
HeapFigures HeapReport();
uint64_t NowUs();
// Instructions executed by all tasks so far.
uint64_t RunningTaskInstructions();

// Decimal text of a count.
std::string Count(uint64_t v);

// What made a presented frame, as the firmware recorded it (frames.cpp
// reads it from the draw record of the presentation manager).
struct FrameCause {
  const char* kind = "other";   // the kind of update (a static text)
  const char* screen = "-";     // the screen shown (a static text)
  int16_t left = 0, top = 0, right = -1, bottom = -1;  // bounds of the areas redrawn
  uint32_t pixels = 0;          // pixels redrawn
  uint16_t areas = 0;           // areas redrawn
  uint8_t causes = 0;           // DRAW_CAUSE_ bits (core/KexDrawRecord.h)
  uint8_t timer_count = 0;
  uint16_t timers[4] = {};      // timers whose expiry invalidated
  uint8_t overlays = 0;         // overlay surfaces composed over the base
  uint8_t lowest_alpha = 255;   // the lowest alpha among them
};
// Reads and clears the firmware's record at each presented frame.
void SetFrameCauseReader(void (*read)(FrameCause* cause));

// A frame was presented (the count of frames so far).
void NotePresent(uint64_t frame);
// The processor has no task ready; a task runs again. A frame's own
// instructions are those since the later of the frame before and the end
// of the last idle spell of a refresh (16.7 ms) or more: the work that had
// to fit between the input, tick or event that began it and its showing,
// not the touch polls of the seconds before.
void NoteIdle();
void NoteBusy();
// Writes the frame log to path at the end of the run; empty: none. One line
// per presented frame, fields separated by tabs: number, virtual time in ms,
// the frame's own instructions (as above), the instructions the tasks
// executed since the frame before, task heap bytes in use, kind of update, screen, bounds of the areas redrawn (left,top,right,
// bottom or -), pixels redrawn, areas redrawn, overlays composed (their
// number and lowest alpha, or -), what made the areas invalid (or -).
void SetFrameLog(const std::string& path);
// Runs the measuring task: instructions of a whole-screen MemoryToScreen and
// of one computer move of each game; prints them. The exit status.
int Measure();

// Self-tests (selftest.cpp): tasks check r4-r11, s16-s31 and the FPSCR
// across switches; a task overruns its stack (step by step, or with one
// frame larger than its stack); a task makes no kernel call (the watchdog,
// watchdog_ms); a task makes the processor fault. The exit status.
int ContextTest();
int OverrunTest(bool large_frame);
int HangTest(uint64_t watchdog_ms);
int FaultTest();

// The renderer's row kernels for this processor against their portable
// twins (pixeltest.cpp); full: every case of each blend, otherwise every
// third source value and alpha. Prints the first difference; the exit status.
int PixelTest(bool full);

// Prints the stacks, the heap and the instructions of the tasks (standard output).
void PrintRunReport();

}  // namespace kexqemu

#endif  // KEX_QEMU_REPORT_H

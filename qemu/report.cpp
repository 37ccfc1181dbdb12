// The board's figures at the end of a run.
#include "qemu/report.h"

#include <cstdio>

#include "core/KexDrawRecord.h"

namespace kexqemu {

namespace {
// own counts instructions since the later of the previous frame and the start of the busy spell
// before it; instructions counts all since the previous frame.
struct FrameRecord {
  uint64_t frame, time_us, own, instructions;
  size_t heap_in_use;
  FrameCause cause;
};
// Created at the first presented frame, and only while a frame log path is set.
std::vector<FrameRecord>* g_frames = nullptr;
std::string* g_frame_log = nullptr;
// RunningTaskInstructions at the last presented frame; zero before the first.
uint64_t g_last = 0;
// Instructions and virtual time when the processor last went idle; the
// instructions when it last woke after the clock had moved on.
uint64_t g_idle_instructions = 0, g_idle_us = 0, g_busy_since = 0;
// One refresh of the 60 Hz panel.
const uint64_t kRefreshUs = 16667;
// Set by SetFrameCauseReader; while null, records keep FrameCause's defaults.
void (*g_read_cause)(FrameCause*) = nullptr;

// What made the areas invalid: "input+timer 10", or "-".
std::string CauseText(const FrameCause& c) {
  static const struct {
    unsigned bit;
    const char* name;
  } kNames[] = {{DRAW_CAUSE_POINTER, "input"}, {DRAW_CAUSE_TIMER, "timer"},
                {DRAW_CAUSE_SIGNAL, "signal"}, {DRAW_CAUSE_MESSAGE, "message"},
                {DRAW_CAUSE_OUTSIDE, "outside"}};
  std::string text;
  for (const auto& n : kNames) {
    if (!(c.causes & n.bit)) continue;
    if (!text.empty()) text += "+";
    text += n.name;
    if (n.bit == DRAW_CAUSE_TIMER) {
      for (unsigned i = 0; i < c.timer_count; ++i) text += (i ? "," : " ") + Count(c.timers[i]);
    }
  }
  // Pointer and timer bits with timers 10 and 12 give "input+timer 10,12"; no known bit gives "-".
  return text.empty() ? "-" : text;
}

std::string FrameLine(const FrameRecord& r) {
  const FrameCause& c = r.cause;
  char ms[32];
  // 1234567 us prints as "1234.567".
  std::snprintf(ms, sizeof ms, "%lu.%03lu", static_cast<unsigned long>(r.time_us / 1000),
                static_cast<unsigned long>(r.time_us % 1000));
  std::string bounds = "-";
  // Bounds print only when some area was redrawn; otherwise the field is "-".
  if (c.areas) {
    bounds = std::to_string(c.left) + "," + std::to_string(c.top) + "," + std::to_string(c.right) +
             "," + std::to_string(c.bottom);
  }
  std::string overlays = "-";
  // Two overlays with lowest alpha 128 print as "2@128".
  if (c.overlays) overlays = std::to_string(c.overlays) + "@" + std::to_string(c.lowest_alpha);
  return Count(r.frame) + "\t" + ms + "\t" + Count(r.own) + "\t" + Count(r.instructions) + "\t" +
         std::to_string(static_cast<unsigned>(r.heap_in_use)) + "\t" + c.kind + "\t" + c.screen +
         "\t" + bounds + "\t" + std::to_string(static_cast<unsigned long>(c.pixels)) + "\t" +
         std::to_string(c.areas) + "\t" + overlays + "\t" + CauseText(c);
}
}  // namespace

// Decimal text of a 64-bit count (the small C library prints no long long).
std::string Count(uint64_t v) {
  char buf[24];
  int i = sizeof buf - 1;
  buf[i] = 0;
  // The do-while writes "0" for zero; 24 bytes hold the 20 digits of the largest 64-bit value and
  // the terminator.
  do {
    buf[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  return buf + i;
}

void SetFrameLog(const std::string& path) {
  if (!g_frame_log) g_frame_log = new std::string;
  *g_frame_log = path;
}

void SetFrameCauseReader(void (*read)(FrameCause* cause)) { g_read_cause = read; }

// With no log path, nothing about idle spells or frames is recorded.
void NoteIdle() {
  if (!g_frame_log || g_frame_log->empty()) return;
  g_idle_instructions = RunningTaskInstructions();
  g_idle_us = NowUs();
}

// Idle at 100000 us and busy again at 120000 us is 20000 us, at least one refresh, so the next
// frame's own work starts at the instructions counted when it went idle.
void NoteBusy() {
  if (!g_frame_log || g_frame_log->empty()) return;
  // Short waits inside a frame's work (the controller's frame start, the
  // devices' I/O) do not part it; an idle refresh does.
  if (NowUs() - g_idle_us >= kRefreshUs) g_busy_since = g_idle_instructions;
}

void NotePresent(uint64_t frame) {
  if (!g_frame_log || g_frame_log->empty()) return;
  if (!g_frames) g_frames = new std::vector<FrameRecord>;
  uint64_t now = RunningTaskInstructions();
  uint64_t since = g_busy_since > g_last ? g_busy_since : g_last;
  // With g_last 1000, g_busy_since 5000 and now 8000, own is 3000 and instructions 7000.
  FrameRecord r{frame, NowUs(), now - since, now - g_last, HeapReport().in_use, FrameCause()};
  if (g_read_cause) g_read_cause(&r.cause);
  g_frames->push_back(r);
  g_last = now;
}

void PrintRunReport() {
  std::printf("kexqemu: task            stack  used  spare  instructions\n");
  for (const TaskFigures& t : TaskReport()) {
    // Spare stack as a percentage: a 1024-byte stack with 256 used gives 75; a zero size gives 0
    // rather than dividing by zero.
    unsigned spare = t.stack_size ? static_cast<unsigned>(100 * (t.stack_size - t.stack_used) / t.stack_size) : 0;
    std::printf("kexqemu: %-14s %6u %5u  %3u%%  %12s\n", t.name.c_str(),
                static_cast<unsigned>(t.stack_size), static_cast<unsigned>(t.stack_used), spare,
                Count(t.instructions).c_str());
  }
  HeapFigures h = HeapReport();
  std::printf("kexqemu: heap high-water mark %u bytes (%u in use at the end, %u allocations)\n",
              static_cast<unsigned>(h.peak), static_cast<unsigned>(h.in_use),
              static_cast<unsigned>(h.allocations));
  // The log is written only when a path is set and a frame was presented.
  if (g_frame_log && !g_frame_log->empty() && g_frames) {
    if (std::FILE* f = std::fopen(g_frame_log->c_str(), "w")) {
      for (const FrameRecord& r : *g_frames) std::fprintf(f, "%s\n", FrameLine(r).c_str());
      std::fclose(f);
    } else {
      std::fprintf(stderr, "kexqemu: cannot write %s\n", g_frame_log->c_str());
    }
  }
  std::fflush(stdout);
}

}  // namespace kexqemu

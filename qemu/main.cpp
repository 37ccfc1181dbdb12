// The image of an application for the emulated Cortex-M4 board (kexqemu is
// the demo's; kex_add_application makes one for every application). It takes kexsim's
// options (headless: --script, --screenshot-dir, --sdcard, --auto-calibrate,
// --time-limit ...), --frame-log FILE (each presented frame with its cost and
// cause), --measure (instruction counts of
// single operations), --overrun-test and --large-frame-test (a task that
// overruns its stack), --watchdog-test (a task that makes no kernel call),
// --fault-test (a task that faults), --context-test (registers kept across
// switches), --port-test [NAME] (the
// checks every board's port passes), --pixel-test and
// --pixel-test-full (the renderer's row kernels against their portable
// twins); at the end of a run it
// prints each task's stack high-water mark, the heap high-water mark and the
// instructions each task executed.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mqx.h"
#include "qemu/frames.h"
#include "qemu/report.h"
#include "tests/board/port_conformance.h"
#include "board/frontend/programs.h"
#include "board/frontend/session.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool frame_log = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frame-log" && i + 1 < argc) {
      kexqemu::SetFrameLog(argv[++i]);
      frame_log = true;
      continue;
    }
    if (a == "--measure") return kexqemu::Measure();
    if (a == "--overrun-test") return kexqemu::OverrunTest(false);
    if (a == "--large-frame-test") return kexqemu::OverrunTest(true);
    if (a == "--watchdog-test") return kexqemu::HangTest(200);
    if (a == "--fault-test") return kexqemu::FaultTest();
    if (a == "--context-test") return kexqemu::ContextTest();
    if (a == "--port-test") return kexsim::RunPortChecks(i + 1 < argc ? argv[i + 1] : "");
    if (a == "--pixel-test") return kexqemu::PixelTest(false);
    if (a == "--pixel-test-full") return kexqemu::PixelTest(true);
    args.push_back(a);
  }
  kexsim::SessionOptions options;
  std::string text;
  switch (kexsim::ParseOptions(args, &options, &text)) {
    case 1:
      std::fputs(text.c_str(), stdout);
      std::fputs("  --frame-log FILE     one line per presented frame, tab-separated: number,\n"
                 "                       virtual ms, the frame's own instructions (since the\n"
                 "                       frame before or the last idle refresh), instructions\n"
                 "                       of the tasks since the frame before, task heap bytes\n"
                 "                       in use, kind of update, screen,\n"
                 "                       bounds, pixels and areas redrawn, overlays composed,\n"
                 "                       what made the areas invalid (qemu/frames.py sums it up)\n"
                 "  --measure            instruction counts of single operations\n"
                 "  --overrun-test       a task that overruns its stack (the run must stop)\n"
                 "  --large-frame-test   a task whose one frame is larger than its stack\n"
                 "  --watchdog-test      a task that makes no kernel call (200 ms watchdog)\n"
                 "  --fault-test         a task that makes the processor fault\n"
                 "  --context-test       tasks check their registers across switches\n"
                 "  --port-test [NAME]   the checks every board's port passes (or the one NAME)\n"
                 "  --pixel-test         the renderer's row kernels for this processor against\n"
                 "                       their portable twins (--pixel-test-full: every case)\n",
                 stdout);
      return 0;
    case 2:
      std::fputs(text.c_str(), stderr);
      return kexsim::kExitUsage;
    default:
      break;
  }
  options.headless = true;
  // The image runs the program linked into it (kex_add_application).
  const kexsim::Program* program = kexsim::kPrograms[0];
  const kexsim::ProgramProbe* probe = program->probe ? program->probe() : nullptr;
  if (frame_log) kexqemu::ReadFrameCauses(probe);
  if (!options.language.empty()) {
    if (!program->start_language) {
      std::fprintf(stderr, "kexqemu: %s has no language to choose\n", program->name);
      return kexsim::kExitUsage;
    }
    program->start_language(options.language.c_str());
  }
  return kexsim::RunSession(options, program->list, probe);
}

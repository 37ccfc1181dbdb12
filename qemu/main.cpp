// kexqemu: the firmware on the emulated Cortex-M4 board. It takes kexsim's
// options (headless: --script, --screenshot-dir, --sdcard, --auto-calibrate,
// --time-limit ...), --frame-log FILE, --measure (instruction counts of
// single operations) and --overrun-test (a task that overruns its stack); at
// the end of a run it prints each task's stack high-water mark, the heap
// high-water mark and the instructions each task executed.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mqx.h"
#include "qemu/report.h"
#include "sim/frontend/session.h"
#include "sim/kernel.h"

namespace {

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

TASK_TEMPLATE_STRUCT g_overrun_list[] = {
    {1, OverrunTask, 1024, 9, "Overrun", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frame-log" && i + 1 < argc) {
      kexqemu::SetFrameLog(argv[++i]);
      continue;
    }
    if (a == "--measure") return kexqemu::Measure();
    if (a == "--overrun-test") {
      kexsim::Kernel k;
      kexsim::RunResult r = k.Run(g_overrun_list);
      return r.exit_code;
    }
    args.push_back(a);
  }
  kexsim::SessionOptions options;
  std::string text;
  switch (kexsim::ParseOptions(args, &options, &text)) {
    case 1:
      std::fputs(text.c_str(), stdout);
      std::fputs("  --frame-log FILE     one line per presented frame: number, virtual ms,\n"
                 "                       instructions of the tasks since the frame before,\n"
                 "                       task heap bytes in use\n"
                 "  --measure            instruction counts of single operations\n"
                 "  --overrun-test       a task that overruns its stack (the run must stop)\n",
                 stdout);
      return 0;
    case 2:
      std::fputs(text.c_str(), stderr);
      return kexsim::kExitUsage;
    default:
      break;
  }
  options.headless = true;
  return kexsim::RunSession(options, MQX_template_list);
}

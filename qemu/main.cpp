// kexqemu: the firmware on the emulated Cortex-M4 board. It takes kexsim's
// options (headless: --script, --screenshot-dir, --sdcard, --auto-calibrate,
// --time-limit ...) and --frame-log FILE; at the end it prints each task's
// stack high-water mark, the heap high-water mark and the instructions each
// task executed.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mqx.h"
#include "qemu/report.h"
#include "sim/frontend/session.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frame-log" && i + 1 < argc) {
      kexqemu::SetFrameLog(argv[++i]);
      continue;
    }
    args.push_back(a);
  }
  kexsim::SessionOptions options;
  std::string text;
  switch (kexsim::ParseOptions(args, &options, &text)) {
    case 1:
      std::fputs(text.c_str(), stdout);
      std::fputs("  --frame-log FILE     one line per presented frame: number, virtual ms,\n"
                 "                       instructions of the tasks since the frame before\n",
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

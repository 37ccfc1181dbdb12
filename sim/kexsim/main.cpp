// kexsim: runs the firmware linked into it on the host board, in a window or
// headless with a script. See `kexsim --help`.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mqx.h"
#include "sim/frontend/session.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kexsim::SessionOptions options;
  std::string text;
  switch (kexsim::ParseOptions(args, &options, &text)) {
    case 1:
      std::fputs(text.c_str(), stdout);
      return 0;
    case 2:
      std::fputs(text.c_str(), stderr);
      return kexsim::kExitUsage;
    default:
      break;
  }
  return kexsim::RunSession(options, MQX_template_list);
}

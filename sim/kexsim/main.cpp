// kexsim: runs the firmware linked into it on the host board, in a window or
// headless with a script. See `kexsim --help`.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mqx.h"
#include "sim/frontend/session.h"

#ifdef KEXSIM_GALLERY
// The widget gallery's task list (gallery/).
extern TASK_TEMPLATE_STRUCT Gallery_template_list[];
#endif
#ifdef KEXSIM_EXAMPLE
// The example application's task list (example/).
extern TASK_TEMPLATE_STRUCT Example_template_list[];
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // --gallery / --example: run the widget gallery or the example
  // application instead of the demo's task list.
  bool gallery = false, example = false;
  for (auto it = args.begin(); it != args.end();) {
    if (*it == "--gallery") {
      gallery = true;
      it = args.erase(it);
    } else if (*it == "--example") {
      example = true;
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  kexsim::SessionOptions options;
  std::string text;
  switch (kexsim::ParseOptions(args, &options, &text)) {
    case 1:
      std::fputs(text.c_str(), stdout);
      std::fputs("  --gallery            run the widget gallery instead of the demo\n", stdout);
      std::fputs("  --example            run the example application (docs/guide.md)\n", stdout);
      return 0;
    case 2:
      std::fputs(text.c_str(), stderr);
      return kexsim::kExitUsage;
    default:
      break;
  }
  const TASK_TEMPLATE_STRUCT* list = MQX_template_list;
  if (gallery) {
#ifdef KEXSIM_GALLERY
    list = Gallery_template_list;
#else
    std::fputs("kexsim: this build has no widget gallery\n", stderr);
    return kexsim::kExitUsage;
#endif
  }
  if (example) {
#ifdef KEXSIM_EXAMPLE
    list = Example_template_list;
#else
    std::fputs("kexsim: this build has no example application\n", stderr);
    return kexsim::kExitUsage;
#endif
  }
  return kexsim::RunSession(options, list);
}

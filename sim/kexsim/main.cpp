// kexsim: runs the firmware linked into it on the host board, in a window or
// headless with a script. See `kexsim --help`.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mqx.h"
#include "board/frontend/session.h"

#ifdef KEXSIM_GALLERY
// The widget gallery's task list (gallery/).
extern TASK_TEMPLATE_STRUCT Gallery_template_list[];

namespace {
// The gallery's page buttons along the bottom edge and a few controls.
const kexsim::ProgramProbe kGalleryProbe = {
    {{42, 253}, {121, 253}, {200, 253}, {279, 253}, {358, 253}, {437, 253},
     {80, 205}, {50, 95}, {461, 218}, {301, 201}, {285, 217}},
    nullptr, nullptr};
}  // namespace
#endif
#ifdef KEXSIM_EXAMPLE
// The example application's task list (example/).
extern TASK_TEMPLATE_STRUCT Example_template_list[];
#endif

#ifdef KEXSIM_APP
// The language the application's programs choose once resources.kxr is
// loaded (gui_files/kex_app.h).
void KexSetStartLanguage(const char* pName);
#endif

// What the demo tells the monkey (board/demo_probe.cpp; null in the test-pattern build).
const kexsim::ProgramProbe* DemoProbe();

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
  const TASK_TEMPLATE_STRUCT* list = MQX_template_list;
  const kexsim::ProgramProbe* probe = DemoProbe();
  if (options.gallery) {
#ifdef KEXSIM_GALLERY
    list = Gallery_template_list;
    probe = &kGalleryProbe;
#else
    std::fputs("kexsim: this build has no widget gallery\n", stderr);
    return kexsim::kExitUsage;
#endif
  }
  if (options.example) {
#ifdef KEXSIM_EXAMPLE
    list = Example_template_list;
    probe = nullptr;
#else
    std::fputs("kexsim: this build has no example application\n", stderr);
    return kexsim::kExitUsage;
#endif
  }
  if (!options.language.empty()) {
#ifdef KEXSIM_APP
    KexSetStartLanguage(options.language.c_str());
#else
    std::fputs("kexsim: this build has no application whose language could be chosen\n", stderr);
    return kexsim::kExitUsage;
#endif
  }
  return kexsim::RunSession(options, list, probe);
}

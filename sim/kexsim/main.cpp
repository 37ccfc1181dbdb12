// The simulator of an application: runs the program linked into it on the
// host board, in a window or headless with a script. Every application's
// simulator is this file with its own list of programs (kPrograms, written by
// kex_add_application); kexsim, the demo's, also carries the widget gallery
// (--gallery) and the example application (--example). See `--help`.
#include <cstdio>
#include <string>
#include <vector>

#include "board/frontend/programs.h"
#include "board/frontend/session.h"

int main(int argc, char** argv) {
  std::string self = argc > 0 ? argv[0] : "kexsim";
  self = self.substr(self.find_last_of('/') + 1);
  std::vector<std::string> args(argv + 1, argv + argc);
  kexsim::SessionOptions options;
  std::string text;
  switch (kexsim::ParseOptions(args, &options, &text)) {
    case 1: {
      // The help names this simulator and the programs it carries.
      const std::string usage = "usage: kexsim";
      if (text.compare(0, usage.size(), usage) == 0) text.replace(0, usage.size(), "usage: " + self);
      text += "Programs in " + self + ":";
      for (const kexsim::Program* const* p = kexsim::kPrograms; *p; ++p) {
        text += std::string(" ") + (*p)->name + (p == kexsim::kPrograms ? " (runs unless chosen otherwise)" : "");
      }
      std::fputs((text + "\n").c_str(), stdout);
      return 0;
    }
    case 2:
      std::fputs(text.c_str(), stderr);
      return kexsim::kExitUsage;
    default:
      break;
  }
  const kexsim::Program* program = kexsim::kPrograms[0];
  const struct {
    bool wanted;
    const char* name;
    const char* what;
  } others[] = {
      {options.gallery, "gallery", "widget gallery"},
      {options.example, "example", "example application"},
  };
  for (const auto& other : others) {
    if (!other.wanted) continue;
    program = kexsim::FindProgram(other.name);
    if (!program) {
      std::fprintf(stderr, "%s: this simulator has no %s\n", self.c_str(), other.what);
      return kexsim::kExitUsage;
    }
  }
  if (!options.language.empty()) {
    if (!program->start_language) {
      std::fprintf(stderr, "%s: %s has no language to choose\n", self.c_str(), program->name);
      return kexsim::kExitUsage;
    }
    program->start_language(options.language.c_str());
  }
  return kexsim::RunSession(options, program->list, program->probe ? program->probe() : nullptr);
}

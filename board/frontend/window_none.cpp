// kexsim without SDL2: headless only.
#include "board/frontend/window.h"

namespace kexsim {
// Builds without SDL2 have no window: availability is always false, the reason says so, and a
// window run is an ordinary kernel run.
bool WindowAvailable() { return false; }
bool WindowCanBeSeen(std::string* why) {
  *why = "this kexsim has no window (built without SDL2)";
  return false;
}
RunResult RunWindow(Kernel& k, const TASK_TEMPLATE_STRUCT* list, const SessionOptions&, Recorder*) {
  return k.Run(list);
}
}  // namespace kexsim

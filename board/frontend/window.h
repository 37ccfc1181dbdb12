// The window of a session. The host board shows one through SDL2
// (sim/frontend/window.cpp); a board without one links window_none.cpp.
#ifndef KEX_BOARD_FRONTEND_WINDOW_H
#define KEX_BOARD_FRONTEND_WINDOW_H

#include <string>

#include "platform/mqx.h"
#include "board/kernel.h"

namespace kexsim {

struct SessionOptions;
class Recorder;

// TRUE when this kexsim has a window.
bool WindowAvailable();
// TRUE when a window opened now would be seen: the display named by DISPLAY
// or WAYLAND_DISPLAY answers. A display variable that names no display that
// answers would otherwise get a window of an off-screen driver that nobody
// sees; then false, and *why says so.
bool WindowCanBeSeen(std::string* why);
// Runs list on k (in real time) behind a window until the firmware ends or
// the window closes. Video is initialised only here.
RunResult RunWindow(Kernel& k, const TASK_TEMPLATE_STRUCT* list, const SessionOptions& o,
                    Recorder* rec);

}  // namespace kexsim

#endif  // KEX_BOARD_FRONTEND_WINDOW_H

// The window of a session. The host board shows one through SDL2
// (sim/frontend/window.cpp); a board without one links window_none.cpp.
#ifndef KEX_BOARD_FRONTEND_WINDOW_H
#define KEX_BOARD_FRONTEND_WINDOW_H

#include "platform/mqx.h"
#include "board/kernel.h"

namespace kexsim {

struct SessionOptions;
class Recorder;

// TRUE when this kexsim has a window.
bool WindowAvailable();
// Runs list on k (in real time) behind a window until the firmware ends or
// the window closes. Video is initialised only here.
RunResult RunWindow(Kernel& k, const TASK_TEMPLATE_STRUCT* list, const SessionOptions& o,
                    Recorder* rec);

}  // namespace kexsim

#endif  // KEX_BOARD_FRONTEND_WINDOW_H

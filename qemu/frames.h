// The frame log's causes: what the firmware recorded it redrew for each
// presented frame, with the screen and the kinds of update the program's
// probe knows.
#ifndef KEX_QEMU_FRAMES_H
#define KEX_QEMU_FRAMES_H

#include "board/frontend/session.h"

namespace kexqemu {

// From now on each presented frame of the frame log carries its cause;
// probe (may be null) names the screens and the timers that animate.
void ReadFrameCauses(const kexsim::ProgramProbe* probe);

}  // namespace kexqemu

#endif  // KEX_QEMU_FRAMES_H

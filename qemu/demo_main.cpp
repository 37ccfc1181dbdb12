// kexdemo: the demo alone on the emulated Cortex-M4 board, the card folder
// "sdcard" in the slot, no scripts and no screenshots. Its footprint is the
// one the real board would carry: the firmware with the C and C++ runtime
// it needs, and this board's kernel and device models in place of the
// real-time kernel and the hardware.
#include "platform/mqx.h"
#include "board/devices.h"
#include "board/kernel.h"

int main() {
  kexsim::Kernel k;
  k.Card().Insert("sdcard");
  kexsim::RunResult r = k.Run(MQX_template_list);
  return r.exit_code;
}

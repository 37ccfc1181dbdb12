// kexweb-port-checks: the checks every board's port passes
// (tests/board/port_conformance.cpp), run on this board's port in node:
//   node --no-experimental-fetch kexweb-port-checks.js [NAME]
// and --overrun-test: a task whose frame reaches below its C stack stops the
// program with a message that names it (it must never return).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/kernel.h"
#include "platform/mqx.h"
#include "tests/board/port_conformance.h"
#include "web/board.h"

namespace {

// A frame as large as the whole C stack of a task that asks for 1024 bytes:
// it reaches through the guard words into the red zone below.
constexpr size_t kOverrunFrame = kexsim::port::CStackBytes(1024);

void Overrun(uint_32) {
  volatile uint8_t big[kOverrunFrame];
  for (size_t i = 0; i < sizeof big; ++i) big[i] = static_cast<uint8_t>(i * 7);
  _time_delay(1);  // the switch finds the guard overwritten
  std::printf("kexweb: the overrun went unnoticed (%u)\n", static_cast<unsigned>(big[0]));
}

int OverrunTest() {
  static const TASK_TEMPLATE_STRUCT kList[] = {
      {1, Overrun, 1024, 9, "Overrun", MQX_AUTO_START_TASK, 0, 0},
      {0, nullptr, 0, 0, nullptr, 0, 0, 0},
  };
  kexsim::Kernel k;
  k.Run(kList);
  std::printf("kexweb: the run ended after the overrun\n");
  return 1;
}

}  // namespace

// The status goes through exit(): once a run has switched tasks, main's own
// return comes back through the fibers' rewinding, not to the program's caller.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--overrun-test") == 0) std::exit(OverrunTest());
  std::exit(kexsim::RunPortChecks(argc > 1 ? argv[1] : ""));
}

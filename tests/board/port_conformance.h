// What every board's port (board/port.h) must do, checked the same way on
// every board: on the host under ctest (tests/sim/port_test.cpp), on the
// emulated Cortex-M4 by the image itself (kexqemu --port-test, run by
// tests/qemu). Plain C++ without a test framework, exceptions or RTTI, so
// that a bare-metal image runs it too. The program that runs them links the
// firmware's allocation operators (rtos/KexAlloc.cpp).
#ifndef KEX_TESTS_BOARD_PORT_CONFORMANCE_H
#define KEX_TESTS_BOARD_PORT_CONFORMANCE_H

#include <string>
#include <vector>

namespace kexsim {

struct PortCheck {
  const char* name;
  // Runs the check on kernels of its own; empty when it holds, otherwise
  // what went wrong.
  std::string (*run)();
};

const std::vector<PortCheck>& PortChecks();

// Runs every check (or only the one called only, when given), printing one
// line each ("port: ok NAME" or "port: FAILED NAME: why"); 0 when all hold,
// 1 otherwise (also when only names no check).
int RunPortChecks(const std::string& only = "");

}  // namespace kexsim

#endif  // KEX_TESTS_BOARD_PORT_CONFORMANCE_H

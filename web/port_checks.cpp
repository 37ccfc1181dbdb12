// kexweb-port-checks: the checks every board's port passes
// (tests/board/port_conformance.cpp), run on this board's port in node:
//   node --no-experimental-fetch kexweb-port-checks.js [NAME]
#include "tests/board/port_conformance.h"

int main(int argc, char** argv) { return kexsim::RunPortChecks(argc > 1 ? argv[1] : ""); }

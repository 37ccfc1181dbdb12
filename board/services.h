// What the device models and the I/O layer (devices.cpp, io.cpp) ask of the
// kernel that runs them (kernel.cpp). The models are the same code on every
// board; what differs between boards (locks, the card folder's file system)
// comes from the port (port.h).
#ifndef KEX_BOARD_SERVICES_H
#define KEX_BOARD_SERVICES_H

#include <cstdint>
#include <functional>

#include "platform/mqx.h"
#include "board/port.h"

namespace kexsim {

class Devices;

// The devices of the board serving the calling code.
Devices& BoardDevices();
// Virtual time now, in microseconds.
uint64_t BoardNowUs();
// The running task, for bus records: a key that tells tasks apart and a
// name; nullptr for both outside a task (kernel events).
const void* BoardTaskKey();
const char* BoardTaskName();
// Where the calling task's reason for its last failed _io_fopen lives.
_mqx_int& BoardOpenError();
// A frame was presented (the panel took a new buffer).
void BoardPresented();
// Runs fn as a board event at virtual time time_us (while no task runs).
void BoardAddEvent(uint64_t time_us, std::function<void()> fn);
// Blocking device I/O: the calling task waits us microseconds of bus time.
void IoWait(uint64_t us);

// Marks the calling code as the board's own: heap calls made inside are not
// counted as task allocations, and a board that counts what tasks execute
// does not count it.
struct KernelScope {
  KernelScope();
  ~KernelScope();
};

}  // namespace kexsim

#endif  // KEX_BOARD_SERVICES_H

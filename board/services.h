// What the device models and the I/O layer (devices.cpp, io.cpp) ask of the
// board that runs them. Two boards implement it: the Linux host's
// virtual-time kernel (kernel.cpp) and the bare-metal Cortex-M4 image
// (qemu/). The models themselves are the same code on both.
#ifndef KEX_SIM_BOARD_H
#define KEX_SIM_BOARD_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/mqx.h"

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
// counted as task allocations.
struct KernelScope {
  KernelScope();
  ~KernelScope();
};

// A lock for state that another host thread (a window) may read. A board
// without threads makes it free.
class BoardMutex {
 public:
  BoardMutex();
  ~BoardMutex();
  BoardMutex(const BoardMutex&) = delete;
  BoardMutex& operator=(const BoardMutex&) = delete;
  void lock();
  void unlock();

 private:
  void* impl_;
};

class BoardLock {
 public:
  explicit BoardLock(BoardMutex& m) : m_(m) { m_.lock(); }
  ~BoardLock() { m_.unlock(); }
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

 private:
  BoardMutex& m_;
};

// ---- The SD card folder on the host's file system -----------------------------

// TRUE when folder is a directory.
bool HostFolderExists(const std::string& folder);
// Turns the card path parts (already free of "." and "..") into a host path
// inside folder. must_exist: the file itself must exist, otherwise only its
// folder. Refuses (MFS_ACCESS_DENIED in *err) a path whose real location
// lies outside folder; MFS_FILE_NOT_FOUND / MFS_PATH_NOT_FOUND when missing.
bool HostCardPath(const std::string& folder, const std::string& joined_parts, bool must_exist,
                  std::string* host, _mqx_int* err);
// TRUE when path names something that exists and is not a regular file.
bool HostIsNotRegularFile(const std::string& path);
// The size of the open host file, or -1.
long HostFileSize(std::FILE* fp);

}  // namespace kexsim

#endif  // KEX_SIM_BOARD_H

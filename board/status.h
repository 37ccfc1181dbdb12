// The exit statuses of every board's programs (kexsim on the host, kexqemu on
// the emulated Cortex-M4, and any later board's): one table, each status one
// meaning, the same on every board. README.md lists them for users.
#ifndef KEX_BOARD_STATUS_H
#define KEX_BOARD_STATUS_H

namespace kexsim {

enum ExitStatus {
  // The run ended as asked: the script's last step or quit, the time limit
  // of a run without a script, the window closed, or the firmware ended the
  // system with _mqx_exit(0).
  kExitOk = 0,
  // An output could not be written: a screenshot, the --record script, the
  // --gif recording, the frame log.
  kExitOutput = 1,
  // A bad command line, or a script that is not a readable file or has a bad line.
  kExitUsage = 2,
  // No task can make progress: every task blocked for good, a task waiting
  // (or polling) on a semaphore that nobody posts (a likely deadlock), or a
  // task that polls in a loop while nothing is due that could change anything.
  kExitDeadlock = 3,
  // The kernel was misused (a blocking call outside a task, a block freed
  // twice) or the firmware gave up for good (KexLoopForever).
  kExitFatal = 4,
  // The monkey found a fault: the heap not back where it was on the home
  // screen, or no frame for a long time while it acted.
  kExitMonkey = 5,
  // A task overran its stack.
  kExitStackOverrun = 6,
  // A task made no kernel call for the watchdog's time (--watchdog).
  kExitHung = 7,
  // The firmware could not get memory that it cannot go on without.
  kExitOutOfMemory = 8,
  // The processor faulted in a task (an access to memory that is not there,
  // an undefined instruction).
  kExitFault = 9,
  // The time limit came before the script's end: later steps and
  // screenshots never happened.
  kExitTimeLimit = 10,
  // The firmware ended the system with a code other than 0 (_mqx_exit).
  kExitFirmwareCode = 11,
  // Sanitizer builds only: the sanitizer found an error.
  kExitSanitizer = 12,
};

}  // namespace kexsim

#endif  // KEX_BOARD_STATUS_H

// kexsim sessions: command line, headless runs with scripts and screenshots,
// the window, automatic touch calibration and session recording.
#ifndef KEX_BOARD_FRONTEND_SESSION_H
#define KEX_BOARD_FRONTEND_SESSION_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mqx.h"
#include "board/status.h"

namespace kexsim {

class Kernel;
struct RunResult;

struct SessionOptions {
  std::string sdcard;          // --sdcard DIR: card in the slot at power-up
  bool headless = false;       // --headless
  std::string script;          // --script FILE
  std::string shot_dir = ".";  // --screenshot-dir DIR
  bool realtime = false;       // --realtime (always on in the window)
  int scale = 2;               // --scale N
  bool auto_calibrate = false; // --auto-calibrate
  std::string record;          // --record FILE
  uint64_t time_limit_ms = 0;  // --time-limit MS
  size_t heap_limit = 0;       // --heap-limit BYTES
  int touch_noise = 0;         // --touch-noise N
  int accel_noise = 2;         // --accel-noise N (counts)
  uint32_t noise_seed = 1;     // --noise-seed S
  std::string gif;             // --gif FILE: every screen update as a GIF frame
  bool monkey = false;         // --monkey SEED
  uint32_t monkey_seed = 0;
  bool gallery = false;        // --gallery
  bool example = false;        // --example
  bool quiet = false;          // --quiet: console only to the log, not to stdout
  std::string language;        // --language NAME: the language the program starts in
  bool check_window = false;   // --check-window: only say whether a window would be seen
  uint64_t watchdog_ms = 10000;  // --watchdog MS: a task without kernel calls this long stops the run
};

// The smallest watchdog time --watchdog takes (0 turns the watchdog off).
constexpr uint64_t kMinWatchdogMs = 100;

// What a program linked into kexsim tells the monkey: where its controls
// are, and whether it is at its home screen with nothing pending (checked
// while no task runs).
struct ProgramProbe {
  std::vector<std::pair<int, int>> hot_spots;
  bool (*at_home)() = nullptr;
  // A number that changes when a pool or cache of the program that only
  // grows to a high-water mark has grown.
  uint64_t (*cache_state)() = nullptr;
  // For the frame report of a board that measures its frames: the name of
  // the screen shown ("title"), and what kind of update an expiry of timer
  // id on it is ("falling token"); null when it has no kind of its own.
  const char* (*screen_name)() = nullptr;
  const char* (*timer_kind)(unsigned id) = nullptr;
  // For each hot spot, the screens it is on ("tic-tac-toe|Connect Four"):
  // with screen_name, the monkey aims at the controls of the screen shown
  // (a dialog with one button is then answered within moments, not after
  // a minute of taps on controls it hides). Empty: every spot anywhere.
  std::vector<const char*> hot_spot_screens;
};

std::string Usage();
// 0: run; 1: --help was given (usage in *text); 2: bad command line (*text says why).
int ParseOptions(const std::vector<std::string>& args, SessionOptions* o, std::string* text);

// Runs the firmware whose task template list is given; returns the exit
// status (board/status.h), having said on standard error why when it is not 0.
int RunSession(const SessionOptions& o, const TASK_TEMPLATE_STRUCT* list,
               const ProgramProbe* probe = nullptr);

// The exit status of a run (board/status.h) and, unless it is 0, why on
// standard error. A run of a script (scripted) that the time limit stopped
// before the script's end (script_end_ms) did not end as asked; a write of a
// screenshot that failed is shot_error.
int ExitStatusOf(const RunResult& r, const std::string& shot_error = "", bool scripted = false,
                 uint64_t script_end_ms = 0);

// Finds the touch calibration target: the one corner of the frame that differs
// from the other three (which agree); its middle in *x, *y and the corner in
// *corner (0 upper-left, 1 upper-right, 2 lower-right, 3 lower-left).
bool FindCalibrationTarget(const std::vector<uint32_t>& frame, int* corner, int* x, int* y);
// Lets a simulated finger touch the four calibration targets as they appear
// (upper-left, upper-right, lower-right, lower-left) and then the check
// target in the middle, then stops.
void StartAutoCalibrate(Kernel& k);

// Turns what a person did in the window into a script: each call adds the
// step at virtual time t_ms (with a wait before it when time has passed).
class Recorder {
 public:
  void Add(uint64_t t_ms, const std::string& step);
  std::string Text(uint64_t end_ms) const;  // ends with quit at end_ms

 private:
  std::vector<std::pair<uint64_t, std::string>> steps_;
};

}  // namespace kexsim

#endif  // KEX_BOARD_FRONTEND_SESSION_H

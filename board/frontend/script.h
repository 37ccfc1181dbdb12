// kexsim scripts: one step a line, times in virtual milliseconds.
//
//   wait MS
//   tap X Y [HOLD_MS]      pen down at screen pixel (X, Y), held HOLD_MS (default 100), then up
//   down X Y | move X Y | up
//   tilt XDEG YDEG         board tilt in degrees (to a thousandth of a degree); 0 0 is
//                          flat; +X tilts right, +Y tilts up
//   card in | card out
//   shot FILE.png          the panel as shown now, 480 x 272, written under the screenshot folder
//   quit
//
// '#' starts a comment; blank lines are skipped; a UTF-8 byte-order mark at the
// start is skipped too. Steps happen at the script's
// current time, which only wait and tap (by HOLD_MS) advance. A script that
// ends without quit ends the run at the time of its last step.
//
// Tests can drive a kernel with a script too:
//   kexsim::Script s; std::string err;
//   kexsim::ParseScript("wait 500\ntap 240 136\nquit\n", "t", &s, &err);
//   kexsim::ScheduleScript(kernel, s, shot_dir, &shot_error);  // then kernel.Run(list)
#ifndef KEX_BOARD_FRONTEND_SCRIPT_H
#define KEX_BOARD_FRONTEND_SCRIPT_H

#include <cstdint>
#include <string>
#include <vector>

namespace kexsim {

class Kernel;

struct ScriptStep {
  enum Op { Wait, Tap, Down, Move, Up, Tilt, CardIn, CardOut, Shot, Quit };
  Op op;
  int line = 0;
  int x = 0, y = 0;          // tap, down, move
  uint64_t ms = 0;           // wait; hold time of tap
  int32_t tilt_x_mdeg = 0, tilt_y_mdeg = 0;  // tilt, in thousandths of a degree
  std::string file;          // shot
};

struct Script {
  std::string name;          // file name for messages
  std::vector<ScriptStep> steps;
};

// Parses text; on a bad line returns false with "<name>:<line>: <what>" in *error.
bool ParseScript(const std::string& text, const std::string& name, Script* out, std::string* error);
// Reads and parses a file; a path that is not a readable regular file is an
// error too.
bool LoadScript(const std::string& path, Script* out, std::string* error);

// The script step of a tilt given in thousandths of a degree, written as
// short as it reads back exactly ("tilt 7.5 -5.5").
std::string TiltStep(int32_t x_mdeg, int32_t y_mdeg);

// Puts the steps on the kernel's timeline from time 0. Screenshots are written
// under shot_dir; a screenshot that cannot be written stops the run (Stop with
// code 1, the reason in *shot_error). Returns the time of the last step.
uint64_t ScheduleScript(Kernel& kernel, const Script& script, const std::string& shot_dir,
                        std::string* shot_error);

// Writes the 480 x 272 frame shown now to path; false with a reason on failure.
bool SaveScreenshot(Kernel& kernel, const std::string& path, std::string* error);

// A screenshot name is a plain relative path ending in ".png" with no ".."
// part: shots never leave their folder.
bool ValidShotName(const std::string& name);

}  // namespace kexsim

#endif  // KEX_BOARD_FRONTEND_SCRIPT_H

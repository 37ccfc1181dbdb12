/*
 * Turns script text into timed steps and puts them on a kernel's virtual timeline. ParseScript
 * reads lines into ScriptStep records, checking numbers with ParseInt and ParseDegrees and
 * screenshot paths with ValidShotName; LoadScript feeds it a file's bytes. ScheduleScript then
 * walks the steps once with a running time that only wait and tap advance, registering one kernel
 * callback per event and a final stop. TiltStep writes a tilt back as text that ParseDegrees reads
 * to the same thousandths.
 */
#include "board/frontend/script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "board/devices.h"
#include "board/frontend/png_file.h"
#include "board/kernel.h"
#include "board/port.h"

namespace kexsim {

namespace {

// strtol must consume every character, so "12x" fails at 'x'; a set errno means the value
// overflowed long. Either fails, as does any value outside [lo, hi].
bool ParseInt(const std::string& s, long lo, long hi, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Degrees from -90 to 90 written in decimal ("-12.5", "7.55", "+3", ".25"),
// to the nearest thousandth of a degree (halves away from zero), read from
// the digits themselves so that every board reads the same tilt.
bool ParseDegrees(const std::string& s, int32_t* mdeg) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t whole = 0, thousandths = 0;
  int digits = 0, fraction = 0;
  bool round_up = false;
  // whole stops growing once past 90, so a long run of digits cannot overflow; such a value is
  // rejected below anyway.
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, ++digits)
    if (whole <= 90) whole = whole * 10 + (s[i] - '0');
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, ++fraction) {
      // The first three fraction digits are kept and the fourth decides rounding; later ones are
      // ignored. So "7.5555" keeps 555, rounds up and ends as 7556.
      if (fraction < 3) thousandths = thousandths * 10 + (s[i] - '0');
      else if (fraction == 3) round_up = s[i] >= '5';
    }
  }
  // Stray characters fail, as does a string with no digits such as "-" or "."; "5." reads as 5000.
  if (i != s.size() || digits + fraction == 0) return false;
  for (int f = fraction; f < 3; ++f) thousandths *= 10;
  // Rounding acts on the magnitude before the sign is applied, so halves go away from zero. ".25"
  // was padded above to 250, and "-12.5" gives -12500.
  int64_t v = whole * 1000 + thousandths + (round_up ? 1 : 0);
  // A carry can pass the limit: "90.0005" becomes 90001 and fails.
  if (v > 90000) return false;
  *mdeg = static_cast<int32_t>(negative ? -v : v);
  return true;
}

}  // namespace

bool ValidShotName(const std::string& name) {
  if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
  if (name[0] == '/') return false;
  std::stringstream ss(name);
  std::string part;
  // Splitting on '/' rejects any ".." part and any empty part, such as the one in "a//b.png".
  while (std::getline(ss, part, '/'))
    if (part == ".." || part.empty()) return false;
  return true;
}

bool ParseScript(const std::string& text, const std::string& name, Script* out, std::string* error) {
  out->name = name;
  out->steps.clear();
  // A byte-order mark that some editors put first says nothing here.
  static const char kByteOrderMark[] = "\xEF\xBB\xBF";
  std::istringstream in(text.compare(0, 3, kByteOrderMark) == 0 ? text.substr(3) : text);
  std::string raw;
  // Blank and comment lines are counted too, so error numbers match the file's lines.
  int line = 0;
  auto fail = [&](const std::string& what) {
    *error = name + ":" + std::to_string(line) + ": " + what;
    return false;
  };
  while (std::getline(in, raw)) {
    ++line;
    if (size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream ls(raw);
    std::vector<std::string> w;
    // Splitting on whitespace also drops a '\r' from Windows line ends, which getline leaves in
    // raw.
    for (std::string t; ls >> t;) w.push_back(t);
    if (w.empty()) continue;
    ScriptStep s;
    s.line = line;
    const std::string& cmd = w[0];
    size_t args = w.size() - 1;
    // Every command checks want before point reads w[1] and w[2], so both exist by then.
    auto want = [&](size_t lo, size_t hi, const char* usage) {
      if (args >= lo && args <= hi) return true;
      fail("\"" + cmd + "\" takes " + usage + " (got " + std::to_string(args) + " argument" +
           (args == 1 ? "" : "s") + ")");
      return false;
    };
    auto point = [&]() {
      long x, y;
      if (!ParseInt(w[1], -100000, 100000, &x)) return fail("X must be a whole number of pixels, not \"" + w[1] + "\"");
      if (!ParseInt(w[2], -100000, 100000, &y)) return fail("Y must be a whole number of pixels, not \"" + w[2] + "\"");
      s.x = static_cast<int>(x);
      s.y = static_cast<int>(y);
      return true;
    };
    if (cmd == "wait") {
      if (!want(1, 1, "MS")) return false;
      long ms;
      if (!ParseInt(w[1], 0, 1000000000L, &ms)) return fail("wait needs milliseconds >= 0, not \"" + w[1] + "\"");
      s.op = ScriptStep::Wait;
      s.ms = static_cast<uint64_t>(ms);
    } else if (cmd == "tap") {
      if (!want(2, 3, "X Y [HOLD_MS]") || !point()) return false;
      s.op = ScriptStep::Tap;
      s.ms = 100;
      long hold;
      if (args == 3) {
        if (!ParseInt(w[3], 1, 1000000000L, &hold)) return fail("HOLD_MS must be milliseconds > 0, not \"" + w[3] + "\"");
        s.ms = static_cast<uint64_t>(hold);
      }
    } else if (cmd == "down" || cmd == "move") {
      if (!want(2, 2, "X Y") || !point()) return false;
      s.op = cmd == "down" ? ScriptStep::Down : ScriptStep::Move;
    } else if (cmd == "up") {
      if (!want(0, 0, "no arguments")) return false;
      s.op = ScriptStep::Up;
    } else if (cmd == "tilt") {
      if (!want(2, 2, "XDEG YDEG")) return false;
      if (!ParseDegrees(w[1], &s.tilt_x_mdeg))
        return fail("XDEG must be degrees from -90 to 90, not \"" + w[1] + "\"");
      if (!ParseDegrees(w[2], &s.tilt_y_mdeg))
        return fail("YDEG must be degrees from -90 to 90, not \"" + w[2] + "\"");
      s.op = ScriptStep::Tilt;
    } else if (cmd == "card") {
      if (!want(1, 1, "in or out")) return false;
      if (w[1] == "in") s.op = ScriptStep::CardIn;
      else if (w[1] == "out") s.op = ScriptStep::CardOut;
      else return fail("card takes \"in\" or \"out\", not \"" + w[1] + "\"");
    } else if (cmd == "shot") {
      if (!want(1, 1, "FILE.png")) return false;
      if (!ValidShotName(w[1]))
        return fail("shot needs a relative FILE.png inside the screenshot folder, not \"" + w[1] + "\"");
      s.op = ScriptStep::Shot;
      s.file = w[1];
    } else if (cmd == "quit") {
      if (!want(0, 0, "no arguments")) return false;
      s.op = ScriptStep::Quit;
    } else {
      return fail("unknown step \"" + cmd + "\" (wait, tap, down, move, up, tilt, card, shot, quit)");
    }
    out->steps.push_back(s);
  }
  return true;
}

// The sign is written apart from the magnitude, which is taken in 64 bits, so -250 prints "-0.25"
// and INT32_MIN cannot overflow. Fractions print as three digits with trailing zeros cut: 7500
// gives "7.5" and 0 gives "0".
std::string TiltStep(int32_t x_mdeg, int32_t y_mdeg) {
  auto degrees = [](int32_t mdeg) {
    uint32_t m = static_cast<uint32_t>(mdeg < 0 ? -static_cast<int64_t>(mdeg) : mdeg);
    std::string text = (mdeg < 0 ? "-" : "") + std::to_string(m / 1000);
    if (uint32_t f = m % 1000) {
      char digits[5];
      std::snprintf(digits, sizeof digits, ".%03u", static_cast<unsigned>(f));
      text += digits;
      while (text.back() == '0') text.pop_back();
    }
    return text;
  };
  return "tilt " + degrees(x_mdeg) + " " + degrees(y_mdeg);
}

bool LoadScript(const std::string& path, Script* out, std::string* error) {
  // A folder or a pipe is no script (a pipe would also wait for a writer).
  if (HostKindOf(path) != HostPathKind::File) {
    *error = path + ": not a file that holds a script";
    return false;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = path + ": cannot read the script";
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return ParseScript(ss.str(), path, out, error);
}

bool SaveScreenshot(Kernel& kernel, const std::string& path, std::string* error) {
  return WritePng(path, kernel.Lcd().Frame(), Display::kWidth, Display::kHeight, error);
}

uint64_t ScheduleScript(Kernel& k, const Script& script, const std::string& shot_dir,
                        std::string* shot_error) {
  uint64_t t = 0;
  // Callbacks capture this kernel pointer and copies of each step's values, never the step itself,
  // so they do not depend on script after this returns.
  Kernel* kp = &k;
  for (const ScriptStep& s : script.steps) {
    switch (s.op) {
      case ScriptStep::Wait:
        t += s.ms;
        break;
      case ScriptStep::Tap: {
        int x = s.x, y = s.y;
        // A tap presses at t, releases at t plus its hold and moves t there. For example, "wait
        // 500" then "tap 240 136" presses at 500 and releases at 600.
        k.At(t, [kp, x, y] { kp->Touch().PenDown(x, y); });
        t += s.ms;
        k.At(t, [kp] { kp->Touch().PenUp(); });
        break;
      }
      // Down, move, up, tilt and card steps take no time, so consecutive ones share one t.
      case ScriptStep::Down: {
        int x = s.x, y = s.y;
        k.At(t, [kp, x, y] { kp->Touch().PenDown(x, y); });
        break;
      }
      case ScriptStep::Move: {
        int x = s.x, y = s.y;
        k.At(t, [kp, x, y] { kp->Touch().PenMove(x, y); });
        break;
      }
      case ScriptStep::Up:
        k.At(t, [kp] { kp->Touch().PenUp(); });
        break;
      case ScriptStep::Tilt: {
        int32_t x = s.tilt_x_mdeg, y = s.tilt_y_mdeg;
        k.At(t, [kp, x, y] { kp->Accel().TiltMilli(x, y); });
        break;
      }
      case ScriptStep::CardIn:
        k.At(t, [kp] { kp->Card().Insert(); });
        break;
      case ScriptStep::CardOut:
        k.At(t, [kp] { kp->Card().Remove(); });
        break;
      case ScriptStep::Shot: {
        std::string path = shot_dir.empty() ? s.file : shot_dir + "/" + s.file;
        // The "name:line: " prefix lets a failed write name the script line that asked for it.
        std::string where = script.name + ":" + std::to_string(s.line) + ": ";
        k.At(t, [kp, path, where, shot_error] {
          std::string err;
          if (!SaveScreenshot(*kp, path, &err)) {
            if (shot_error) *shot_error = where + err;
            // Code 1 together with a non-empty *shot_error is what ExitStatusOf reports as an
            // output failure.
            kp->Stop(1);
          }
        });
        break;
      }
      case ScriptStep::Quit:
        k.At(t, [kp] { kp->Stop(0); });
        // Steps after quit are never scheduled.
        return t;
    }
  }
  // Without quit the run stops at the last step's time, 600 in the tap example above.
  k.At(t, [kp] { kp->Stop(0); });
  return t;
}

}  // namespace kexsim

// kexweb: the demo on a page. The page (page/kex.js) loads this program,
// puts resources.kxr into the card's folder and starts one run, in real time
// or fast with a script; while the run waits, the page hands in the pen, the
// tilt and the card, and draws each presented frame on its canvas.
//
// The run is a real-time run of the kernel either way: the board's clock
// (port.cpp) decides whether a wait follows the wall clock or jumps (fast).
// A fast run takes no input from the page, so that the same script gives
// the same frames as on every other board.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/devices.h"
#include "board/frontend/script.h"
#include "board/frontend/session.h"
#include "board/kernel.h"
#include "platform/mqx.h"
#include "web/board.h"

// The language the demo starts in, by its name in resources.kxr or its
// two-letter code (gui_files). Weak: while the application linked in offers
// no choice of language it is null, and the page offers none either.
void KexSetStartLanguage(const char* pName) __attribute__((weak));

// The run ended: why (a stop reason's name, or "bad script"), its code, the virtual time and
// the message (a deadlock report, a fatal error, a screenshot that failed).
EM_JS(void, kexweb_ended, (const char* reason, int code, double time_ms, const char* message), {
  if (typeof Module["kexEnded"] === "function")
    Module["kexEnded"](UTF8ToString(reason), code, time_ms, UTF8ToString(message));
});

namespace {

using kexsim::Display;
using kexsim::Kernel;

// The card's folder in the program's memory file system (the page fills it).
const char kCardFolder[] = "/card";

struct Session {
  std::unique_ptr<Kernel> kernel;
  bool running = false;
  bool auto_calibrate = false;
  std::string language;             // kept for the application, which keeps the pointer
  std::string shot_error;
  std::vector<uint32_t> frame;      // the panel as last presented
  std::vector<uint8_t> rgba;        // the same as a canvas's bytes
  uint32_t frames = 0;
  kexsim::Recorder recorder;        // what the person did, as a script
  std::string recording;
};

Session& S() {
  static Session* s = new Session();
  return *s;
}

// The kernel of a real-time run that takes input now, or nullptr.
Kernel* Live() {
  Session& s = S();
  return s.running && !kexweb::FastClock() ? s.kernel.get() : nullptr;
}

void Record(uint64_t t_ms, const std::string& step) { S().recorder.Add(t_ms, step); }

void Ended(const char* reason, int code, uint64_t time_ms, const std::string& message) {
  kexweb_ended(reason, code, static_cast<double>(time_ms), message.c_str());
}

}  // namespace

extern "C" {

// 1 when the application offers a choice of language at start.
EMSCRIPTEN_KEEPALIVE int kexweb_has_languages() { return KexSetStartLanguage != nullptr; }

// Runs the demo with the card in the slot. fast: virtual time as fast as it
// goes, else it follows the page's clock. script: a script's text, run from
// time 0, whose end ends the run ("" for none). auto_calibrate: the simulated
// finger touches the calibration targets. language: "" or the language to
// start in. Returns to the page whenever the run waits; the end comes
// through Module.kexEnded. The board runs once: a page is reloaded to start
// again.
EMSCRIPTEN_KEEPALIVE void kexweb_start(int fast, int auto_calibrate, const char* script_text,
                                       const char* language) {
  Session& s = S();
  if (s.kernel) {
    Ended("fatal error", kexsim::kExitFatal, 0, "the board runs once: reload the page to run again");
    return;
  }
  kexsim::Script script;
  std::string error;
  const bool scripted = script_text && *script_text;
  if (scripted && !kexsim::ParseScript(script_text, "script", &script, &error)) {
    Ended("bad script", kexsim::kExitUsage, 0, error);
    return;
  }
  kexweb::SetFastClock(fast != 0);
  kexsim::Options o;
  o.realtime = true;
  o.watchdog_ms = 0;  // the page has no thread to watch from
  s.kernel = std::make_unique<Kernel>(o);
  Kernel& k = *s.kernel;
  // The sensor's noise as kexsim has it by default: the same frames.
  const kexsim::SessionOptions defaults;
  k.Accel().SetNoise(defaults.accel_noise, defaults.noise_seed);
  k.Card().SetFolder(kCardFolder);
  k.Card().Insert(kCardFolder);
  if (scripted) kexsim::ScheduleScript(k, script, "", &s.shot_error);
  s.auto_calibrate = auto_calibrate != 0;
  if (s.auto_calibrate) kexsim::StartAutoCalibrate(k);
  if (language && *language) {
    if (KexSetStartLanguage) {
      s.language = language;
      KexSetStartLanguage(s.language.c_str());
    } else {
      std::printf("kexweb: this demo offers no choice of language; it starts as it always does\n");
    }
  }
  s.rgba.assign(static_cast<size_t>(Display::kWidth) * Display::kHeight * 4, 0);
  Kernel* kp = &k;
  k.OnPresent([kp] {
    Session& ss = S();
    ss.frame = kp->Lcd().Frame();
    kexweb::ToRgba(ss.frame, ss.rgba.data());
    ++ss.frames;
  });
  s.running = true;
  kexsim::RunResult r = k.Run(MQX_template_list);
  s.running = false;
  std::string message = r.message;
  if (r.reason == kexsim::Stop::Requested && r.exit_code != 0 && !s.shot_error.empty())
    message = s.shot_error;
  Ended(kexsim::StopName(r.reason), r.exit_code, r.time_ms, message);
}

// The pen: action 0 down, 1 move, 2 up, at panel pixel (x, y).
EMSCRIPTEN_KEEPALIVE void kexweb_pen(int action, int x, int y) {
  kexweb::FromPage page;
  Kernel* k = Live();
  if (!k) return;
  if (action == 0) {
    Record(k->Inject([k, x, y] { k->Touch().PenDown(x, y); }),
           "down " + std::to_string(x) + " " + std::to_string(y));
  } else if (action == 1) {
    Record(k->Inject([k, x, y] { k->Touch().PenMove(x, y); }),
           "move " + std::to_string(x) + " " + std::to_string(y));
  } else {
    Record(k->Inject([k] { k->Touch().PenUp(); }), "up");
  }
}

// Tilts the board by x_deg (right) and y_deg (up), each within +-90 degrees,
// in hundredths of a degree: what the board is given is what a recording says.
EMSCRIPTEN_KEEPALIVE void kexweb_tilt(int x_centideg, int y_centideg) {
  kexweb::FromPage page;
  Kernel* k = Live();
  if (!k) return;
  auto clamp = [](int v) { return v < -9000 ? -9000 : v > 9000 ? 9000 : v; };
  const int cx = clamp(x_centideg), cy = clamp(y_centideg);
  const double x = cx / 100.0, y = cy / 100.0;
  char step[64];
  std::snprintf(step, sizeof step, "tilt %g %g", x, y);
  Record(k->Inject([k, x, y] { k->Accel().Tilt(x, y); }), step);
}

// Puts the card in (in != 0) or pulls it out.
EMSCRIPTEN_KEEPALIVE void kexweb_card(int in) {
  kexweb::FromPage page;
  Kernel* k = Live();
  if (!k) return;
  Record(k->Inject([k, in] {
    if (in) k->Card().Insert(); else k->Card().Remove();
  }), in ? "card in" : "card out");
}

// 1 when the card is in the slot.
EMSCRIPTEN_KEEPALIVE int kexweb_card_in() {
  kexweb::FromPage page;
  Session& s = S();
  return s.kernel && s.kernel->Card().Inserted() ? 1 : 0;
}

// Ends the run (it ends with reason Requested).
EMSCRIPTEN_KEEPALIVE void kexweb_stop() {
  kexweb::FromPage page;
  Session& s = S();
  if (s.running) s.kernel->Stop(0);
}

// The panel as last presented, as a canvas's bytes (480 x 272 x 4), and how
// many frames were presented so far.
EMSCRIPTEN_KEEPALIVE const uint8_t* kexweb_frame() { return S().rgba.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t kexweb_frame_count() { return S().frames; }

// Virtual time now, in milliseconds.
EMSCRIPTEN_KEEPALIVE double kexweb_now_ms() {
  kexweb::FromPage page;
  Session& s = S();
  return s.kernel ? static_cast<double>(s.kernel->NowMs()) : 0;
}

// The calibration target the panel shows now, found as the simulated finger
// finds it: its corner (0 upper-left, 1 upper-right, 2 lower-right, 3 lower-
// left) with its middle in xy[0], xy[1]; -1 when none is shown.
EMSCRIPTEN_KEEPALIVE int kexweb_calibration_target(int* xy) {
  int corner = -1, x = 0, y = 0;
  if (!kexsim::FindCalibrationTarget(S().frame, &corner, &x, &y)) return -1;
  xy[0] = x;
  xy[1] = y;
  return corner;
}

// What the person did on the page so far, as a script that kexsim replays.
EMSCRIPTEN_KEEPALIVE const char* kexweb_recording() {
  kexweb::FromPage page;
  Session& s = S();
  const uint64_t now = s.kernel ? s.kernel->NowMs() : 0;
  s.recording = s.auto_calibrate
                    ? "# made on the page with the simulated finger calibrating:\n"
                      "# replay with kexsim --auto-calibrate --script FILE\n"
                    : "# made on the page: replay with kexsim --script FILE\n";
  s.recording += s.recorder.Text(now);
  return s.recording.c_str();
}

}  // extern "C"

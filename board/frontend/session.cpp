/*
 * Parses the simulator's command line into SessionOptions and runs one session of the board with
 * them. RunSession loads any script first and decides between a window and a headless run. It then
 * sets up the kernel's touch panel, accelerometer and card, and puts the script, the calibration
 * finger, GIF frames and the monkey on the kernel's timeline before running it. ExitStatusOf turns
 * the outcome into an exit status. The calibration finger finds each target by comparing the
 * screen's four corners, and Recorder turns timed window input into script text that ParseScript
 * can read back.
 */
#include "board/frontend/session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "board/devices.h"
#include "board/frontend/gif.h"
#include "board/frontend/monkey.h"
#include "board/frontend/script.h"
#include "board/frontend/window.h"
#include "board/kernel.h"
#include "board/port.h"

namespace kexsim {

std::string Usage() {
  return std::string("usage: ") + port::ProgramName() + " [options]\n" + "Runs a Kex program on " + port::BoardName() + ".\n" +
         "  --sdcard DIR          the SD card (a folder) is in the slot at power-up\n"
         "  --headless            no window, even when a display exists\n"
         "  --script FILE         run the steps of FILE (wait, tap, down, move, up, tilt,\n"
         "                        card in|out, shot FILE.png, quit); the run ends with it\n"
         "  --screenshot-dir DIR  where shot steps and the screenshot key write (default .)\n"
         "  --realtime            virtual time follows the wall clock (always in the window)\n"
         "  --scale N             window pixels per panel pixel (default 2)\n"
         "  --auto-calibrate      a simulated finger touches the four calibration targets\n"
         "  --record FILE         write the window session as a script\n"
         "  --time-limit MS       stop after MS virtual milliseconds\n"
         "  --heap-limit BYTES    simulate a heap of this size (past it allocations fail)\n"
         "  --touch-noise N       add seeded noise of +-N to raw touch readings\n"
         "  --accel-noise N       seeded noise of +-N counts on each accelerometer axis\n"
         "                        (default 2, as a real sensor has; 0 turns it off)\n"
         "  --noise-seed S        seed of the touch and accelerometer noise (default 1)\n"
         "  --gif FILE            record every screen update as a frame of an animated GIF,\n"
         "                        each shown for the virtual time until the next\n"
         "  --monkey SEED         random taps, drags, tilts, card pulls and waits from SEED\n"
         "                        (with --time-limit); checks that the heap in use is the\n"
         "                        same at every return to the title screen\n"
         "  --language NAME       start in this language of resources.kxr: its name there\n"
         "                        (Deutsch) or its two-letter code (de); the demo's title\n"
         "                        screen has a key that changes it\n"
         "  --gallery             run the widget gallery instead of the demo\n"
         "  --example             run the example application of docs/guide.md\n"
         "  --watchdog MS         stop a task that makes no kernel call for MS wall\n"
         "                        milliseconds (default 10000, at least 100; 0 = never)\n"
         "  --quiet               do not echo the console to standard output\n"
         "  --check-window        exit 0 when a window opened now would be seen, else say\n"
         "                        why and exit 1 (./kex demo plays headless then)\n"
         "  --help                this text\n"
         "Window keys: mouse = pen, arrows tilt the board by 6 degrees (15 with Shift),\n"
         "right-button drag tilts it freely, S screenshot, C pulls / reinserts the card,\n"
         "Esc quits.\n"
         "Exit status: 0 the run ended as asked, 1 an output (screenshot, recording)\n"
         "could not be written, 2 bad option or script, 3 deadlock, 4 fatal error,\n"
         "5 the monkey found a fault, 6 stack overrun, 7 hung task (watchdog), 8 out of\n"
         "memory, 9 processor fault, 10 the time limit came before the script's end,\n"
         "11 the firmware ended with a code other than 0, 12 the sanitizer found an error.\n";
}

// Returns 0 to run, 1 when *text holds the help, and 2 when *text holds an error. Options are read
// left to right, so whichever of --help or a bad option comes first decides, and a repeated option
// keeps its last value.
int ParseOptions(const std::vector<std::string>& args, SessionOptions* o, std::string* text) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // value consumes the next argument by advancing i, so the loop resumes after it.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *text = "kexsim: " + a + " needs a value\n" + Usage();
        return false;
      }
      *out = args[++i];
      return true;
    };
    auto number = [&](uint64_t lo, uint64_t hi, uint64_t* out) {
      std::string v;
      if (!value(&v)) return false;
      char* end = nullptr;
      // strtoull accepts a leading '-' and wraps it to a huge value, hence the '-' test. An
      // overflowing number comes back as ULLONG_MAX, above every hi used here.
      unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end || v[0] == '-' || n < lo || n > hi) {
        *text = "kexsim: " + a + " needs a number from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ", not \"" + v + "\"\n";
        return false;
      }
      *out = n;
      return true;
    };
    uint64_t n = 0;
    if (a == "--help" || a == "-h") {
      *text = Usage();
      return 1;
    } else if (a == "--sdcard") {
      if (!value(&o->sdcard)) return 2;
    } else if (a == "--headless") {
      o->headless = true;
    } else if (a == "--script") {
      if (!value(&o->script)) return 2;
    } else if (a == "--screenshot-dir") {
      if (!value(&o->shot_dir)) return 2;
    } else if (a == "--realtime") {
      o->realtime = true;
    } else if (a == "--scale") {
      if (!number(1, 8, &n)) return 2;
      o->scale = static_cast<int>(n);
    } else if (a == "--auto-calibrate") {
      o->auto_calibrate = true;
    } else if (a == "--record") {
      if (!value(&o->record)) return 2;
    } else if (a == "--time-limit") {
      if (!number(1, 1000000000000ull, &n)) return 2;
      o->time_limit_ms = n;
    } else if (a == "--heap-limit") {
      if (!number(1, 1ull << 40, &n)) return 2;
      o->heap_limit = static_cast<size_t>(n);
    } else if (a == "--touch-noise") {
      if (!number(0, 500, &n)) return 2;
      o->touch_noise = static_cast<int>(n);
    } else if (a == "--accel-noise") {
      if (!number(0, 100, &n)) return 2;
      o->accel_noise = static_cast<int>(n);
    } else if (a == "--noise-seed") {
      if (!number(0, 0xFFFFFFFFull, &n)) return 2;
      o->noise_seed = static_cast<uint32_t>(n);
    } else if (a == "--gif") {
      if (!value(&o->gif)) return 2;
    } else if (a == "--monkey") {
      if (!number(0, 0xFFFFFFFFull, &n)) return 2;
      o->monkey = true;
      o->monkey_seed = static_cast<uint32_t>(n);
    } else if (a == "--language") {
      if (!value(&o->language)) return 2;
    } else if (a == "--gallery") {
      o->gallery = true;
    } else if (a == "--example") {
      o->example = true;
    } else if (a == "--watchdog") {
      if (!number(0, 3600000, &n)) return 2;
      // Zero turns the watchdog off, so it alone is allowed below the minimum.
      if (n != 0 && n < kMinWatchdogMs) {
        // A shorter time would have the watchdog itself keep the host busy.
        *text = "kexsim: --watchdog needs 0 (off) or at least " + std::to_string(kMinWatchdogMs) +
                " milliseconds, not " + std::to_string(n) + "\n";
        return 2;
      }
      o->watchdog_ms = n;
    } else if (a == "--quiet") {
      o->quiet = true;
    } else if (a == "--check-window") {
      o->check_window = true;
    } else {
      *text = "kexsim: unknown option \"" + a + "\"\n" + Usage();
      return 2;
    }
  }
  return 0;
}

// ---- automatic calibration ------------------------------------------------------

bool FindCalibrationTarget(const std::vector<uint32_t>& frame, int* corner, int* x, int* y) {
  const int W = Display::kWidth, H = Display::kHeight, R = 100;  // corner region size
  // A frame of any other size is not the panel's and yields no target.
  if (frame.size() != static_cast<size_t>(W) * H) return false;
  // Only the low 24 bits are compared, so a pixel's top byte never makes corners differ.
  auto px = [&](int cx, int cy) { return frame[static_cast<size_t>(cy) * W + cx] & 0xFFFFFFu; };
  // Region c, seen from its own corner: (i, j) steps inwards.
  auto at = [&](int c, int i, int j) {
    // Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left. Mirroring each region makes (0, 0) its own corner pixel, so a uniform background
    // matches between any two corners.
    int cx = (c == 1 || c == 2) ? W - 1 - i : i;
    int cy = (c >= 2) ? H - 1 - j : j;
    return px(cx, cy);
  };
  auto same = [&](int a, int b) {
    for (int j = 0; j < R; ++j)
      for (int i = 0; i < R; ++i)
        if (at(a, i, j) != at(b, i, j)) return false;
    return true;
  };
  // The target's corner is the one that differs while the other three are alike. A screen with no
  // such corner, including one with all four alike, has no target.
  int odd = -1;
  for (int c = 0; c < 4; ++c) {
    int o1 = (c + 1) % 4, o2 = (c + 2) % 4, o3 = (c + 3) % 4;
    if (same(o1, o2) && same(o2, o3) && !same(c, o1)) {
      odd = c;
      break;
    }
  }
  if (odd < 0) return false;
  // The opposite corner stands in for the background the target covers.
  int ref = (odd + 2) % 4;
  // The largest inward offsets that differ give the target's extent. If pixels in corner 2 differ
  // up to i = 20 and j = 20, the middle is 10 in from each edge: x = 469 and y = 261 on the 480 x
  // 272 panel.
  int max_i = -1, max_j = -1;
  for (int j = 0; j < R; ++j)
    for (int i = 0; i < R; ++i)
      if (at(odd, i, j) != at(ref, i, j)) {
        if (i > max_i) max_i = i;
        if (j > max_j) max_j = j;
      }
  // The target starts at its corner (the calibration places it there, one
  // pixel in on the far sides); its middle is half its extent in.
  int ci = max_i / 2, cj = max_j / 2;
  *corner = odd;
  *x = (odd == 1 || odd == 2) ? W - 1 - ci : ci;
  *y = (odd >= 2) ? H - 1 - cj : cj;
  return true;
}

namespace {
// Shared through a shared_ptr by every pending step, which keeps it alive while one is scheduled.
// done counts touches: 0 to 3 are the corners in order and 4 is the check target; next_free_ms
// spaces the touches.
struct AutoCal {
  Kernel* k;
  int done = 0;
  uint64_t next_free_ms = 0;
  std::vector<uint32_t> at_last_corner;  // the frame when the fourth corner was touched
};

// After the four corners the calibration asks for one touch on a check
// target in the middle of the screen, and moves its window from the middle
// to below that target: both the middle and the window's former title bar
// look different then.
bool CheckTargetShown(const std::vector<uint32_t>& before, const std::vector<uint32_t>& now) {
  constexpr int W = Display::kWidth, H = Display::kHeight;
  auto at = [](const std::vector<uint32_t>& f, int x, int y) {
    return f[static_cast<size_t>(y) * W + x] & 0xFFFFFFu;
  };
  // Both the middle pixel and the one 56 rows above it must differ from the frame saved at the
  // fourth corner touch.
  return at(before, W / 2, H / 2) != at(now, W / 2, H / 2) &&
         at(before, W / 2, H / 2 - 56) != at(now, W / 2, H / 2 - 56);
}

void AutoCalStep(std::shared_ptr<AutoCal> ac) {
  Kernel& k = *ac->k;
  uint64_t now = k.NowMs();
  int corner, x, y;
  // Until next_free_ms the frame is not examined, which leaves time for the previous touch and the
  // screen's answer to it.
  if (now >= ac->next_free_ms) {
    std::vector<uint32_t> frame = k.Lcd().Frame();
    bool touch = false;
    // A target is touched only at the corner expected next, so corners are touched in the order 0
    // to 3.
    if (ac->done < 4 && FindCalibrationTarget(frame, &corner, &x, &y) && corner == ac->done) {
      touch = true;
      if (corner == 3) ac->at_last_corner = frame;
    } else if (ac->done == 4 && !FindCalibrationTarget(frame, &corner, &x, &y) &&
               CheckTargetShown(ac->at_last_corner, frame)) {
      // The check target is taken only once no corner target is left and the screen has changed at
      // both places.
      touch = true;
      x = Display::kWidth / 2;
      y = Display::kHeight / 2;
    }
    if (touch) {
      k.Touch().PenDown(x, y);
      // The pen is held 300 ms, and the next touch may come 800 ms after this one.
      k.At(now + 300, [ac] { ac->k->Touch().PenUp(); });
      ac->next_free_ms = now + 800;
      ++ac->done;
    }
  }
  // The step polls every 50 virtual ms until five touches are made. It then schedules nothing
  // more, and the last reference to the state goes away.
  if (ac->done < 5) k.At(now + 50, [ac] { AutoCalStep(ac); });
}
}  // namespace

void StartAutoCalibrate(Kernel& k) {
  auto ac = std::make_shared<AutoCal>();
  ac->k = &k;
  k.At(k.NowMs() + 50, [ac] { AutoCalStep(ac); });
}

// ---- recording ------------------------------------------------------------------

void Recorder::Add(uint64_t t_ms, const std::string& step) { steps_.emplace_back(t_ms, step); }

// Recorded times are absolute, so the text inserts waits between them. For example, "down 10 20"
// at 1200, "up" at 1500 and end_ms 4000 give "wait 1200", the down, "wait 300", the up, "wait
// 2500" and "quit". A step no later than the one before it gets no wait.
std::string Recorder::Text(uint64_t end_ms) const {
  std::string out = "# recorded by kexsim\n";
  uint64_t t = 0;
  for (const auto& [at, step] : steps_) {
    if (at > t) out += "wait " + std::to_string(at - t) + "\n";
    if (at > t) t = at;
    out += step + "\n";
  }
  // The closing wait makes the replay last as long as the recorded session before quit ends it.
  if (end_ms > t) out += "wait " + std::to_string(end_ms - t) + "\n";
  out += "quit\n";
  return out;
}

// ---- sessions -----------------------------------------------------------------------

namespace {
// The monkey starts once the start-up (card, resources, calibration by the
// simulated finger) is over.
const uint64_t kMonkeyStartMs = 7000;

}  // namespace

// For every stop other than a success, prints the reason to standard error and returns the
// matching status.
int ExitStatusOf(const RunResult& r, const std::string& shot_error, bool scripted,
                 uint64_t script_end_ms) {
  const char* name = port::ProgramName();
  switch (r.reason) {
    case Stop::Exit:
      if (r.exit_code == 0) return kExitOk;
      std::fprintf(stderr, "%s: the firmware ended the system with code %d\n", name, r.exit_code);
      return kExitFirmwareCode;
    case Stop::Requested:
      // A requested stop with a nonzero code and a screenshot error is the stop that a failed shot
      // makes, so it counts as an output failure. Any other requested stop returns its code as
      // given, such as 0 from a quit step.
      if (r.exit_code != 0 && !shot_error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, shot_error.c_str());
        return kExitOutput;
      }
      return r.exit_code;
    case Stop::TimeLimit:
      // Without a script, a time limit is how a headless run ends. With one, it means the limit
      // came before the stop the script schedules at its end.
      if (!scripted) return kExitOk;
      std::fprintf(stderr,
                   "%s: the time limit (%lu ms) came before the script's end (%lu ms): its later "
                   "steps and screenshots never happened\n",
                   name, static_cast<unsigned long>(r.time_ms),
                   static_cast<unsigned long>(script_end_ms));
      return kExitTimeLimit;
    case Stop::AllTasksEnded:
    case Stop::Running:
      return kExitOk;
    case Stop::Deadlock:
      std::fprintf(stderr, "%s: %s\n", name, r.message.c_str());
      return kExitDeadlock;
    case Stop::Hung:
      std::fprintf(stderr, "%s: watchdog: %s\n", name, r.message.c_str());
      return kExitHung;
    case Stop::Overrun:
      std::fprintf(stderr, "%s: stack overrun: %s\n", name, r.message.c_str());
      return kExitStackOverrun;
    case Stop::OutOfMemory:
      std::fprintf(stderr, "%s: out of memory: %s\n", name, r.message.c_str());
      return kExitOutOfMemory;
    case Stop::Fault:
      std::fprintf(stderr, "%s: fault: %s\n", name, r.message.c_str());
      return kExitFault;
    case Stop::Fatal:
      std::fprintf(stderr, "%s: fatal error: %s\n", name, r.message.c_str());
      return kExitFatal;
  }
  // Reached only for a reason outside the listed values.
  return kExitFatal;
}

namespace {

// An empty variable counts as unset.
bool DisplayExists() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}
}  // namespace

int RunSession(const SessionOptions& o, const TASK_TEMPLATE_STRUCT* list,
               const ProgramProbe* probe) {
  const char* name = port::ProgramName();
  Script script;
  std::string error;
  // The script is read first, so a bad script ends the run with the usage status before a kernel
  // exists.
  if (!o.script.empty() && !LoadScript(o.script, &script, &error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return kExitUsage;
  }
  // no_window takes the reason from the first check that fails; window is true only when every
  // check passes.
  std::string no_window;
  bool window = false;
  if (o.headless) {
    no_window = "headless run with nothing to end it";
  } else if (!DisplayExists()) {
    no_window = "no display (DISPLAY or WAYLAND_DISPLAY) for the window";
  } else if (!WindowAvailable()) {
    no_window = "this kexsim has no window (built without SDL2)";
  } else {
    window = WindowCanBeSeen(&no_window);
  }
  if (o.check_window) {
    if (!window) std::fprintf(stderr, "%s: %s\n", name, no_window.c_str());
    return window ? kExitOk : 1;  // an answer, not an outcome: 1 is no
  }
  if (!window && !o.headless && DisplayExists()) {
    // A window nobody can see is no window: the run goes on headless.
    std::fprintf(stderr, "%s: no window: %s; running headless\n", name, no_window.c_str());
  }
  if (!window && o.script.empty() && o.time_limit_ms == 0) {
    // The firmware never ends by itself: without a window, a script or a time
    // limit nobody could see or stop the run.
    std::fprintf(stderr, "%s: %s; give a --script FILE or a --time-limit MS to run headless\n", name,
                 o.headless || !DisplayExists() ? no_window.c_str() : "no window to play in");
    return kExitUsage;
  }
  Options ko;
  // A window run always follows the wall clock, whatever --realtime says.
  ko.realtime = o.realtime || window;
  ko.time_limit_ms = o.time_limit_ms;
  ko.heap_limit = o.heap_limit;
  ko.echo_console = !o.quiet;
  ko.watchdog_ms = o.watchdog_ms;
  Kernel k(ko);
  // A noise of 0 leaves the panel's map as the kernel made it. Otherwise the map is copied, its
  // noise set and the map written back.
  if (o.touch_noise) {
    TouchPanel::Map m = k.Touch().map();
    m.noise = o.touch_noise;
    k.Touch().SetMap(m);
  }
  // The accelerometer always gets its noise and seed, since 0 is how --accel-noise turns it off.
  k.Accel().SetNoise(o.accel_noise, o.noise_seed);
  // The folder is set even when empty, but the card goes into the slot only when a folder was
  // given.
  k.Card().SetFolder(o.sdcard);
  if (!o.sdcard.empty()) {
    k.Card().Insert(o.sdcard);
  } else {
    std::fprintf(stderr,
                 "%s: the SD card slot is empty; the firmware waits for a card with "
                 "resources.kxr: start with --sdcard DIR (./kex demo passes build/sdcard, "
                 "where the build puts resources.kxr)\n", name);
  }
  std::string shot_error;
  uint64_t script_end_ms = 0;
  // Script steps, the calibration finger and the monkey are all on the timeline before the run
  // starts. script_end_ms lets ExitStatusOf say how far the script would have gone.
  if (!o.script.empty()) script_end_ms = ScheduleScript(k, script, o.shot_dir, &shot_error);
  if (o.auto_calibrate) StartAutoCalibrate(k);
  GifRecorder gif;
  if (!o.gif.empty()) {
    if (!gif.Open(o.gif, Display::kWidth, Display::kHeight, &error)) {
      std::fprintf(stderr, "%s: %s\n", name, error.c_str());
      return kExitOutput;
    }
    Kernel* kp = &k;
    GifRecorder* gp = &gif;
    // Each presented frame is added with its virtual time in microseconds, so a frame shows until
    // the next one's time.
    k.OnPresent([kp, gp] { gp->Add(kp->Lcd().Frame(), kp->NowUs()); });
  }
  MonkeyReport monkey;
  // monkey_run keeps whatever StartMonkey returns alive until this function returns.
  std::shared_ptr<void> monkey_run;
  if (o.monkey) monkey_run = StartMonkey(k, o.monkey_seed, probe, kMonkeyStartMs, &monkey);
  RunResult r;
  bool record_failed = false;
  if (window) {
    Recorder rec;
    r = RunWindow(k, list, o, o.record.empty() ? nullptr : &rec);
    if (!o.record.empty()) {
      // The recording is written after the run, with r.time_ms as its end. Checking the stream
      // after close also catches a failed final write.
      std::ofstream f(o.record, std::ios::binary);
      f << rec.Text(r.time_ms);
      f.close();
      if (!f) {
        std::fprintf(stderr, "%s: cannot write the recording %s\n", name, o.record.c_str());
        record_failed = true;
      }
    }
  } else {
    if (!o.record.empty())
      std::fprintf(stderr, "%s: --record needs the window; nothing is recorded\n", name);
    r = k.Run(list);
  }
  int status = ExitStatusOf(r, shot_error, !o.script.empty(), script_end_ms);
  // An output failure of the recording or the GIF replaces only a success, so a worse outcome of
  // the run is kept.
  if (record_failed && status == kExitOk) status = kExitOutput;
  if (!o.gif.empty()) {
    // Closing with the run's end time in microseconds gives the last frame its duration.
    if (gif.Close(r.time_ms * 1000, &error)) {
      std::fprintf(stderr, "%s: recorded %zu frames to %s\n", name, gif.Frames(), o.gif.c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", name, error.c_str());
      if (status == kExitOk) status = kExitOutput;
    }
  }
  if (o.monkey) {
    // A fault is reported first. Without a probe that has at_home, only the action count is shown;
    // otherwise the heap figures from the returns to the title screen are shown as well.
    if (!monkey.fault.empty()) {
      std::fprintf(stderr, "%s: monkey (seed %u): %s\n", name, static_cast<unsigned>(o.monkey_seed), monkey.fault.c_str());
    } else if (!probe || !probe->at_home) {
      std::fprintf(stderr, "%s: monkey (seed %u): %lu actions in %lu virtual ms\n", name,
                   static_cast<unsigned>(o.monkey_seed), static_cast<unsigned long>(monkey.actions),
                   static_cast<unsigned long>(r.time_ms));
    } else {
      std::fprintf(stderr,
                   "%s: monkey (seed %u): %lu actions in %lu virtual ms; the heap in use "
                   "was the same at %lu returns to the title screen (%lu bytes; the pools "
                   "grew %lu times)\n", name,
                   static_cast<unsigned>(o.monkey_seed), static_cast<unsigned long>(monkey.actions),
                   static_cast<unsigned long>(r.time_ms),
                   static_cast<unsigned long>(monkey.home_visits), static_cast<unsigned long>(monkey.home_heap),
                   static_cast<unsigned long>(monkey.cache_growths));
    }
  }
  return status;
}

}  // namespace kexsim

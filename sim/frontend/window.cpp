// The kexsim window: the panel scaled up, the mouse as the pen, the arrow keys
// (6 degrees, 15 with Shift) or a right-button drag tilt the board, S takes a screenshot, C pulls and
// reinserts the card, Esc or closing the window ends the run.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "board/devices.h"
#include "board/frontend/script.h"
#include "board/frontend/session.h"
#include "board/frontend/window.h"

namespace kexsim {

// This build links SDL, so a window can always be tried; whether one shows is checked by
// WindowCanBeSeen, and RunWindow falls back to headless.
bool WindowAvailable() { return true; }

// Starts SDL's video subsystem only long enough to learn which driver it chose, then shuts it down
// again before deciding.
bool WindowCanBeSeen(std::string* why) {
  // SDL falls back to drivers that draw nowhere (offscreen, dummy) when the
  // display it was pointed at does not answer; only the drivers of a real
  // display count, unless SDL_VIDEODRIVER asks for another one on purpose.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why = std::string("no window can open (") + SDL_GetError() + ")";
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string name = driver ? driver : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // A driver named in SDL_VIDEODRIVER is accepted as is; otherwise only x11 or wayland count as a
  // display.
  if ((asked && *asked) || name == "x11" || name == "wayland") return true;
  const char* x = SDL_getenv("DISPLAY");
  const char* w = SDL_getenv("WAYLAND_DISPLAY");
  std::string named;
  if (x && *x) named = std::string("DISPLAY=") + x;
  if (w && *w) named += (named.empty() ? "" : " and ") + std::string("WAYLAND_DISPLAY=") + w;
  *why = named + " names no display that answers (only SDL's \"" + name +
         "\" driver, which shows nothing, would open)";
  return false;
}

namespace {
// An arrow key tilts the board by a few degrees (the ball rolls a few pixels
// a tick), with Shift more steeply.
const double kKeyTiltDeg = 6, kKeyTiltSteepDeg = 15;
// Shift gives 15 degrees, otherwise 6.
double KeyTilt(Uint16 mod) { return (mod & KMOD_SHIFT) ? kKeyTiltSteepDeg : kKeyTiltDeg; }

// Hands frames from the kernel thread to the window thread: the present callback replaces frame
// and sets dirty under mu, and the event loop uploads it and clears dirty.
struct Shared {
  std::mutex mu;
  std::vector<uint32_t> frame;
  bool dirty = false;
};
}  // namespace

RunResult RunWindow(Kernel& k, const TASK_TEMPLATE_STRUCT* list, const SessionOptions& o,
                    Recorder* rec) {
  // Without a window the kernel runs on this thread and its result is returned directly.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "kexsim: no window (%s); running headless\n", SDL_GetError());
    return k.Run(list);
  }
  const int W = Display::kWidth, H = Display::kHeight, S = o.scale;
  SDL_Window* win = SDL_CreateWindow("kexsim", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     W * S, H * S, 0);
  SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
  SDL_Texture* tex = ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, W, H)
                         : nullptr;
  // Whichever of window, renderer or texture failed, the ones already made are destroyed and SDL
  // is shut down before running headless.
  if (!tex) {
    std::fprintf(stderr, "kexsim: no window (%s); running headless\n", SDL_GetError());
    if (ren) SDL_DestroyRenderer(ren);
    if (win) SDL_DestroyWindow(win);
    SDL_Quit();
    return k.Run(list);
  }
  auto shared = std::make_shared<Shared>();
  // Opaque black, marked dirty so the first pass of the loop draws it before any present.
  shared->frame.assign(static_cast<size_t>(W) * H, 0xFF000000u);
  shared->dirty = true;
  Kernel* kp = &k;
  k.OnPresent([shared, kp] {
    // The frame is copied before the lock is taken, so the lock is held only for the swap.
    std::vector<uint32_t> f = kp->Lcd().Frame();
    std::lock_guard<std::mutex> lk(shared->mu);
    shared->frame.swap(f);
    shared->dirty = true;
  });
  RunResult result;
  std::atomic<bool> done{false};
  // The kernel runs on its own thread; result is written there and read only after join.
  std::thread runner([&] {
    result = k.Run(list);
    done = true;
  });

  auto record = [&](uint64_t t, const std::string& step) {
    if (rec) rec->Add(t, step);
  };
  // Window pixels become panel pixels by integer division, for example window x 301 at scale 2
  // gives 150.
  auto pen = [](int v, int scale) { return v / scale; };
  bool pen_down = false, right_drag = false, card_in = k.Card().Inserted();
  int drag_x = 0, drag_y = 0, shot_no = 0;
  double tilt_x = 0, tilt_y = 0;
  auto tilt = [&](double x, double y) {
    // Each axis is clamped to ±90 degrees.
    tilt_x = std::max(-90.0, std::min(90.0, x));
    tilt_y = std::max(-90.0, std::min(90.0, y));
    int32_t tx = Accelerometer::MilliDegrees(tilt_x), ty = Accelerometer::MilliDegrees(tilt_y);
    // Device changes are handed to the kernel through Inject, which returns the virtual time used
    // for the recorded step.
    uint64_t t = k.Inject([kp, tx, ty] { kp->Accel().TiltMilli(tx, ty); });
    record(t, TiltStep(tx, ty));  // the tilt the board was given, fractions and all
  };
  bool quit = false;
  while (!quit && !done) {
    SDL_Event e;
    // Waiting at most 16 ms lets the loop pick up new frames and notice the end of the run even
    // with no input.
    if (SDL_WaitEventTimeout(&e, 16)) {
      switch (e.type) {
        case SDL_QUIT:
          quit = true;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) {
            int x = pen(e.button.x, S), y = pen(e.button.y, S);
            pen_down = true;
            uint64_t t = k.Inject([kp, x, y] { kp->Touch().PenDown(x, y); });
            record(t, "down " + std::to_string(x) + " " + std::to_string(y));
          } else if (e.button.button == SDL_BUTTON_RIGHT) {
            right_drag = true;
            drag_x = e.button.x;
            drag_y = e.button.y;
          }
          break;
        case SDL_MOUSEMOTION:
          if (pen_down) {
            int x = pen(e.motion.x, S), y = pen(e.motion.y, S);
            uint64_t t = k.Inject([kp, x, y] { kp->Touch().PenMove(x, y); });
            record(t, "move " + std::to_string(x) + " " + std::to_string(y));
          } else if (right_drag) {
            // Two window pixels per scale step give one degree, and dragging upward tilts positive
            // Y; at scale 2, 40 pixels to the right give 10 degrees.
            tilt((e.motion.x - drag_x) / (2.0 * S), -(e.motion.y - drag_y) / (2.0 * S));
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && pen_down) {
            pen_down = false;
            uint64_t t = k.Inject([kp] { kp->Touch().PenUp(); });
            record(t, "up");
          } else if (e.button.button == SDL_BUTTON_RIGHT && right_drag) {
            right_drag = false;
            tilt(0, 0);
          }
          break;
        case SDL_KEYDOWN:
          // Auto-repeat is ignored, so holding an arrow sets its tilt once and releasing it levels
          // that axis.
          if (e.key.repeat) break;
          switch (e.key.keysym.sym) {
            case SDLK_ESCAPE: quit = true; break;
            // Each arrow sets only its own axis and keeps the other, so a horizontal and a
            // vertical arrow combine.
            case SDLK_LEFT: tilt(-KeyTilt(e.key.keysym.mod), tilt_y); break;
            case SDLK_RIGHT: tilt(KeyTilt(e.key.keysym.mod), tilt_y); break;
            case SDLK_UP: tilt(tilt_x, KeyTilt(e.key.keysym.mod)); break;
            case SDLK_DOWN: tilt(tilt_x, -KeyTilt(e.key.keysym.mod)); break;
            case SDLK_s: {
              std::string name = "shot-" + std::to_string(++shot_no) + ".png";
              std::string path = o.shot_dir + "/" + name;
              uint64_t t = k.Inject([kp, path] {
                std::string err;
                if (SaveScreenshot(*kp, path, &err))
                  std::fprintf(stderr, "kexsim: wrote %s\n", path.c_str());
                else
                  std::fprintf(stderr, "kexsim: %s\n", err.c_str());
              });
              record(t, "shot " + name);
              break;
            }
            case SDLK_c: {
              // card_in starts from the card's state at launch and flips on each press, so C
              // alternates between removing and inserting.
              card_in = !card_in;
              bool in = card_in;
              uint64_t t = k.Inject([kp, in] {
                if (in) kp->Card().Insert(); else kp->Card().Remove();
              });
              record(t, in ? "card in" : "card out");
              break;
            }
            default: break;
          }
          break;
        case SDL_KEYUP:
          switch (e.key.keysym.sym) {
            case SDLK_LEFT: case SDLK_RIGHT: tilt(0, tilt_y); break;
            case SDLK_UP: case SDLK_DOWN: tilt(tilt_x, 0); break;
            default: break;
          }
          break;
        default:
          break;
      }
    }
    bool redraw = false;
    {
      std::lock_guard<std::mutex> lk(shared->mu);
      if (shared->dirty) {
        // The pitch is one row in bytes: 480 pixels × 4 = 1920.
        SDL_UpdateTexture(tex, nullptr, shared->frame.data(), W * 4);
        shared->dirty = false;
        redraw = true;
      }
    }
    if (redraw) {
      SDL_RenderClear(ren);
      SDL_RenderCopy(ren, tex, nullptr, nullptr);
      SDL_RenderPresent(ren);
    }
  }
  // When the user ended the run, the kernel is asked to stop; join then waits for it before SDL is
  // torn down and the result returned.
  if (!done) k.Stop(0);
  runner.join();
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return result;
}

}  // namespace kexsim

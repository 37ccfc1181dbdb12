#include "board/frontend/monkey.h"

#include <memory>
#include <string>
#include <vector>

#include "board/devices.h"
#include "board/frontend/session.h"
#include "board/kernel.h"

namespace kexsim {

namespace {

// The longest the monkey acts without a new frame before it calls the
// program frozen.
constexpr uint64_t kFramesWithinMs = 60000;

struct Monkey {
  Kernel* k;
  NoiseSource rng;
  const ProgramProbe* probe;
  MonkeyReport* report;
  bool have_home = false;
  uint64_t home_caches = 0;
  bool card_out = false;
  uint64_t frames = 0;         // frames presented when the count last moved
  uint64_t frames_since_ms = 0;
  uint64_t actions_since = 0;  // actions since then

  int Between(int lo, int hi) { return lo + static_cast<int>(rng.Next() % static_cast<uint32_t>(hi - lo + 1)); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }

  // The hot spots of the screen shown, when the program tells them apart;
  // all of them otherwise, or when none is on that screen.
  std::vector<size_t> Aims() const {
    std::vector<size_t> aims;
    if (probe->screen_name && probe->hot_spot_screens.size() == probe->hot_spots.size()) {
      const std::string shown = probe->screen_name();
      for (size_t i = 0; i < probe->hot_spots.size(); ++i) {
        const std::string on = std::string("|") + probe->hot_spot_screens[i] + "|";
        if (on.find("|" + shown + "|") != std::string::npos) aims.push_back(i);
      }
    }
    if (aims.empty()) {
      for (size_t i = 0; i < probe->hot_spots.size(); ++i) aims.push_back(i);
    }
    return aims;
  }

  void Point(int* x, int* y) {
    if (probe && !probe->hot_spots.empty() && Chance(70)) {
      const std::vector<size_t> aims = Aims();
      const auto& p = probe->hot_spots[aims[rng.Next() % aims.size()]];
      *x = p.first + Between(-4, 4);
      *y = p.second + Between(-4, 4);
    } else {
      *x = Between(0, Display::kWidth - 1);
      *y = Between(0, Display::kHeight - 1);
    }
  }

  // The heap check, while the pen is up and no task runs.
  bool CheckHome() {
    if (!probe || !probe->at_home || !probe->at_home()) return true;
    size_t in_use = k->Heap().in_use;
    // Pools and caches that only grow to a high-water mark (the viewport
    // pool, the bounded gradient cache) are no leak: when one of them has
    // grown since the last visit, the comparison starts from here.
    uint64_t caches = probe->cache_state ? probe->cache_state() : 0;
    if (!have_home || caches != home_caches) {
      if (have_home) ++report->cache_growths;
      have_home = true;
      home_caches = caches;
      report->home_heap = in_use;
      return true;
    }
    ++report->home_visits;
    if (in_use == report->home_heap) return true;
    report->fault = "the heap in use on the title screen is " + std::to_string(in_use) +
                    " bytes at " + std::to_string(k->NowMs()) + " ms, " +
                    std::to_string(report->home_heap) + " at the arrival before";
    k->Stop(kExitMonkey);
    return false;
  }

  // Schedules one action from now on; returns when the next one may start.
  uint64_t Act(uint64_t now) {
    int x, y;
    int roll = Between(1, 100);
    ++report->actions;
    if (roll <= 45) {  // a tap
      Point(&x, &y);
      uint64_t hold = static_cast<uint64_t>(Between(60, 250));
      k->At(now, [this, x, y] { k->Touch().PenDown(x, y); });
      k->At(now + hold, [this] { k->Touch().PenUp(); });
      return now + hold;
    }
    if (roll <= 55) {  // a quick click: down and up at once
      Point(&x, &y);
      k->At(now, [this, x, y] {
        k->Touch().PenDown(x, y);
        k->Touch().PenUp();
      });
      return now + 1;
    }
    if (roll <= 68) {  // a drag
      Point(&x, &y);
      k->At(now, [this, x, y] { k->Touch().PenDown(x, y); });
      uint64_t t = now;
      int steps = Between(2, 8);
      for (int i = 0; i < steps; ++i) {
        t += static_cast<uint64_t>(Between(20, 120));
        x += Between(-40, 40);
        y += Between(-40, 40);
        k->At(t, [this, x, y] { k->Touch().PenMove(x, y); });
      }
      t += static_cast<uint64_t>(Between(20, 120));
      k->At(t, [this] { k->Touch().PenUp(); });
      return t;
    }
    if (roll <= 88) {  // a tilt: flat, one axis or both, gentle or steep
      double tx = 0, ty = 0;
      int kind = Between(0, 3);
      int steep = Chance(25) ? 30 : 10;
      if (kind == 1 || kind == 3) tx = Between(-steep, steep);
      if (kind == 2 || kind == 3) ty = Between(-steep, steep);
      k->At(now, [this, tx, ty] { k->Accel().Tilt(tx, ty); });
      return now;
    }
    if (roll <= 91) {  // the card out, or back in
      card_out = !card_out;
      bool out = card_out;
      k->At(now, [this, out] {
        if (out) k->Card().Remove(); else k->Card().Insert();
      });
      return now;
    }
    --report->actions;  // a wait
    return now + static_cast<uint64_t>(Between(100, 3000));
  }

  // A program the monkey knows (its controls are hot spots) answers a while
  // of taps and drags with new frames; a GUI that has stopped drawing, frozen
  // without a deadlock the kernel can see, does not.
  bool CheckFrames() {
    uint64_t now = k->NowMs(), shown = k->Lcd().Frames();
    if (shown != frames || !probe || probe->hot_spots.empty()) {
      frames = shown;
      frames_since_ms = now;
      actions_since = 0;
      return true;
    }
    if (now - frames_since_ms < kFramesWithinMs) return true;
    report->fault = "no frame was presented from " + std::to_string(frames_since_ms) + " to " +
                    std::to_string(now) + " ms while the monkey acted " +
                    std::to_string(actions_since) + " times: the program has stopped drawing";
    k->Stop(kExitMonkey);
    return false;
  }

  void Step() {
    if (!CheckHome() || !CheckFrames()) return;
    ++actions_since;
    uint64_t now = k->NowMs();
    uint64_t next = Act(now) + static_cast<uint64_t>(Between(30, 600));
    k->At(next, [this] { Step(); });
  }
};

}  // namespace

std::shared_ptr<void> StartMonkey(Kernel& k, uint32_t seed, const ProgramProbe* probe,
                                  uint64_t start_ms, MonkeyReport* report) {
  auto m = std::make_shared<Monkey>();
  m->k = &k;
  m->rng.Seed(seed * 2654435761u + 1);
  m->probe = probe;
  m->report = report;
  Monkey* self = m.get();
  k.At(start_ms, [self, start_ms] {
    self->frames = self->k->Lcd().Frames();
    self->frames_since_ms = start_ms;
    self->Step();
  });
  return m;
}

}  // namespace kexsim

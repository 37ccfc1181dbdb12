// What made each presented frame: read from the presentation manager's draw
// record and the screen's surfaces when the frame is shown (the firmware
// stands still meanwhile), classified into a kind of update and cleared.
#include "qemu/frames.h"

#include "core/KexPresentationManager.h"
#include "qemu/report.h"
#include "screendrv/KexScreen.h"

namespace kexqemu {

namespace {

const kexsim::ProgramProbe* g_probe = nullptr;
// Every frame up to the first one with something drawn is the start-up's.
bool g_drawn_yet = false;

// The kind of update, the strongest cause first: a frame that shows a new
// screen after a tap is a screen change, one that blends is a fade step.
const char* Kind(const KexDrawRecord& rec, const FrameCause& c) {
  if (!g_drawn_yet) return "start-up";
  if (rec.ScreensChanged) return "screen change";
  if (rec.Transitions & DRAW_STEP_FADE) return "fade step";
  if (rec.Transitions & DRAW_STEP_SLIDE) return "slide step";
  if (g_probe && g_probe->timer_kind) {
    for (unsigned i = 0; i < c.timer_count; ++i) {
      if (const char* kind = g_probe->timer_kind(c.timers[i])) return kind;
    }
  }
  if (rec.Causes & DRAW_CAUSE_POINTER) return "button press";
  return "other";
}

void Read(FrameCause* c) {
  KexPresentationManager* pm = KexThing::Presentation();
  if (!pm) {
    c->kind = "start-up";
    return;
  }
  KexDrawRecord& rec = pm->DrawRecord();
  if (rec.Areas) {
    c->left = rec.Bounds.Left;
    c->top = rec.Bounds.Top;
    c->right = rec.Bounds.Right;
    c->bottom = rec.Bounds.Bottom;
  }
  c->pixels = rec.Pixels;
  c->areas = static_cast<uint16_t>(rec.Areas > 0xFFFF ? 0xFFFF : rec.Areas);
  c->causes = static_cast<uint8_t>(rec.Causes);
  c->timer_count = static_cast<uint8_t>(rec.TimerCount);
  for (unsigned i = 0; i < rec.TimerCount && i < 4; ++i) c->timers[i] = rec.Timers[i];
  if (KexScreen* screen = KexThing::Screen()) {
    const KEXUINT overlay = SURF_SCREEN | SURF_OVERLAY;
    for (const DrawSurface* s = screen->GetSurfaceList(); s; s = s->pNext) {
      if ((s->Type & overlay) != overlay || !s->pMap || !s->pMap->pStart || s->Alpha <= 0) continue;
      ++c->overlays;
      if (s->Alpha < c->lowest_alpha) c->lowest_alpha = static_cast<uint8_t>(s->Alpha);
    }
  }
  if (g_probe && g_probe->screen_name) c->screen = g_probe->screen_name();
  c->kind = Kind(rec, *c);
  if (rec.Areas) g_drawn_yet = true;
  rec.Clear();
}

}  // namespace

void ReadFrameCauses(const kexsim::ProgramProbe* probe) {
  g_probe = probe;
  SetFrameCauseReader(Read);
}

}  // namespace kexqemu

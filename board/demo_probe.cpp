// What the demo linked into a board's program tells the monkey: the screen points of its
// buttons, board squares and columns, and whether the title screen is the
// only screen with no message pending (read while no task runs); and what it
// tells the frame report: the screen shown and the timers that animate.
#include <cstring>

#include "core/kex.h"
#include "gui_files/c4_game.h"
#include "gui_files/tilt_game.h"
#include "gui_files/ttt_game.h"
#include "resources/KexResourceManager.h"
#include "rtos/KexRtos.h"
#include "touchdrv/KexTouchDevice.h"
#include "board/frontend/session.h"

namespace {

bool AtTitle() {
  KexPresentationManager* pm = KexThing::Presentation();
  if (!pm || !gpKexMesgQueue || gpKexMesgQueue->pFirst) return false;
  KexThing* first = pm->First();
  if (!first || first->Next() || first->GetReal() != KexRect(0, 0, 479, 271)) return false;
  // The title screen's tic-tac-toe button (id 5) is a bitmap button at x 214.
  KexThing* button = first->Find(5, FALSE);
  return button && button->Type() == OBJ_BITMAP_BUTTON && button->GetReal().Left == 214;
}

// The viewport pool grows in blocks and is kept; the gradient cache keeps up
// to its bound of rendered gradients.
uint64_t CacheState() {
  KexPresentationManager* pm = KexThing::Presentation();
  uint64_t views = pm ? pm->TotalViewports() : 0;
  return views << 32 | KexResourceManager::GradientCacheSize();
}

// The screen in front: the first top-level window, told by its place and
// by the children only it has.
const char* ScreenName()
{
    KexPresentationManager* pm = KexThing::Presentation();
    if (!pm) return "none";
    KexTouchDevice* touch = static_cast<KexTouchDevice*>(KexThing::TouchDevice());
    if (touch && !touch->IsCalibrated()) return "calibration";
    KexThing* front = pm->First();
    while (front && !front->StatusIs(STAT_WINDOW)) front = front->Next();
    if (!front) return "none";
    const KexRect r = front->GetReal();
    if (r == KexRect(39, 29, 447, 244)) return "about";
    if (r == KexRect(66, 46, 409, 221)) return "result";
    if (r != KexRect(0, 0, 479, 271)) return "other";
    // The highest child id of each game: 16 tic-tac-toe, 15 Connect Four, 12 the maze.
    if (front->Find(ttt_game::WHOISTURN, FALSE)) return "tic-tac-toe";
    if (front->Find(c4_game::WHOISTURN, FALSE)) return "Connect Four";
    if (front->Find(tilt_game::EXIT_BUTTON, FALSE)) return "tilt maze";
    KexThing* button = front->Find(5, FALSE);
    if (button && button->Type() == OBJ_BITMAP_BUTTON) return "title";
    return "other";
}

const char* TimerKind(unsigned id)
{
    const char* screen = ScreenName();
    if (id == c4_game::FALL_TIMER && std::strcmp(screen, "Connect Four") == 0) return "falling token";
    if (id == tilt_game::STEP_TIMER && std::strcmp(screen, "tilt maze") == 0) return "ball step";
    return nullptr;
}

const kexsim::ProgramProbe kDemo = {
    {// title: tilt maze, Connect Four, tic-tac-toe
     {115, 95}, {217, 160}, {330, 235},
     // game commands: reset, players, info, exit; maze start, info, exit
     {319, 130}, {399, 130}, {349, 208}, {429, 208}, {426, 70}, {426, 151}, {426, 230},
     // Back on the about and result screens
     {376, 209}, {233, 178},
     // tic-tac-toe squares
     {49, 45}, {137, 45}, {225, 45}, {49, 135}, {137, 135}, {225, 135}, {49, 226}, {137, 226},
     {225, 226},
     // Connect Four columns
     {25, 136}, {62, 136}, {99, 136}, {136, 136}, {173, 136}, {210, 136}, {246, 136}},
    AtTitle, CacheState, ScreenName, TimerKind,
    // the screens of the hot spots above, in their order
    {"title", "title", "title",
     "tic-tac-toe|Connect Four", "tic-tac-toe|Connect Four", "tic-tac-toe|Connect Four",
     "tic-tac-toe|Connect Four", "tilt maze", "tilt maze", "tilt maze",
     "about", "result",
     "tic-tac-toe", "tic-tac-toe", "tic-tac-toe", "tic-tac-toe", "tic-tac-toe", "tic-tac-toe",
     "tic-tac-toe", "tic-tac-toe", "tic-tac-toe",
     "Connect Four", "Connect Four", "Connect Four", "Connect Four", "Connect Four",
     "Connect Four", "Connect Four"}};

}  // namespace

const kexsim::ProgramProbe* DemoProbe() { return &kDemo; }

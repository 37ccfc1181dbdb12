// What the demo linked into a board's program tells the monkey: the screen points of its
// buttons, board squares and columns, and whether the title screen is the
// only screen with no message pending (read while no task runs).
#include "core/kex.h"
#include "resources/KexResourceManager.h"
#include "rtos/KexRtos.h"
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
    AtTitle, CacheState};

}  // namespace

const kexsim::ProgramProbe* DemoProbe() { return &kDemo; }

// Screenshots against golden pictures: a frame compared pixel for pixel with
// a reference PNG, shared by kexgolden and the tests.
#ifndef KEX_TOOLS_KEXGOLDEN_GOLDEN_H
#define KEX_TOOLS_KEXGOLDEN_GOLDEN_H

#include <cstdint>
#include <string>
#include <vector>

namespace kexgolden {

// True when the environment asks for the references to be rewritten
// (KEX_UPDATE_GOLDENS=1, as `./kex goldens` sets it).
bool UpdatingGoldens();

// Compares width x height pixels (0xAARRGGBB; alpha is ignored, as the panel
// ignores it) with the PNG at reference; with update the reference is
// written instead. A mismatch writes the frame beside the reference as
// NAME_err.png and says in *message how many pixels differ and where the
// first is; a match removes a stale NAME_err.png.
bool CompareWithGolden(const std::vector<uint32_t>& pixels, int width, int height,
                       const std::string& reference, bool update, std::string* message);

}  // namespace kexgolden

#endif  // KEX_TOOLS_KEXGOLDEN_GOLDEN_H

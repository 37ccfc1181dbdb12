// Screenshot tests: a frame compared pixel for pixel with a reference PNG.
#ifndef KEX_TESTS_SUPPORT_GOLDEN_H
#define KEX_TESTS_SUPPORT_GOLDEN_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kextest {

// True when the environment asks for the references to be rewritten
// (KEX_UPDATE_GOLDENS=1, as `./kex goldens` sets it).
bool UpdatingGoldens();

// Compares width x height pixels (0xAARRGGBB; alpha is ignored, as the panel
// ignores it) with the PNG at `reference`. With KEX_UPDATE_GOLDENS=1 the
// reference is written instead. A mismatch writes the frame beside the
// reference as NAME_err.png and fails with the number of differing pixels and
// the first of them; a match removes a stale NAME_err.png.
::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& pixels, int width, int height,
                                         const std::string& reference);

// The same against a reference that another comparison owns (writes): it is
// only read here, also under KEX_UPDATE_GOLDENS=1, so that each picture has
// one writer. A missing reference fails.
::testing::AssertionResult MatchesGoldenOf(const std::vector<uint32_t>& pixels, int width, int height,
                                           const std::string& reference);

}  // namespace kextest

#endif  // KEX_TESTS_SUPPORT_GOLDEN_H

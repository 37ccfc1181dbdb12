/*
 * Thin gtest wrappers over kexgolden's comparison: each passes the frame to CompareWithGolden and
 * turns its result and message into an AssertionResult; only MatchesGolden lets the environment's
 * update setting rewrite the reference.
 */
#include "tests/support/Golden.h"

#include "tools/kexgolden/golden.h"

namespace kextest {

bool UpdatingGoldens()
{
    return kexgolden::UpdatingGoldens();
}

::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& pixels, int width, int height,
                                         const std::string& reference)
{
    std::string message;
    if (kexgolden::CompareWithGolden(pixels, width, height, reference, UpdatingGoldens(), &message)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << message;
}

::testing::AssertionResult MatchesGoldenOf(const std::vector<uint32_t>& pixels, int width, int height,
                                           const std::string& reference)
{
    std::string message;
    // False keeps this reference read-only even under KEX_UPDATE_GOLDENS=1, so its owning test
    // stays the single writer.
    if (kexgolden::CompareWithGolden(pixels, width, height, reference, false, &message)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << message << " (a reference only read here: the test that owns it rewrites it)";
}

}  // namespace kextest

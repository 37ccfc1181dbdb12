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

}  // namespace kextest

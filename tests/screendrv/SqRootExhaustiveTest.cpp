// KexSqRoot against floor(sqrt(x)) for every x from 0 to 2^31 - 1.
#include <gtest/gtest.h>

#include "screendrv/KexGeometry.h"

namespace {

// Walks x upwards band by band: every x in [r*r, (r+1)*(r+1)) has root r.
// Returns the first x in [lo, hi] whose root is wrong, or -1.
int64_t FirstWrongRoot(int64_t lo, int64_t hi)
{
    int64_t r = 0;
    while ((r + 1) * (r + 1) <= lo) {
        ++r;
    }
    int64_t next = (r + 1) * (r + 1);
    for (int64_t x = lo; x <= hi; ++x) {
        if (x == next) {
            ++r;
            next = (r + 1) * (r + 1);
        }
        if (KexSqRoot(static_cast<KEXLONG>(x)) != r) {
            return x;
        }
    }
    return -1;
}

class SqRootExhaustive : public ::testing::TestWithParam<int> {};

// Eight slices so that ctest can spread them over the cores.
TEST_P(SqRootExhaustive, EqualsFloorOfSquareRoot)
{
    const int64_t slice = (int64_t(1) << 31) / 8;
    const int64_t lo = GetParam() * slice;
    const int64_t hi = lo + slice - 1;
    EXPECT_EQ(FirstWrongRoot(lo, hi), -1);
}

INSTANTIATE_TEST_SUITE_P(AllInputs, SqRootExhaustive, ::testing::Range(0, 8));

}  // namespace

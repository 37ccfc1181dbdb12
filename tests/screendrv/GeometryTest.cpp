// Square root, sine/cosine lookup.
#include <cmath>

#include <gtest/gtest.h>

#include "screendrv/KexGeometry.h"

namespace {

TEST(KexSqRoot, KnownValuesAndNegative)
{
    // Each expected root is the floor of the square root: 2147395600 is 46340 squared, so one less
    // gives 46339, and INT32_MAX still gives 46340 because 46341 squared exceeds it. Any negative
    // input yields -1.
    const struct { KEXLONG x, root; } cases[] = {
        {0, 0}, {1, 1}, {99, 9}, {100, 10}, {255, 15}, {256, 16},
        {65535, 255}, {65536, 256}, {0xFFFFFF, 4095}, {0x1000000, 4096},
        {2147395600, 46340}, {2147395599, 46339}, {2147483647, 46340},
        {-1, -1}, {INT32_MIN, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KexSqRoot(c.x), c.root) << "x = " << c.x;
    }
}

// KexRootTable holds roots with four fraction bits, so entry 2 is floor(16 * 1.414...) = 22.
TEST(KexRootTable, IsSixteenTimesTheRoot)
{
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(KexRootTable[i], static_cast<int>(std::floor(16.0 * std::sqrt(i)))) << i;
    }
}

TEST(KexLookupSinCos, QuadrantsAndReduction)
{
    // Results are scaled so that 1 is 1024, and angles are whole degrees reduced modulo 360 in
    // either direction. So 390 matches 30, -450 matches 270, and 807 reduces to 87.
    const struct { KEXINT angle, sin, cos; } cases[] = {
        {0, 0, 1024}, {30, 512, 887}, {-30, -512, 887}, {390, 512, 887},
        {90, 1024, 0}, {120, 887, -512}, {180, 0, -1024}, {210, -512, -887},
        {270, -1024, 0}, {300, -887, 512}, {-90, -1024, 0}, {-450, -1024, 0},
        {46, 736, 711}, {44, 711, 736}, {720 + 87, 1022, 54},
    };
    for (const auto& c : cases) {
        // Both outputs start at 7, so an output the lookup never writes fails the check.
        KEXINT s = 7, co = 7;
        KexLookupSinCos(c.angle, &s, &co);
        EXPECT_EQ(s, c.sin) << c.angle;
        EXPECT_EQ(co, c.cos) << c.angle;
    }
}

TEST(KexLookupSinCos, TableIsRoundedSineWithSevenLowEntries)
{
    for (int i = 0; i <= 90; ++i) {
        int expect = static_cast<int>(std::floor(1024.0 * std::sin(i * M_PI / 180.0) + 0.5));
        // These seven angles sit one below the rounded sine in the table.
        if (i == 46 || i == 47 || i == 49 || i == 55 || i == 67 || i == 86 || i == 87) {
            --expect;
        }
        EXPECT_EQ(KexSinCosTable[i], expect) << i;
    }
}

// A null output pointer is skipped while the other output is still filled in. Here 60 degrees
// gives 512 for the cosine and 887 for the sine.
TEST(KexLookupSinCos, WritesOnlyThroughGivenPointers)
{
    KEXINT c = 5;
    KexLookupSinCos(60, nullptr, &c);
    EXPECT_EQ(c, 512);
    KEXINT s = 5;
    KexLookupSinCos(60, &s, nullptr);
    EXPECT_EQ(s, 887);
    KexLookupSinCos(60, nullptr, nullptr);  // must simply return
}

}  // namespace

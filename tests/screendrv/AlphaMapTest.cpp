// 8-bit alpha maps drawn where images are drawn: Bitmap and BitmapFill take
// their coverage bytes in the foreground colour instead of reading them as
// 32-bit words; every other plain bitmap is 32-bit words whatever BitsPix.
#include <gtest/gtest.h>

#include <vector>

#include "ScreenFixture.h"
#include "screendrv/KexPixels.h"

namespace {

const KEXCOLOR kWhite = 0xFFFFFFFFu;
const KEXCOLOR kFore = 0xFF2040C0u;

// A bitmap whose pixel block is exactly as large as its data, so that a
// read past it is reported by the address sanitizer.
struct HeapBitmap {
    HeapBitmap(KEXUBYTE Flags, KEXUBYTE BitsPix, KEXUSHORT W, KEXUSHORT H, const std::vector<KEXUBYTE>& Data)
    {
        Map = KexBitmap{Flags, BitsPix, W, H, 0, new KEXUBYTE[Data.size()]};
        std::copy(Data.begin(), Data.end(), Map.pStart);
    }
    ~HeapBitmap() { delete[] Map.pStart; }
    KexBitmap Map;
};

TEST(AlphaMap, BitmapAndBitmapFillDrawCoverageInTheForegroundColour)
{
    const std::vector<KEXUBYTE> Cover = {0, 128, 255, 255, 64, 0};  // 3 x 2
    HeapBitmap A(BITMAP_ALPHA, 8, 3, 2, Cover);
    MemoryScreen Screen(32, 16);
    EXPECT_EQ(Screen.Foreground(), 0xFF000000u);
    Screen.SetForeground(kFore);
    Canvas C(Screen, 16, 8);
    C.Fill(kWhite);
    Screen.Bitmap(KexPoint(1, 1), &A.Map);
    KexRect Tile(6, 2, 11, 5);  // two by two copies
    Screen.BitmapFill(Tile, &A.Map);
    for (KEXINT y = 0; y < 8; y++) {
        for (KEXINT x = 0; x < 16; x++) {
            KEXINT a = -1;
            if (x >= 1 && x <= 3 && y >= 1 && y <= 2) a = Cover[(y - 1) * 3 + (x - 1)];
            if (x >= 6 && x <= 11 && y >= 2 && y <= 5) a = Cover[((y - 2) % 2) * 3 + (x - 6) % 3];
            const KEXCOLOR Want = a > 0 ? KexTrueAlias(kWhite, kFore, a) : kWhite;
            EXPECT_EQ(C.At(x, y), Want) << x << "," << y;
        }
    }
}

TEST(AlphaMap, OtherPlainBitmapsAreWordsWhateverTheirDepth)
{
    const std::vector<KEXUBYTE> Words = {0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66, 0xFF};  // 2 x 1
    struct Case { const char* What; KEXUBYTE Flags, BitsPix; };
    const Case Cases[] = {
        {"BitsPix 0", 0, 0}, {"BitsPix 12", 0, 12}, {"8 bits without alpha", 0, 8},
    };
    for (const Case& c : Cases) {
        HeapBitmap B(c.Flags, c.BitsPix, 2, 1, Words);
        MemoryScreen Screen(32, 16);
        Canvas C(Screen, 4, 2);
        C.Fill(kWhite);
        Screen.Bitmap(KexPoint(1, 0), &B.Map);
        EXPECT_EQ(C.At(1, 0), 0xFF332211u) << c.What;
        EXPECT_EQ(C.At(2, 0), 0xFF665544u) << c.What;
        EXPECT_EQ(C.At(0, 0), kWhite) << c.What;
    }
}

}  // namespace

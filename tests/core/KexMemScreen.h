// A 32-bit memory screen whose display is a plain array, for the tests and
// the sequence fuzzer of the thing tree (which has no test framework).
#ifndef KEX_TESTS_CORE_KEXMEMSCREEN_H
#define KEX_TESTS_CORE_KEXMEMSCREEN_H

#include <vector>

#include "screendrv/L32Screen.h"

namespace kextest {

// A 32-bit screen whose display is a plain array; counts presents.
class MemScreen : public L32Screen {
public:
    explicit MemScreen(const KexRect& Rect)
        : L32Screen(Rect), mFrame((size_t)Rect.Width() * Rect.Height(), 0u)
    {
        CreateDrawSurface(SURF_SCREEN, Rect.Width(), Rect.Height(), 0, 0, -1, NULL);
    }
    KEXUBYTE* GetVideoAddress() override { return reinterpret_cast<KEXUBYTE*>(mFrame.data()); }
    void MemoryToScreen() override
    {
        mMemoryToScreenCalls++;
        KexRect All(0, 0, mHRes - 1, mVRes - 1);
        if (BuildCompositeSurface(All, GetVideoAddress())) {
            mPresents++;
        }
    }
    KEXCOLOR Pixel(int x, int y) const { return mFrame[(size_t)y * mHRes + x]; }
    // Pixel of the base surface (what the tree drew, before composition).
    KEXCOLOR SurfacePixel(int x, int y) const { return mpSurfaceList->pScanPointers[y][x]; }
    void SetSurfacePixel(int x, int y, KEXCOLOR Colour) { mpSurfaceList->pScanPointers[y][x] = Colour; }

    std::vector<KEXCOLOR> mFrame;
    int mMemoryToScreenCalls = 0;
    int mPresents = 0;
};

}  // namespace kextest

#endif  // KEX_TESTS_CORE_KEXMEMSCREEN_H

// L32Screen: composition of the screen surfaces into a frame buffer.
#include <string.h>

#include "screendrv/KexGeometry.h"
#include "screendrv/KexRowLevels.h"
#include "screendrv/L32Screen.h"

namespace {

const KEXUINT COMPOSED = SURF_SCREEN | SURF_COMPOSITED;

// The part of Copy that the surface covers and the frame buffer holds.
bool SurfaceArea(const DrawSurface* pSurface, const KexRect& Copy, KEXINT HRes, KEXINT VRes,
                 KexRect& R)
{
    if (pSurface->pMap == nullptr) {
        return false;  // a surface left without memory shows nothing
    }
    R = KexClampRect(pSurface->DrawOffsetX, pSurface->DrawOffsetY,
                     (int64_t)pSurface->DrawOffsetX + pSurface->pMap->Width - 1,
                     (int64_t)pSurface->DrawOffsetY + pSurface->pMap->Height - 1);
    R &= Copy;
    R &= KexRect(0, 0, HRes - 1, VRes - 1);
    return !R.IsEmpty() && pSurface->pMap->pStart != nullptr;
}

}  // namespace

KEXBOOL L32Screen::DirtyArea(KexRect& Copy) const
{
    bool Dirty = false;
    KexRect Area(0, 0, -1, -1);
    for (DrawSurface* p = mpSurfaceList; p != nullptr; p = p->pNext) {
        if ((p->Type & COMPOSED) == COMPOSED && p->DrawCount != 0) {
            if (!Dirty) {
                Area = p->Invalid;
                Dirty = true;
            } else {
                Area |= p->Invalid;
            }
        }
    }
    if (!Dirty || mpSurfaceList == nullptr) {
        return FALSE;
    }
    Copy &= Area;
    return !Copy.IsEmpty();
}

KEXBOOL L32Screen::BuildCompositeSurface(KexRect& Copy, KEXUBYTE* pComposite)
{
    if (!DirtyArea(Copy)) {
        return FALSE;
    }
    DrawSurface* pBase = mpSurfaceList;
    CopySurface(pBase, Copy, pComposite);
    pBase->DrawCount = 0;
    const KEXUINT Overlay = COMPOSED | SURF_OVERLAY;
    for (DrawSurface* p = pBase->pNext; p != nullptr; p = p->pNext) {
        if ((p->Type & Overlay) == Overlay) {
            if (p->Alpha == 255) {
                CopySurface(p, Copy, pComposite);
            } else {
                BlendSurface(p, Copy, pComposite);
            }
            p->DrawCount = 0;
        }
    }
    return TRUE;
}

void L32Screen::CopySurface(DrawSurface* pSurface, KexRect& Copy, KEXUBYTE* pComposite)
{
    KexRect R;
    if (!SurfaceArea(pSurface, Copy, mHRes, mVRes, R)) {
        return;
    }
    const KEXINT n = R.Width();
    KEXCOLOR* const* ppRows = pSurface->pScanPointers;
    const KEXINT yOff = pSurface->DrawOffsetY;
    const KexRowLevel& Level = KexRowLevelInUse();
    // Rows as wide as both the frame and the surface are back to back in
    // both: the whole area is then one copy.
    if (n == mHRes && n == pSurface->pMap->Width) {
        Level.Copy((KEXCOLOR*)pComposite + (size_t)R.Top * mHRes, ppRows[R.Top - yOff] + R.Left,
                   n * R.Height());
        return;
    }
    KEXCOLOR* pPut = (KEXCOLOR*)pComposite + (size_t)R.Top * mHRes + R.Left;
    for (KEXINT y = R.Top; y <= R.Bottom; ++y, pPut += mHRes) {
        Level.Copy(pPut, ppRows[y - yOff] + R.Left, n);
    }
}

void L32Screen::BlendSurface(DrawSurface* pSurface, KexRect& Copy, KEXUBYTE* pComposite)
{
    KexRect R;
    const KEXINT Alpha = pSurface->Alpha;
    if (Alpha <= 0 || !SurfaceArea(pSurface, Copy, mHRes, mVRes, R)) {
        return;  // alpha 0 leaves every composite pixel as it is
    }
    const KEXINT n = R.Width();
    const KexRowLevel& Level = KexRowLevelInUse();
    KEXCOLOR* pPut = (KEXCOLOR*)pComposite + (size_t)R.Top * mHRes + R.Left;
    for (KEXINT y = R.Top; y <= R.Bottom; ++y, pPut += mHRes) {
        const KEXCOLOR* pGet = pSurface->pScanPointers[y - pSurface->DrawOffsetY] + R.Left;
        if (Alpha < 255) {
            Level.Alias(pPut, pGet, n, (KEXULONG)Alpha);
        } else {
            Level.Key(pPut, pGet, n, 0);  // alpha 255: every pixel but 0 is copied
        }
    }
}

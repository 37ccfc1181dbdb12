// KexScreen: draw surfaces. A surface is a 32-bit bitmap with a row pointer
// table, a position on the screen, an opacity and a dirty rectangle; the
// list of surfaces is in creation order, later overlays on top.
#include <new>

#include "core/KexPresentationManager.h"
#include "core/KexThing.h"
#include "core/KexViewport.h"
#include "screendrv/KexGeometry.h"
#include "screendrv/KexScreen.h"

namespace {

// Row r points at pixel (DrawOffsetX, r) so that element x of the row is
// screen column x.
void FillScanPointers(DrawSurface* pSurface)
{
    // Example: Width 100 and DrawOffsetX 20 give row 2 the pointer pStart + 180, so index 20 of
    // that row is the first pixel of row 2. Rows are still indexed from 0, and callers subtract
    // DrawOffsetY.
    KexBitmap* pMap = pSurface->pMap;
    const KEXINT W = pMap->Width;
    for (KEXINT r = 0; r < pMap->Height; ++r) {
        // The intptr_t cast makes r * W a pointer-sized product rather than one computed in
        // KEXINT.
        pSurface->pScanPointers[r] =
            (KEXCOLOR*)pMap->pStart + ((intptr_t)r * W - pSurface->DrawOffsetX);
    }
}

// The surface's rectangle on the screen, within the screen's coordinates;
// empty for a surface without pixels.
KexRect DrawRect(const DrawSurface* pSurface)
{
    // A surface without a bitmap, or with a zero dimension, counts as having no pixels.
    const KEXINT W = pSurface->pMap != nullptr ? pSurface->pMap->Width : 0;
    const KEXINT H = pSurface->pMap != nullptr ? pSurface->pMap->Height : 0;
    if (W == 0 || H == 0) {
        // Right below Left and Bottom above Top is the empty rectangle, the same value
        // CreateDrawSurface gives an unset Invalid.
        return KexRect(0, 0, -1, -1);
    }
    // The far corners are summed in int64_t so offset plus size cannot overflow before
    // KexClampRect. Example: offset (10, 20) and 100 by 50 pixels give (10, 20) to (109, 69).
    return KexClampRect(pSurface->DrawOffsetX, pSurface->DrawOffsetY,
                        (int64_t)pSurface->DrawOffsetX + W - 1, (int64_t)pSurface->DrawOffsetY + H - 1);
}

// Declared here because CreateDrawSurface frees a half-built surface with it, while its body comes
// later in the second anonymous namespace.
void FreeSurface(DrawSurface* pSurface);

// Returns nullptr when allocation fails. The new viewport has no owner, no successor, BlockHead
// FALSE and covers exactly Rect.
Viewport* NewViewport(const KexRect& Rect)
{
    Viewport* pView = new (std::nothrow) Viewport;
    if (pView == nullptr) {
        return nullptr;
    }
    pView->pOwner = nullptr;
    pView->pNext = nullptr;
    pView->View = Rect;
    pView->BlockHead = FALSE;
    return pView;
}

}  // namespace

// Returns the new surface's Id, or -1 for a size under 1 or any failed allocation. The surface
// joins the list only after every part exists, so a failure leaves the list unchanged.
KEXINT KexScreen::CreateDrawSurface(KEXINT SurfaceType, KEXINT Width, KEXINT Height,
                                    KEXINT xOffset, KEXINT yOffset, KEXINT HardLayer,
                                    KexThing* pNotify)
{
    if (Width < 1 || Height < 1) {
        return -1;
    }
    // Screen surfaces are always marked composited, so composition takes them into account.
    if (SurfaceType & SURF_SCREEN) {
        SurfaceType |= SURF_COMPOSITED;
    }
    // The Id is one more than the largest in use, and 0 for an empty list; ids 0, 3 and 1 give 4.
    // An Id freed at the top end can be handed out again.
    KEXINT Id = 0;
    DrawSurface* pLast = nullptr;
    for (DrawSurface* p = mpSurfaceList; p != nullptr; p = p->pNext) {
        if (p->Id + 1 > Id) {
            Id = p->Id + 1;
        }
        pLast = p;
    }
    // Out of memory: no surface (-1), and nothing of it left behind.
    DrawSurface* pSurface = new (std::nothrow) DrawSurface;
    if (pSurface == nullptr) {
        return -1;
    }
    pSurface->pNext = nullptr;
    pSurface->pPrev = nullptr;
    pSurface->Id = Id;
    pSurface->Alpha = 255;
    pSurface->DrawCount = 0;
    // Draw and display positions start equal. SetSurfaceOffset keeps them together, but the
    // separate setters can move them apart.
    pSurface->DrawOffsetX = pSurface->DisplayOffsetX = xOffset;
    pSurface->DrawOffsetY = pSurface->DisplayOffsetY = yOffset;
    pSurface->Type = (KEXUINT)SurfaceType;
    pSurface->HardwareLayer = HardLayer;
    pSurface->HardwareParam = 0;
    pSurface->pNotify = pNotify;
    pSurface->pMap = nullptr;
    // An empty Invalid together with DrawCount 0 means nothing is pending for composition yet.
    pSurface->Invalid = KexRect(0, 0, -1, -1);
    pSurface->pView = nullptr;
    pSurface->pScanPointers = nullptr;
    // InitHardwareSurface may put a bitmap record in place. A memory bitmap is made only if pMap
    // is still null, with alpha or key transparency as the type asks.
    if (SurfaceType & SURF_HARDWARE) {
        InitHardwareSurface(Width, Height, pSurface, HardLayer);
    }
    if (pSurface->pMap == nullptr) {
        pSurface->pMap = CreateBitmap(Width, Height,
                                      (SurfaceType & SURF_ALPHA) ? BITMAP_ALPHA : BITMAP_TRANSPARENT);
    }
    bool Made = pSurface->pMap != nullptr;
    // The row table is built only for a bitmap with pixel memory, with one entry per row, indexed
    // by y minus DrawOffsetY.
    if (Made && pSurface->pMap->pStart != nullptr) {
        pSurface->pScanPointers = new (std::nothrow) KEXCOLOR*[pSurface->pMap->Height];
        Made = pSurface->pScanPointers != nullptr;
        if (Made) {
            FillScanPointers(pSurface);
        }
    }
    // (A placeholder without pixels has no rows: nothing can be drawn into it.)
    if (Made && !(SurfaceType & SURF_SCREEN)) {
        pSurface->pView = NewViewport(DrawRect(pSurface));
        Made = pSurface->pView != nullptr;
    }
    // FreeSurface can handle any partial state, because every owned pointer was set to null before
    // the first allocation.
    if (!Made) {
        FreeSurface(pSurface);
        return -1;
    }
    // Appending at the tail puts the new surface on top of all earlier ones.
    pSurface->pPrev = pLast;
    if (pLast != nullptr) {
        pLast->pNext = pSurface;
    } else {
        mpSurfaceList = pSurface;
    }
    return Id;
}

// Makes only a 16-bit bitmap record with no pixel memory; width and height are cut to KEXUSHORT.
// The BITMAP_HARDWARE flag keeps FreeSurface from deleting pixels it does not own.
void KexScreen::InitHardwareSurface(KEXINT Width, KEXINT Height, DrawSurface* pSurface,
                                    KEXINT HardLayer)
{
    KexBitmap* pMap = new KexBitmap;
    pMap->Flags = BITMAP_HARDWARE;
    pMap->BitsPix = 16;
    pMap->Width = (KEXUSHORT)Width;
    pMap->Height = (KEXUSHORT)Height;
    pMap->TransColor = 0;
    pMap->pStart = nullptr;
    pSurface->pMap = pMap;
}

// Linear search by Id; returns nullptr when no surface has it.
DrawSurface* KexScreen::FindSurface(KEXINT SurfaceId)
{
    for (DrawSurface* p = mpSurfaceList; p != nullptr; p = p->pNext) {
        if (p->Id == SurfaceId) {
            return p;
        }
    }
    return nullptr;
}

namespace {

// The surface must be in the list headed by pHead. If it was first, the head moves to its
// successor, and its own links are cleared afterwards.
void Unlink(DrawSurface*& pHead, DrawSurface* pSurface)
{
    if (pSurface->pPrev != nullptr) {
        pSurface->pPrev->pNext = pSurface->pNext;
    } else {
        pHead = pSurface->pNext;
    }
    if (pSurface->pNext != nullptr) {
        pSurface->pNext->pPrev = pSurface->pPrev;
    }
    pSurface->pNext = pSurface->pPrev = nullptr;
}

// Frees a surface record that is in no list, with everything it owns.
void FreeSurface(DrawSurface* pSurface)
{
    if (pSurface->pMap != nullptr) {
        // Pixels the display driver supplied for a hardware layer are its
        // own; a memory bitmap made for a hardware surface (a driver without
        // layers) is freed like any other.
        const bool DriverPixels = (pSurface->Type & SURF_HARDWARE) &&
                                  (pSurface->pMap->Flags & BITMAP_HARDWARE);
        if (!DriverPixels) {
            delete[] pSurface->pMap->pStart;
        }
        delete pSurface->pMap;
    }
    delete[] pSurface->pScanPointers;
    delete pSurface->pView;
    delete pSurface;
}

}  // namespace

// An unknown Id is ignored.
void KexScreen::DestroyDrawSurface(KEXINT Surface)
{
    DrawSurface* pSurface = FindSurface(Surface);
    if (pSurface == nullptr) {
        return;
    }
    Unlink(mpSurfaceList, pSurface);
    FreeSurface(pSurface);
}

// The caller takes over the bitmap, pixels included, while the row table, viewport and record are
// freed. Returns nullptr for an unknown Id or for a surface without a bitmap.
KexBitmap* KexScreen::GetSurfaceBitmapAndClose(KEXINT Surface)
{
    DrawSurface* pSurface = FindSurface(Surface);
    if (pSurface == nullptr) {
        return nullptr;
    }
    KexBitmap* pMap = pSurface->pMap;
    delete[] pSurface->pScanPointers;
    delete pSurface->pView;
    Unlink(mpSurfaceList, pSurface);
    delete pSurface;
    return pMap;
}

// Row pointers depend only on the x offset, so they are refilled only when it changes; y is
// applied when rows are looked up. The viewport is moved to the new rectangle.
void KexScreen::SetSurfaceDrawOffset(DrawSurface* pSurface, KEXINT xOffset, KEXINT yOffset)
{
    pSurface->DrawOffsetY = yOffset;
    if (xOffset != pSurface->DrawOffsetX) {
        pSurface->DrawOffsetX = xOffset;
        if (pSurface->pScanPointers != nullptr) {
            FillScanPointers(pSurface);
        }
    }
    if (!(pSurface->Type & SURF_SCREEN) && pSurface->pView != nullptr) {
        pSurface->pView->View = DrawRect(pSurface);
    }
}

// A surface without a hardware layer (HardwareLayer below 0) is invalidated whole. Between
// BeginDraw and EndDraw its DrawCount becomes 1 and Invalid its full rectangle, which is what
// composition checks.
void KexScreen::SetSurfaceDisplayOffset(DrawSurface* pSurface, KEXINT xOffset, KEXINT yOffset)
{
    pSurface->DisplayOffsetX = xOffset;
    pSurface->DisplayOffsetY = yOffset;
    if (pSurface->HardwareLayer < 0) {
        const KexRect Area = DrawRect(pSurface);
        BeginDraw(static_cast<KexThing*>(KexThing::Presentation()), Area, pSurface->Id);
        pSurface->DrawCount = 1;
        pSurface->Invalid = Area;
        EndDraw();
    }
}

// A null surface is ignored. The draw offset is applied first, so the display step invalidates the
// rectangle at the new position.
void KexScreen::SetSurfaceOffset(DrawSurface* pSurface, KEXINT xOffset, KEXINT yOffset)
{
    if (pSurface != nullptr) {
        SetSurfaceDrawOffset(pSurface, xOffset, yOffset);
        SetSurfaceDisplayOffset(pSurface, xOffset, yOffset);
    }
}

// Replaces the viewport with one for the current rectangle; if allocation fails, pView stays null.
void KexScreen::SetSurfaceView(DrawSurface* pSurface)
{
    delete pSurface->pView;
    pSurface->pView = nullptr;
    if (!(pSurface->Type & SURF_SCREEN)) {
        pSurface->pView = NewViewport(DrawRect(pSurface));
    }
}

// The same size only moves the surface and renews its viewport. Any other size discards the old
// bitmap and row table and makes a new key-transparent bitmap. Returns FALSE for an unknown Id, a
// size under 1 or failed memory.
KEXBOOL KexScreen::SetSurfaceSize(KEXINT Surface, KEXINT Width, KEXINT Height, KEXINT xOffset,
                                  KEXINT yOffset)
{
    DrawSurface* pSurface = FindSurface(Surface);
    if (pSurface == nullptr || Width < 1 || Height < 1) {
        return FALSE;
    }
    if (pSurface->pMap != nullptr && Width == pSurface->pMap->Width &&
        Height == pSurface->pMap->Height) {
        SetSurfaceOffset(pSurface, xOffset, yOffset);
        SetSurfaceView(pSurface);
        return TRUE;
    }
    DestroyBitmap(pSurface->pMap);
    delete[] pSurface->pScanPointers;
    pSurface->pScanPointers = nullptr;
    pSurface->pMap = CreateBitmap(Width, Height, BITMAP_TRANSPARENT);
    if (pSurface->pMap != nullptr) {
        pSurface->pScanPointers = new (std::nothrow) KEXCOLOR*[Height];
        if (pSurface->pScanPointers == nullptr) {
            DestroyBitmap(pSurface->pMap);
            pSurface->pMap = nullptr;
        }
    }
    // The offsets are written directly rather than through SetSurfaceDrawOffset, because the new
    // row table must be filled whatever the old x offset was.
    pSurface->DrawOffsetX = xOffset;
    pSurface->DrawOffsetY = yOffset;
    if (pSurface->pScanPointers != nullptr) {
        FillScanPointers(pSurface);
    }
    // Without memory the surface stays, empty: nothing is drawn into it or
    // composed from it until a later size succeeds.
    SetSurfaceDisplayOffset(pSurface, xOffset, yOffset);
    SetSurfaceView(pSurface);
    return pSurface->pMap != nullptr;
}

// Alpha is clamped to 0..255 (300 becomes 255, -5 becomes 0), then the whole surface is
// invalidated so composition redraws it.
void KexScreen::SetSurfaceAlpha(KEXINT Surface, KEXINT Alpha)
{
    DrawSurface* pSurface = FindSurface(Surface);
    if (pSurface == nullptr) {
        return;
    }
    pSurface->Alpha = Alpha < 0 ? 0 : (Alpha > 255 ? 255 : Alpha);
    const KexRect Area = DrawRect(pSurface);
    BeginDraw(static_cast<KexThing*>(KexThing::Presentation()), Area, pSurface->Id);
    pSurface->DrawCount = 1;
    pSurface->Invalid = Area;
    EndDraw();
}

// Moves a surface to the tail so it is drawn over all others. Surface 0, unknown ids and a surface
// that is already last stay where they are.
void KexScreen::SurfaceToFront(KEXINT Surface)
{
    if (Surface == 0) {
        return;
    }
    DrawSurface* pSurface = FindSurface(Surface);
    if (pSurface == nullptr || pSurface->pNext == nullptr) {
        return;
    }
    // The tail is found before unlinking. Since pSurface has a successor, pLast is a different
    // surface and stays valid.
    DrawSurface* pLast = pSurface;
    while (pLast->pNext != nullptr) {
        pLast = pLast->pNext;
    }
    Unlink(mpSurfaceList, pSurface);
    pLast->pNext = pSurface;
    pSurface->pPrev = pLast;
}

// A draw surface: a 32-bit bitmap with a row pointer table, a position on
// the screen, an opacity and a dirty rectangle.
#ifndef KEX_SCREENDRV_DRAWSURFACE_H
#define KEX_SCREENDRV_DRAWSURFACE_H

#include "core/KexTypes.h"   // scalars and KexRect
#include "screendrv/KexBitmap.h"

// Type bits of DrawSurface::Type.
#define SURF_HARDWARE     0x01  // the display driver supplies the bitmap
#define SURF_COMPOSITED   0x02  // dirty surface causes composition (added to SURF_SCREEN)
#define SURF_OVERLAY      0x04  // composed over the base surface
#define SURF_SCREEN       0x08  // part of the visible screen
#define SURF_CLIP_CALLER  0x10  // drawing also clipped to the caller's clip
#define SURF_ALPHA        0x20  // bitmap made with BITMAP_ALPHA; text written as coverage

class KexThing;
struct Viewport;

struct DrawSurface
{
    KexBitmap*   pMap;             // pixels, owned by the surface
    KEXINT       Id;               // unique; 0 for the first surface
    KEXINT       Alpha;            // 0..255, 255 opaque
    KEXUINT      Type;             // SURF_ bits
    KEXINT       DrawCount;        // brackets opened since last composed; non-zero = dirty
    KEXINT       HardwareLayer;    // -1 for a software surface
    KEXULONG     HardwareParam;    // 0; free for the display driver
    KEXINT       DrawOffsetX;      // screen position of pixel (0, 0)
    KEXINT       DrawOffsetY;
    KEXINT       DisplayOffsetX;   // recorded display position
    KEXINT       DisplayOffsetY;
    KexRect      Invalid;          // bounding rectangle drawn since last composed
    KEXCOLOR**   pScanPointers;    // one pointer per bitmap row, owned
    KexThing*    pNotify;          // receives PM_DRAW_NOTIFY, or null
    DrawSurface* pNext;            // neighbours in the screen's surface list
    DrawSurface* pPrev;
    Viewport*    pView;            // own viewport (not for SURF_SCREEN), owned
};

#endif  // KEX_SCREENDRV_DRAWSURFACE_H

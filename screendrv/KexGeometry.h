// Integer geometry helpers: square root, sine and cosine in whole degrees.
// No floating point: these run inside pixel loops on the Cortex-M4.
#ifndef KEX_SCREENDRV_KEXGEOMETRY_H
#define KEX_SCREENDRV_KEXGEOMETRY_H

#include "core/KexTypes.h"

// Entry i is floor(16 * sqrt(i)).
extern const KEXUBYTE KexRootTable[256];
// Entry i is sin(i degrees) * 1024.
extern const KEXINT KexSinCosTable[91];

// The rectangle (l, t, r, b) with each edge brought into the range of
// screen coordinates, -32768..32767: a drawing whose far edge lies beyond
// that range keeps the part inside it instead of wrapping around.
inline KexRect KexClampRect(int64_t l, int64_t t, int64_t r, int64_t b)
{
    auto In = [](int64_t v) { return (KEXINT)(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); };
    return KexRect(In(l), In(t), In(r), In(b));
}

// floor(sqrt(x)) for x >= 0; -1 for x < 0.
KEXLONG KexSqRoot(KEXLONG x);
// Sine and cosine of Angle degrees, scaled by 1024; each written only when
// its pointer is not null. Any integer angle, positive or negative.
void KexLookupSinCos(KEXINT Angle, KEXINT* Sin, KEXINT* Cos);

#endif  // KEX_SCREENDRV_KEXGEOMETRY_H

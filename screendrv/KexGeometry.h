// Integer geometry helpers: square root, sine and cosine in whole degrees.
// No floating point: these run inside pixel loops on the Cortex-M4.
#ifndef KEX_SCREENDRV_KEXGEOMETRY_H
#define KEX_SCREENDRV_KEXGEOMETRY_H

#include "core/KexTypes.h"

// Entry i is floor(16 * sqrt(i)).
extern const KEXUBYTE KexRootTable[256];
// Entry i is sin(i degrees) * 1024.
extern const KEXINT KexSinCosTable[91];

// floor(sqrt(x)) for x >= 0; -1 for x < 0.
KEXLONG KexSqRoot(KEXLONG x);
// Sine and cosine of Angle degrees, scaled by 1024; each written only when
// its pointer is not null. Any integer angle, positive or negative.
void KexLookupSinCos(KEXINT Angle, KEXINT* Sin, KEXINT* Cos);

#endif  // KEX_SCREENDRV_KEXGEOMETRY_H

// The renderer's row operations at each processor level, and the choice of
// the level in use.
//
// A level is one complete set of every row operation the renderer draws
// with: bitmaps in each encoding and mode, alias maps, fills, copies and
// the blends of composition. Nothing in the renderer touches a row of
// pixels but through the level in use, so the tests of a level cover all
// that is drawn at it. Every level gives exactly the pixels of the portable
// kernels of KexPixels.h.
//
// The first level of a build is what every processor it runs on has:
// "sse2" on x86-64, "cortex-m4-dsp" (Thumb-2 kernels on the DSP
// instructions, KexPixelsDsp.h) on the Cortex-M4, "portable" elsewhere.
// An x86-64 build adds "avx2" and "avx512"; the widest level the processor
// runs is taken before the program's first drawing.
#ifndef KEX_SCREENDRV_KEXROWLEVELS_H
#define KEX_SCREENDRV_KEXROWLEVELS_H

#include "core/KexTypes.h"

// How the pixels of a 32-bit colour bitmap reach the target.
enum KexPixelMode {
    KEX_PIXELS_COPY,  // as they are
    KEX_PIXELS_KEY,   // all but the transparent colour
    KEX_PIXELS_BLEND, // blended by each pixel's own alpha
    KEX_PIXEL_MODES
};

struct KexRowLevel {
    const char* Name;

    // ---- blocks of rows: target row r at ppRows[r] + Left ----

    // Rows rows of n pixels of an uncompressed bitmap in a mode, source rows
    // Stride words apart from pGet.
    void (*Native[KEX_PIXEL_MODES])(KEXCOLOR* const* ppRows, KEXINT Left, KEXINT Rows,
                                    const KEXULONG* pGet, KEXINT Stride, KEXINT n,
                                    KEXCOLOR Trans);

    // Rows of a run-length stream (see KexRle.h) of Width pixels per row
    // whose first pixel is at screen column x0, drawn inside [Left, Right].
    // Returns the word after the last row, or null at a malformed row, where
    // drawing stops.
    const KEXULONG* (*Rle[KEX_PIXEL_MODES])(const KEXULONG* pGet, KEXINT Width,
                                            KEXCOLOR* const* ppRows, KEXINT Rows, KEXINT x0,
                                            KEXINT Left, KEXINT Right, KEXCOLOR Trans);

    // Rows of 8-bit coverage blending Color in (alias maps).
    void (*Cover)(KEXCOLOR* const* ppRows, KEXINT Left, KEXINT Rows, const KEXUBYTE* pGet,
                  KEXINT Stride, KEXINT n, KEXCOLOR Color);

    // Rows rows of n pixels filled with Color (nothing for n <= 0).
    void (*FillRows)(KEXCOLOR* const* ppRows, KEXINT Left, KEXINT Rows, KEXINT n,
                     KEXCOLOR Color);

    // ---- single rows of n pixels; nothing for n <= 0 ----

    void (*Copy)(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n);
    void (*Key)(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n, KEXCOLOR Trans);
    void (*Blend)(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n);
    // KexTrueAlias at one alpha of 1..254 (composition of a surface).
    void (*Alias)(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha);
    void (*CoverRow)(KEXCOLOR* pPut, const KEXUBYTE* pCover, KEXINT n, KEXCOLOR Color);
    void (*Fill)(KEXCOLOR* p, KEXINT n, KEXCOLOR Color);
};

// The level in use.
extern const KexRowLevel* gpKexRowLevel;
inline const KexRowLevel& KexRowLevelInUse()
{
    return *gpKexRowLevel;
}

// Every level this build has that the processor can run, the first level
// first; *pCount receives their number.
const KexRowLevel* const* KexRowLevelList(KEXINT* pCount);

// Makes Level (one of the list) the level in use and returns the one it
// replaces: benchmarks and tests compare the levels with it. Null goes back
// to the widest level, the one in use from the start.
const KexRowLevel* KexUseRowLevel(const KexRowLevel* pLevel);

#endif  // KEX_SCREENDRV_KEXROWLEVELS_H

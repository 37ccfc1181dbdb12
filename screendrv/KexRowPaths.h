// The renderer's row loops, compiled once per processor level and chosen
// once for the processor the renderer runs on.
//
// Every level gives exactly the pixels of the portable row kernels of
// KexPixels.h; they differ only in the vector width the compiler may use.
// A microcontroller build has one level, "baseline". An x86-64 host build
// has "baseline" (SSE2), "avx2" and "avx512"; the widest one the processor
// has is taken before the first drawing.
#ifndef KEX_SCREENDRV_KEXROWPATHS_H
#define KEX_SCREENDRV_KEXROWPATHS_H

#include "core/KexTypes.h"

// How the pixels of a 32-bit colour bitmap reach the target.
enum KexPixelMode {
    KEX_PIXELS_COPY,  // as they are
    KEX_PIXELS_KEY,   // all but the transparent colour
    KEX_PIXELS_BLEND, // blended by each pixel's own alpha
    KEX_PIXEL_MODES
};

struct KexRowPaths {
    const char* Name;

    // Rows of an uncompressed bitmap in the key or blend mode (the copy
    // mode is a plain copy): Rows rows of n pixels, target row r at
    // ppRows[r] + Left, source rows Stride words apart from pGet.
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

    // Rows rows of n pixels filled with Color, target row r at
    // ppRows[r] + Left.
    void (*FillRows)(KEXCOLOR* const* ppRows, KEXINT Left, KEXINT Rows, KEXINT n,
                     KEXCOLOR Color);

    // Single rows: the kernels of KexPixels.h at this level.
    void (*Key)(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n, KEXCOLOR Trans);
    void (*Blend)(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n);
    void (*Alias)(KEXCOLOR* pPut, const KEXCOLOR* pGet, KEXINT n, KEXULONG Alpha);
    void (*CoverRow)(KEXCOLOR* pPut, const KEXUBYTE* pCover, KEXINT n, KEXCOLOR Color);
    void (*Fill)(KEXCOLOR* p, KEXINT n, KEXCOLOR Color);
};

// The level in use.
const KexRowPaths& KexRows();

// Every level this build has that the processor can run, baseline first;
// *pCount receives their number.
const KexRowPaths* const* KexRowPathList(KEXINT* pCount);

// Makes Paths (one of the list) the level in use and returns the one it
// replaces: benchmarks and tests compare the levels with it. Null goes back
// to the widest level, the one in use from the start.
const KexRowPaths* KexUseRowPaths(const KexRowPaths* pPaths);

#endif  // KEX_SCREENDRV_KEXROWPATHS_H

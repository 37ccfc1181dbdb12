// L32Screen: native and run-length encoded 32-bit bitmaps, 8-bit alpha maps.
#include "screendrv/KexRle.h"
#include "screendrv/KexRowLevels.h"
#include "screendrv/L32Screen.h"

namespace {

// Key transparency wins over the alpha flag; a bitmap with neither flag is copied plainly.
KexPixelMode ModeOf(const KexBitmap* pMap)
{
    if (pMap->Flags & BITMAP_TRANSPARENT) {
        return KEX_PIXELS_KEY;
    }
    return (pMap->Flags & BITMAP_ALPHA) ? KEX_PIXELS_BLEND : KEX_PIXELS_COPY;
}

}  // namespace

// Each control word gives a run length: a literal run is followed by N pixel words, any other run
// by one. Example: width 10 with a literal run of 4 then a run of 6 spans 1 + 4 + 1 + 1 = 7 words.
// Returns the start of the next row, or nullptr when a length is not positive or overruns the row.
const KEXULONG* KexRleSkipRow(const KEXULONG* pGet, KEXINT Width)
{
    KEXINT Done = 0;
    while (Done < Width) {
        const KEXULONG C = *pGet++;
        const KEXINT N = KexRleRunLength(C);
        if (N <= 0 || N > Width - Done) {
            return nullptr;
        }
        pGet += (C & KEX_RLE_LITERAL) ? N : 1;
        Done += N;
    }
    return pGet;
}

void L32Screen::DrawNativeBitmap(KexPoint Where, const KexBitmap* Getmap, const KexRect& View)
{
    const KEXINT W = Getmap->Width;
    const KEXINT n = View.Right - View.Left + 1;
    if (n <= 0 || Getmap->pStart == nullptr) {
        return;
    }
    // The source starts at the view's top-left corner within the bitmap placed at Where, (View.Top
    // - Where.y) rows and (View.Left - Where.x) pixels in.
    const KEXULONG* pGet = (const KEXULONG*)Getmap->pStart +
                           ((View.Top - Where.y) * W + (View.Left - Where.x));
    // The bitmap's mode picks which native row routine draws the block.
    KexRowLevelInUse().Native[ModeOf(Getmap)](RowsFrom(View.Top), View.Left,
                                              View.Bottom - View.Top + 1, pGet, W, n,
                                              Getmap->TransColor);
}

void L32Screen::Draw32BitRleBitmap(KexPoint Where, const KexBitmap* Getmap, const KexRect& View)
{
    if (Getmap->pStart == nullptr || View.Right < View.Left) {
        return;
    }
    const KEXCOLOR Trans = (Getmap->Flags & BITMAP_TRANSPARENT) ? Getmap->TransColor : 0;
    const KEXULONG* pGet = (const KEXULONG*)Getmap->pStart;
    // Encoded rows have no fixed size, so rows above the view are skipped one by one; a malformed
    // row stops the drawing.
    for (KEXINT y = Where.y; y < View.Top && pGet != nullptr; ++y) {
        pGet = KexRleSkipRow(pGet, Getmap->Width);
    }
    if (pGet == nullptr) {
        return;
    }
    KexRowLevelInUse().Rle[ModeOf(Getmap)](pGet, Getmap->Width, RowsFrom(View.Top),
                                           View.Bottom - View.Top + 1, Where.x, View.Left,
                                           View.Right, Trans);
}

void L32Screen::DrawAliasMapView(KexPoint Where, const KexBitmap* pMap, KexBrush& Brush,
                                 const KexRect& View)
{
    if (pMap->pStart == nullptr) {
        return;
    }
    const KEXCOLOR Color = Brush.LineColor;
    const KEXINT n = View.Right - View.Left + 1;
    const KEXUBYTE* pGet = pMap->pStart + (View.Top - Where.y) * pMap->Width + (View.Left - Where.x);
    // The 8-bit map is applied with the brush's line colour by the row level's Cover routine, one
    // row of n bytes at a time.
    KexRowLevelInUse().Cover(RowsFrom(View.Top), View.Left, View.Bottom - View.Top + 1, pGet,
                             pMap->Width, n, Color);
}

// L32Screen: native and run-length encoded 32-bit bitmaps, 8-bit alpha maps.
#include <string.h>

#include "screendrv/KexPixels.h"
#include "screendrv/KexRle.h"
#include "screendrv/L32Screen.h"

namespace {

// How the pixels of a colour bitmap reach the target.
enum PixelMode { MODE_COPY, MODE_TRANSPARENT, MODE_BLEND };

PixelMode ModeOf(const KexBitmap* pMap)
{
    if (pMap->Flags & BITMAP_TRANSPARENT) {
        return MODE_TRANSPARENT;
    }
    return (pMap->Flags & BITMAP_ALPHA) ? MODE_BLEND : MODE_COPY;
}

template <PixelMode Mode>
inline void PutRow(KEXCOLOR* pPut, const KEXULONG* pGet, KEXINT n, KEXCOLOR Trans)
{
    if (Mode == MODE_COPY) {
        KexCopyRow(pPut, pGet, n);
    } else if (Mode == MODE_TRANSPARENT) {
        KexKeyRow(pPut, pGet, n, Trans);
    } else {
        KexBlendRow(pPut, pGet, n);
    }
}

// A repeat run: one pixel p over n targets. Blended, an opaque p is a fill;
// otherwise p's share of the mix is worked out once for the run, and a
// target never written takes p as it is.
template <PixelMode Mode>
inline void PutRun(KEXCOLOR* pPut, KEXCOLOR p, KEXINT n)
{
    if (Mode == MODE_BLEND && (p >> 24) != 255u) {
        const KexOverShare Share = KexShareOf(p, p >> 24);
        for (KEXINT i = 0; i < n; ++i) {
            const KEXCOLOR b = pPut[i];
            pPut[i] = (b >> 24) == 0 ? p : KexMixShare(b, Share);
        }
    } else {
        KexFillRow(pPut, n, p);
    }
}

// Decodes one row starting at pGet (the row's first control word) and draws
// the part of it inside [Left, Right]; x0 is the screen column of the row's
// first pixel. Returns the word after the row, or null when the row is
// malformed: a control word with upper bits set, or a run overrunning the
// row. The decoder then stops, so it never reads more than two words per
// pixel of the bitmap and never writes outside [Left, Right]. Without Clip
// the caller has made sure the whole row lies inside [Left, Right].
template <PixelMode Mode, bool Clip>
const KEXULONG* DecodeRleRow(const KEXULONG* pGet, KEXINT Width, KEXCOLOR* pRow, KEXINT x0,
                             KEXINT Left, KEXINT Right, KEXCOLOR Trans)
{
    KEXINT Done = 0;
    while (Done < Width) {
        const KEXULONG C = *pGet++;
        const KEXINT N = KexRleRunLength(C);
        if (N <= 0 || N > Width - Done) {
            return nullptr;
        }
        const KEXINT x = x0 + Done;
        const KEXINT Lo = Clip && x < Left ? Left : x;
        const KEXINT Hi = Clip && x + N - 1 > Right ? Right : x + N - 1;
        if (C & KEX_RLE_LITERAL) {
            if (!Clip || Lo <= Hi) {
                PutRow<Mode>(pRow + Lo, pGet + (Lo - x), Hi - Lo + 1, Trans);
            }
            pGet += N;
        } else {
            const KEXCOLOR P = *pGet++;
            const bool Skip = (Mode == MODE_TRANSPARENT && P == Trans) || N > KEX_RLE_MAX_REPEAT;
            if (!Skip && (!Clip || Lo <= Hi)) {
                PutRun<Mode>(pRow + Lo, P, Hi - Lo + 1);
            }
        }
        Done += N;
    }
    return pGet;
}

// A row wholly inside the view is decoded without clipping each run.
template <PixelMode Mode>
const KEXULONG* DrawRleRow(const KEXULONG* pGet, KEXINT Width, KEXCOLOR* pRow, KEXINT x0,
                           KEXINT Left, KEXINT Right, KEXCOLOR Trans)
{
    if (x0 >= Left && x0 + Width - 1 <= Right) {
        return DecodeRleRow<Mode, false>(pGet, Width, pRow, x0, Left, Right, Trans);
    }
    return DecodeRleRow<Mode, true>(pGet, Width, pRow, x0, Left, Right, Trans);
}

}  // namespace

KEXINT KexRleRunLength(KEXULONG Control)
{
    if (Control >> 16) {
        return 0;
    }
    if (Control & KEX_RLE_LITERAL) {
        return (KEXINT)(Control & KEX_RLE_COUNT_MASK) + 1;
    }
    return (KEXINT)Control + 1;
}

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

KEXULONG KexRleStreamWords(const KexBitmap* pMap, KEXULONG MaxWords)
{
    if (pMap == nullptr || pMap->pStart == nullptr) {
        return 0;
    }
    const KEXULONG* pStart = (const KEXULONG*)pMap->pStart;
    const KEXULONG* pGet = pStart;
    for (KEXINT y = 0; y < pMap->Height; ++y) {
        KEXINT Done = 0;
        while (Done < pMap->Width) {
            if ((KEXULONG)(pGet - pStart) >= MaxWords) {
                return 0;
            }
            const KEXULONG C = *pGet++;
            const KEXINT N = KexRleRunLength(C);
            if (N <= 0 || N > pMap->Width - Done ||
                (!(C & KEX_RLE_LITERAL) && N > KEX_RLE_MAX_REPEAT)) {
                return 0;
            }
            const KEXULONG Words = (C & KEX_RLE_LITERAL) ? (KEXULONG)N : 1u;
            if ((KEXULONG)(pGet - pStart) + Words > MaxWords) {
                return 0;
            }
            pGet += Words;
            Done += N;
        }
    }
    return (KEXULONG)(pGet - pStart);
}

void L32Screen::DrawNativeBitmap(KexPoint Where, const KexBitmap* Getmap, const KexRect& View)
{
    const KEXINT W = Getmap->Width;
    const KEXINT n = View.Right - View.Left + 1;
    if (n <= 0 || Getmap->pStart == nullptr) {
        return;
    }
    const KEXULONG* pGet = (const KEXULONG*)Getmap->pStart +
                           ((View.Top - Where.y) * W + (View.Left - Where.x));
    const KEXCOLOR Trans = Getmap->TransColor;
    switch (ModeOf(Getmap)) {
    case MODE_TRANSPARENT:
        for (KEXINT y = View.Top; y <= View.Bottom; ++y, pGet += W) {
            PutRow<MODE_TRANSPARENT>(Row(y) + View.Left, pGet, n, Trans);
        }
        break;
    case MODE_BLEND:
        for (KEXINT y = View.Top; y <= View.Bottom; ++y, pGet += W) {
            PutRow<MODE_BLEND>(Row(y) + View.Left, pGet, n, Trans);
        }
        break;
    default:
        for (KEXINT y = View.Top; y <= View.Bottom;) {
            // Whole-width rows that also lie back to back in the target go
            // in one copy.
            KEXCOLOR* pPut = Row(y) + View.Left;
            KEXINT Rows = 1;
            if (n == W) {
                while (y + Rows <= View.Bottom && Row(y + Rows) + View.Left == pPut + Rows * n) {
                    ++Rows;
                }
            }
            KexCopyRow(pPut, pGet, Rows * n);
            pGet += Rows * W;
            y += Rows;
        }
        break;
    }
}

namespace {

template <PixelMode Mode>
void DrawRleRows(const KEXULONG* pGet, const KexBitmap* Getmap, KexPoint Where,
                 const KexRect& View, KEXCOLOR** ppRows, KEXINT yOffset, KEXCOLOR Trans)
{
    for (KEXINT y = View.Top; y <= View.Bottom && pGet != nullptr; ++y) {
        pGet = DrawRleRow<Mode>(pGet, Getmap->Width, ppRows[y - yOffset], Where.x, View.Left,
                                View.Right, Trans);
    }
}

}  // namespace

void L32Screen::Draw32BitRleBitmap(KexPoint Where, const KexBitmap* Getmap, const KexRect& View)
{
    if (Getmap->pStart == nullptr || View.Right < View.Left) {
        return;
    }
    const KEXCOLOR Trans = (Getmap->Flags & BITMAP_TRANSPARENT) ? Getmap->TransColor : 0;
    const KEXULONG* pGet = (const KEXULONG*)Getmap->pStart;
    for (KEXINT y = Where.y; y < View.Top && pGet != nullptr; ++y) {
        pGet = KexRleSkipRow(pGet, Getmap->Width);
    }
    if (pGet == nullptr) {
        return;
    }
    KEXCOLOR** ppRows = mpContext->pScanPointers;
    const KEXINT yOffset = mpContext->yDrawOffset;
    switch (ModeOf(Getmap)) {
    case MODE_TRANSPARENT:
        DrawRleRows<MODE_TRANSPARENT>(pGet, Getmap, Where, View, ppRows, yOffset, Trans);
        break;
    case MODE_BLEND:
        DrawRleRows<MODE_BLEND>(pGet, Getmap, Where, View, ppRows, yOffset, Trans);
        break;
    default:
        DrawRleRows<MODE_COPY>(pGet, Getmap, Where, View, ppRows, yOffset, Trans);
        break;
    }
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
    for (KEXINT y = View.Top; y <= View.Bottom; ++y, pGet += pMap->Width) {
        KexCoverRow(Row(y) + View.Left, pGet, n, Color);
    }
}

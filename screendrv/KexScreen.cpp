// KexScreen: draw brackets, clipping to the bracket and to the caller's
// viewports, the public drawing calls built on the viewport walk, text
// metrics, pixel moves, pens, and the brush and capture records.
#include "screendrv/KexScreen.h"

#include <string.h>

#include <new>

#include "core/KexPresentationManager.h"
#include "screendrv/KexGeometry.h"
#include "rtos/KexRtos.h"

// ---------------------------------------------------------------------------
// Brush

KexBrush::KexBrush()
    : LineColor(0), FillColor(0), Pattern(0), Width(1), Style(0), pBitmap(NULL), pSysMap(NULL)
{
}

// The style comes before the width here, as in Set. The pattern starts at zero, and the brush has
// no fill bitmap and no cached pen.
KexBrush::KexBrush(KEXCOLOR Line, KEXCOLOR Fill, KEXINT BrushStyle, KEXINT BrushWidth)
    : LineColor(Line), FillColor(Fill), Pattern(0), Width(BrushWidth), Style(BrushStyle),
      pBitmap(NULL), pSysMap(NULL)
{
}

// The fill bitmap pointer is shared because it is not owned. pSysMap starts null, so each brush
// owns only the pen it built itself, and a copy builds its own at its first PrepareBrush.
KexBrush::KexBrush(const KexBrush& That)
    : LineColor(That.LineColor), FillColor(That.FillColor), Pattern(That.Pattern),
      Width(That.Width), Style(That.Style), pBitmap(That.pBitmap), pSysMap(NULL)
{
}

// Frees the pixel array with delete[] and the record with delete, matching how CreateBitmap
// allocates them. It then nulls the caller's pointer, so a second call on the same brush does
// nothing.
static void FreePen(KexBitmap*& pMap)
{
    if (pMap) {
        delete[] pMap->pStart;
        delete pMap;
        pMap = NULL;
    }
}

// The target's old pen is freed rather than kept, because the copied width, style or colour may no
// longer match it. That's pen is not taken. The self-test keeps a brush from throwing away its own
// pen on self-assignment.
KexBrush& KexBrush::operator=(const KexBrush& That)
{
    if (this != &That) {
        FreePen(pSysMap);
        LineColor = That.LineColor;
        FillColor = That.FillColor;
        Pattern = That.Pattern;
        Width = That.Width;
        Style = That.Style;
        pBitmap = That.pBitmap;
    }
    return *this;
}

KexBrush::~KexBrush()
{
    FreePen(pSysMap);
}

// The cached pen is kept here. PenIsReusable checks the pen's size, flags and, for solid pens, its
// colour at the next PrepareBrush, so a pen that no longer fits is rebuilt there.
void KexBrush::Set(KEXCOLOR Line, KEXCOLOR Fill, KEXINT BrushStyle, KEXINT BrushWidth)
{
    LineColor = Line;
    FillColor = Fill;
    Style = BrushStyle;
    Width = BrushWidth;
}

// ---------------------------------------------------------------------------
// Capture

KexCapture::KexCapture() : mRect(0, 0, 0, 0), mDataSize(0), mValid(FALSE)
{
    // The capture starts as an empty 32-bit bitmap with no pixels. Realloc provides them.
    mBitmap.Flags = 0;
    mBitmap.BitsPix = 32;
    mBitmap.Width = 0;
    mBitmap.Height = 0;
    mBitmap.TransColor = 0;
    mBitmap.pStart = NULL;
}

KexCapture::~KexCapture()
{
    delete[] mBitmap.pStart;
}

void KexCapture::SetPos(KexRect& Rect)
{
    mRect = Rect;
    // Only the rectangle and the size are recorded, narrowed to KEXUSHORT. No pixel memory is
    // reserved, so the caller must Realloc enough for the new size.
    mBitmap.Width = (KEXUSHORT)Rect.Width();
    mBitmap.Height = (KEXUSHORT)Rect.Height();
}

void KexCapture::Realloc(KEXLONG Size)
{
    // The buffer only grows: a request no larger than the current one keeps it. If a larger
    // allocation fails, the old pixels are already gone, pStart is null and mDataSize is 0.
    if (mDataSize >= Size) {
        return;
    }
    delete[] mBitmap.pStart;
    mBitmap.pStart = new (std::nothrow) KEXUBYTE[Size];
    mDataSize = mBitmap.pStart ? Size : 0;
}

// ---------------------------------------------------------------------------
// Screen

KexScreen::KexScreen(const KexRect& Rect)
    : mpContext(NULL), mpSurfaceList(NULL), mNumColors(0), mDrawNesting(0),
      mHRes(Rect.Width()), mVRes(Rect.Height()), mCurXOffset(0), mCurYOffset(0),
      mOrientation(0), mpContextStack(NULL), mForeground(0xFF000000u), mArcMinRow(0),
      mArcMaxRow(0), mpCoord(NULL)
{
    // Brackets take entries from the top of the array downward. The last entry is the idle
    // context, with an empty clip and no scan pointers, so drawing outside any bracket changes
    // nothing.
    mpContextStack = new DrawContext[KEX_DRAW_CONTEXTS];
    mpContext = &mpContextStack[KEX_DRAW_CONTEXTS - 1];
    mpContext->pViewportList = NULL;
    mpContext->pScanPointers = NULL;
    mpContext->yDrawOffset = 0;
    mpContext->Clip.Set(0, 0, -1, -1);
    mpContext->pSurface = NULL;
}

KexScreen::~KexScreen()
{
    delete[] mpContextStack;
}

// The context of a bracket opened beyond the depth of the stack: nothing
// can be drawn through it. It is never written.
static DrawContext sTooDeep = {NULL, NULL, 0, KexRect(0, 0, -1, -1), NULL};

KEXINT KexScreen::BeginDraw(KexThing* pCaller, const KexRect& Invalid, KEXINT Surface)
{
    // Beyond the depth of the stack a bracket still counts, but it takes no
    // lock and draws nothing; its EndDraw only closes it.
    if (mpContext == mpContextStack || mpContext == &sTooDeep) {
        // mpContext reaches mpContextStack once 19 brackets are open: the idle entry is at index
        // 19 and the brackets use 18 down to 0. Every deeper bracket shares sTooDeep, whose null
        // scan pointers stop all drawing.
        mpContext = &sTooDeep;
        mDrawNesting++;
        return KEX_DRAW_TOO_DEEP;
    }
    KEXINT Error = 0;
    DrawSurface* pSurface = FindSurface(Surface);
    KEXBOOL OnScreen = pSurface && (pSurface->Type & SURF_SCREEN);
    if (!pSurface) {
        // An unknown surface gives -1 and no viewports gives -3. The entry is still pushed with
        // null scan pointers, so its calls draw nothing but its EndDraw is still needed.
        Error = -1;
    } else if (OnScreen) {
        // Screen surfaces take the critical section before the context is pushed. It is held until
        // the matching EndDraw, or dropped at once below when the bracket fails.
        EnterCriticalSection();
    }

    mpContext--;
    DrawContext* pContext = mpContext;
    pContext->pViewportList = NULL;
    pContext->pScanPointers = NULL;
    pContext->pSurface = NULL;
    pContext->yDrawOffset = 0;
    pContext->Clip = Invalid;

    if (!Error) {
        Viewport* pList = NULL;
        if (OnScreen) {
            // The viewport list is regenerated only when the outermost bracket opens.
            if (mDrawNesting == 0 && KexThing::Presentation()) {
                KexThing::Presentation()->CheckGenerateViewportList();
            }
            KexThing* p = pCaller;
            // The viewports come from the nearest ancestor, or the caller itself, that has
            // STAT_OWNS_VIEWPORTS. With no such thing there are none.
            while (p && !p->StatusIs(STAT_OWNS_VIEWPORTS)) {
                p = p->Parent();
            }
            pList = p ? p->ViewportList() : NULL;
        } else {
            pList = pSurface->pView;
        }
        if (!pList) {
            Error = -3;
        } else {
            pContext->pViewportList = pList;
        }
    }
    if (!Error) {
        pContext->pScanPointers = pSurface->pScanPointers;
        pContext->pSurface = pSurface;
        // The caller's own clip narrows the request only on screen surfaces or on surfaces marked
        // SURF_CLIP_CALLER.
        if ((pSurface->Type & (SURF_SCREEN | SURF_CLIP_CALLER)) && pCaller) {
            pContext->Clip = pCaller->GetClip() & Invalid;
        } else {
            pContext->Clip = Invalid;
        }
        // Nothing drawn into a surface lands outside its own pixels, whatever
        // the caller's clip and viewports say.
        if (pSurface->pMap != NULL) {
            // For example, a 100 x 50 map drawn at offset (10, 20) limits the clip to
            // (10,20)-(109,69). The sums are made in int64_t before KexClampRect takes them.
            pContext->Clip &= KexClampRect(pSurface->DrawOffsetX, pSurface->DrawOffsetY,
                                           (int64_t)pSurface->DrawOffsetX + pSurface->pMap->Width - 1,
                                           (int64_t)pSurface->DrawOffsetY + pSurface->pMap->Height - 1);
        }
        // DrawCount counts brackets on this surface since the last outermost EndDraw. The first
        // bracket sets Invalid and later ones widen it. EndDraw reports Invalid and resets the
        // count.
        pSurface->DrawCount++;
        if (pSurface->DrawCount == 1) {
            pSurface->Invalid = pContext->Clip;
        } else {
            pSurface->Invalid |= pContext->Clip;
        }
        // Rows are addressed relative to the surface's draw offset: row y is pScanPointers[y -
        // DrawOffsetY].
        pContext->yDrawOffset = pSurface->DrawOffsetY;
    } else if (OnScreen) {
        ExitCriticalSection();
    }
    mDrawNesting++;
    return Error;
}

void KexScreen::EndDraw()
{
    // An EndDraw with no open bracket is ignored.
    if (mDrawNesting == 0) {
        return;
    }
    mDrawNesting--;
    if (mpContext == &sTooDeep) {
        // Take 19 real brackets plus two too-deep ones, so the nesting is 21. Closing one brings
        // it to 20, still too deep. Closing the next brings it to 19, and mpContextStack, the
        // innermost real bracket, is current again.
        if (mDrawNesting == (KEXUINT)(KEX_DRAW_CONTEXTS - 1)) {
            mpContext = mpContextStack;
        }
        return;
    }
    if (mDrawNesting == 0) {
        // Only the outermost close pushes memory to the screen and posts one PM_DRAW_NOTIFY per
        // drawn surface with its Invalid rectangle. DrawCount is reset even when no notification
        // can be posted.
        MemoryToScreen();
        for (DrawSurface* p = mpSurfaceList; p; p = p->pNext) {
            if (p->DrawCount != 0) {
                if (p->pNotify && KexThing::MessageQueue()) {
                    KexMessage Notify(p->pNotify, PM_DRAW_NOTIFY);
                    Notify.Param = 0;
                    Notify.Rect = p->Invalid;
                    KexThing::MessageQueue()->Push(&Notify);
                }
                p->DrawCount = 0;
            }
        }
    }
    DrawContext* pContext = mpContext;
    // The idle entry is never popped past.
    if (mpContext != &mpContextStack[KEX_DRAW_CONTEXTS - 1]) {
        mpContext++;
    }
    // This releases the critical section only where BeginDraw took it and kept it. A failed
    // bracket has a null pSurface, so its lock was already dropped at BeginDraw.
    if (pContext->pSurface && (pContext->pSurface->Type & SURF_SCREEN)) {
        ExitCriticalSection();
    }
    if (pContext != mpContext) {
        pContext->pSurface = NULL;
    }
}

// Rect is narrowed even when the answer is FALSE. Outside a bracket it is left as it was.
KEXBOOL KexScreen::ClipRect(KexRect& Rect)
{
    if (mDrawNesting == 0) {
        return FALSE;
    }
    Rect &= mpContext->Clip;
    return Rect.Right >= Rect.Left && Rect.Bottom >= Rect.Top;
}

// The viewport walk: clip R to the bracket, then hand each visible piece to
// View(piece). A viewport that holds all of R ends the walk.
template <typename ViewOp>
static void WalkViewports(KexScreen* pScreen, KexRect R, ViewOp View)
{
    // Viewports are tried in list order. Each overlapping one receives its own piece, until one
    // that contains the whole rectangle receives all of it and ends the walk.
    DrawContext* pContext = pScreen->GetContext();
    if (!pContext->pScanPointers || !pScreen->ClipRect(R)) {
        return;
    }
    for (Viewport* v = pContext->pViewportList; v; v = v->pNext) {
        if (v->View.Contains(R)) {
            View(R);
            return;
        }
        if (v->View.Overlap(R)) {
            KexRect Piece = R & v->View;
            View(Piece);
        }
    }
}

// The pixel goes to the first viewport that contains it. Rows are offset by yDrawOffset, while the
// column indexes the row directly.
void KexScreen::PutPixel(KEXINT x, KEXINT y, KEXCOLOR Color)
{
    if (!mpContext->pScanPointers) {
        return;
    }
    KexRect R(x, y, x, y);
    if (!ClipRect(R)) {
        return;
    }
    for (Viewport* v = mpContext->pViewportList; v; v = v->pNext) {
        if (v->View.Contains(x, y)) {
            mpContext->pScanPointers[y - mpContext->yDrawOffset][x] = Color;
            return;
        }
    }
}

void KexScreen::Bitmap(KexPoint Where, const KexBitmap* pGetmap)
{
    if (!pGetmap) {
        return;
    }
    // Alpha maps are routed to DrawAliasMap with a temporary one-pixel brush in the foreground
    // colour.
    if (KexIsAlphaMap(pGetmap)) {
        // Coverage bytes, not colour words: drawn in the foreground colour.
        KexBrush Brush(mForeground, 0, 0, 1);
        DrawAliasMap(Where, pGetmap, Brush);
        return;
    }
    const KexRect R = KexClampRect(Where.x, Where.y, Where.x + pGetmap->Width - 1,
                                   Where.y + pGetmap->Height - 1);
    WalkViewports(this, R, [&](KexRect& Piece) { BitmapView(Where, pGetmap, Piece); });
}

void KexScreen::DrawAliasMap(KexPoint Where, const KexBitmap* pMap, KexBrush& Brush)
{
    if (!pMap) {
        return;
    }
    const KexRect R =
        KexClampRect(Where.x, Where.y, Where.x + pMap->Width - 1, Where.y + pMap->Height - 1);
    WalkViewports(this, R, [&](KexRect& Piece) { DrawAliasMapView(Where, pMap, Brush, Piece); });
}

// The bracket's clip is narrowed to InRect for the tiles' Bitmap calls and restored afterwards, so
// no tile spills outside InRect.
void KexScreen::BitmapFill(KexRect& InRect, const KexBitmap* pGetmap)
{
    if (!mpContext->pScanPointers || !pGetmap || pGetmap->Width == 0 || pGetmap->Height == 0) {
        return;
    }
    KexRect Saved = mpContext->Clip;
    mpContext->Clip &= InRect;
    const KexRect& C = mpContext->Clip;
    // The tiles lie on a grid from InRect's corner; only those the clip
    // reaches are drawn.
    const KEXINT W = pGetmap->Width, H = pGetmap->Height;
    if (!C.IsEmpty()) {
        // C lies inside InRect, so the division is never negative. With InRect.Left 10, W 32 and
        // C.Left 75: (75 - 10) / 32 * 32 = 64, so the first tile is at 74 and covers 74..105,
        // which includes 75.
        const KEXINT Left = InRect.Left + (C.Left - InRect.Left) / W * W;
        const KEXINT Top = InRect.Top + (C.Top - InRect.Top) / H * H;
        for (KEXINT y = Top; y <= C.Bottom; y += H) {
            for (KEXINT x = Left; x <= C.Right; x += W) {
                Bitmap(KexPoint(x, y), pGetmap);
            }
        }
    }
    mpContext->Clip = Saved;
}

void KexScreen::DrawText(KexPoint Where, const KEXCHAR* Text, KexBrush& Brush,
                         const KexFont* pFont, KEXINT Count)
{
    if (!Text || !pFont || !mpContext->pScanPointers) {
        return;
    }
    // The extent covers the whole string, measured with Len -1.
    const KEXINT Width = TextWidth(Text, pFont, -1);
    const KexRect R = KexClampRect(Where.x, Where.y, (int64_t)Where.x + Width - 1,
                                   Where.y + TextHeight(pFont) - 1);
    WalkViewports(this, R, [&](KexRect& Piece) {
        DrawTextView(Where, Text, Brush, pFont, Count, Piece);
        if (Brush.Style & BRUSH_UNDERLINE) {
            // Along the text's own baseline, one pixel short of its right
            // edge, clipped to the piece like the glyphs.
            const KEXINT y = Where.y + pFont->Ascent;
            // The thickness grows with the font: a LineHeight of 64 gives 64 / 32 + 1 = 3 pixels.
            // The caller's brush keeps this width afterwards.
            Brush.Width = pFont->LineHeight / 32 + 1;
            const KexRect Saved = mpContext->Clip;
            // The clip is set to this piece so the underline stays inside the same viewport piece
            // as the glyphs.
            mpContext->Clip = Piece;
            Line(Where.x, y, Where.x + Width - 2, y, Brush);
            mpContext->Clip = Saved;
        }
    });
}

KEXINT KexScreen::TextWidth(const KEXCHAR* Text, const KexFont* Font, KEXINT Len)
{
    if (!Text || !Font) {
        return 0;
    }
    KEXINT Width = 0;
    // A negative Len measures up to the terminating zero, and 0 measures nothing. Each character
    // takes its width from the first font in the chain whose range holds it, as the difference of
    // neighbouring offsets: offsets 12 and 19 give 7 pixels. A character in no range adds nothing.
    for (; *Text && Len != 0; Text++) {
        KEXCHAR c = *Text;
        for (const KexFont* p = Font; p; p = p->pNext) {
            if (p->FirstChar <= c && c <= p->LastChar) {
                KEXINT i = c - p->FirstChar;
                Width += p->pOffsets[i + 1] - p->pOffsets[i];
                break;
            }
        }
        if (Len > 0) {
            Len--;
        }
    }
    return Width;
}

KEXINT KexScreen::TextHeight(const KexFont* Font)
{
    // This is the tallest character height in the chain. A null font gives 0.
    KEXINT Height = 0;
    for (const KexFont* p = Font; p; p = p->pNext) {
        if (p->CharHeight > Height) {
            Height = p->CharHeight;
        }
    }
    return Height;
}

// Moves the pixels of MoveRect by the shift, inside ClipTo. Only pixels that
// are on the screen and the drawing thing's own can be moved: when part of
// the extent (what is read and what is written) is cut away by the bracket
// (off the screen, outside a parent) or covered by something drawn over the
// thing (outside every viewport), the answer is FALSE and the caller redraws
// instead of moving.
KEXBOOL KexScreen::RectMove(KexRect MoveRect, KexRect ClipTo, KEXINT xShift, KEXINT yShift)
{
    if (!mpContext->pScanPointers) {
        return FALSE;
    }
    // Union spans both source and destination. Moving (0,0)-(99,49) by (0, 10) gives
    // (0,0)-(99,59).
    KexRect Union = MoveRect;
    Union.Shift(xShift, yShift);
    Union |= MoveRect;
    const KexRect Extent = Union & ClipTo;
    KexRect Clipped = Extent;
    if (!ClipRect(Clipped)) {
        return TRUE;  // nothing of it is drawable: nothing to move
    }
    if (Clipped != Extent) {
        return FALSE;
    }
    const Viewport* pView = mpContext->pViewportList;
    while (pView && !pView->View.Contains(Extent)) {
        pView = pView->pNext;
    }
    if (!pView) {
        return FALSE;
    }
    // Each edge of MoveRect moves inward by as much as ClipTo cut the union on that side. With
    // ClipTo.Top 5 and Union.Top 0, MoveRect.Top becomes 5, so only pixels inside ClipTo are read
    // or written.
    MoveRect.Top = (KEXSHORT)(MoveRect.Top + Extent.Top - Union.Top);
    MoveRect.Left = (KEXSHORT)(MoveRect.Left + Extent.Left - Union.Left);
    MoveRect.Right = (KEXSHORT)(MoveRect.Right + Extent.Right - Union.Right);
    MoveRect.Bottom = (KEXSHORT)(MoveRect.Bottom + Extent.Bottom - Union.Bottom);
    if (MoveRect.IsEmpty()) {
        return FALSE;
    }
    RectMoveView(MoveRect, xShift, yShift);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Bitmaps of the base class: 8-bit alpha maps.

KexBitmap* KexScreen::CreateBitmap(KEXINT Width, KEXINT Height, KEXINT Style)
{
    // A size that cannot be had is refused like one that memory cannot hold.
    const KEXULONG Bytes = KexPixelBytes(Width, Height, 1);
    // KexPixelBytes gives 0 for a size that cannot be had.
    if (Bytes == 0) {
        return NULL;
    }
    KexBitmap* pMap = new (std::nothrow) KexBitmap;
    if (!pMap) {
        return NULL;
    }
    // The style is narrowed to one byte of flags. The pixels are zeroed below, so a new map has no
    // coverage.
    pMap->Flags = (KEXUBYTE)Style;
    pMap->BitsPix = 8;
    pMap->Width = (KEXUSHORT)Width;
    pMap->Height = (KEXUSHORT)Height;
    pMap->TransColor = 0;
    pMap->pStart = new (std::nothrow) KEXUBYTE[Bytes];
    if (!pMap->pStart) {
        delete pMap;
        return NULL;
    }
    memset(pMap->pStart, 0, Bytes);
    return pMap;
}

void KexScreen::DestroyBitmap(KexBitmap* pMap)
{
    // A null map is accepted. The frees match CreateBitmap's allocations.
    if (!pMap) {
        return;
    }
    delete[] pMap->pStart;
    delete pMap;
}

// ---------------------------------------------------------------------------
// Pens for round line ends

static KEXBOOL PenIsReusable(const KexBrush& Brush)
{
    const KexBitmap* pMap = Brush.pSysMap;
    KEXINT D = Brush.Width;
    // A pen is kept only if it is Width x Width. An antialiased pen must be an alpha map. A solid
    // pen must be a transparent 32-bit map whose first-row pixel at (D+1)/2 is the line colour:
    // for D = 5 that is pixel 3. For D = 1 the index is 1, so a one-pixel solid pen is rebuilt
    // each time.
    if (!pMap || pMap->Width != D || pMap->Height != D) {
        return FALSE;
    }
    if (Brush.Style & BRUSH_ANTIALIAS) {
        return (pMap->Flags & BITMAP_ALPHA) != 0;
    }
    if (!(pMap->Flags & BITMAP_TRANSPARENT) || pMap->BitsPix != 32) {
        return FALSE;
    }
    KEXINT Index = (D + 1) / 2;
    if (Index >= D) {
        return FALSE;
    }
    const KEXCOLOR* pRow = reinterpret_cast<const KEXCOLOR*>(pMap->pStart);
    return pRow[Index] == Brush.LineColor;
}

static void SetBytes(KexBitmap* pMap, KEXINT Row, KEXINT Column, KEXINT Count)
{
    // Sets Count bytes of one row to full coverage from Column onward. Bytes outside the map, or a
    // row outside it, are skipped.
    if (Row < 0 || Row >= pMap->Height) {
        return;
    }
    for (KEXINT i = 0; i < Count; i++) {
        KEXINT c = Column + i;
        if (c >= 0 && c < pMap->Width) {
            pMap->pStart[Row * pMap->Width + c] = 255;
        }
    }
}

void KexScreen::PrepareBrush(KexBrush& Brush)
{
    if (PenIsReusable(Brush)) {
        return;
    }
    DestroyBitmap(Brush.pSysMap);
    Brush.pSysMap = NULL;
    const KEXINT D = Brush.Width;
    // A width below 1 leaves the brush with no pen.
    if (D < 1) {
        return;
    }
    if (Brush.Style & BRUSH_ANTIALIAS) {
        // A disc supersampled three times, then averaged 3 x 3; no pen when
        // the big map would be wider than a bitmap can be.
        if (D > (0xFFFF - 1) / 3) {
            return;
        }
        const KEXINT S = 3 * D;
        const KEXINT P = S + 1;
        KexBitmap* pBig = KexScreen::CreateBitmap(P, P, BITMAP_ALPHA);
        KexBitmap* pPen = KexScreen::CreateBitmap(D, D, BITMAP_ALPHA);
        if (!pBig || !pPen) {
            DestroyBitmap(pBig);
            DestroyBitmap(pPen);
            return;
        }
        // This is a midpoint circle of diameter S centred at S/2. sum is the error term: each step
        // moves px out by one and, once sum turns non-negative, py in by one. Spans of px bytes on
        // rows (S ± py)/2 and of py bytes on rows (S ± px)/2, all centred on column S/2, fill the
        // disc.
        KEXINT px = 0, py = S, sum = -S;
        while (py >= px) {
            KEXINT a = (S - px) / 2, b = (S - py) / 2, e = (S + px) / 2, f = (S + py) / 2;
            SetBytes(pBig, f, a, px);
            SetBytes(pBig, b, a, px);
            SetBytes(pBig, e, b, py);
            SetBytes(pBig, a, b, py);
            sum += 2 * px + 1;
            px++;
            if (sum >= 0) {
                sum -= 2 * py - 1;
                py--;
            }
        }
        // Each pen byte is the mean of a 3 x 3 block. A fully covered block gives 9 * 255 / 9 =
        // 255, and a block half covered gives about half.
        for (KEXINT i = 0; i < D; i++) {
            for (KEXINT j = 0; j < D; j++) {
                KEXINT Total = 0;
                for (KEXINT r = 0; r < 3; r++) {
                    for (KEXINT c = 0; c < 3; c++) {
                        Total += pBig->pStart[(3 * i + r) * P + 3 * j + c];
                    }
                }
                pPen->pStart[i * D + j] = (KEXUBYTE)(Total / 9);
            }
        }
        DestroyBitmap(pBig);
        Brush.pSysMap = pPen;
        return;
    }
    // A solid disc in the line colour on a transparent surface.
    KEXINT Surface = CreateDrawSurface(0, D, D, 0, 0, -1, NULL);
    if (Surface < 0) {
        return;
    }
    // The bracket has no caller and starts from the current clip; BeginDraw narrows it to the D x
    // D surface.
    BeginDraw(NULL, mpContext->Clip, Surface);
    if (D & 1) {
        // For an odd D the disc is centred on a pixel. D = 5 gives centre (2, 2) and radius 2,
        // covering columns and rows 0..4.
        FillCircleFast(D / 2, D / 2, D / 2, Brush.LineColor);
    } else {
        // For an even D the circle has radius c = (D-1)/2 and every span reaches one pixel further
        // right and down. D = 4 gives c = 1, and the spans cover 0..3. Only even px steps draw,
        // since the coordinates use px / 2 and py / 2.
        const KEXINT c = (D - 1) / 2;
        KEXINT py = 2 * c, px = 0, sum = -2 * c;
        while (py >= px) {
            if ((px & 1) == 0) {
                KEXINT x1 = c - px / 2, x2 = c + px / 2 + 1;
                KEXINT y1 = c - py / 2, y2 = c + py / 2 + 1;
                HorizontalLine(x1, x2, y2, Brush.LineColor, 1);
                HorizontalLine(x1, x2, y1, Brush.LineColor, 1);
                // The disc is symmetric about its diagonal, so the transposed spans are drawn with
                // x and y swapped, again as horizontal lines.
                HorizontalLine(y1, y2, x2, Brush.LineColor, 1);
                HorizontalLine(y1, y2, x1, Brush.LineColor, 1);
            }
            sum += 2 * px + 1;
            px++;
            if (sum >= 0) {
                sum -= 2 * py - 1;
                py--;
            }
        }
    }
    EndDraw();
    // The surface's pixels become the brush's owned pen.
    Brush.pSysMap = GetSurfaceBitmapAndClose(Surface);
}

// KexScreen: lines and rectangles with their clipping: one-pixel, pattern
// and anti-aliased lines, wide lines as blocks or filled quadrilaterals,
// round ends, rectangle outlines and fills.
#include <limits.h>
#include <stdint.h>

#include <new>

#include "screendrv/KexGeometry.h"
#include "screendrv/KexLineWalk.h"

namespace {

KexRect Spanned(KEXINT x1, KEXINT y1, KEXINT x2, KEXINT y2)
{
    return KexClampRect(x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1);
}

bool AntiAliased(const KexBrush& Brush)
{
    return (Brush.Style & BRUSH_ANTIALIAS) != 0;
}

}  // namespace

namespace {

// floor(sqrt(dx * dx + dy * dy)), at least 1: the length of a line whose ends
// are dx and dy apart, for any pair of 16-bit end points (the sum of squares
// then passes 32 bits).
KEXLONG LineLength(KEXINT dx, KEXINT dy)
{
    const uint64_t Sq = (uint64_t)((int64_t)dx * dx) + (uint64_t)((int64_t)dy * dy);
    KEXLONG Root;
    if (Sq <= 0x7FFFFFFF) {
        Root = KexSqRoot((KEXLONG)Sq);
    } else {
        // Root of the value scaled down by 4^k, scaled back up; it then lies
        // at most 2^k below the true root, which a few steps close.
        int k = 0;
        while ((Sq >> (2 * k)) > 0x7FFFFFFF) {
            ++k;
        }
        Root = KexSqRoot((KEXLONG)(Sq >> (2 * k))) << k;
        while ((uint64_t)(Root + 1) * (uint64_t)(Root + 1) <= Sq) {
            ++Root;
        }
    }
    return Root > 0 ? Root : 1;
}

// Rounds Num / Den to the nearest integer (Den not 0).
int64_t RoundDiv(int64_t Num, int64_t Den)
{
    if (Den < 0) {
        Num = -Num;
        Den = -Den;
    }
    return Num >= 0 ? (Num + Den / 2) / Den : -((-Num + Den / 2) / Den);
}

// Brings the ends of the segment (x1, y1)-(x2, y2) in along it to the box
// (inclusive edges); the new ends are rounded to whole pixels, so the
// segment stays within half a pixel of the old one. False when no part of
// the segment lies in the box.
bool ClipEnds(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, const int64_t Box[4])
{
    enum { LEFT = 1, RIGHT = 2, TOP = 4, BOTTOM = 8 };
    auto Code = [&](int64_t x, int64_t y) {
        return (x < Box[0] ? LEFT : 0) | (x > Box[2] ? RIGHT : 0) | (y < Box[1] ? TOP : 0) |
               (y > Box[3] ? BOTTOM : 0);
    };
    for (int Pass = 0; Pass < 8; ++Pass) {
        const int c1 = Code(x1, y1), c2 = Code(x2, y2);
        if ((c1 | c2) == 0) {
            return true;
        }
        if (c1 & c2) {
            return false;
        }
        const int c = c1 ? c1 : c2;
        const int64_t dx = x2 - x1, dy = y2 - y1;
        int64_t x, y;
        if (c & (LEFT | RIGHT)) {
            x = (c & LEFT) ? Box[0] : Box[2];
            y = y1 + RoundDiv(dy * (x - x1), dx);
        } else {
            y = (c & TOP) ? Box[1] : Box[3];
            x = x1 + RoundDiv(dx * (y - y1), dy);
        }
        if (c == c1) {
            x1 = x;
            y1 = y;
        } else {
            x2 = x;
            y2 = y;
        }
    }
    return Code(x1, y1) == 0 && Code(x2, y2) == 0;
}

// Line ends are kept inside this box, the same for every clip: far beyond
// every screen coordinate (a surface lies within -32768..32767), yet small
// enough for the fixed-point corners of a wide line. An end outside it is
// brought in along the line; the part of the line that any surface can show
// is then drawn the same whatever clip it is drawn through.
const KEXINT FAR_END = 1 << 17;

// Wide lines are at most this wide: more covers every screen coordinate on
// both sides of any line that passes through them, and keeps the corner
// offsets inside fixed point.
const KEXINT WIDEST = 1 << 17;

// Brings the ends of a line that lie outside the box in along the line (see
// FAR_END); false when no part of the line lies in it. Ends on the line's
// own whole-pixel points, where those lie close together, keep the line
// exactly as it was.
bool BringInFarEnds(KEXINT& x1, KEXINT& y1, KEXINT& x2, KEXINT& y2)
{
    // Coordinates beyond 2^30 either way are taken as 2^30: the products of
    // the clipping below then stay within 64 bits.
    auto Near = [](KEXINT& v) {
        const KEXINT Most = 1 << 30;
        v = v < -Most ? -Most : (v > Most ? Most : v);
    };
    Near(x1);
    Near(y1);
    Near(x2);
    Near(y2);
    const int64_t Box[4] = {-FAR_END, -FAR_END, FAR_END, FAR_END};
    if (x1 >= Box[0] && x1 <= Box[2] && y1 >= Box[1] && y1 <= Box[3] && x2 >= Box[0] &&
        x2 <= Box[2] && y2 >= Box[1] && y2 <= Box[3]) {
        return true;
    }
    int64_t a1 = x1, b1 = y1, a2 = x2, b2 = y2;
    if (!ClipEnds(a1, b1, a2, b2, Box)) {
        return false;
    }
    const int64_t dx = (int64_t)x2 - x1, dy = (int64_t)y2 - y1;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx != 0 && ady != 0) {
        // The line's own whole-pixel points lie a step (sx, sy) apart; where
        // that step is short, the new ends move onto them.
        int64_t g = adx, h = ady;
        while (h != 0) {
            const int64_t r = g % h;
            g = h;
            h = r;
        }
        const int64_t sx = dx / g, sy = dy / g;
        if (adx / g <= 512 && ady / g <= 512) {
            const bool XMajor = adx >= ady;
            auto Snap = [&](int64_t& x, int64_t& y) {
                const int64_t m = XMajor ? RoundDiv(x - x1, sx) : RoundDiv(y - y1, sy);
                x = x1 + m * sx;
                y = y1 + m * sy;
            };
            Snap(a1, b1);
            Snap(a2, b2);
        }
    }
    x1 = (KEXINT)a1;
    y1 = (KEXINT)b1;
    x2 = (KEXINT)a2;
    y2 = (KEXINT)b2;
    return true;
}

}  // namespace

void KexScreen::Line(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd, KexBrush& Brush)
{
    if (mpContext->pScanPointers == nullptr || Brush.Width < 1) {
        return;
    }
    if (!BringInFarEnds(XStart, YStart, XEnd, YEnd)) {
        return;
    }
    if (XEnd < XStart) {
        KEXINT t = XStart; XStart = XEnd; XEnd = t;
        t = YStart; YStart = YEnd; YEnd = t;
    }
    const KEXINT W = Brush.Width;
    if (W == 1) {
        if (AntiAliased(Brush)) {
            AALine(XStart, YStart, XEnd, YEnd, Brush);
        } else if (Brush.Style & BRUSH_PATTERN) {
            PatternLine(XStart, YStart, XEnd, YEnd, Brush);
        } else {
            KexRect R = Spanned(XStart, YStart, XEnd, YEnd);
            if (!ClipRect(R)) {
                return;
            }
            KexWalkViewports(mpContext, R, [&](KexRect& Piece) {
                LineView(XStart, YStart, XEnd, YEnd, Piece, Brush);
            });
        }
        return;
    }
    if (XStart == XEnd) {
        DrawLineEnds(XStart, YStart, XEnd, YEnd, Brush);
        const KEXINT w = W < WIDEST ? W : WIDEST;
        KEXINT x = XStart;
        if (Brush.Style & BRUSH_CENTERED) {
            x = XStart - (w - 1) / 2 - 1;
        }
        FastWideVLine(YStart, YEnd, x, w, Brush.LineColor);
    } else if (YStart == YEnd) {
        DrawLineEnds(XStart, YStart, XEnd, YEnd, Brush);
        const KEXINT w = W < WIDEST ? W : WIDEST;
        KEXINT y = YStart;
        if (Brush.Style & BRUSH_CENTERED) {
            y -= w / 2;
        }
        if (w & 1) {
            y -= 1;
        }
        FastWideHLine(XStart, XEnd, y, w, Brush.LineColor);
    } else {
        BoxLine(XStart, YStart, XEnd, YEnd, Brush);
        DrawLineEnds(XStart, YStart, XEnd, YEnd, Brush);
    }
}

void KexScreen::PatternLine(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                            KexBrush& Brush)
{
    KexRect R = Spanned(XStart, YStart, XEnd, YEnd);
    if (mpContext->pScanPointers == nullptr || !ClipRect(R)) {
        return;
    }
    KexWalkViewports(mpContext, R, [&](KexRect& Piece) {
        PatternLineView(XStart, YStart, XEnd, YEnd, Piece, Brush);
    });
}

void KexScreen::PatternLineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                                KexRect& Rect, KexBrush& Brush)
{
    KEXCOLOR** ppRows = mpContext->pScanPointers;
    const KEXINT yOff = mpContext->yDrawOffset;
    const KEXCOLOR Color = Brush.LineColor;
    const KEXULONG Pattern = Brush.Pattern;
    const KEXINT Half = Brush.Width / 2;
    const KexRect View = Rect;
    KEXULONG Mask = 1;
    // A run across the line at one of its points, each pixel inside the view.
    auto Run = [&](KEXINT x, KEXINT y, bool XMajor) {
        for (KEXINT k = -Half; k <= Half; ++k) {
            const KEXINT px = XMajor ? x : x + k;
            const KEXINT py = XMajor ? y + k : y;
            if (View.Contains(px, py)) {
                ppRows[py - yOff][px] = Color;
            }
        }
    };
    KexWalkLine(XStart, YStart, XEnd, YEnd, 0,
                [&](KEXINT cx, KEXINT cy, KEXINT nx, KEXINT ny, KEXINT, KEXINT, KEXINT,
                    bool XMajor) {
                    Mask = (Mask == 1) ? 0x80000000u : Mask >> 1;
                    if (Pattern & Mask) {
                        Run(cx, cy, XMajor);
                        Run(nx, ny, XMajor);
                    }
                });
}

void KexScreen::AALine(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd, KexBrush& Brush)
{
    if (mpContext->pScanPointers == nullptr || Brush.Width != 1) {
        return;
    }
    KexRect R = Spanned(XStart, YStart, XEnd, YEnd);
    if (!ClipRect(R)) {
        return;
    }
    KexWalkViewports(mpContext, R, [&](KexRect& Piece) {
        AALineView(XStart, YStart, XEnd, YEnd, Piece, Brush);
    });
}

void KexScreen::FastWideHLine(KEXINT xStart, KEXINT xEnd, KEXINT yVal, KEXINT Width,
                              KEXCOLOR LineColor)
{
    KexRect R = KexClampRect(xStart < xEnd ? xStart : xEnd, yVal, xStart < xEnd ? xEnd : xStart,
                             (int64_t)yVal + Width - 1);
    if (mpContext->pScanPointers == nullptr || Width < 1 || !ClipRect(R)) {
        return;
    }
    KexWalkViewports(mpContext, R, [&](KexRect& Piece) {
        HorizontalLine(Piece.Left, Piece.Right, Piece.Top, LineColor, Piece.Height());
    });
}

void KexScreen::FastWideVLine(KEXINT yStart, KEXINT yEnd, KEXINT xVal, KEXINT Width,
                              KEXCOLOR LineColor)
{
    KexRect R = KexClampRect(xVal, yStart < yEnd ? yStart : yEnd, (int64_t)xVal + Width - 1,
                             yStart < yEnd ? yEnd : yStart);
    if (mpContext->pScanPointers == nullptr || Width < 1 || !ClipRect(R)) {
        return;
    }
    KexWalkViewports(mpContext, R, [&](KexRect& Piece) {
        HorizontalLine(Piece.Left, Piece.Right, Piece.Top, LineColor, Piece.Height());
    });
}

void KexScreen::BoxLine(KEXINT xStart, KEXINT yStart, KEXINT xEnd, KEXINT yEnd, KexBrush& Brush)
{
    KEXINT dx = xEnd - xStart, dy = yEnd - yStart;
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    if (dx == 0 || dy == 0 || Brush.Width < 1) {
        return;  // Line draws horizontal and vertical lines as blocks
    }
    // Line has kept the ends within FAR_END, and the width is kept within
    // WIDEST: the fixed-point corners stay below 2^31.
    const KEXLONG Len = LineLength(dx, dy);
    const int64_t H = (int64_t)(Brush.Width < WIDEST ? Brush.Width : WIDEST) * 1024 / 2;
    const KEXINT xsign = (xEnd - xStart) / dx;
    const KEXINT ysign = (yEnd - yStart) / dy;
    const KexFixed d2x = xsign * (KexFixed)(((int64_t)dy * H) / Len);
    const KexFixed d2y = ysign * (KexFixed)(((int64_t)dx * H) / Len);
    const bool Down = yEnd > yStart;

    static const int Forward[4] = {0, 1, 2, 3};
    static const int Backward[4] = {0, 3, 2, 1};
    const int* Order = Down ? Forward : Backward;
    KexFixedPoint c[5];
    c[Order[0]].x = xStart * 1024 - d2x;
    c[Order[0]].y = yStart * 1024 + d2y;
    c[Order[1]].x = xStart * 1024 + d2x;
    c[Order[1]].y = yStart * 1024 - d2y;
    c[Order[2]].x = xEnd * 1024 + d2x;
    c[Order[2]].y = yEnd * 1024 - d2y;
    c[Order[3]].x = xEnd * 1024 - d2x;
    c[Order[3]].y = yEnd * 1024 + d2y;
    c[4] = c[0];

    const KEXINT Left = c[0].x >> 10, Top = c[1].y >> 10, Right = c[2].x >> 10,
                 Bottom = c[3].y >> 10;
    if (AntiAliased(Brush)) {
        // The anti-aliased edges lie up to a pixel left of and above the
        // quadrilateral: whether any of them is drawn is decided on that
        // larger rectangle, not on the quadrilateral's own.
        KexRect EdgeRect = KexClampRect((int64_t)Left - 1, (int64_t)Top - 1, Right, Bottom);
        if (ClipRect(EdgeRect)) {
            const KEXINT SavedWidth = Brush.Width;
            Brush.Width = 1;
            KEXINT x[4], y[4];
            for (int i = 0; i < 4; ++i) {
                x[i] = c[i].x >> 10;
                y[i] = c[i].y >> 10;
            }
            // Edge i runs from corner i to corner i + 1; sx/sy shift both ends.
            auto Edge = [&](int i, KEXINT sx, KEXINT sy) {
                const int j = (i + 1) & 3;
                AALine(x[i] + sx, y[i] + sy, x[j] + sx, y[j] + sy, Brush);
            };
            if (dx >= dy) {
                if (Down) {
                    Edge(0, -1, 0); Edge(3, 0, 0); Edge(1, 0, -1); Edge(2, 0, 0);
                } else {
                    Edge(0, 0, -1); Edge(3, -1, 0); Edge(1, 0, 0); Edge(2, 0, 0);
                }
            } else {
                if (Down) {
                    Edge(0, 0, -1); Edge(1, 0, 0); Edge(2, 0, 0); Edge(3, -1, 0);
                } else {
                    Edge(0, -1, 0); Edge(1, 0, -1); Edge(2, 0, 0); Edge(3, 0, 0);
                }
            }
            Brush.Width = SavedWidth;
        }
    }
    KexRect LineRect = KexClampRect(Left, Top, Right, Bottom);
    if (!ClipRect(LineRect)) {
        return;
    }
    KexWalkViewports(mpContext, LineRect, [&](KexRect& Piece) { BoxLineView(Piece, c, Brush); });
}

void KexScreen::BoxLineView(const KexRect& LimitRect, KexFixedPoint* pPoints, KexBrush& Brush)
{
    struct Span {
        KEXINT Min, Max;
    };
    // Only the rows of the piece are kept: the row table holds at most
    // 65536 rows, however long the line.
    const KEXINT MinY = LimitRect.Top;
    const KEXINT Height = LimitRect.Bottom - LimitRect.Top + 1;
    if (Height < 1) {
        return;
    }
    Span* pSpans = new (std::nothrow) Span[Height];
    if (pSpans == nullptr) {
        return;
    }
    // A row that no edge marks keeps Max < Min and draws nothing.
    for (KEXINT i = 0; i < Height; ++i) {
        pSpans[i].Min = INT_MAX;
        pSpans[i].Max = INT_MIN;
    }
    auto Mark = [&](KEXINT x, KEXINT y) {
        const KEXINT i = y - MinY;
        if (i >= 0 && i < Height) {
            if (x < pSpans[i].Min) pSpans[i].Min = x;
            if (x > pSpans[i].Max) pSpans[i].Max = x;
        }
    };
    for (int e = 0; e < 4; ++e) {
        KexWalkLine(pPoints[e].x >> 10, pPoints[e].y >> 10, pPoints[e + 1].x >> 10,
                    pPoints[e + 1].y >> 10, 1,
                    [&](KEXINT cx, KEXINT cy, KEXINT nx, KEXINT ny, KEXINT, KEXINT, KEXINT, bool) {
                        Mark(cx, cy);
                        Mark(nx, ny);
                    });
    }
    for (KEXINT i = 0; i < Height; ++i) {
        if (pSpans[i].Max < pSpans[i].Min) {
            continue;
        }
        KEXINT Lo = pSpans[i].Min < LimitRect.Left ? LimitRect.Left : pSpans[i].Min;
        KEXINT Hi = pSpans[i].Max > LimitRect.Right ? LimitRect.Right : pSpans[i].Max;
        if (Hi >= Lo) {
            HorizontalLine(Lo, Hi, MinY + i, Brush.LineColor, 1);
        }
    }
    delete[] pSpans;
}

void KexScreen::DrawLineEnds(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                             KexBrush& Brush)
{
    if (!(Brush.Style & BRUSH_ROUND_ENDS)) {
        return;
    }
    PrepareBrush(Brush);
    const KexBitmap* pPen = Brush.pSysMap;
    if (pPen == nullptr) {
        return;
    }
    const KEXINT Ends[2][2] = {{XStart, YStart}, {XEnd, YEnd}};
    for (const auto& End : Ends) {
        const KEXINT x = ((End[0] * 1024) - (pPen->Width * 1024) / 2) >> 10;
        const KEXINT y = ((End[1] * 1024) - (pPen->Width * 1024) / 2) >> 10;
        if (x < -32768 || x > 32767 || y < -32768 || y > 32767) {
            continue;  // a cap whose corner lies beyond the screen's coordinates is left out
        }
        const KexPoint Corner(x, y);
        if (AntiAliased(Brush)) {
            DrawAliasMap(Corner, pPen, Brush);
        } else {
            Bitmap(Corner, pPen);
        }
    }
}

void KexScreen::Rectangle(const KexRect& InRect, KexBrush& InBrush)
{
    KexRect Rect = InRect;
    KexBrush B(InBrush);
    if (mpContext->pScanPointers == nullptr) {
        return;
    }
    if (B.Width >= 2) {
        // The frame and what it leaves inside in full integers (the sides
        // clip themselves): a frame at the edge of the coordinates, or wider
        // than they are, does not wrap around.
        const KEXINT W = B.Width < WIDEST ? B.Width : WIDEST;
        const KEXINT Grow = (B.Style & BRUSH_CENTERED) ? (W - 1) / 2 : 0;
        KEXINT l = InRect.Left - Grow, t = InRect.Top - Grow;
        KEXINT r = InRect.Right + Grow, b = InRect.Bottom + Grow;
        FastWideHLine(l, r, t, W, B.LineColor);
        FastWideHLine(l, r, b - W + 1, W, B.LineColor);
        FastWideVLine(t, b, l, W, B.LineColor);
        FastWideVLine(t, b, r - W + 1, W, B.LineColor);
        if (!(B.Style & (BRUSH_FILL | BRUSH_BITMAP_FILL))) {
            return;
        }
        // Shrunk by the width, never inside out.
        l += W;
        t += W;
        r -= W;
        b -= W;
        if (r < l) r = l;
        if (b < t) b = t;
        Rect = KexClampRect(l, t, r, b);
        B.Width = 0;
    }
    // The tiles start at the rectangle's own corner, not at the corner of
    // the part the clip leaves: a piece shows the tiles the whole shows.
    KexRect Tiled = Rect;
    if (!ClipRect(Rect)) {
        return;
    }
    if (B.Style & BRUSH_BITMAP_FILL) {
        if (B.pBitmap != nullptr) {
            BitmapFill(Tiled, B.pBitmap);
        }
        return;
    }
    KexWalkViewports(mpContext, Rect, [&](KexRect& Piece) { RectangleView(InRect, Piece, B); });
}

void KexScreen::RectangleView(const KexRect& InRect, KexRect& Rect, KexBrush& Brush)
{
    // The piece's edges in full integers: an edge moved past the last
    // screen coordinate must not wrap around to the first.
    KEXINT Left = Rect.Left, Top = Rect.Top, Right = Rect.Right, Bottom = Rect.Bottom;
    const KEXCOLOR Line = Brush.LineColor;
    if (Brush.Width == 1) {
        if (Top == InRect.Top) {
            HorizontalLine(Left, Right, Top, Line, 1);
            Top++;
        }
        if (Bottom == InRect.Bottom) {
            HorizontalLine(Left, Right, Bottom, Line, 1);
            Bottom--;
        }
        if (Left == InRect.Left) {
            VerticalLine(Top, Bottom, Left, Line, 1);
            Left++;
        }
        if (Right == InRect.Right) {
            VerticalLine(Top, Bottom, Right, Line, 1);
            Right--;
        }
    }
    if ((Brush.Style & BRUSH_FILL) && Right >= Left && Bottom >= Top) {
        HorizontalLine(Left, Right, Top, Brush.FillColor, Bottom - Top + 1);
    }
}

void KexScreen::FillCircleFast(KEXINT xCenter, KEXINT yCenter, KEXINT r, KEXCOLOR Color)
{
    KEXINT px = 0, py = 2 * r, sum = -2 * r;
    while (py >= px) {
        if ((px & 1) == 0) {
            const KEXINT a = px / 2, b = py / 2;
            HorizontalLine(xCenter - a, xCenter + a, yCenter + b, Color, 1);
            HorizontalLine(xCenter - a, xCenter + a, yCenter - b, Color, 1);
            HorizontalLine(xCenter - b, xCenter + b, yCenter + a, Color, 1);
            HorizontalLine(xCenter - b, xCenter + b, yCenter - a, Color, 1);
        }
        sum += 2 * px + 1;
        px += 1;
        if (sum >= 0) {
            sum -= 2 * py - 1;
            py -= 1;
        }
    }
}

// L32Screen: one-pixel lines, solid and anti-aliased, into one clipped piece.
#include "screendrv/KexLineWalk.h"
#include "screendrv/KexPixels.h"
#include "screendrv/L32Screen.h"

namespace {

// Whether the rectangle spanned by two points, grown by Extra pixels to the
// right and below, lies inside View: then no pixel of the line needs a test.
bool SpanInside(const KexRect& View, KEXINT x1, KEXINT y1, KEXINT x2, KEXINT y2, KEXINT ExtraX,
                KEXINT ExtraY)
{
    // Example: points (5, 2) and (1, 8) with ExtraX 1 and ExtraY 0 span columns 1..6 and rows
    // 2..8.
    const KEXINT l = x1 < x2 ? x1 : x2, r = (x1 < x2 ? x2 : x1) + ExtraX;
    const KEXINT t = y1 < y2 ? y1 : y2, b = (y1 < y2 ? y2 : y1) + ExtraY;
    return l >= View.Left && r <= View.Right && t >= View.Top && b <= View.Bottom;
}

// Minor-axis step of an anti-aliased line: the second pixel of each pair
// lies one row below (x-major) or one column right (y-major).
inline void PairOffset(bool XMajor, KEXINT& ox, KEXINT& oy)
{
    ox = XMajor ? 0 : 1;
    oy = XMajor ? 1 : 0;
}

}  // namespace

void L32Screen::LineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd, KexRect& Rect,
                         KexBrush& Brush)
{
    const KEXCOLOR Color = Brush.LineColor;
    // Straight lines are drawn from Rect, which already holds the clipped piece: Rect.Top is the
    // row of a horizontal line and Rect.Left the column of a vertical one.
    if (YStart == YEnd) {
        HorizontalLine(Rect.Left, Rect.Right, Rect.Top, Color, Brush.Width);
        return;
    }
    if (XStart == XEnd) {
        VerticalLine(Rect.Top, Rect.Bottom, Rect.Left, Color, Brush.Width);
        return;
    }
    KEXCOLOR** ppRows = mpContext->pScanPointers;
    const KEXINT yOff = mpContext->yDrawOffset;
    // When the whole span lies in Rect, the stores need no bounds test.
    if (SpanInside(Rect, XStart, YStart, XEnd, YEnd, 0, 0)) {
        KexWalkLine(XStart, YStart, XEnd, YEnd, 1,
                    [&](KEXINT cx, KEXINT cy, KEXINT nx, KEXINT ny, KEXINT, KEXINT, KEXINT, bool) {
                        // Each step of the walk hands over two pixels, and both are set to the
                        // brush colour.
                        ppRows[cy - yOff][cx] = Color;
                        ppRows[ny - yOff][nx] = Color;
                    });
        return;
    }
    const KexRect View = Rect;
    KexWalkLine(XStart, YStart, XEnd, YEnd, 1,
                [&](KEXINT cx, KEXINT cy, KEXINT nx, KEXINT ny, KEXINT, KEXINT, KEXINT, bool) {
                    // Otherwise each pixel is tested against the view before it is written.
                    if (View.Contains(cx, cy)) {
                        ppRows[cy - yOff][cx] = Color;
                    }
                    if (View.Contains(nx, ny)) {
                        ppRows[ny - yOff][nx] = Color;
                    }
                });
}

void L32Screen::AALineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                           const KexRect& View, KexBrush& Brush)
{
    // Straight lines go to LineView and are drawn solid. BRUSH_TRUE_ALIAS brushes blend with what
    // lies underneath; all others pick from a 16-colour ramp made by MakeAAColors.
    if (YStart == YEnd || XStart == XEnd) {
        KexRect Piece = View;
        LineView(XStart, YStart, XEnd, YEnd, Piece, Brush);
        return;
    }
    if (Brush.Style & BRUSH_TRUE_ALIAS) {
        TrueAliasLineView(XStart, YStart, XEnd, YEnd, View, Brush);
        return;
    }
    KEXCOLOR c[16];
    MakeAAColors(c, Brush);
    KEXCOLOR** ppRows = mpContext->pScanPointers;
    const KEXINT yOff = mpContext->yDrawOffset;
    auto Put = [&](KEXINT x, KEXINT y, KEXCOLOR Color) {
        if (View.Contains(x, y)) {
            ppRows[y - yOff][x] = Color;
        }
    };
    KEXINT dx = XEnd - XStart, dy = YEnd - YStart;
    // A diagonal of one step each way is a fixed two by two pattern: the end points take c[4] and
    // the other two corners c[7].
    if ((dx == 1 || dx == -1) && (dy == 1 || dy == -1)) {
        Put(XStart, YStart, c[4]);
        Put(XEnd, YEnd, c[4]);
        Put(XStart, YEnd, c[7]);
        Put(XEnd, YStart, c[7]);
        return;
    }
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    // The second pixel of each pair must lie inside too for unchecked stores.
    const bool Inside = SpanInside(View, XStart, YStart, XEnd, YEnd, dx >= dy ? 0 : 1,
                                   dx >= dy ? 1 : 0);
    KexWalkLine(XStart, YStart, XEnd, YEnd, 1,
                [&](KEXINT cx, KEXINT cy, KEXINT nx, KEXINT ny, KEXINT Decision, KEXINT Major,
                    KEXINT MinorSign, bool XMajor) {
                    // t turns the walk's decision into a ramp index, and the pair takes
                    // complementary colours. Example: Decision 3, Major 8 and MinorSign 1 give t
                    // 6, c1 = c[9] and c2 = c[6]. With MinorSign -1, t is -6 and the two colours
                    // swap.
                    const KEXINT Top = MinorSign < 0 ? 15 : 0;
                    const KEXINT Bottom = MinorSign < 0 ? 0 : 15;
                    const KEXINT t = MinorSign * ((Decision * 16) / Major);
                    const KEXCOLOR c1 = c[Bottom - t];
                    const KEXCOLOR c2 = c[t + Top];
                    KEXINT ox, oy;
                    PairOffset(XMajor, ox, oy);
                    if (Inside) {
                        ppRows[cy - yOff][cx] = c1;
                        // The pair's second pixel is one step along the minor axis from the first.
                        ppRows[cy + oy - yOff][cx + ox] = c2;
                        ppRows[ny - yOff][nx] = c2;
                        ppRows[ny + oy - yOff][nx + ox] = c1;
                    } else {
                        Put(cx, cy, c1);
                        Put(cx + ox, cy + oy, c2);
                        Put(nx, ny, c2);
                        Put(nx + ox, ny + oy, c1);
                    }
                });
}

void L32Screen::TrueAliasLineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                                  const KexRect& View, KexBrush& Brush)
{
    if (YStart == YEnd || XStart == XEnd) {
        // Straight lines are solid, as AALineView draws them.
        KexRect Piece = View;
        LineView(XStart, YStart, XEnd, YEnd, Piece, Brush);
        return;
    }
    // Colours are blended into the existing pixels through KexTrueAlias with weights out of 256,
    // and each pixel pair gets weights that sum to 256.
    const KEXCOLOR Color = Brush.LineColor;
    KEXCOLOR** ppRows = mpContext->pScanPointers;
    const KEXINT yOff = mpContext->yDrawOffset;
    auto Blend = [&](KEXINT x, KEXINT y, KEXINT Alpha) {
        if (View.Contains(x, y)) {
            KEXCOLOR& T = ppRows[y - yOff][x];
            T = KexTrueAlias(T, Color, Alpha);
        }
    };
    KEXINT dx = XEnd - XStart, dy = YEnd - YStart;
    // A one-step diagonal gets fixed weights at its four corners.
    if ((dx == 1 || dx == -1) && (dy == 1 || dy == -1)) {
        Blend(XStart, YStart, 68);
        Blend(XEnd, YEnd, 187);
        Blend(XStart, YEnd, 187);
        Blend(XEnd, YStart, 68);
        return;
    }
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    // As in AALineView, the span is grown by the pair offset so the unchecked stores stay inside.
    const bool Inside = SpanInside(View, XStart, YStart, XEnd, YEnd, dx >= dy ? 0 : 1,
                                   dx >= dy ? 1 : 0);
    KexWalkLine(XStart, YStart, XEnd, YEnd, 1,
                [&](KEXINT cx, KEXINT cy, KEXINT nx, KEXINT ny, KEXINT Decision, KEXINT Major,
                    KEXINT MinorSign, bool XMajor) {
                    // Example: Decision 3 and Major 8 give D 96, so the current pixel blends at
                    // 160 and its pair neighbour at 96, while the other point of the step takes
                    // them in reverse. A negative MinorSign flips D to 160.
                    KEXINT D = (Decision * 256) / Major;
                    if (MinorSign < 0) {
                        D = 256 - D;
                    }
                    KEXINT ox, oy;
                    PairOffset(XMajor, ox, oy);
                    if (Inside) {
                        KEXCOLOR* p = &ppRows[cy - yOff][cx];
                        *p = KexTrueAlias(*p, Color, 256 - D);
                        p = &ppRows[cy + oy - yOff][cx + ox];
                        *p = KexTrueAlias(*p, Color, D);
                        p = &ppRows[ny - yOff][nx];
                        *p = KexTrueAlias(*p, Color, D);
                        p = &ppRows[ny + oy - yOff][nx + ox];
                        *p = KexTrueAlias(*p, Color, 256 - D);
                    } else {
                        Blend(cx, cy, 256 - D);
                        Blend(cx + ox, cy + oy, D);
                        Blend(nx, ny, D);
                        Blend(nx + ox, ny + oy, 256 - D);
                    }
                });
}

// KexGradient: builds a colour ramp from the stops of a description and
// paints it into an off-screen surface, which becomes an opaque bitmap.
#include "screendrv/KexGradient.h"

#include <string.h>

#include "core/KexPresentationManager.h"
#include "core/KexThing.h"
#include "screendrv/KexGeometry.h"
#include "screendrv/KexScreen.h"

namespace {

// The presentation manager object, cast to KexThing, passed as the caller of each drawing bracket
// this file opens.
KexThing* Caller()
{
    return static_cast<KexThing*>(KexThing::Presentation());
}

// Where a gradient's surface lies: at 0, or, for a side longer than the
// positive screen coordinates reach, at -32768, so that every one of its
// pixels has a coordinate.
KEXINT Origin(KEXINT Size)
{
    // Example: a width of 40000 gives x from -32768 to 7231, while 32768 still fits from 0 to
    // 32767.
    return Size > 32768 ? -32768 : 0;
}

}  // namespace

// mRadius starts at 5 and the centre at 0, 0. The radial kind uses these members, which
// SetRadialProps sets, and does not read the description's Radius and centre fields.
KexGradient::KexGradient()
    : mpThisRerr(nullptr), mpNextRerr(nullptr), mpThisGerr(nullptr), mpNextGerr(nullptr),
      mpThisBerr(nullptr), mpNextBerr(nullptr), mR1(0), mG1(0), mB1(0), mR2(0), mG2(0), mB2(0),
      mRDiff(0), mGDiff(0), mBDiff(0), mRConst(0), mGConst(0), mBConst(0), mRStep(0), mGStep(0),
      mBStep(0), mRCurr(0), mGCurr(0), mBCurr(0), mCount(0), mRSign(1), mGSign(1), mBSign(1),
      mLen(0), mStart(0), mCenterX(0), mCenterY(0), mRadius(5), mFSDir(FALSE)
{
    // A ramp whose stops end before 256 leaves entries unset; they read black.
    memset(mpColors, 0, sizeof(mpColors));
    memset(&mGrad, 0, sizeof(mGrad));
}

void KexGradient::SetRadialProps(KEXINT CenterX, KEXINT CenterY, KEXINT Radius)
{
    mCenterX = CenterX;
    mCenterY = CenterY;
    mRadius = Radius;
}

KexBitmap* KexGradient::GetGradient(KexGradientStruct Grad)
{
    // No surface is created for an empty size or no stops.
    if (Grad.Width <= 0 || Grad.Height <= 0 || Grad.NumColors <= 0) {
        return nullptr;
    }
    mGrad = Grad;
    if (mGrad.NumColors > GRADIENT_MAX_COLORS) {
        mGrad.NumColors = GRADIENT_MAX_COLORS;
    }
    // The kind must equal one value exactly: a kind of 0x03, or of zero, is drawn vertical.
    switch (mGrad.Style & GRAD_KIND_MASK) {
    case GRAD_HORIZONTAL:
        return GetHorizGradient();
    case GRAD_DIAG_DOWN:
        return GetULtoLRGradient();
    case GRAD_DIAG_UP:
        return GetLLtoURGradient();
    case GRAD_RADIAL:
        return GetRadialGradient(mCenterX, mCenterY, mRadius);
    default:
        return GetVertGradient();
    }
}

// The first segment starts at entry 0, whatever the first stop's Pos; each segment ends at Len *
// Pos / 256 of its closing stop. Example: Len 100 with stops at 0, 128 and 256 gives ends 50 and
// 100, so two segments of 50 entries.
void KexGradient::Set(KEXINT Len)
{
    mLen = Len;
    mStart = 0;
    KEXINT Total = 0;
    for (KEXINT i = 0; i + 1 < mGrad.NumColors; ++i) {
        // In full integers: a stop far beyond the end must not wrap around.
        int64_t Far = ((int64_t)Len * mGrad.Colors[i + 1].Pos) >> 8;
        // Clamping to plus or minus 2^29 keeps End - Total within 32 bits.
        Far = Far < -(1 << 29) ? -(1 << 29) : (Far > (1 << 29) ? (1 << 29) : Far);
        const KEXINT End = (KEXINT)Far;
        const KEXINT Segment = End - Total;
        Total = End;
        // A stop at or before the previous one writes no entries, and the next segment is then
        // measured from its End.
        if (Segment != 0) {
            Set(Segment, (KEXLONG)(mGrad.Colors[i].Color | 0xFF000000u),
                (KEXLONG)(mGrad.Colors[i + 1].Color | 0xFF000000u));
        }
    }
}

namespace {

inline KEXLONG Channel(KEXLONG Color, KEXUINT Shift)
{
    // The factor 256 gives 8 fraction bits, so steps smaller than one colour level still add up
    // from entry to entry.
    return (KEXLONG)((((KEXULONG)Color) >> Shift) & 0xFF) * 256;
}

}  // namespace

void KexGradient::Set(KEXINT Height, KEXLONG First, KEXLONG Last)
{
    // mStart advances even past the ramp, so later segments keep their positions while only
    // in-range entries are written.
    auto Store = [this](KEXLONG Color) {
        if (mStart >= 0 && mStart < GRADIENT_RAMP_MAX) {
            mpColors[mStart] = Color;
        }
        ++mStart;
    };
    if (Height < 1) {
        return;
    }
    // A one-entry segment takes only the end colour.
    if (Height == 1) {
        Store(Last);
        return;
    }
    mR1 = Channel(First, 16);
    mG1 = Channel(First, 8);
    mB1 = Channel(First, 0);
    mR2 = Channel(Last, 16);
    mG2 = Channel(Last, 8);
    mB2 = Channel(Last, 0);
    mRDiff = mR2 - mR1;
    mGDiff = mG2 - mG1;
    mBDiff = mB2 - mB1;
    mRSign = mRDiff < 0 ? -1 : 1;
    mGSign = mGDiff < 0 ? -1 : 1;
    mBSign = mBDiff < 0 ? -1 : 1;
    // The step is truncated, so the last entry can fall short of Last: red 0 to 255 over 8 entries
    // steps 9325 and ends at 65275, which reads 254.
    mRStep = mRDiff / (Height - 1);
    mGStep = mGDiff / (Height - 1);
    mBStep = mBDiff / (Height - 1);
    mRCurr = mR1;
    mGCurr = mG1;
    mBCurr = mB1;
    const bool Cosine = (mGrad.Style & GRAD_COSINE) != 0;
    if (Cosine) {
        mRConst = (mR1 + mR2) * 1024;
        mGConst = (mG1 + mG2) * 1024;
        mBConst = (mB1 + mB2) * 1024;
    }
    auto Current = [this]() {
        // Green x 256 already lies in bits 8..15, so masking off its fraction places it; red and
        // blue are shifted instead.
        return (KEXLONG)(((mRCurr >> 8) << 16) | (mGCurr & ~0xFF) | (mBCurr >> 8));
    };
    Store(Current());
    // Entries past the end of the ramp are not stored: their colours need
    // not be worked out.
    for (KEXINT i = 1; i < Height && mStart < GRADIENT_RAMP_MAX; ++i) {
        if (Cosine) {
            KEXINT Cos = 0;
            // The angle is 180 * i / Height, so the last entry stays below 180 degrees and short
            // of Last; Height 4 gives 45, 90 and 135.
            KexLookupSinCos((KEXINT)((180 * (int64_t)i) / Height), nullptr, &Cos);
            DoCosineInterpolate(Cos);
        } else {
            DoLinearInterpolate();
        }
        Store(Current());
    }
}

KEXCOLOR KexGradient::Get(KEXINT Index) const
{
    if (Index < 0) {
        Index = 0;
    }
    if (Index > GRADIENT_RAMP_MAX - 1) {
        Index = GRADIENT_RAMP_MAX - 1;
    }
    // Ramp entries carry no alpha, so every colour read is made opaque here.
    return (KEXCOLOR)mpColors[Index] | 0xFF000000u;
}

void KexGradient::DoLinearInterpolate()
{
    mRCurr += mRStep;
    mGCurr += mGStep;
    mBCurr += mBStep;
    // A channel below 1 becomes 0 before it is shifted into place.
    if (mRCurr < 1) mRCurr = 0;
    if (mGCurr < 1) mGCurr = 0;
    if (mBCurr < 1) mBCurr = 0;
}

void KexGradient::DoCosineInterpolate(KEXINT CosVal)
{
    // Cos 1024 gives ((R1 + R2) - (R2 - R1)) * 1024 >> 11 = R1, -1024 gives R2 and 0 their mean.
    mRCurr = (mRConst - mRDiff * CosVal) >> 11;
    mGCurr = (mGConst - mGDiff * CosVal) >> 11;
    mBCurr = (mBConst - mBDiff * CosVal) >> 11;
}

KEXINT KexGradient::Distance(KexPoint p1, KexPoint p2)
{
    const KEXLONG dx = p1.x - p2.x;
    const KEXLONG dy = p1.y - p2.y;
    return KexSqRoot(dx * dx + dy * dy);
}

KEXINT KexGradient::BeginSurface()
{
    KexScreen* pScreen = KexThing::Screen();
    const KEXINT x0 = Origin(mGrad.Width), y0 = Origin(mGrad.Height);
    const KEXINT Id =
        pScreen->CreateDrawSurface(0, mGrad.Width, mGrad.Height, x0, y0, -1, nullptr);
    if (Id < 0) {
        return Id;  // a size that cannot be had, or no memory: no bracket
    }
    // The bracket covers the whole surface, so the drawing calls up to EndSurface land in it.
    pScreen->BeginDraw(Caller(), KexRect(x0, y0, x0 + mGrad.Width - 1, y0 + mGrad.Height - 1), Id);
    return Id;
}

KexBitmap* KexGradient::EndSurface(KEXINT Surface)
{
    KexScreen* pScreen = KexThing::Screen();
    // Closes the bracket BeginSurface opened before the pixels are taken.
    pScreen->EndDraw();
    KexBitmap* pMap = pScreen->GetSurfaceBitmapAndClose(Surface);
    if (pMap != nullptr) {
        // Clearing the flag makes every pixel draw, even one equal to TransColor.
        pMap->Flags &= (KEXUBYTE)~BITMAP_TRANSPARENT;
    }
    return pMap;
}

void KexGradient::DrawVertGradient(KexThing* pCaller, KexRect Rect)
{
    KexScreen* pScreen = KexThing::Screen();
    const KEXINT H = Rect.Height();
    const bool Reverse = (mGrad.Style & GRAD_REVERSE) != 0;
    KexBrush Brush;
    Set(H);
    // Rows past entry 639 repeat it, since Get clamps the index.
    for (KEXINT i = 0; i < H; ++i) {
        Brush.LineColor = Get(Reverse ? H - 1 - i : i);
        pScreen->Line(Rect.Left, Rect.Top + i, Rect.Right, Rect.Top + i, Brush);
    }
}

void KexGradient::DrawHorizGradient(KexThing* pCaller, KexRect Rect)
{
    KexScreen* pScreen = KexThing::Screen();
    const KEXINT W = Rect.Width();
    const bool Reverse = (mGrad.Style & GRAD_REVERSE) != 0;
    KexBrush Brush;
    Set(W);
    for (KEXINT i = 0; i < W; ++i) {
        Brush.LineColor = Get(Reverse ? W - 1 - i : i);
        pScreen->Line(Rect.Left + i, Rect.Top, Rect.Left + i, Rect.Bottom, Brush);
    }
}

KexBitmap* KexGradient::GetVertGradient()
{
    const KEXINT Id = BeginSurface();
    if (Id < 0) {
        return nullptr;
    }
    const KEXINT x0 = Origin(mGrad.Width), y0 = Origin(mGrad.Height);
    // Recomputed as in BeginSurface, so the rectangle is the whole surface.
    DrawVertGradient(Caller(), KexRect(x0, y0, x0 + mGrad.Width - 1, y0 + mGrad.Height - 1));
    return EndSurface(Id);
}

KexBitmap* KexGradient::GetHorizGradient()
{
    const KEXINT Id = BeginSurface();
    if (Id < 0) {
        return nullptr;
    }
    const KEXINT x0 = Origin(mGrad.Width), y0 = Origin(mGrad.Height);
    DrawHorizGradient(Caller(), KexRect(x0, y0, x0 + mGrad.Width - 1, y0 + mGrad.Height - 1));
    return EndSurface(Id);
}

KexBitmap* KexGradient::GetULtoLRGradient()
{
    const KEXINT W = mGrad.Width, H = mGrad.Height;
    const bool Reverse = (mGrad.Style & GRAD_REVERSE) != 0;
    const KEXINT Id = BeginSurface();
    if (Id < 0) {
        return nullptr;
    }
    const KEXINT x0 = Origin(W), y0 = Origin(H);
    KexScreen* pScreen = KexThing::Screen();
    // One entry per anti-diagonal: with W 3 and H 2, pixel (2, 1) reads index 3, the last.
    Set(W + H - 1);
    for (KEXINT j = 0; j < H; ++j) {
        for (KEXINT i = 0; i < W; ++i) {
            pScreen->PutPixel(x0 + i, y0 + j, Get(Reverse ? W + H - 2 - i - j : i + j));
        }
    }
    return EndSurface(Id);
}

KexBitmap* KexGradient::GetLLtoURGradient()
{
    const KEXINT W = mGrad.Width, H = mGrad.Height;
    const bool Reverse = (mGrad.Style & GRAD_REVERSE) != 0;
    const KEXINT Id = BeginSurface();
    if (Id < 0) {
        return nullptr;
    }
    const KEXINT x0 = Origin(W), y0 = Origin(H);
    KexScreen* pScreen = KexThing::Screen();
    Set(W + H - 1);
    for (KEXINT j = 0; j < H; ++j) {
        for (KEXINT i = 0; i < W; ++i) {
            // Index 0 is the lower-left pixel (0, H - 1) and W + H - 2 the upper-right one;
            // reverse swaps them.
            pScreen->PutPixel(x0 + i, y0 + j, Get(Reverse ? W - 1 - i + j : i + H - 1 - j));
        }
    }
    return EndSurface(Id);
}

KexBitmap* KexGradient::GetRadialGradient(KEXINT CenterX, KEXINT CenterY, KEXINT Radius)
{
    const KEXINT W = mGrad.Width, H = mGrad.Height;
    // The ramp has R entries. The centre is taken from the surface's top-left pixel, not in screen
    // coordinates.
    const KEXINT R = Radius < GRADIENT_RAMP_MAX ? Radius : GRADIENT_RAMP_MAX;
    const KEXINT Id = BeginSurface();
    if (Id < 0) {
        return nullptr;
    }
    const KEXINT x0 = Origin(W), y0 = Origin(H);
    KexScreen* pScreen = KexThing::Screen();
    Set(R);
    for (KEXINT j = 0; j < H; ++j) {
        for (KEXINT i = 0; i < W; ++i) {
            // A pixel R or more away on either axis is at least R away: only
            // the others need the root, whose square then stays small.
            const int64_t dx = (int64_t)i - CenterX, dy = (int64_t)j - CenterY;
            KEXINT d = R;
            if (dx > -R && dx < R && dy > -R && dy < R) {
                d = (KEXINT)KexSqRoot((KEXLONG)(dx * dx + dy * dy));
            }
            // Pixels at distance R or more take entry R - 1, the outer colour; reverse does not
            // apply.
            pScreen->PutPixel(x0 + i, y0 + j, Get(d < R ? d : R - 1));
        }
    }
    return EndSurface(Id);
}

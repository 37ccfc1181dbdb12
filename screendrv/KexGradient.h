// Colour gradients: a description (up to ten stops, a kind, a size) and the
// renderer that paints it once into an opaque 32-bit bitmap.
#ifndef KEX_SCREENDRV_KEXGRADIENT_H
#define KEX_SCREENDRV_KEXGRADIENT_H

#include "core/KexTypes.h"
#include "screendrv/KexBitmap.h"

class KexThing;

// Kind (Style & 0x1F) and options.
#define GRAD_VERTICAL    0x01  // top to bottom; also every unlisted kind
#define GRAD_HORIZONTAL  0x02  // left to right
#define GRAD_DIAG_DOWN   0x04  // upper-left to lower-right
#define GRAD_DIAG_UP     0x08  // lower-left to upper-right
#define GRAD_RADIAL      0x10  // by distance from the centre
#define GRAD_COSINE      0x20  // cosine interpolation between stops
#define GRAD_REVERSE     0x40  // ramp read from its end (not radial)
#define GRAD_KIND_MASK   0x1F

#define GRADIENT_RAMP_MAX  640
#define GRADIENT_MAX_COLORS 10

struct KexGradientColorStruct
{
    KEXCOLOR Color;
    KEXINT   Pos;     // 0 = start of the ramp, 256 = end
};

struct KexGradientStruct
{
    KexBitmap*             pBmp;    // rendered bitmap (cache); ignored by the renderer
    KexGradientColorStruct Colors[GRADIENT_MAX_COLORS];
    KEXULONG               Style;
    KEXINT                 NumColors;
    KEXINT                 Width;
    KEXINT                 Height;
    KEXINT                 Radius;
    KEXINT                 CenterX;
    KEXINT                 CenterY;
    KexGradientStruct*     pNext;   // cache list link; ignored by the renderer
};

class KexGradient
{
public:
    KexGradient();

    void       SetRadialProps(KEXINT CenterX, KEXINT CenterY, KEXINT Radius);
    KexBitmap* GetGradient(KexGradientStruct Grad);

    void     Set(KEXINT Len);
    void     Set(KEXINT Height, KEXLONG First, KEXLONG Last);
    KEXCOLOR Get(KEXINT Index) const;
    void     DoLinearInterpolate();
    void     DoCosineInterpolate(KEXINT CosVal);
    static KEXINT Distance(KexPoint p1, KexPoint p2);

    void DrawVertGradient(KexThing* pCaller, KexRect Rect);
    void DrawHorizGradient(KexThing* pCaller, KexRect Rect);

    KexBitmap* GetVertGradient();
    KexBitmap* GetHorizGradient();
    KexBitmap* GetULtoLRGradient();
    KexBitmap* GetLLtoURGradient();
    KexBitmap* GetRadialGradient(KEXINT CenterX, KEXINT CenterY, KEXINT Radius);

    // Ramp entries, 0x00RRGGBB.
    KEXLONG           mpColors[GRADIENT_RAMP_MAX];
    KexGradientStruct mGrad;
    KEXLONG* mpThisRerr;
    KEXLONG* mpNextRerr;
    KEXLONG* mpThisGerr;
    KEXLONG* mpNextGerr;
    KEXLONG* mpThisBerr;
    KEXLONG* mpNextBerr;
    KEXLONG  mR1, mG1, mB1, mR2, mG2, mB2;   // segment ends, channel x 256
    KEXLONG  mRDiff, mGDiff, mBDiff;
    KEXLONG  mRConst, mGConst, mBConst;      // (start + end) x 1024
    KEXLONG  mRStep, mGStep, mBStep;
    KEXLONG  mRCurr, mGCurr, mBCurr;
    KEXLONG  mCount;
    KEXINT   mRSign, mGSign, mBSign;
    KEXINT   mLen;
    KEXINT   mStart;
    KEXINT   mCenterX, mCenterY, mRadius;
    KEXBOOL  mFSDir;

private:
    // Opens an off-screen surface of the gradient's size; returns its id.
    KEXINT     BeginSurface();
    // Closes it and hands back its pixels as an opaque bitmap.
    KexBitmap* EndSurface(KEXINT Surface);
};

#endif  // KEX_SCREENDRV_KEXGRADIENT_H

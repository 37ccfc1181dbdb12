// The brush, the draw context and the abstract screen through which every
// drawing request of the library passes, plus the pixel capture record.
//
// A drawing object opens a bracket with BeginDraw, issues drawing calls and
// closes it with EndDraw. The screen clips each call to the bracket's clip
// rectangle and to the caller's viewports, then hands the clipped pieces to
// the "view" operations of the concrete frame-buffer class.
//
// Memory: bitmap records are allocated with `new (std::nothrow) KexBitmap`
// and freed with `delete`; their pixel arrays with `new (std::nothrow)
// KEXUBYTE[n]` and `delete[]`. Bitmaps, surfaces and work buffers that
// cannot be had leave a null bitmap or a failed call, never a stop.
#ifndef KEX_SCREENDRV_KEXSCREEN_H
#define KEX_SCREENDRV_KEXSCREEN_H

#include "core/KexTypes.h"
#include "screendrv/KexBitmap.h"
#include "screendrv/KexFont.h"
#include "screendrv/DrawSurface.h"

class KexThing;
struct Viewport;

// Brush style bits.
const KEXINT BRUSH_FILL         = 0x01;
const KEXINT BRUSH_BITMAP_FILL  = 0x02;
const KEXINT BRUSH_SIMPLE_ALIAS = 0x08;
const KEXINT BRUSH_TRUE_ALIAS   = 0x10;
const KEXINT BRUSH_UNDERLINE    = 0x20;
const KEXINT BRUSH_ROUND_ENDS   = 0x40;
const KEXINT BRUSH_CENTERED     = 0x80;
const KEXINT BRUSH_PATTERN      = 0x100;
const KEXINT BRUSH_ANTIALIAS    = BRUSH_SIMPLE_ALIAS | BRUSH_TRUE_ALIAS;

// Depth of the context stack: one idle entry and up to 19 open brackets.
const KEXINT KEX_DRAW_CONTEXTS = 20;
// BeginDraw's answer for a bracket opened beyond that depth: it counts and
// needs its EndDraw, but takes no lock and draws nothing.
const KEXINT KEX_DRAW_TOO_DEEP = -4;

struct KexBrush {
    KEXCOLOR   LineColor;
    KEXCOLOR   FillColor;
    KEXULONG   Pattern;
    KEXINT     Width;
    KEXINT     Style;
    KexBitmap* pBitmap;   // tiled by BRUSH_BITMAP_FILL; not owned
    KexBitmap* pSysMap;   // pen built by PrepareBrush; owned

    KexBrush();
    KexBrush(KEXCOLOR LineColor, KEXCOLOR FillColor, KEXINT Style, KEXINT Width);
    // A copy carries the drawing description but not the cached pen, which
    // belongs to one brush only.
    KexBrush(const KexBrush& That);
    KexBrush& operator=(const KexBrush& That);
    ~KexBrush();

    void Set(KEXCOLOR LineColor, KEXCOLOR FillColor, KEXINT Style, KEXINT Width);
};

struct DrawContext {
    Viewport*    pViewportList;  // visible viewports; null: nothing visible
    KEXCOLOR**   pScanPointers;  // row table of the target; null: nothing drawable
    KEXINT       yDrawOffset;    // row y is pScanPointers[y - yDrawOffset]
    KexRect      Clip;
    DrawSurface* pSurface;
};

class KexCapture {
public:
    KexCapture();
    ~KexCapture();

    KexBitmap* Bitmap() { return &mBitmap; }
    KexPoint   Point() const { return KexPoint(mRect.Left, mRect.Top); }
    void       SetPos(KexRect& Rect);
    void       SetValid(KEXBOOL Valid) { mValid = Valid; }
    KEXBOOL    IsValid() const { return mValid; }
    void       Shift(KEXINT dx, KEXINT dy) { mRect.Shift(dx, dy); }
    void       Realloc(KEXLONG Size);
    const KexRect& GetRect() const { return mRect; }
    KEXLONG    DataSize() const { return mDataSize; }

    KexRect   mRect;
    KexBitmap mBitmap;
    KEXLONG   mDataSize;
    KEXBOOL   mValid;

private:
    KexCapture(const KexCapture&);
    KexCapture& operator=(const KexCapture&);
};

class KexScreen {
public:
    explicit KexScreen(const KexRect& Rect);
    virtual ~KexScreen();

    // Virtual slots, in this order.
    virtual KEXINT     BeginDraw(KexThing* pCaller, const KexRect& Invalid, KEXINT Surface);
    virtual void       Bitmap(KexPoint Where, const KexBitmap* pGetmap);
    virtual void       Capture(KexCapture* pInfo, KexRect& CaptureRect) = 0;
    virtual KexBitmap* CreateBitmap(KEXINT Width, KEXINT Height, KEXINT Style);
    virtual KEXINT     CreateDrawSurface(KEXINT SurfaceType, KEXINT Width, KEXINT Height,
                                         KEXINT xOffset, KEXINT yOffset, KEXINT HardLayer,
                                         KexThing* pNotify);
    virtual void       DestroyDrawSurface(KEXINT Surface);
    virtual void       DrawAliasMap(KexPoint Where, const KexBitmap* pMap, KexBrush& Brush);
    virtual void       DrawText(KexPoint Where, const KEXCHAR* Text, KexBrush& Brush,
                                const KexFont* pFont, KEXINT Count = -1);
    virtual void       EndDraw();
    virtual void       InitHardwareSurface(KEXINT Width, KEXINT Height, DrawSurface* pSurface,
                                           KEXINT HardLayer);
    virtual void       Line(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                            KexBrush& Brush);
    virtual KEXULONG   NumColors() { return mNumColors; }
    virtual void       PutPixel(KEXINT x, KEXINT y, KEXCOLOR Color);
    virtual void       Rectangle(const KexRect& InRect, KexBrush& InBrush);
    virtual KEXBOOL    RectMove(KexRect MoveRect, KexRect ClipTo, KEXINT xShift, KEXINT yShift);
    virtual void       SetPalette(KEXINT First, KEXINT Count, const KEXUBYTE* pGet) = 0;
    virtual void       SetSurfaceAlpha(KEXINT Surface, KEXINT Alpha);
    // False when the surface is unknown or its new pixels could not be had;
    // such a surface stays in the list without pixels and draws nothing.
    virtual KEXBOOL    SetSurfaceSize(KEXINT Surface, KEXINT Width, KEXINT Height,
                                      KEXINT xOffset, KEXINT yOffset);
    virtual KEXINT     TextHeight(const KexFont* Font);
    virtual KEXINT     TextWidth(const KEXCHAR* Text, const KexFont* Font, KEXINT Len = -1);

    // Non-virtual operations.
    KEXBOOL      ClipRect(KexRect& Rect);
    void         BitmapFill(KexRect& InRect, const KexBitmap* pGetmap);
    void         DestroyBitmap(KexBitmap* pMap);
    DrawSurface* FindSurface(KEXINT SurfaceId);
    KexBitmap*   GetSurfaceBitmapAndClose(KEXINT Surface);
    void         SurfaceToFront(KEXINT Surface);

    // Read access for drivers, widgets and tests.
    DrawContext* GetContext() const { return mpContext; }
    DrawSurface* GetSurfaceList() const { return mpSurfaceList; }
    KEXUINT      DrawNesting() const { return mDrawNesting; }
    KEXINT       HRes() const { return mHRes; }
    KEXINT       VRes() const { return mVRes; }

    // Colour in which Bitmap and BitmapFill draw 8-bit alpha maps (opaque
    // black until set; a thing's draw bracket sets its theme's text colour).
    void         SetForeground(KEXCOLOR Color) { mForeground = Color; }
    KEXCOLOR     Foreground() const { return mForeground; }

protected:
    // Protected virtual slots, in this order.
    virtual void AALine(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                        KexBrush& Brush);
    virtual void AALineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                            const KexRect& View, KexBrush& Brush) = 0;
    virtual void BitmapView(KexPoint Where, const KexBitmap* Getmap, const KexRect& View) = 0;
    virtual void BoxLine(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                         KexBrush& Brush);
    virtual void DrawAliasMapView(KexPoint Where, const KexBitmap* pMap, KexBrush& Brush,
                                  const KexRect& View) = 0;
    virtual void DrawTextView(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                              const KexFont* pFont, KEXINT Count, KexRect& Rect) = 0;
    virtual void FillCircleFast(KEXINT xCenter, KEXINT yCenter, KEXINT r, KEXCOLOR Color);
    virtual void HorizontalLine(KEXINT XStart, KEXINT XEnd, KEXINT YPos, KEXCOLOR Color,
                                KEXINT Width) = 0;
    virtual void LineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                          KexRect& Rect, KexBrush& Brush) = 0;
    virtual void MemoryToScreen() = 0;
    virtual void PatternLine(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                             KexBrush& Brush);
    virtual void PatternLineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                                 KexRect& Rect, KexBrush& Brush);
    virtual void RectangleView(const KexRect& InRect, KexRect& Rect, KexBrush& Brush);
    virtual void RectMoveView(const KexRect& MoveRect, KEXINT xShift, KEXINT yShift) = 0;
    virtual void SetSurfaceDisplayOffset(DrawSurface* pSurface, KEXINT xOffset, KEXINT yOffset);
    virtual void SetSurfaceDrawOffset(DrawSurface* pSurface, KEXINT xOffset, KEXINT yOffset);
    virtual void SetSurfaceOffset(DrawSurface* pSurface, KEXINT xOffset, KEXINT yOffset);
    virtual void VerticalLine(KEXINT YStart, KEXINT YEnd, KEXINT XPos, KEXCOLOR Color,
                              KEXINT Width) = 0;

    // Protected non-virtual helpers.
    void PrepareBrush(KexBrush& Brush);
    void SetSurfaceView(DrawSurface* pSurface);
    void FastWideHLine(KEXINT xStart, KEXINT xEnd, KEXINT yVal, KEXINT Width, KEXCOLOR LineColor);
    void FastWideVLine(KEXINT yStart, KEXINT yEnd, KEXINT xVal, KEXINT Width, KEXCOLOR LineColor);
    void DrawLineEnds(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd, KexBrush& Brush);
    void BoxLineView(const KexRect& LimitRect, KexFixedPoint* pPoints, KexBrush& Brush);

    DrawContext* mpContext;
    DrawSurface* mpSurfaceList;
    KEXULONG     mNumColors;
    KEXUINT      mDrawNesting;
    KEXINT       mHRes;
    KEXINT       mVRes;
    KEXINT       mCurXOffset;
    KEXINT       mCurYOffset;
    KEXINT       mOrientation;
    DrawContext* mpContextStack;
    KEXCOLOR     mForeground;
    KEXINT       mArcMinRow;
    KEXINT       mArcMaxRow;
    KEXINT*      mpCoord;

private:
    KexScreen(const KexScreen&);
    KexScreen& operator=(const KexScreen&);
};

#endif  // KEX_SCREENDRV_KEXSCREEN_H

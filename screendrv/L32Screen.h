// L32Screen: the screen class for linear memory surfaces of 32-bit pixels
// (0xAARRGGBB). It implements the pixel-level view operations of KexScreen:
// spans, bitmaps in both encodings, alpha maps, text, one-pixel lines,
// blending, bitmap creation, the palette and the composition of surfaces
// into a frame buffer. A display driver derived from it puts the result on
// the glass (MemoryToScreen, GetVideoAddress).
#ifndef KEX_SCREENDRV_L32SCREEN_H
#define KEX_SCREENDRV_L32SCREEN_H

#include "screendrv/KexScreen.h"

// 256 entries of red, green, blue.
extern const KEXUBYTE DefPalette256[256 * 3];

class L32Screen : public KexScreen {
public:
    explicit L32Screen(const KexRect& Rect);
    ~L32Screen() override;

    void       Capture(KexCapture* pInfo, KexRect& CaptureRect) override;
    KexBitmap* CreateBitmap(KEXINT Width, KEXINT Height, KEXINT Style) override;
    void       SetPalette(KEXINT First, KEXINT Count, const KEXUBYTE* pGet) override;

    // Virtual operations added by this class, in this order.
    virtual KEXCOLOR  BlendColors(KEXCOLOR Fore, KEXCOLOR Back);
    virtual void      DrawSimpleAliasedText(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                                            const KexFont* pFont, KEXINT Count, KexRect& Rect);
    virtual void      DrawTrueAliasedText(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                                          const KexFont* pFont, KEXINT Count, KexRect& Rect);
    virtual void      DrawAliasedTextToAlphaMap(KexPoint Where, const KEXCHAR* pText,
                                                KexBrush& Brush, const KexFont* pFont,
                                                KEXINT Count, KexRect& Rect);
    virtual void      DrawOutlineText(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                                      const KexFont* pFont, KEXINT Count, KexRect& Rect);
    virtual void      Draw32BitRleBitmap(KexPoint Where, const KexBitmap* Getmap,
                                         const KexRect& View);
    virtual void      DrawNativeBitmap(KexPoint Where, const KexBitmap* Getmap,
                                       const KexRect& View);
    virtual KEXUBYTE* GetVideoAddress() = 0;
    virtual void      TrueAliasLineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                                        const KexRect& View, KexBrush& Brush);

    KEXCOLOR TrueAlias(KEXCOLOR Under, KEXCOLOR Over, KEXINT Alpha);
    void     MakeAAColors(KEXCOLOR* pPutColors, KexBrush& Brush);
    KEXBOOL  BuildCompositeSurface(KexRect& Copy, KEXUBYTE* pComposite);
    // Copy cut to the union of the dirty screen surfaces; false (Copy then
    // undefined) when nothing of Copy is dirty. What BuildCompositeSurface
    // would rebuild, without rebuilding it.
    KEXBOOL  DirtyArea(KexRect& Copy) const;
    void     BlendSurface(DrawSurface* pSurface, KexRect& Copy, KEXUBYTE* pComposite);
    void     CopySurface(DrawSurface* pSurface, KexRect& Copy, KEXUBYTE* pComposite);

    const KEXCOLOR* Palette() const { return mPalette; }

protected:
    void AALineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd,
                    const KexRect& View, KexBrush& Brush) override;
    void BitmapView(KexPoint Where, const KexBitmap* Getmap, const KexRect& View) override;
    void DrawAliasMapView(KexPoint Where, const KexBitmap* pMap, KexBrush& Brush,
                          const KexRect& View) override;
    void DrawTextView(KexPoint Where, const KEXCHAR* pText, KexBrush& Brush,
                      const KexFont* pFont, KEXINT Count, KexRect& Rect) override;
    void HorizontalLine(KEXINT XStart, KEXINT XEnd, KEXINT YPos, KEXCOLOR Color,
                        KEXINT Width) override;
    void LineView(KEXINT XStart, KEXINT YStart, KEXINT XEnd, KEXINT YEnd, KexRect& Rect,
                  KexBrush& Brush) override;
    void RectMoveView(const KexRect& MoveRect, KEXINT xShift, KEXINT yShift) override;
    void VerticalLine(KEXINT YStart, KEXINT YEnd, KEXINT XPos, KEXCOLOR Color,
                      KEXINT Width) override;

    // Row y of the current target; already offset for the surface.
    KEXCOLOR* Row(KEXINT y) const
    {
        return mpContext->pScanPointers[y - mpContext->yDrawOffset];
    }

    // The row pointers of the current target from row y on.
    KEXCOLOR* const* RowsFrom(KEXINT y) const
    {
        return mpContext->pScanPointers + (y - mpContext->yDrawOffset);
    }

    KEXCOLOR mPalette[256];
};

#endif  // KEX_SCREENDRV_L32SCREEN_H

// K70_TWRLCDScreen: the screen of the Kinetis K70 tower board with the
// TWR-LCD-RGB panel (480 x 272, 32 bits per pixel in memory). Two frame
// buffers are shown alternately: each update composes the dirty area of the
// surfaces into the hidden buffer, shows it, and copies the area into the
// other buffer so that both hold the shown image again.
#ifndef KEX_SCREENDRV_K70_TWRLCDSCREEN_H
#define KEX_SCREENDRV_K70_TWRLCDSCREEN_H

#include "screendrv/L32Screen.h"

// K70 registers written by the driver.
#define K70_SIM_SCGC3     0x40048030u
#define K70_SIM_SCGC5     0x40048038u
#define K70_SIM_MCR       0x4004806Cu
#define K70_MPU_CESR      0x4000D000u
#define K70_LCDC_LSSAR    0x400B6000u
#define K70_LCDC_LSR      0x400B6004u
#define K70_LCDC_LVPWR    0x400B6008u
#define K70_LCDC_LCPR     0x400B600Cu
#define K70_LCDC_LCWHB    0x400B6010u
#define K70_LCDC_LPCR     0x400B6018u
#define K70_LCDC_LHCR     0x400B601Cu
#define K70_LCDC_LVCR     0x400B6020u
#define K70_LCDC_LPOR     0x400B6024u
#define K70_LCDC_LDCR     0x400B6030u
#define K70_LCDC_LICR     0x400B6038u
#define K70_LCDC_LIER     0x400B603Cu
#define K70_LCDC_LGWSAR   0x400B6050u
#define K70_LCDC_LGWSR    0x400B6054u
#define K70_LCDC_LGWVPWR  0x400B6058u
#define K70_LCDC_LGWPOR   0x400B605Cu
#define K70_LCDC_LGWPR    0x400B6060u
#define K70_LCDC_LGWCR    0x400B6064u
#define K70_LCDC_LGWDCR   0x400B6068u
#define K70_PORTF_PCR(n)  (0x4004E000u + 4u * (n))
#define K70_PORTB_PCR(n)  (0x4004A000u + 4u * (n))
#define K70_LMEM_PSCCR    0xE0082800u

// Video memory: two frame buffers of 480 x 272 x 4 bytes.
#define K70_VIDEO_BYTES   0xFF000u
#define K70_FRAME_BYTES   0x7F800u

class K70_TWRLCDScreen : public L32Screen {
public:
    explicit K70_TWRLCDScreen(const KexRect& Rect);
    ~K70_TWRLCDScreen() override;

    KEXINT    BeginDraw(KexThing* pCaller, const KexRect& Invalid, KEXINT Surface) override;
    void      InitHardwareSurface(KEXINT Width, KEXINT Height, DrawSurface* pSurface,
                                  KEXINT HardLayer) override;
    KEXUBYTE* GetVideoAddress() override;

    void ConfigureController();
    void LcdPanelPinsInit();
    void SwapFrameBuffers(KexRect& Copy, DrawSurface* pSurface);

    KEXUBYTE* FrameBufferA() const { return mpFrameBufferA; }
    KEXUBYTE* FrameBufferB() const { return mpFrameBufferB; }

protected:
    void MemoryToScreen() override;

    KEXUBYTE* mpVidMemBase;
    KEXUBYTE* mpFrameBufferA;
    KEXUBYTE* mpFrameBufferB;
};

// The screen the framework creates: a K70_TWRLCDScreen for Rect.
KexScreen* CreateKexScreen(const KexRect& Rect);

#endif  // KEX_SCREENDRV_K70_TWRLCDSCREEN_H

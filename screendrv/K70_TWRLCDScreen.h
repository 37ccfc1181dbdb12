// K70_TWRLCDScreen: the screen of the Kinetis K70 tower board with the
// TWR-LCD-RGB panel (480 x 272, 32 bits per pixel in memory). Two frame
// buffers are shown alternately: each update composes the dirty area of the
// surfaces into the hidden buffer, writes the cache back, shows the buffer,
// and brings the other buffer up to the shown image again.
//
// The controller reads the frame buffers from memory and takes a new start
// address only at the start of its next frame, so the buffer that was shown
// is still scanned out for a moment after the switch. The driver never
// writes into it before the controller has switched (the beginning-of-frame
// flag in LISR says so): the copy that brings it up to date is made at the
// start of the next update, which normally comes frames later, and is left
// out where that update recomposes the area anyway. An update that comes
// sooner waits for the frame start, at most FRAME_WAIT_MS, so a controller
// that has stopped cannot hang the GUI task.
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
#define K70_LCDC_LISR     0x400B6040u   // status: bit 0 set at a frame start, cleared by reading
#define K70_LCDC_LISR_BOF 0x00000001u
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

// Longest wait for the controller to take a new buffer: three frames of the
// 60 Hz panel.
#define K70_FRAME_WAIT_MS 50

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
    // The area the shown buffer holds newer than the other one; empty when
    // both are equal.
    KexRect   mStale;
    // An LSSAR write the controller has not been seen to take yet.
    KEXBOOL   mSwitchPending;
    // The controller did not take the last switch in time: no more waits
    // until it shows a frame start again.
    KEXBOOL   mControllerStalled;
    // Bring the other buffer up to date right after each switch, waiting for
    // the frame start, instead of at the start of the next update. Kept for
    // measuring the two ways against each other.
    KEXBOOL   mCopyAtSwitch;

    // Waits until the controller has taken the last start address written.
    void WaitForSwitch();
    // Copies the rows of Area from one frame buffer to the other.
    void CopyArea(const KexRect& Area, const KEXUBYTE* pFrom, KEXUBYTE* pTo);
    // Makes the back buffer equal the shown one again.
    void CatchUp(KEXUBYTE* pShown, KEXUBYTE* pBack);
};

// The screen the framework creates: a K70_TWRLCDScreen for Rect.
KexScreen* CreateKexScreen(const KexRect& Rect);

#endif  // KEX_SCREENDRV_K70_TWRLCDSCREEN_H

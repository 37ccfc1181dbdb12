// K70_TWRLCDScreen: double-buffered LCD controller driver.
#include "screendrv/K70_TWRLCDScreen.h"

#include <string.h>

#include "platform/mqx.h"
#include "platform/regs.h"
#include "screendrv/KexRowLevels.h"

namespace {

// The cache write-back finishes within a few hundred cycles; the bound only
// keeps a broken controller from hanging the GUI task.
const KEXULONG CACHE_WAIT_LIMIT = 1000000;

}  // namespace

KexScreen* CreateKexScreen(const KexRect& Rect)
{
    return new K70_TWRLCDScreen(Rect);
}

K70_TWRLCDScreen::K70_TWRLCDScreen(const KexRect& Rect)
    : L32Screen(Rect), mpVidMemBase(nullptr), mpFrameBufferA(nullptr), mpFrameBufferB(nullptr),
      mStale(0, 0, -1, -1), mSwitchPending(FALSE), mControllerStalled(FALSE), mCopyAtSwitch(FALSE)
{
    mHRes = Rect.Width();
    mVRes = Rect.Height();
    const KEXULONG FrameBytes = (KEXULONG)mHRes * (KEXULONG)mVRes * 4u;
    mpFrameBufferA = GetVideoAddress();
    mpFrameBufferB = mpFrameBufferA + FrameBytes;
    memset(mpFrameBufferA, 0, FrameBytes * 2u);
    CreateDrawSurface(SURF_SCREEN, mHRes, mVRes, 0, 0, -1, nullptr);
    ConfigureController();
    SetPalette(0, 248, DefPalette256);
}

K70_TWRLCDScreen::~K70_TWRLCDScreen()
{
    // The board never destroys its screen; the host does, between tests.
    delete[] mpVidMemBase;
}

KEXUBYTE* K70_TWRLCDScreen::GetVideoAddress()
{
    if (mpVidMemBase == nullptr) {
        const KEXULONG FrameBytes = (KEXULONG)mHRes * (KEXULONG)mVRes * 4u;
        // Three spare bytes so that rounding up to a word stays inside.
        mpVidMemBase = new KEXUBYTE[FrameBytes * 2u + 3u];
    }
    return (KEXUBYTE*)(((uintptr_t)mpVidMemBase + 3u) & ~(uintptr_t)3u);
}

KEXINT K70_TWRLCDScreen::BeginDraw(KexThing* pCaller, const KexRect& Invalid, KEXINT Surface)
{
    return KexScreen::BeginDraw(pCaller, Invalid, Surface);
}

void K70_TWRLCDScreen::InitHardwareSurface(KEXINT, KEXINT, DrawSurface*, KEXINT)
{
    // Every surface gets an ordinary memory bitmap.
}

void K70_TWRLCDScreen::LcdPanelPinsInit()
{
    for (uint32_t Pin = 4; Pin <= 15; ++Pin) {
        KexRegWrite(K70_PORTF_PCR(Pin), 0x740);
    }
    for (uint32_t Pin = 16; Pin <= 20; ++Pin) {
        KexRegWrite(K70_PORTF_PCR(Pin), 0x540);
    }
    for (uint32_t Pin = 21; Pin <= 27; ++Pin) {
        KexRegWrite(K70_PORTF_PCR(Pin), 0x740);
    }
    for (uint32_t Pin = 0; Pin <= 3; ++Pin) {
        KexRegWrite(K70_PORTF_PCR(Pin), 0x740);
    }
    KexRegWrite(K70_PORTB_PCR(4), 0x140);
}

void K70_TWRLCDScreen::ConfigureController()
{
    KexRegSetBits(K70_SIM_SCGC5, 0x7E00);          // clock gates of ports A to F
    KexRegSetBits(K70_SIM_SCGC3, 0x00404000);      // LCD controller clock
    KexRegClearBits(K70_MPU_CESR, 1);              // let the controller's DMA read memory
    LcdPanelPinsInit();
    KexRegWrite(K70_LCDC_LSSAR, (uintptr_t)mpFrameBufferA);
    KexRegWrite(K70_LCDC_LSR, ((((KEXULONG)mHRes / 16) << 20) & 0x07F00000u) |
                                  ((KEXULONG)mVRes & 0x3FFu));
    KexRegWrite(K70_LCDC_LVPWR, (KEXULONG)mHRes & 0x7FFu);
    KexRegWrite(K70_LCDC_LCPR, 0);                 // no hardware cursor
    KexRegWrite(K70_LCDC_LCWHB, 0);
    KexRegWrite(K70_LCDC_LPCR, 0xCEEC008Cu);       // colour TFT, pixel format, polarities, clock
    KexRegWrite(K70_LCDC_LHCR, 0x04000126u);       // horizontal sync width and waits
    KexRegWrite(K70_LCDC_LVCR, 0x0800020Au);       // vertical sync width and waits
    KexRegWrite(K70_LCDC_LPOR, 0);                 // no panning
    KexRegWrite(K70_LCDC_LICR, 0);                 // no interrupts
    KexRegWrite(K70_LCDC_LIER, 0);
    KexRegWrite(K70_LCDC_LGWSAR, 0x80000000u);
    KexRegWrite(K70_LCDC_LGWSR, 0);
    KexRegWrite(K70_LCDC_LGWVPWR, 0);
    KexRegWrite(K70_LCDC_LGWPOR, 0);
    KexRegWrite(K70_LCDC_LGWPR, 0);
    KexRegWrite(K70_LCDC_LGWCR, 0x0F83F010u);      // graphic window disabled
    KexRegClearBits(K70_LCDC_LDCR, 0x80000000u);
    KexRegClearBits(K70_LCDC_LGWDCR, 0x80000000u);
    KexRegSetBits(K70_SIM_MCR, 0x00010000u);       // start the LCD controller
}

void K70_TWRLCDScreen::MemoryToScreen()
{
    if (FindSurface(0) == nullptr) {
        return;
    }
    KexRect Copy(0, 0, mHRes - 1, mVRes - 1);
    if (!DirtyArea(Copy)) {
        return;
    }
    const bool ShowingA = KexRegRead(K70_LCDC_LSSAR) == (uintptr_t)mpFrameBufferA;
    KEXUBYTE* pShown = ShowingA ? mpFrameBufferA : mpFrameBufferB;
    KEXUBYTE* pTarget = ShowingA ? mpFrameBufferB : mpFrameBufferA;
    // The target was on the panel until the last switch: wait until the
    // controller has left it, then bring it up to the shown image where this
    // update does not recompose it anyway.
    WaitForSwitch();
    if (Copy.Contains(mStale)) {
        mStale.Set(0, 0, -1, -1);
    }
    CatchUp(pShown, pTarget);
    BuildCompositeSurface(Copy, pTarget);
    SwapFrameBuffers(Copy, nullptr);
}

void K70_TWRLCDScreen::WaitForSwitch()
{
    if (!mSwitchPending) {
        return;
    }
    mSwitchPending = FALSE;
    for (KEXINT Waited = 0;; ++Waited) {
        if (KexRegRead(K70_LCDC_LISR) & K70_LCDC_LISR_BOF) {
            mControllerStalled = FALSE;
            return;
        }
        if (mControllerStalled || Waited >= K70_FRAME_WAIT_MS) {
            mControllerStalled = TRUE;
            return;
        }
        _time_delay(1);
    }
}

void K70_TWRLCDScreen::CopyArea(const KexRect& Area, const KEXUBYTE* pFrom, KEXUBYTE* pTo)
{
    const KEXINT W = Area.Width();
    const KEXINT H = Area.Height();
    if (W <= 0 || H <= 0) {
        return;
    }
    const KexRowLevel& Level = KexRowLevelInUse();
    const size_t Offset = (size_t)Area.Top * mHRes + Area.Left;
    KEXCOLOR* pPut = (KEXCOLOR*)pTo + Offset;
    const KEXCOLOR* pGet = (const KEXCOLOR*)pFrom + Offset;
    if (W == mHRes) {
        Level.Copy(pPut, pGet, W * H);  // whole rows: one block
        return;
    }
    for (KEXINT y = 0; y < H; ++y, pPut += mHRes, pGet += mHRes) {
        Level.Copy(pPut, pGet, W);
    }
}

void K70_TWRLCDScreen::CatchUp(KEXUBYTE* pShown, KEXUBYTE* pBack)
{
    CopyArea(mStale, pShown, pBack);
    mStale.Set(0, 0, -1, -1);
}

void K70_TWRLCDScreen::SwapFrameBuffers(KexRect& Copy, DrawSurface* pSurface)
{
    Copy.Left &= ~1;
    Copy.Right |= 1;
    if (Copy.Right > mHRes - 1) {
        Copy.Right = (KEXSHORT)(mHRes - 1);
    }
    const bool ShowingB = KexRegRead(K70_LCDC_LSSAR) == (uintptr_t)mpFrameBufferB;
    KEXUBYTE* pShow = ShowingB ? mpFrameBufferA : mpFrameBufferB;
    KEXUBYTE* pOther = ShowingB ? mpFrameBufferB : mpFrameBufferA;
    // What the processor wrote must be in memory before the controller may
    // fetch it: write the system-bus cache back before the switch.
    KexRegSetBits(K70_LMEM_PSCCR, 0x8A000000u);    // write back both ways, start
    for (KEXULONG i = 0; i < CACHE_WAIT_LIMIT; ++i) {
        if ((KexRegRead(K70_LMEM_PSCCR) & 0x80000000u) == 0) {
            break;
        }
    }
    KexRegWrite(K70_LCDC_LSSAR, (uintptr_t)pShow);
    // Forget frame starts from before the write: only a later one shows
    // that the controller took it.
    (void)KexRegRead(K70_LCDC_LISR);
    mSwitchPending = TRUE;
    if (!Copy.IsEmpty()) {
        if (mStale.IsEmpty()) {
            mStale = Copy;
        } else {
            mStale |= Copy;
        }
    }
    if (mCopyAtSwitch) {
        WaitForSwitch();
        CatchUp(pShow, pOther);
    }
    if (pSurface != nullptr) {
        pSurface->DrawOffsetY = ShowingB ? -mVRes : 0;
    }
}

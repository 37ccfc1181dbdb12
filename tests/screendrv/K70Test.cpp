// The K70 LCD driver on the host board: controller set-up through the
// register bus, double buffering and what the display model shows.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "screendrv/K70_TWRLCDScreen.h"
#include "sim/devices.h"
#include "sim/kernel.h"

namespace {

kexsim::Options Quiet()
{
    kexsim::Options o;
    o.echo_console = false;
    return o;
}

// The driver with its update step reachable from the test.
class Lcd : public K70_TWRLCDScreen {
public:
    Lcd() : K70_TWRLCDScreen(KexRect(0, 0, 479, 271)) {}
    using K70_TWRLCDScreen::MemoryToScreen;

    KEXCOLOR* A() const { return (KEXCOLOR*)FrameBufferA(); }
    KEXCOLOR* B() const { return (KEXCOLOR*)FrameBufferB(); }
    DrawSurface* Base() const { return GetSurfaceList(); }
    // Paints the base surface and marks Dirty as drawn.
    void Draw(const KexRect& Dirty, KEXCOLOR Color)
    {
        for (int y = Dirty.Top; y <= Dirty.Bottom; ++y)
            for (int x = Dirty.Left; x <= Dirty.Right; ++x) Base()->pScanPointers[y][x] = Color;
        Base()->DrawCount = 1;
        Base()->Invalid = Dirty;
    }
};

bool AllZero(const KEXCOLOR* p)
{
    for (int i = 0; i < 480 * 272; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(K70Screen, ConstructionSetsUpTheControllerAndShowsBlackBufferA)
{
    kexsim::Kernel k(Quiet());
    KexScreen* pScreen = CreateKexScreen(KexRect(0, 0, 479, 271));
    K70_TWRLCDScreen* s = static_cast<K70_TWRLCDScreen*>(pScreen);
    auto& regs = k.Registers();
    EXPECT_EQ(regs.Peek(K70_LCDC_LSSAR), (uintptr_t)s->FrameBufferA());
    EXPECT_EQ(s->FrameBufferB() - s->FrameBufferA(), 0x7F800);
    EXPECT_EQ((uintptr_t)s->FrameBufferA() % 4, 0u);
    EXPECT_TRUE(AllZero((KEXCOLOR*)s->FrameBufferA()));
    EXPECT_TRUE(AllZero((KEXCOLOR*)s->FrameBufferB()));
    EXPECT_EQ(s->GetSurfaceList()->Id, 0);
    EXPECT_EQ(s->GetSurfaceList()->Type, 0x0Au);
    EXPECT_EQ(s->GetSurfaceList()->pNext, nullptr);
    EXPECT_EQ(s->Palette()[9], 0xFFFF0000u);
    EXPECT_EQ(s->Palette()[247], 0xFFFFFFFFu);

    const struct { uint32_t Addr; uintptr_t Mask, Value; } Regs[] = {
        {K70_SIM_SCGC5, 0x7E00, 0x7E00},
        {K70_SIM_SCGC3, 0x00404000, 0x00404000},
        {K70_MPU_CESR, 1, 0},
        {K70_LCDC_LSR, ~(uintptr_t)0, (30u << 20) | 272u},
        {K70_LCDC_LVPWR, ~(uintptr_t)0, 480},
        {K70_LCDC_LCPR, ~(uintptr_t)0, 0},
        {K70_LCDC_LPCR, ~(uintptr_t)0, 0xCEEC008C},
        {K70_LCDC_LHCR, ~(uintptr_t)0, 0x04000126},
        {K70_LCDC_LVCR, ~(uintptr_t)0, 0x0800020A},
        {K70_LCDC_LGWSAR, ~(uintptr_t)0, 0x80000000},
        {K70_LCDC_LGWCR, ~(uintptr_t)0, 0x0F83F010},
        {K70_LCDC_LDCR, 0x80000000, 0},
        {K70_LCDC_LGWDCR, 0x80000000, 0},
        {K70_SIM_MCR, 0x10000, 0x10000},
        {K70_PORTF_PCR(0), ~(uintptr_t)0, 0x740},
        {K70_PORTF_PCR(15), ~(uintptr_t)0, 0x740},
        {K70_PORTF_PCR(16), ~(uintptr_t)0, 0x540},
        {K70_PORTF_PCR(20), ~(uintptr_t)0, 0x540},
        {K70_PORTF_PCR(27), ~(uintptr_t)0, 0x740},
        {K70_PORTB_PCR(4), ~(uintptr_t)0, 0x140},
    };
    for (const auto& r : Regs) {
        EXPECT_EQ(regs.Peek(r.Addr) & r.Mask, r.Value) << std::hex << r.Addr;
        EXPECT_EQ(regs.WriteCount(r.Addr), 1u) << std::hex << r.Addr;
    }
    EXPECT_TRUE(regs.Unknown().empty());
    EXPECT_TRUE(k.Lcd().Running());
    // The driver has no hardware layers: such a surface gets memory pixels.
    const KEXINT h = s->CreateDrawSurface(SURF_HARDWARE, 4, 4, 0, 0, 1, nullptr);
    EXPECT_EQ(s->FindSurface(h)->pMap->BitsPix, 32);
    EXPECT_NE(s->FindSurface(h)->pMap->pStart, nullptr);
    delete pScreen;
}

TEST(K70Screen, UpdatesComposeIntoTheHiddenBufferFlipAndCopyBack)
{
    kexsim::Kernel k(Quiet());
    Lcd s;
    const uint64_t Frames = k.Lcd().Frames();
    // Markers in the back buffer just outside the dirty columns 3..8.
    s.B()[10 * 480 + 2] = 0xFF111111;
    s.B()[10 * 480 + 9] = 0xFF999999;
    s.B()[10 * 480 + 1] = 0xFF555555;
    s.Draw(KexRect(3, 10, 8, 12), 0xFFFF0000);
    s.MemoryToScreen();
    EXPECT_EQ(k.Registers().Peek(K70_LCDC_LSSAR), (uintptr_t)s.B());
    EXPECT_EQ(k.Lcd().Frames(), Frames + 1);
    EXPECT_EQ(k.Registers().CacheWriteBacks(), 1u);
    EXPECT_EQ(s.B()[11 * 480 + 3], 0xFFFF0000u);
    // The copy into A widened to even..odd columns 2..9.
    EXPECT_EQ(s.A()[10 * 480 + 2], 0xFF111111u);
    EXPECT_EQ(s.A()[10 * 480 + 9], 0xFF999999u);
    EXPECT_EQ(s.A()[12 * 480 + 8], 0xFFFF0000u);
    EXPECT_EQ(s.A()[10 * 480 + 1], 0u);
    EXPECT_EQ(s.A()[10 * 480 + 10], 0u);
    EXPECT_EQ(s.A()[13 * 480 + 5], 0u);
    // What the display shows is buffer B.
    std::vector<uint32_t> Shown = k.Lcd().Frame();
    EXPECT_EQ(std::memcmp(Shown.data(), s.B(), 480 * 272 * 4), 0);
    EXPECT_EQ(s.Base()->DrawCount, 0);

    // The next update composes into A and copies back into B; after it the
    // buffers are equal (but for the marker no update touched).
    s.B()[10 * 480 + 1] = 0;
    s.Draw(KexRect(100, 200, 100, 200), 0xFF00FF00);
    s.MemoryToScreen();
    EXPECT_EQ(k.Registers().Peek(K70_LCDC_LSSAR), (uintptr_t)s.A());
    EXPECT_EQ(s.A()[200 * 480 + 100], 0xFF00FF00u);
    EXPECT_EQ(s.B()[200 * 480 + 100], 0xFF00FF00u);
    EXPECT_EQ(std::memcmp(s.A(), s.B(), 480 * 272 * 4), 0);

    // Whole rows: composed into B, copied back into A as one block.
    s.Draw(KexRect(0, 30, 479, 40), 0xFF0000FF);
    s.MemoryToScreen();
    EXPECT_EQ(k.Registers().Peek(K70_LCDC_LSSAR), (uintptr_t)s.B());
    EXPECT_EQ(s.A()[40 * 480 + 479], 0xFF0000FFu);
    EXPECT_EQ(s.A()[41 * 480], 0u);
    EXPECT_EQ(std::memcmp(s.A(), s.B(), 480 * 272 * 4), 0);

    // Nothing dirty: no composition, no flip, no copy.
    s.MemoryToScreen();
    EXPECT_EQ(k.Registers().Peek(K70_LCDC_LSSAR), (uintptr_t)s.B());
    EXPECT_EQ(k.Lcd().Frames(), Frames + 3);
    EXPECT_EQ(k.Registers().CacheWriteBacks(), 3u);
}

TEST(K70Screen, SwapFrameBuffersMovesASurfaceWithTheShownBuffer)
{
    kexsim::Kernel k(Quiet());
    Lcd s;
    KexRect Copy(0, 0, 0, 0);
    DrawSurface* p = s.Base();
    s.SwapFrameBuffers(Copy, p);  // A was shown: now B
    EXPECT_EQ(Copy, KexRect(0, 0, 1, 0));
    EXPECT_EQ(p->DrawOffsetY, 0);
    s.SwapFrameBuffers(Copy, p);  // now A
    EXPECT_EQ(p->DrawOffsetY, -272);
    p->DrawOffsetY = 0;
}

}  // namespace

// The K70 LCD driver on the host board: controller set-up through the
// register bus, double buffering and what the display model shows.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mqx.h"
#include "screendrv/K70_TWRLCDScreen.h"
#include "board/devices.h"
#include "board/kernel.h"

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

TEST(K70Screen, UpdatesComposeIntoTheHiddenBufferFlipAndCatchUpAtTheNext)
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
    // A stays as it is: the controller scans it out until its next frame.
    EXPECT_EQ(s.A()[12 * 480 + 8], 0u);
    EXPECT_EQ(s.Base()->DrawCount, 0);
    _time_delay(20);
    (void)KexRegRead(K70_LCDC_LSSAR);
    EXPECT_EQ(k.Lcd().ShownAddress(), (uintptr_t)s.B());
    std::vector<uint32_t> Shown = k.Lcd().Frame();
    EXPECT_EQ(std::memcmp(Shown.data(), s.B(), 480 * 272 * 4), 0);

    // The next update first brings A up to B where the last one changed it,
    // widened to even..odd columns 2..9, then composes into A and shows it.
    s.B()[10 * 480 + 1] = 0;
    s.Draw(KexRect(100, 200, 100, 200), 0xFF00FF00);
    s.MemoryToScreen();
    EXPECT_EQ(k.Registers().Peek(K70_LCDC_LSSAR), (uintptr_t)s.A());
    EXPECT_EQ(s.A()[10 * 480 + 2], 0xFF111111u);
    EXPECT_EQ(s.A()[10 * 480 + 9], 0xFF999999u);
    EXPECT_EQ(s.A()[12 * 480 + 8], 0xFFFF0000u);
    EXPECT_EQ(s.A()[10 * 480 + 1], 0u);
    EXPECT_EQ(s.A()[10 * 480 + 10], 0u);
    EXPECT_EQ(s.A()[13 * 480 + 5], 0u);
    EXPECT_EQ(s.A()[200 * 480 + 100], 0xFF00FF00u);
    EXPECT_EQ(s.B()[200 * 480 + 100], 0u);

    // Whole rows, into B once it has caught up with A; then the buffers
    // are equal again at the start of the next update.
    _time_delay(20);
    s.Draw(KexRect(0, 30, 479, 40), 0xFF0000FF);
    s.MemoryToScreen();
    EXPECT_EQ(k.Registers().Peek(K70_LCDC_LSSAR), (uintptr_t)s.B());
    EXPECT_EQ(s.B()[200 * 480 + 100], 0xFF00FF00u);
    EXPECT_EQ(s.B()[40 * 480 + 479], 0xFF0000FFu);
    EXPECT_EQ(s.B()[41 * 480], 0u);
    EXPECT_EQ(s.A()[40 * 480 + 479], 0u);

    // Nothing dirty: no composition, no flip, no copy.
    _time_delay(20);
    s.MemoryToScreen();
    EXPECT_EQ(k.Registers().Peek(K70_LCDC_LSSAR), (uintptr_t)s.B());
    EXPECT_EQ(k.Lcd().Frames(), Frames + 3);
    EXPECT_EQ(k.Registers().CacheWriteBacks(), 3u);
    EXPECT_EQ(s.A()[40 * 480 + 479], 0u);
    EXPECT_TRUE(k.Registers().Unknown().empty());
}

// A full-screen animation for some seconds of virtual time, with updates
// that come at every pace from back to back to seconds apart: the model
// finds no write into the buffer being scanned out, no buffer handed over or
// scanned out with pixels still in the cache, and the panel ends on the
// last image composed.
TEST(K70Screen, HandOverUnderABusyScreenKeepsOffTheScannedBuffer)
{
    kexsim::Kernel k(Quiet());
    const int Pauses[] = {0, 3, 16, 17, 50, 0, 0, 1, 33, 8};
    uint64_t Updates = 0, Waited = 0;
    auto r = k.RunTask([&] {
        Lcd s;
        k.Lcd().Record({(uintptr_t)s.A(), (uintptr_t)s.B()});
        for (int i = 0; k.NowMs() < 3000; ++i) {
            // A band sweeping down the screen over a background that changes
            // colour, now and then redrawn whole.
            const int Top = (i * 7) % 272;
            if (i % 5 == 0) {
                s.Draw(KexRect(0, 0, 479, 271), 0xFF000000u | (KEXCOLOR)(i * 0x010203));
            }
            s.Draw(KexRect(i % 400, Top, i % 400 + 79, Top + 9 < 271 ? Top + 9 : 271),
                   0xFFFF0000u | (KEXCOLOR)i);
            if (i % 5 == 0) {
                s.Base()->Invalid = KexRect(0, 0, 479, 271);
            }
            const uint64_t Before = k.NowUs();
            s.MemoryToScreen();
            Waited += k.NowUs() - Before;
            ++Updates;
            _time_delay(Pauses[i % 10]);
        }
        _time_delay(40);
        std::vector<uint32_t> Shown = k.Lcd().Frame();
        for (int y = 0; y < 272; ++y) {
            ASSERT_EQ(std::memcmp(Shown.data() + y * 480, s.Base()->pScanPointers[y], 480 * 4), 0)
                << "row " << y;
        }
    });
    EXPECT_TRUE(r.ok()) << r.message;
    const auto& Faults = k.Lcd().Faults();
    EXPECT_TRUE(Faults.empty()) << Faults.size() << " faults, the first: " << Faults.front();
    EXPECT_GT(Updates, 100u);
    EXPECT_GE(k.Lcd().Scans(), 3000u * 1000u / kexsim::Display::kFrameUs);
    // Back-to-back updates wait for a frame start, no more.
    EXPECT_LT(Waited, Updates * kexsim::Display::kFrameUs);
    const auto& Log = k.Lcd().Log();
    EXPECT_NE(std::find(Log.begin(), Log.end(), "lssar 1"), Log.end());
    EXPECT_NE(std::find(Log.begin(), Log.end(), "lssar 0"), Log.end());
}

TEST(K70Screen, AStoppedControllerDelaysUpdatesOnlyBriefly)
{
    kexsim::Kernel k(Quiet());
    auto r = k.RunTask([&] {
        Lcd s;
        KexRegClearBits(K70_SIM_MCR, 0x00010000u);
        s.Draw(KexRect(0, 0, 9, 9), 0xFFFF0000);
        s.MemoryToScreen();
        const uint64_t Start = k.NowMs();
        // The switch is never taken: the next update waits the bound, once.
        s.Draw(KexRect(0, 0, 9, 9), 0xFF00FF00);
        s.MemoryToScreen();
        EXPECT_LE(k.NowMs() - Start, (uint64_t)K70_FRAME_WAIT_MS + 1);
        EXPECT_GE(k.NowMs() - Start, (uint64_t)K70_FRAME_WAIT_MS);
        const uint64_t Later = k.NowMs();
        s.Draw(KexRect(0, 0, 9, 9), 0xFF0000FF);
        s.MemoryToScreen();
        EXPECT_EQ(k.NowMs(), Later);
        EXPECT_EQ(k.Lcd().Frames(), 4u);  // the start and three updates
    });
    EXPECT_TRUE(r.ok()) << r.message;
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

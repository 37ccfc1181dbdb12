// Renderer speed side by side with the plain memory operations and pixman
// doing the same work on a 480 x 272 frame. Read the results as ratios of
// the paired lines: Fill/L32 against Fill/memset and Fill/pixman, and so on.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "screendrv/K70_TWRLCDScreen.h"
#include "screendrv/KexPixels.h"
#include "screendrv/KexSysFonts.h"
#include "screendrv/L32Screen.h"
#include "platform/mqx.h"
#include "platform/regs.h"
#include "sim/kernel.h"

namespace {

const int W = 480, H = 272;

// A memory screen with a whole-frame off-screen surface and a bracket open.
class BenchScreen : public L32Screen {
public:
    BenchScreen() : L32Screen(KexRect(0, 0, W - 1, H - 1)), mFrame((size_t)W * H, 0)
    {
        CreateDrawSurface(SURF_SCREEN, W, H, 0, 0, -1, nullptr);
        mTarget = CreateDrawSurface(0, W, H, 0, 0, -1, nullptr);
        BeginDraw(nullptr, KexRect(0, 0, W - 1, H - 1), mTarget);
    }
    ~BenchScreen() override { EndDraw(); }
    KEXUBYTE* GetVideoAddress() override { return (KEXUBYTE*)mFrame.data(); }
    void MemoryToScreen() override {}
    KEXCOLOR* Pixels() { return (KEXCOLOR*)FindSurface(mTarget)->pMap->pStart; }
    using L32Screen::HorizontalLine;

    std::vector<KEXCOLOR> mFrame;
    KEXINT mTarget;
};

std::vector<KEXULONG> Picture(bool Alpha)
{
    std::vector<KEXULONG> p((size_t)W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p[(size_t)y * W + x] = (Alpha ? (KEXULONG)((x + y) & 0xFF) << 24 : 0xFF000000u) |
                                   ((KEXULONG)(x * 0x010203 + y * 0x030201) & 0x00FFFFFFu);
    return p;
}

pixman_image_t* Wrap(void* Pixels, pixman_format_code_t Format)
{
    return pixman_image_create_bits(Format, W, H, (uint32_t*)Pixels, W * 4);
}

void SetFrameBytes(benchmark::State& State)
{
    State.SetBytesProcessed((int64_t)State.iterations() * W * H * 4);
}

// ---- solid fill of the whole frame ------------------------------------------

void Fill_L32(benchmark::State& State)
{
    BenchScreen s;
    for (auto _ : State) {
        s.HorizontalLine(0, W - 1, 0, 0xFF336699, H);
        benchmark::DoNotOptimize(s.Pixels());
    }
    SetFrameBytes(State);
}

void Fill_memset(benchmark::State& State)
{
    std::vector<KEXCOLOR> f((size_t)W * H);
    for (auto _ : State) {
        std::memset(f.data(), 0x5A, f.size() * 4);
        benchmark::DoNotOptimize(f.data());
    }
    SetFrameBytes(State);
}

void Fill_pixman(benchmark::State& State)
{
    std::vector<KEXCOLOR> f((size_t)W * H);
    for (auto _ : State) {
        pixman_fill((uint32_t*)f.data(), W, 32, 0, 0, W, H, 0xFF336699);
        benchmark::DoNotOptimize(f.data());
    }
    SetFrameBytes(State);
}

// ---- opaque bitmap of the whole frame ---------------------------------------

void Opaque_L32(benchmark::State& State)
{
    BenchScreen s;
    std::vector<KEXULONG> p = Picture(false);
    KexBitmap b = {0, 32, W, H, 0, (KEXUBYTE*)p.data()};
    for (auto _ : State) {
        s.Bitmap(KexPoint(0, 0), &b);
        benchmark::DoNotOptimize(s.Pixels());
    }
    SetFrameBytes(State);
}

void Opaque_memcpy(benchmark::State& State)
{
    std::vector<KEXULONG> p = Picture(false);
    std::vector<KEXCOLOR> f((size_t)W * H);
    for (auto _ : State) {
        std::memcpy(f.data(), p.data(), f.size() * 4);
        benchmark::DoNotOptimize(f.data());
    }
    SetFrameBytes(State);
}

void Opaque_pixmanSRC(benchmark::State& State)
{
    std::vector<KEXULONG> p = Picture(false);
    std::vector<KEXCOLOR> f((size_t)W * H);
    pixman_image_t* src = Wrap(p.data(), PIXMAN_a8r8g8b8);
    pixman_image_t* dst = Wrap(f.data(), PIXMAN_a8r8g8b8);
    for (auto _ : State) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::DoNotOptimize(f.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetFrameBytes(State);
}

// ---- alpha bitmap / TrueAlias over an opaque frame ---------------------------

void Alpha_L32Bitmap(benchmark::State& State)
{
    BenchScreen s;
    std::vector<KEXULONG> p = Picture(true);
    KexBitmap b = {BITMAP_ALPHA, 32, W, H, 0, (KEXUBYTE*)p.data()};
    std::fill_n(s.Pixels(), W * H, 0xFF808080u);
    for (auto _ : State) {
        s.Bitmap(KexPoint(0, 0), &b);
        benchmark::DoNotOptimize(s.Pixels());
    }
    SetFrameBytes(State);
}

void Alpha_TrueAliasLoop(benchmark::State& State)
{
    std::vector<KEXULONG> p = Picture(false);
    std::vector<KEXCOLOR> f((size_t)W * H, 0xFF808080u);
    for (auto _ : State) {
        for (size_t i = 0; i < f.size(); ++i) f[i] = KexTrueAlias(f[i], p[i], 100);
        benchmark::DoNotOptimize(f.data());
    }
    SetFrameBytes(State);
}

void Alpha_pixmanOVER(benchmark::State& State)
{
    std::vector<KEXULONG> p = Picture(true);
    std::vector<KEXCOLOR> f((size_t)W * H, 0xFF808080u);
    pixman_image_t* src = Wrap(p.data(), PIXMAN_a8r8g8b8);
    pixman_image_t* dst = Wrap(f.data(), PIXMAN_a8r8g8b8);
    for (auto _ : State) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::DoNotOptimize(f.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetFrameBytes(State);
}

// ---- anti-aliased text ------------------------------------------------------

// A 4-bit page made from SysFont: every set bit becomes 15, and its right
// neighbour a half-covered 8, so that the renderer blends real values.
struct AliasedSysFont {
    KexFont Font;
    std::vector<KEXUBYTE> Data;
    AliasedSysFont()
    {
        Font = SysFont;
        Font.Type = FONT_ALIASED;
        Font.BytesPerLine = (KEXUSHORT)(SysFont.BytesPerLine * 4);
        Data.assign((size_t)Font.BytesPerLine * Font.CharHeight, 0);
        for (int r = 0; r < Font.CharHeight; ++r) {
            for (int o = 0; o < SysFont.pOffsets[256]; ++o) {
                const bool Set = (SysFont.pData[r * SysFont.BytesPerLine + o / 8] >> (7 - o % 8)) & 1;
                const bool Left = o > 0 && ((SysFont.pData[r * SysFont.BytesPerLine + (o - 1) / 8] >>
                                             (7 - (o - 1) % 8)) & 1);
                const int v = Set ? 15 : (Left ? 8 : 0);
                Data[(size_t)r * Font.BytesPerLine + o / 2] |= (KEXUBYTE)(v << (o % 2 ? 0 : 4));
            }
        }
        Font.pData = Data.data();
    }
};

void Text(benchmark::State& State, KEXINT Style)
{
    BenchScreen s;
    AliasedSysFont Font;
    std::fill_n(s.Pixels(), W * H, 0xFFF0F0F0u);
    const char* Line = "The quick brown fox jumps over the lazy dog 0123456789";
    std::vector<KEXCHAR> t(Line, Line + std::strlen(Line) + 1);
    KexBrush Brush(0xFF102040, 0xFFF0F0F0, Style, 1);
    int64_t Glyphs = 0;
    for (auto _ : State) {
        for (int y = 0; y + 16 <= H; y += 16) {
            s.DrawText(KexPoint(0, y), t.data(), Brush, &Font.Font, -1);
            Glyphs += (int64_t)t.size() - 1;
        }
        benchmark::DoNotOptimize(s.Pixels());
    }
    State.SetItemsProcessed(Glyphs);
}

void Text_TrueAlias(benchmark::State& State) { Text(State, BRUSH_TRUE_ALIAS); }
void Text_SimpleAlias(benchmark::State& State) { Text(State, BRUSH_SIMPLE_ALIAS); }

// ---- composition and the screen update ---------------------------------------

void Compose_OverlayHalf(benchmark::State& State)
{
    BenchScreen s;
    std::vector<KEXCOLOR> Composite((size_t)W * H);
    const KEXINT Over = s.CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, W, H, 0, 0, -1, nullptr);
    DrawSurface* pOver = s.FindSurface(Over);
    pOver->Alpha = 128;
    KEXCOLOR* po = (KEXCOLOR*)pOver->pMap->pStart;
    for (int i = 0; i < W * H; ++i) po[i] = (i & 7) ? 0xFFC04020 : 0;
    for (auto _ : State) {
        s.GetSurfaceList()->DrawCount = 1;
        s.GetSurfaceList()->Invalid = KexRect(0, 0, W - 1, H - 1);
        KexRect Copy(0, 0, W - 1, H - 1);
        s.BuildCompositeSurface(Copy, (KEXUBYTE*)Composite.data());
        benchmark::DoNotOptimize(Composite.data());
    }
    SetFrameBytes(State);
}

// The LCD driver, bringing the other frame buffer up to date either at the
// start of the next update (what the driver does) or right after each
// switch, once the controller has taken it.
class UpdateScreen : public K70_TWRLCDScreen {
public:
    explicit UpdateScreen(bool CopyAtSwitch) : K70_TWRLCDScreen(KexRect(0, 0, W - 1, H - 1))
    {
        mCopyAtSwitch = CopyAtSwitch;
    }
    using K70_TWRLCDScreen::MemoryToScreen;
};

// Whole-screen updates paced as the GUI's timer ticks pace them, 50 ms of
// virtual time apart (the pause is not measured). Compare with
// Update_TwoMemcpy: composing the frame and copying it into the other buffer.
void UpdateWholeScreen(benchmark::State& State, bool CopyAtSwitch)
{
    kexsim::Options o;
    o.echo_console = false;
    kexsim::Kernel k(o);
    UpdateScreen s(CopyAtSwitch);
    DrawSurface* pBase = s.GetSurfaceList();
    for (auto _ : State) {
        pBase->DrawCount = 1;
        pBase->Invalid = KexRect(0, 0, W - 1, H - 1);
        s.MemoryToScreen();
        State.PauseTiming();
        _time_delay(50);  // the kernel is not running: the clock just moves on
        // The controller takes the buffer at its frame start (in the running
        // simulator an event does this while the GUI task is idle; on the
        // board it costs the processor nothing): not part of the update.
        (void)KexRegRead(K70_LCDC_LSSAR);
        State.ResumeTiming();
    }
    SetFrameBytes(State);
}

void Update_MemoryToScreen(benchmark::State& State) { UpdateWholeScreen(State, false); }
void Update_MemoryToScreenCopyAtSwitch(benchmark::State& State) { UpdateWholeScreen(State, true); }

// The hand-over in virtual time: two seconds of a busy screen (whole-screen
// and band updates, mostly a timer tick apart, some back to back) run as a
// task; the counter is the time the GUI task spends waiting for the
// controller per update. Arg 0: copy at the next update; 1: copy at the switch.
void Update_WaitInVirtualTime(benchmark::State& State)
{
    const bool CopyAtSwitch = State.range(0) != 0;
    const int Pauses[] = {50, 50, 0, 50, 20, 50, 0, 0};
    double Waited = 0, Updates = 0;
    for (auto _ : State) {
        kexsim::Options o;
        o.echo_console = false;
        kexsim::Kernel k(o);
        k.RunTask([&] {
            UpdateScreen s(CopyAtSwitch);
            DrawSurface* pBase = s.GetSurfaceList();
            for (int i = 0; k.NowMs() < 2000; ++i) {
                pBase->DrawCount = 1;
                pBase->Invalid = (i % 2) ? KexRect(0, 0, W - 1, H - 1) : KexRect(0, i % 200, W - 1, i % 200 + 40);
                const uint64_t Before = k.NowUs();
                s.MemoryToScreen();
                Waited += (double)(k.NowUs() - Before);
                Updates += 1;
                _time_delay(Pauses[i % 8]);
            }
        });
    }
    State.counters["wait_us_per_update"] = Updates > 0 ? Waited / Updates : 0;
    State.counters["updates"] = Updates;
}

void Update_TwoMemcpy(benchmark::State& State)
{
    std::vector<KEXCOLOR> a((size_t)W * H, 1), b((size_t)W * H, 2), c((size_t)W * H, 3);
    for (auto _ : State) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        std::memcpy(c.data(), b.data(), a.size() * 4);
        benchmark::DoNotOptimize(c.data());
    }
    SetFrameBytes(State);
}

}  // namespace

BENCHMARK(Fill_L32);
BENCHMARK(Fill_memset);
BENCHMARK(Fill_pixman);
BENCHMARK(Opaque_L32);
BENCHMARK(Opaque_memcpy);
BENCHMARK(Opaque_pixmanSRC);
BENCHMARK(Alpha_L32Bitmap);
BENCHMARK(Alpha_TrueAliasLoop);
BENCHMARK(Alpha_pixmanOVER);
BENCHMARK(Text_TrueAlias);
BENCHMARK(Text_SimpleAlias);
BENCHMARK(Compose_OverlayHalf);
BENCHMARK(Update_MemoryToScreen);
BENCHMARK(Update_MemoryToScreenCopyAtSwitch);
BENCHMARK(Update_WaitInVirtualTime)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Update_TwoMemcpy);

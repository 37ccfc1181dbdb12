// Renderer speed side by side with the plain memory operations and pixman
// doing the same work on the same pixels of a 480 x 272 frame.
//
// Every paired benchmark runs the renderer and its baseline alternately in
// the same iterations and reports, per frame:
//   kex_us   median time of the renderer,
//   base_us  median time of the baseline,
//   speed    base_us / kex_us, i.e. the renderer's throughput as a
//            multiple of the baseline's (1.0 = as fast, above = faster).
// The ratio is measured in one run from the medians of its iterations, so
// it holds however loaded the machine is; run with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only and read the
// medians. Text reports glyphs per second per font depth.
//
// The renderer runs the widest processor level of its row loops that the
// processor has; KEX_ROW_LEVEL=sse2 (or avx2, avx512) picks another
// one, and the level in use is printed with the run's context.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "screendrv/K70_TWRLCDScreen.h"
#include "screendrv/KexRowLevels.h"
#include "screendrv/KexSysFonts.h"
#include "screendrv/L32Screen.h"
#include "platform/mqx.h"
#include "platform/regs.h"
#include "board/kernel.h"

namespace {

const int W = 480, H = 272;

// Picks the level named by KEX_ROW_LEVEL, if any, and names the level in
// use in the run's context.
const bool g_LevelChosen = [] {
    const char* pWanted = std::getenv("KEX_ROW_LEVEL");
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    bool Found = false;
    for (KEXINT i = 0; pWanted != nullptr && i < Count; ++i) {
        if (std::strcmp(pLevels[i]->Name, pWanted) == 0) {
            KexUseRowLevel(pLevels[i]);
            Found = true;
        }
    }
    if (pWanted != nullptr && !Found) {
        std::fprintf(stderr, "KEX_ROW_LEVEL=%s: no such level on this processor; the levels are", pWanted);
        for (KEXINT i = 0; i < Count; ++i) {
            std::fprintf(stderr, " %s", pLevels[i]->Name);
        }
        std::fprintf(stderr, "\n");
    }
    benchmark::AddCustomContext("kex_row_level", KexRowLevelInUse().Name);
    return true;
}();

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
    using L32Screen::VerticalLine;

    std::vector<KEXCOLOR> mFrame;
    KEXINT mTarget;
};

// A picture with every channel value and, with Alpha, every alpha value.
std::vector<KEXULONG> Picture(bool Alpha)
{
    std::vector<KEXULONG> p((size_t)W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p[(size_t)y * W + x] = (Alpha ? (KEXULONG)((x + y) & 0xFF) << 24 : 0xFF000000u) |
                                   ((KEXULONG)(x * 0x010203 + y * 0x030201) & 0x00FFFFFFu);
    return p;
}

pixman_image_t* Wrap(void* Pixels, pixman_format_code_t Format, int Stride = W * 4)
{
    return pixman_image_create_bits(Format, W, H, (uint32_t*)Pixels, Stride);
}

using Clock = std::chrono::steady_clock;

template <class F>
double Seconds(F&& f)
{
    const Clock::time_point t0 = Clock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The median of a run's times: a time slice the machine gave to another
// program lands in a few iterations and moves the median by nothing.
double Median(std::vector<double>& t)
{
    if (t.empty()) {
        return 0;
    }
    std::nth_element(t.begin(), t.begin() + (std::ptrdiff_t)(t.size() / 2), t.end());
    return t[t.size() / 2];
}

// Runs Kex and Base alternately (each going first every other iteration)
// and reports the median time of each and their ratio. Setup runs before
// each run of Kex and is not measured.
template <class K, class B, class S>
void PairedWith(benchmark::State& State, K&& Kex, B&& Base, S&& Setup)
{
    std::vector<double> tk, tb;
    tk.reserve(1 << 16);
    tb.reserve(1 << 16);
    bool KexFirst = true;
    for (auto _ : State) {
        if (KexFirst) {
            Setup();
            tk.push_back(Seconds(Kex));
            tb.push_back(Seconds(Base));
        } else {
            tb.push_back(Seconds(Base));
            Setup();
            tk.push_back(Seconds(Kex));
        }
        KexFirst = !KexFirst;
    }
    const double k = Median(tk), b = Median(tb);
    State.counters["kex_us"] = k * 1e6;
    State.counters["base_us"] = b * 1e6;
    State.counters["speed"] = k > 0 ? b / k : 0;
}

template <class K, class B>
void Paired(benchmark::State& State, K&& Kex, B&& Base)
{
    PairedWith(State, Kex, Base, [] {});
}

// ---- solid fills ------------------------------------------------------------

// The whole frame, or a 100 x 100 block at an odd column.
void Fill(benchmark::State& State, bool Whole, bool Pixman)
{
    BenchScreen s;
    KEXCOLOR* f = s.Pixels();
    const int x0 = Whole ? 0 : 37, y0 = Whole ? 0 : 50;
    const int w = Whole ? W : 100, h = Whole ? H : 100;
    Paired(
        State, [&] { s.HorizontalLine(x0, x0 + w - 1, y0, 0xFF336699, h); },
        [&] {
            if (Pixman) {
                pixman_fill((uint32_t*)f, W, 32, x0, y0, w, h, 0xFF336699);
            } else if (Whole) {
                std::memset(f, 0x5A, (size_t)W * H * 4);
            } else {
                for (int y = y0; y < y0 + h; ++y) std::memset(f + y * W + x0, 0x5A, (size_t)w * 4);
            }
        });
}

void Fill_Frame_vs_memset(benchmark::State& State) { Fill(State, true, false); }
void Fill_Frame_vs_pixman(benchmark::State& State) { Fill(State, true, true); }
void Fill_Rect100_vs_memset(benchmark::State& State) { Fill(State, false, false); }
void Fill_Rect100_vs_pixman(benchmark::State& State) { Fill(State, false, true); }

// The frame in one-pixel vertical lines, as outlines and borders draw them,
// against a plain store per pixel, column by column.
void Fill_VerticalLines_vs_stores(benchmark::State& State)
{
    BenchScreen s;
    KEXCOLOR* f = s.Pixels();
    Paired(
        State, [&] { for (int x = 0; x < W; ++x) s.VerticalLine(0, H - 1, x, 0xFF336699, 1); },
        [&] {
            for (int x = 0; x < W; ++x)
                for (int y = 0; y < H; ++y) ((volatile KEXCOLOR*)f)[y * W + x] = 0xFF336699;
        });
}

// The frame in short one-row spans of 1 to 16 pixels, as text underlines,
// rectangle sides in narrow pieces and round pens draw them, against plain
// stores of the same spans.
void Fill_ShortSpans_vs_stores(benchmark::State& State)
{
    BenchScreen s;
    KEXCOLOR* f = s.Pixels();
    Paired(
        State,
        [&] {
            for (int y = 0; y < H; ++y)
                for (int x = 0, n = 1; x < W; x += n, n = n % 16 + 1)
                    s.HorizontalLine(x, std::min(W, x + n) - 1, y, 0xFF336699, 1);
        },
        [&] {
            for (int y = 0; y < H; ++y)
                for (int x = 0, n = 1; x < W; x += n, n = n % 16 + 1)
                    for (int k = x; k < std::min(W, x + n); ++k) ((volatile KEXCOLOR*)f)[y * W + k] = 0xFF336699;
        });
}

// ---- 32-bit bitmaps over the whole frame -------------------------------------

void Opaque_vs_memcpy(benchmark::State& State)
{
    BenchScreen s;
    std::vector<KEXULONG> p = Picture(false);
    KexBitmap b = {0, 32, W, H, 0, (KEXUBYTE*)p.data()};
    Paired(
        State, [&] { s.Bitmap(KexPoint(0, 0), &b); },
        [&] { std::memcpy(s.Pixels(), p.data(), p.size() * 4); });
}

void Opaque_vs_pixmanSRC(benchmark::State& State)
{
    BenchScreen s;
    std::vector<KEXULONG> p = Picture(false);
    KexBitmap b = {0, 32, W, H, 0, (KEXUBYTE*)p.data()};
    pixman_image_t* src = Wrap(p.data(), PIXMAN_a8r8g8b8);
    pixman_image_t* dst = Wrap(s.Pixels(), PIXMAN_a8r8g8b8);
    Paired(
        State, [&] { s.Bitmap(KexPoint(0, 0), &b); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H); });
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// One pixel in eight, and every fourth run of 24, is the transparent colour.
void Transparent_vs_memcpy(benchmark::State& State)
{
    BenchScreen s;
    std::vector<KEXULONG> p = Picture(false);
    const KEXULONG Trans = 0xFF00FF00u;
    for (size_t i = 0; i < p.size(); ++i)
        if (i % 8 == 3 || (i / 24) % 4 == 1) p[i] = Trans;
    KexBitmap b = {BITMAP_TRANSPARENT, 32, W, H, Trans, (KEXUBYTE*)p.data()};
    Paired(
        State, [&] { s.Bitmap(KexPoint(0, 0), &b); },
        [&] { std::memcpy(s.Pixels(), p.data(), p.size() * 4); });
}

// Run-length encodes rows of pixels: three or more equal pixels become a
// repeat run, anything else literal runs.
std::vector<KEXULONG> RleEncode(const std::vector<KEXULONG>& p)
{
    std::vector<KEXULONG> out;
    for (int y = 0; y < H; ++y) {
        const KEXULONG* r = &p[(size_t)y * W];
        int x = 0;
        while (x < W) {
            int n = 1;
            while (x + n < W && r[x + n] == r[x] && n < KEX_RLE_MAX_REPEAT) ++n;
            if (n >= 3) {
                out.push_back((KEXULONG)(n - 1));
                out.push_back(r[x]);
                x += n;
                continue;
            }
            int m = 0;
            while (x + m < W) {
                int k = 1;
                while (x + m + k < W && r[x + m + k] == r[x + m] && k < 3) ++k;
                if (k >= 3) break;
                m += k;
            }
            out.push_back(KEX_RLE_LITERAL | (KEXULONG)(m - 1));
            out.insert(out.end(), r + x, r + x + m);
            x += m;
        }
    }
    return out;
}

// Runs of 20 pixels: two flat ones (a quarter of the flat ones in the
// transparent colour 0), then a varied one.
void Rle(benchmark::State& State, KEXUBYTE Flags)
{
    BenchScreen s;
    std::vector<KEXULONG> p = Picture(false);
    for (size_t i = 0; i < p.size(); ++i) {
        const size_t Band = (i % W) / 20;
        if (Band % 3 != 2) p[i] = (Band % 6 == 0) ? 0 : 0xFF000000u | (KEXULONG)(Band * 0x0A1B2C);
    }
    std::vector<KEXULONG> Stream = RleEncode(p);
    KexBitmap b = {(KEXUBYTE)(BITMAP_RLE | Flags), 32, W, H, 0, (KEXUBYTE*)Stream.data()};
    Paired(
        State, [&] { s.Bitmap(KexPoint(0, 0), &b); },
        [&] { std::memcpy(s.Pixels(), p.data(), p.size() * 4); });
}

// Flat stretches of 80 pixels between literal stretches of 40.
void Rle_LongRuns_vs_memcpy(benchmark::State& State)
{
    BenchScreen s;
    std::vector<KEXULONG> p = Picture(false);
    for (size_t i = 0; i < p.size(); ++i) {
        const size_t x = i % W, Band = x / 120;
        if (x % 120 < 80) p[i] = 0xFF000000u | (KEXULONG)((Band + i / W / 8) * 0x0A1B2C);
    }
    std::vector<KEXULONG> Stream = RleEncode(p);
    KexBitmap b = {BITMAP_RLE, 32, W, H, 0, (KEXUBYTE*)Stream.data()};
    Paired(
        State, [&] { s.Bitmap(KexPoint(0, 0), &b); },
        [&] { std::memcpy(s.Pixels(), p.data(), p.size() * 4); });
}

void Rle_Opaque_vs_memcpy(benchmark::State& State) { Rle(State, 0); }
void Rle_Transparent_vs_memcpy(benchmark::State& State) { Rle(State, BITMAP_TRANSPARENT); }

// ---- blending ------------------------------------------------------------------

// A bitmap with every alpha over an opaque frame, against pixman OVER of the
// same pixels onto the same frame.
void AlphaBitmap_vs_pixmanOVER(benchmark::State& State)
{
    BenchScreen s;
    std::vector<KEXULONG> p = Picture(true);
    KexBitmap b = {BITMAP_ALPHA, 32, W, H, 0, (KEXUBYTE*)p.data()};
    std::fill_n(s.Pixels(), W * H, 0xFF808080u);
    pixman_image_t* src = Wrap(p.data(), PIXMAN_a8r8g8b8);
    pixman_image_t* dst = Wrap(s.Pixels(), PIXMAN_a8r8g8b8);
    Paired(
        State, [&] { s.Bitmap(KexPoint(0, 0), &b); },
        [&] { pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H); });
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// The true anti-aliased blend: an 8-bit coverage map in one colour, against
// pixman OVER of a solid colour through the same 8-bit mask.
void AliasMap_vs_pixmanOVER(benchmark::State& State)
{
    BenchScreen s;
    std::vector<KEXUBYTE> Map((size_t)W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Map[(size_t)y * W + x] = (KEXUBYTE)(x * 3 + y * 5);
    KexBitmap b = {BITMAP_ALPHA, 8, W, H, 0, Map.data()};
    std::fill_n(s.Pixels(), W * H, 0xFF808080u);
    KexBrush Brush(0xFF2060A0, 0xFF000000, 0, 1);
    pixman_color_t c = {0x2020, 0x6060, 0xA0A0, 0xFFFF};
    pixman_image_t* src = pixman_image_create_solid_fill(&c);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, W, H, (uint32_t*)Map.data(), W);
    pixman_image_t* dst = Wrap(s.Pixels(), PIXMAN_a8r8g8b8);
    Paired(
        State, [&] { s.DrawAliasMap(KexPoint(0, 0), &b, Brush); },
        [&] { pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, W, H); });
    pixman_image_unref(src);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
}

// A whole-frame overlay at the given alpha composed over the base, against
// pixman copying the base and laying the overlay over it through a solid
// mask of that alpha.
void Compose_vs_pixman(benchmark::State& State)
{
    const int Alpha = (int)State.range(0);
    BenchScreen s;
    std::vector<KEXCOLOR> Composite((size_t)W * H);
    DrawSurface* pBase = s.GetSurfaceList();
    std::vector<KEXULONG> Base = Picture(false);
    std::memcpy(pBase->pMap->pStart, Base.data(), Base.size() * 4);
    const KEXINT Over = s.CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, W, H, 0, 0, -1, nullptr);
    DrawSurface* pOver = s.FindSurface(Over);
    pOver->Alpha = Alpha;
    KEXCOLOR* po = (KEXCOLOR*)pOver->pMap->pStart;
    for (int i = 0; i < W * H; ++i) po[i] = (i & 7) ? 0xFFC04020 + (KEXCOLOR)(i & 0x3F3F) : 0;
    pixman_image_t* base = Wrap(pBase->pMap->pStart, PIXMAN_a8r8g8b8);
    pixman_image_t* over = Wrap(po, PIXMAN_a8r8g8b8);
    pixman_image_t* dst = Wrap(Composite.data(), PIXMAN_a8r8g8b8);
    pixman_color_t m = {0, 0, 0, (uint16_t)(Alpha * 0x101)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&m);
    Paired(
        State,
        [&] {
            pBase->DrawCount = 1;
            pBase->Invalid = KexRect(0, 0, W - 1, H - 1);
            KexRect Copy(0, 0, W - 1, H - 1);
            s.BuildCompositeSurface(Copy, (KEXUBYTE*)Composite.data());
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, base, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
            pixman_image_composite32(PIXMAN_OP_OVER, over, Alpha == 255 ? nullptr : mask, dst, 0, 0,
                                     0, 0, 0, 0, W, H);
        });
    pixman_image_unref(base);
    pixman_image_unref(over);
    pixman_image_unref(dst);
    pixman_image_unref(mask);
}

// ---- text ----------------------------------------------------------------------

// SysFont re-packed at 1, 2 or 4 bits: a set bit becomes the strongest
// value and its right neighbour a middle one, so that the renderers meet
// every kind of pixel.
struct DeepSysFont {
    KexFont Font;
    std::vector<KEXUBYTE> Data;
    explicit DeepSysFont(int Bits)
    {
        Font = SysFont;
        if (Bits == 1) return;
        Font.Type = Bits == 2 ? FONT_OUTLINE : FONT_ALIASED;
        Font.BytesPerLine = (KEXUSHORT)(SysFont.BytesPerLine * Bits);
        Data.assign((size_t)Font.BytesPerLine * Font.CharHeight, 0);
        const int PerByte = 8 / Bits;
        for (int r = 0; r < Font.CharHeight; ++r) {
            const KEXUBYTE* Row = SysFont.pData + r * SysFont.BytesPerLine;
            for (int o = 0; o < SysFont.pOffsets[256]; ++o) {
                const bool Set = (Row[o / 8] >> (7 - o % 8)) & 1;
                const bool Left = o > 0 && ((Row[(o - 1) / 8] >> (7 - (o - 1) % 8)) & 1);
                const int v = Set ? (Bits == 2 ? 2 : 15) : (Left ? (Bits == 2 ? 1 : 8) : 0);
                Data[(size_t)r * Font.BytesPerLine + o / PerByte] |=
                    (KEXUBYTE)(v << (8 - Bits - (o % PerByte) * Bits));
            }
        }
        Font.pData = Data.data();
    }
};

// Fills the frame with lines of text; items are glyphs.
void Text(benchmark::State& State, int Bits, KEXINT Style, bool AlphaSurface)
{
    BenchScreen s;
    DeepSysFont Font(Bits);
    KEXINT Target = s.mTarget;
    if (AlphaSurface) {
        s.EndDraw();
        Target = s.CreateDrawSurface(SURF_ALPHA, W, H, 0, 0, -1, nullptr);
        s.BeginDraw(nullptr, KexRect(0, 0, W - 1, H - 1), Target);
    }
    std::fill_n((KEXCOLOR*)s.FindSurface(Target)->pMap->pStart, W * H, 0xFFF0F0F0u);
    const char* Line = "The quick brown fox jumps over the lazy dog 0123456789";
    std::vector<KEXCHAR> t(Line, Line + std::strlen(Line) + 1);
    KexBrush Brush(0xFF102040, 0xFFF0F0F0, Style, 1);
    int64_t Glyphs = 0;
    for (auto _ : State) {
        for (int y = 0; y + 16 <= H; y += 16) {
            s.DrawText(KexPoint(0, y), t.data(), Brush, &Font.Font, -1);
            Glyphs += (int64_t)t.size() - 1;
        }
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(Glyphs);
    if (AlphaSurface) {
        s.EndDraw();
        s.DestroyDrawSurface(Target);
        s.BeginDraw(nullptr, KexRect(0, 0, W - 1, H - 1), s.mTarget);
    }
}

void Text_1bit(benchmark::State& State) { Text(State, 1, 0, false); }
void Text_1bitFill(benchmark::State& State) { Text(State, 1, BRUSH_FILL, false); }
void Text_2bitOutline(benchmark::State& State) { Text(State, 2, 0, false); }
void Text_4bitTrueAlias(benchmark::State& State) { Text(State, 4, BRUSH_TRUE_ALIAS, false); }
void Text_4bitSimpleAlias(benchmark::State& State) { Text(State, 4, BRUSH_SIMPLE_ALIAS, false); }
void Text_4bitToAlphaMap(benchmark::State& State) { Text(State, 4, 0, true); }

// ---- the screen update ------------------------------------------------------------

class UpdateScreen : public K70_TWRLCDScreen {
public:
    explicit UpdateScreen(bool CopyAtSwitch) : K70_TWRLCDScreen(KexRect(0, 0, W - 1, H - 1))
    {
        mCopyAtSwitch = CopyAtSwitch;
    }
    using K70_TWRLCDScreen::MemoryToScreen;
};

// A whole-screen MemoryToScreen against two frame-sized copies. Updates are
// paced as the GUI's timer ticks pace them, 50 ms of virtual time apart, and
// the controller takes each buffer at its frame start (in the running
// simulator an event does this while the GUI task is idle; on the board it
// costs the processor nothing): neither is measured. Arg 0: the driver brings
// the other buffer up to date at the next update; 1: right after the switch.
void MemoryToScreen_vs_2memcpy(benchmark::State& State)
{
    kexsim::Options o;
    o.echo_console = false;
    kexsim::Kernel k(o);
    UpdateScreen s(State.range(0) != 0);
    DrawSurface* pBase = s.GetSurfaceList();
    std::vector<KEXCOLOR> a((size_t)W * H, 1), b((size_t)W * H, 2), c((size_t)W * H, 3);
    PairedWith(
        State,
        [&] {
            pBase->DrawCount = 1;
            pBase->Invalid = KexRect(0, 0, W - 1, H - 1);
            s.MemoryToScreen();
        },
        [&] {
            std::memcpy(b.data(), a.data(), a.size() * 4);
            std::memcpy(c.data(), b.data(), a.size() * 4);
        },
        [&] {
            _time_delay(50);  // the kernel is not running: the clock just moves on
            (void)KexRegRead(K70_LCDC_LSSAR);
        });
}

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

}  // namespace

BENCHMARK(Fill_Frame_vs_memset);
BENCHMARK(Fill_Frame_vs_pixman);
BENCHMARK(Fill_Rect100_vs_memset);
BENCHMARK(Fill_Rect100_vs_pixman);
BENCHMARK(Fill_VerticalLines_vs_stores);
BENCHMARK(Fill_ShortSpans_vs_stores);
BENCHMARK(Opaque_vs_memcpy);
BENCHMARK(Opaque_vs_pixmanSRC);
BENCHMARK(Transparent_vs_memcpy);
BENCHMARK(Rle_Opaque_vs_memcpy);
BENCHMARK(Rle_LongRuns_vs_memcpy);
BENCHMARK(Rle_Transparent_vs_memcpy);
BENCHMARK(AlphaBitmap_vs_pixmanOVER);
BENCHMARK(AliasMap_vs_pixmanOVER);
BENCHMARK(Compose_vs_pixman)->Arg(1)->Arg(128)->Arg(254)->Arg(255);
BENCHMARK(Text_1bit);
BENCHMARK(Text_1bitFill);
BENCHMARK(Text_2bitOutline);
BENCHMARK(Text_4bitTrueAlias);
BENCHMARK(Text_4bitSimpleAlias);
BENCHMARK(Text_4bitToAlphaMap);
BENCHMARK(MemoryToScreen_vs_2memcpy)->Arg(0)->Arg(1);
BENCHMARK(Update_WaitInVirtualTime)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

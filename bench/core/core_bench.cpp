// Speed of the core: messages through the queue, hit-testing a tree of 100
// things, and the draw pass of a full-screen window with 50 children.
#include <benchmark/benchmark.h>

#include "KexTestSupport.h"

using namespace kextest;

static void BM_QueuePushPop(benchmark::State& state)
{
    // Each iteration pushes one key message and pops one back, so each counted item is one push
    // paired with one pop.
    Framework fw;
    KexMessage m(PM_KEY);
    KexMessage out;
    for (auto _ : state) {
        fw.Queue()->Push(&m);
        KexPopMessage(&out, gpKexMesgQueue, FALSE);
        benchmark::DoNotOptimize(out.Type);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueuePushPop);

static void BM_QueueFoldBurst(benchmark::State& state)
{
    // Forty pointer moves folded into one pending record, then popped.
    Framework fw;
    KexMessage m(PM_POINTER_MOVE);
    KexMessage out;
    for (auto _ : state) {
        // The point changes on every move (0,0 to 39,39), so each Fold works on a record that
        // differs from the previous one.
        for (int i = 0; i < 40; i++) {
            m.Point.Set(i, i);
            fw.Queue()->Fold(&m);
        }
        KexPopMessage(&out, gpKexMesgQueue, FALSE);
    }
    // Items are the forty folded moves, not the single pop that follows them.
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_QueueFoldBurst);

// A window holding 10 panels of 9 buttons each: 100 things below it.
static KexWindow* BuildTree(KexPresentationManager* pm)
{
    KexWindow* win = new KexWindow(KexRect(0, 0, 479, 271));
    for (int p = 0; p < 10; p++) {
        // Panels sit in a grid of five columns 96 wide and two rows 136 tall that covers the 480 x
        // 272 window; p = 7 gives x = 192, y = 136, a panel from (192,136) to (287,271).
        int x = (p % 5) * 96, y = (p / 5) * 136;
        Probe* panel = new Probe(KexRect(x, y, x + 95, y + 135), (KEXUSHORT)(100 + p));
        for (int b = 0; b < 9; b++) {
            // Buttons form a 3 x 3 grid inside the panel, 31 apart across and 44 down, each 28 x
            // 40; b = 8 gives (x+65, y+92) to (x+92, y+131), still inside the panel's x+95 and
            // y+135.
            int bx = x + 3 + (b % 3) * 31, by = y + 4 + (b / 3) * 44;
            panel->Add(new Probe(KexRect(bx, by, bx + 27, by + 39), (KEXUSHORT)(200 + p * 10 + b)),
                       TRUE);
        }
        win->Add(panel, TRUE);
    }
    pm->Add(win, TRUE);
    // Painting once here keeps the first full draw out of the timed loop.
    pm->DrawInvalid();
    return win;
}

static void BM_HitTest100(benchmark::State& state)
{
    Framework fw;
    BuildTree(fw.PM());
    int i = 0;
    for (auto _ : state) {
        // The strides 37 and 53, taken modulo the screen size, scatter successive points across
        // different panels and buttons; i = 3 gives (111,159).
        KexPoint p((KEXSHORT)((i * 37) % 480), (KEXSHORT)((i * 53) % 272));
        benchmark::DoNotOptimize(fw.PM()->FindLowestThingContaining(fw.PM(), p));
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTest100);

// A child that paints its rectangle.
struct Filled : KexThing {
    Filled(const KexRect& r, KEXUSHORT id) : KexThing(r, id, 0) {}
    void Draw(const KexRect& Invalid) override
    {
        BeginDraw(Invalid);
        KexBrush brush(0xFF000000, 0xFF336699, BRUSH_FILL, 1);
        Rectangle(mReal, brush);
        EndDraw();
    }
};

static KexWindow* BuildScreen(KexPresentationManager* pm)
{
    KexWindow* win = new KexWindow(KexRect(0, 0, 479, 271), FRAME_THIN);
    for (int i = 0; i < 50; i++) {
        // A grid of ten columns 47 apart and five rows 53 apart, each child 43 x 49; i = 23 gives
        // (145,110) to (187,158).
        int x = 4 + (i % 10) * 47, y = 4 + (i / 10) * 53;
        win->Add(new Filled(KexRect(x, y, x + 42, y + 48), (KEXUSHORT)(i + 1)), TRUE);
    }
    pm->Add(win, TRUE);
    pm->DrawInvalid();
    return win;
}

static void BM_DrawPassWholeWindow(benchmark::State& state)
{
    Framework fw;
    KexWindow* win = BuildScreen(fw.PM());
    for (auto _ : state) {
        // Invalidating the whole window each iteration makes DrawInvalid repaint the frame and all
        // 50 children.
        win->Invalidate();
        fw.PM()->DrawInvalid();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawPassWholeWindow)->Unit(benchmark::kMicrosecond);

static void BM_DrawPassTenSmallAreas(benchmark::State& state)
{
    Framework fw;
    KexWindow* win = BuildScreen(fw.PM());
    for (auto _ : state) {
        for (int i = 0; i < 10; i++) {
            // Ten 16 x 16 areas, x from 10 to 415 and y cycling through 20, 80, 140, 200; i = 5
            // gives (235,80) to (250,95).
            int x = 10 + i * 45, y = 20 + (i % 4) * 60;
            win->Invalidate(KexRect(x, y, x + 15, y + 15));
        }
        fw.PM()->DrawInvalid();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawPassTenSmallAreas)->Unit(benchmark::kMicrosecond);

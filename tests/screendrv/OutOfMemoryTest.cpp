// A heap that runs out: bitmaps, surfaces and the renderer's work buffers
// that cannot be had give a null bitmap or a failed call, draw nothing, leave
// nothing behind, and the firmware goes on.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "platform/mqx.h"
#include "board/kernel.h"

namespace {

const KEXCOLOR INK = 0xFF102030;

TEST(OutOfMemory, BitmapsSurfacesAndWorkBuffersFailWithoutStopping)
{
    kexsim::Options o;
    o.echo_console = false;
    o.heap_limit = 64 * 1024;
    kexsim::Kernel k(o);
    bool Skipped = false;
    auto r = k.RunTask([&] {
        const size_t Made = k.Heap().allocations;
        MemoryScreen Screen(64, 32, false);
        if (k.Heap().allocations == Made) {
            Skipped = true;  // operator new is the sanitizer's in this build
            return;
        }
        const size_t Before = k.Heap().in_use;
        // Larger than the whole heap: null, and nothing kept.
        EXPECT_EQ(Screen.CreateBitmap(200, 200, BITMAP_TRANSPARENT), nullptr);
        EXPECT_EQ(Screen.KexScreen::CreateBitmap(300, 300, BITMAP_ALPHA), nullptr);
        EXPECT_EQ(Screen.CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 200, 200, 0, 0, -1, nullptr), -1);
        EXPECT_EQ(Screen.GetSurfaceList(), nullptr);
        EXPECT_EQ(k.Heap().in_use, Before);

        // A surface that fits, then a size that does not: the surface stays,
        // without pixels; drawing into it does nothing; a later size that
        // fits brings it back.
        const KEXINT s = Screen.CreateDrawSurface(0, 10, 10, 0, 0, -1, nullptr);
        ASSERT_GE(s, 0);
        EXPECT_FALSE(Screen.SetSurfaceSize(s, 200, 200, 0, 0));
        DrawSurface* p = Screen.FindSurface(s);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->pMap, nullptr);
        Screen.BeginDraw(nullptr, KexRect(0, 0, 199, 199), s);
        KexBrush Fill(INK, INK, BRUSH_FILL, 1);
        Screen.Rectangle(KexRect(0, 0, 199, 199), Fill);
        EXPECT_EQ(Screen.GetContext()->pScanPointers, nullptr);
        Screen.EndDraw();
        EXPECT_EQ(Screen.GetSurfaceBitmapAndClose(s), nullptr);
        EXPECT_EQ(k.Heap().in_use, Before);

        // With the heap nearly full: a wide line's row table, a pen and a
        // capture cannot be had; each draws nothing and the task goes on.
        Canvas C(Screen, 64, 32);
        void* pFiller = _mem_alloc(o.heap_limit - k.Heap().in_use - 64);
        ASSERT_NE(pFiller, nullptr);
        KexBrush Wide(INK, 0, BRUSH_ROUND_ENDS, 5);
        Screen.Line(2, 2, 60, 30, Wide);
        EXPECT_EQ(C.Count(INK), 0);
        EXPECT_EQ(Wide.pSysMap, nullptr);
        KexCapture Capture;
        KexRect Area(0, 0, 63, 31);
        Screen.Capture(&Capture, Area);
        EXPECT_FALSE(Capture.IsValid());
        _mem_free(pFiller);
        // Memory back: the same line draws.
        Screen.Line(2, 2, 60, 30, Wide);
        EXPECT_GT(C.Count(INK), 0);
    });
    EXPECT_EQ(r.reason, kexsim::Stop::AllTasksEnded) << r.message;
    if (Skipped) {
        GTEST_SKIP() << "operator new is the sanitizer's in this build, not the RTOS heap";
    }
}

}  // namespace

// Widget benchmarks on the test framework's memory screen (built-in fonts
// and colours): text box line breaking, drawing buttons, scrolling.
#include <benchmark/benchmark.h>

#include <string>

#include "KexTestSupport.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"

namespace {

const KEXCHAR* K(const std::u16string& s) { return reinterpret_cast<const KEXCHAR*>(s.c_str()); }

// Breaking a word-wrapped text of Lines paragraphs and counting its lines.
void BM_TextBoxWrap(benchmark::State& state)
{
    kextest::Framework fw;
    std::u16string t;
    for (int i = 0; i < state.range(0); i++)
        t += u"The quick brown fox jumps over the lazy dog, again and again.\n";
    KexTextBox box(KexRect(0, 0, 199, 199), 0, 0, FRAME_NONE | TB_WORD_WRAP, 0);
    for (auto _ : state) {
        box.DataSet(K(t));
        benchmark::DoNotOptimize(box.TotalLines());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextBoxWrap)->Arg(10)->Arg(100)->Arg(1000);

// Redrawing a screen of 24 text buttons.
void BM_DrawButtons(benchmark::State& state)
{
    kextest::Framework fw;
    KexWindow* w = new KexWindow(KexRect(0, 0, 479, 271));
    for (int i = 0; i < 24; i++) {
        int x = 5 + (i % 4) * 118, y = 5 + (i / 4) * 44;
        w->Add(new KexTextButton(KexRect(x, y, x + 110, y + 38), K(u"Button"), 0, STYLE_ENABLED), TRUE);
    }
    fw.PM()->Add(w, TRUE);
    fw.Pump();
    for (auto _ : state) {
        w->Invalidate();
        fw.PM()->DrawInvalid();
    }
}
BENCHMARK(BM_DrawButtons);

// One step of a window's automatic vertical scroll bar: the children move,
// the client pixels move and the uncovered strip is drawn.
void BM_ScrollStep(benchmark::State& state)
{
    kextest::Framework fw;
    KexWindow* w = new KexWindow(KexRect(0, 0, 299, 199), FRAME_THIN);
    w->SetScrollMode(WSM_AUTOVSCROLL);
    for (int i = 0; i < 40; i++)
        w->Add(new KexTextButton(KexRect(10, 10 + 30 * i, 200, 35 + 30 * i), K(u"Row"), 0, STYLE_ENABLED), TRUE);
    fw.PM()->Add(w, TRUE);
    fw.Pump();
    fw.PM()->DrawInvalid();
    int dir = -1;
    for (auto _ : state) {
        KexMessage m(w, PM_VSCROLL);
        m.ExtParams[0] = dir < 0 ? 10 : 0;
        m.ExtParams[1] = dir < 0 ? 0 : 10;
        w->Message(m);
        dir = -dir;
    }
}
BENCHMARK(BM_ScrollStep);

}  // namespace

// Shared helpers of the widget tests: pen input through the presentation
// manager, timer ticks, and a window that records scroll reports.
#ifndef KEX_TESTS_WIDGETS_WIDGETTESTSUPPORT_H
#define KEX_TESTS_WIDGETS_WIDGETTESTSUPPORT_H

#include "KexTestSupport.h"
#include "rtos/KexRtos.h"

namespace kextest {

// The framework plus pen and tick helpers that go through the global queue
// exactly as the touch and timer tasks feed it.
class WidgetFixture : public ::testing::Test {
protected:
    void Pen(KEXUSHORT Type, int x, int y)
    {
        KexMessage Mesg(Type);
        Mesg.Param = 0;
        Mesg.Point.Set(x, y);
        KexThing::MessageQueue()->Push(&Mesg);
        fw.Pump();
    }
    void Down(int x, int y) { Pen(PM_LBUTTONDOWN, x, y); }
    void Move(int x, int y) { Pen(PM_POINTER_MOVE, x, y); }
    void Up(int x, int y) { Pen(PM_LBUTTONUP, x, y); }
    void Tap(int x, int y) { Down(x, y); Up(x, y); }
    // One timer tick consumed by the GUI task, then everything it caused.
    void Tick()
    {
        KexThing::TimerManager()->TimerTick();
        fw.Pump();
    }
    // Runs the draw pass.
    void Redraw() { fw.PM()->DrawInvalid(); }
    // A full-screen plain window on the presentation manager.
    KexWindow* Screen(KEXULONG Style = FRAME_NONE)
    {
        KexWindow* w = new KexWindow(KexRect(0, 0, 479, 271), Style);
        fw.PM()->Add(w, TRUE);
        return w;
    }

    Framework fw;
};

// A thing painted all over in one colour.
class Patch : public KexThing {
public:
    explicit Patch(const KexRect& Rect, KEXCOLOR Colour = 0xFF2060A0u) : KexThing(Rect, 0, 0), mColour(Colour) {}
    void Draw(const KexRect& Invalid) override
    {
        BeginDraw(Invalid);
        KexBrush Paint(mColour, mColour, BRUSH_FILL, 0);
        Rectangle(mReal, Paint);
        EndDraw();
    }
    KEXCOLOR mColour;
};

// A window that records the scroll reports and signals it receives.
class ScrollProbe : public KexWindow {
public:
    explicit ScrollProbe(const KexRect& Rect, KEXULONG Style = FRAME_NONE) : KexWindow(Rect, Style) {}
    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == PM_VSCROLL || Mesg.Type == PM_HSCROLL ||
            (Mesg.Type >= FIRST_SIGNAL && Mesg.pTarget == this)) {
            Reports.push_back({Mesg.Type, Mesg.ExtParams[0], Mesg.ExtParams[1]});
        }
        if (Mesg.Type == PM_DIALOG_NOTIFY) {
            Reports.push_back({Mesg.Type, Mesg.Param, 0});
            return 0;
        }
        return KexWindow::Message(Mesg);
    }
    struct Report {
        KEXUSHORT Type;
        KEXLONG New;
        KEXLONG Old;
    };
    std::vector<Report> Reports;
};

}  // namespace kextest

#endif  // KEX_TESTS_WIDGETS_WIDGETTESTSUPPORT_H

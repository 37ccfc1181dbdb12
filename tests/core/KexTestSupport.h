// Shared fixtures of the core and RTOS tests: a memory screen that composes
// into a frame buffer of its own, a framework built without the GUI task,
// and a probe thing that records what reaches it.
#ifndef KEX_TESTS_CORE_KEXTESTSUPPORT_H
#define KEX_TESTS_CORE_KEXTESTSUPPORT_H

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "KexMemScreen.h"
#include "core/kex.h"

namespace kextest {

// The five services without the GUI task: screen, resources, queue,
// presentation manager, timers. The calling thread acts as the GUI task.
class Framework {
public:
    typedef KexPresentationManager* (*MakePM)(const KexRect& Rect);
    explicit Framework(MakePM make = nullptr);
    ~Framework();
    KexPresentationManager* PM() const { return KexThing::Presentation(); }
    MemScreen* Screen() const { return mScreen; }
    KexMessageQueue* Queue() const { return KexThing::MessageQueue(); }
    // Pops and dispatches every pending message (no blocking on empty).
    int Pump();
    int Pending() const { return KexQueueLength(gpKexMesgQueue); }

private:
    MemScreen* mScreen;
};

// Records messages, draws and signals; optionally answers a fixed result.
class Probe : public KexThing {
public:
    Probe(const KexRect& Rect, KEXUSHORT Id = 0, KEXULONG Style = 0)
        : KexThing(Rect, Id, Style) {}
    KEXINT Message(const KexMessage& Mesg) override
    {
        mTypes.push_back(Mesg.Type);
        if (Mesg.Type == PM_TIMER && Mesg.pTarget == this) {
            mTimers.push_back(Mesg.Param);
            return 0;
        }
        if (Mesg.Type >= FIRST_SIGNAL && Mesg.pTarget == this) {
            mSignals.push_back(Mesg.Type);
            return mSignalResult;
        }
        return KexThing::Message(Mesg);
    }
    void Draw(const KexRect& Invalid) override
    {
        mDraws.push_back(Invalid);
        KexThing::Draw(Invalid);
    }
    int Count(KEXUSHORT Type) const
    {
        int n = 0;
        for (KEXUSHORT t : mTypes) n += (t == Type);
        return n;
    }
    void Clear() { mTypes.clear(); mDraws.clear(); mSignals.clear(); mTimers.clear(); }
    using KexThing::mStatus;
    std::vector<KEXUSHORT> mTypes;
    std::vector<KexRect> mDraws;
    std::vector<KEXUSHORT> mSignals;
    std::vector<KEXUSHORT> mTimers;
    KEXINT mSignalResult = 0;
};

// A window that records its draws and the messages it sees.
class ProbeWindow : public KexWindow {
public:
    ProbeWindow(const KexRect& Rect, KEXULONG Style = FRAME_NONE) : KexWindow(Rect, Style) {}
    KEXINT Message(const KexMessage& Mesg) override
    {
        mTypes.push_back(Mesg.Type);
        if (Mesg.Type >= FIRST_SIGNAL && Mesg.pTarget == this) {
            mSignals.push_back(Mesg.Type);
        }
        return KexWindow::Message(Mesg);
    }
    void Draw(const KexRect& Invalid) override
    {
        mDraws.push_back(Invalid);
        KexWindow::Draw(Invalid);
    }
    std::vector<KEXUSHORT> mTypes;
    std::vector<KexRect> mDraws;
    std::vector<KEXUSHORT> mSignals;
};

// A plain thing that fills its rectangle with the colour of its first
// colour role (a built-in colour id) and then draws its children.
class Panel : public Probe {
public:
    Panel(const KexRect& Rect, KEXUINT ColorId, KEXUSHORT Id = 0) : Probe(Rect, Id)
    {
        mColorId[0] = ColorId;
    }
    void Draw(const KexRect& Invalid) override
    {
        mDraws.push_back(Invalid);
        BeginDraw(Invalid);
        KexBrush Brush(0, KexResourceManager::GetColor(mColorId[0]), BRUSH_FILL, 0);
        Rectangle(mReal, Brush);
        DrawChildren(Invalid);
        EndDraw();
    }
};

const KEXCOLOR kScribble = 0xFF123457;  // no thing draws this colour

// Draws the pending areas, then compares the result with a full redraw of
// the same tree on a scribbled surface; "" when they agree.
inline std::string DrawAndCompare(Framework& fw)
{
    KexPresentationManager* pm = fw.PM();
    MemScreen* screen = fw.Screen();
    pm->DrawInvalid();
    const int w = pm->GetReal().Width(), h = pm->GetReal().Height();
    static std::vector<KEXCOLOR> incremental;
    incremental.resize((size_t)w * h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) incremental[(size_t)y * w + x] = screen->SurfacePixel(x, y);
    }
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) screen->SetSurfacePixel(x, y, kScribble);
    }
    pm->GenerateViewportList(pm);
    pm->Invalidate(pm, pm->GetReal());
    pm->DrawInvalid();
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            KEXCOLOR full = screen->SurfacePixel(x, y);
            if (full != incremental[(size_t)y * w + x]) {
                std::ostringstream os;
                os << std::hex << "pixel (" << std::dec << x << "," << y << ") is 0x" << std::hex
                   << incremental[(size_t)y * w + x] << " but a full redraw gives 0x" << full;
                return os.str();
            }
        }
    }
    return "";
}

inline std::vector<KexRect> InvalidRects(KexPresentationManager* pm)
{
    std::vector<KexRect> out;
    for (Viewport* v = pm->InvalidList(); v; v = v->pNext) {
        if (v->pOwner) out.push_back(v->View);
    }
    return out;
}

inline std::vector<KexRect> ViewportRects(const KexThing* t)
{
    std::vector<KexRect> out;
    for (Viewport* v = t->ViewportList(); v; v = v->pNext) out.push_back(v->View);
    return out;
}

}  // namespace kextest

// Readable rectangles in failure messages.
inline std::ostream& operator<<(std::ostream& os, const KexRect& r)
{
    return os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

#endif  // KEX_TESTS_CORE_KEXTESTSUPPORT_H

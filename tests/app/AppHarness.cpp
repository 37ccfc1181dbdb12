/*
 * Boots the demo's task list on the simulated kernel for tests and tells what it shows. An AppRun
 * builds its kernel from a time limit and a heap limit, and resets resources and the sensor sample
 * when it is made. Tests then queue touches, tilts, card changes and screenshots as events at
 * virtual times, and Run() boots MQX_template_list and plays them. KindOf, Screens and FindScreen
 * sort top-level windows by shape and children, and the golden matchers compare kept frames with
 * PNG files.
 */
#include "AppHarness.h"

#include <cstdlib>
#include <fstream>

#include "gui_files/kex_app.h"
#include "gui_files/sensor_data.h"
#include "board/frontend/session.h"
#include "tests/support/Golden.h"

namespace apptest {

namespace {

kexsim::Options RunOptions(uint64_t limit_ms, size_t heap_limit)
{
    kexsim::Options o;
    o.time_limit_ms = limit_ms;
    o.heap_limit = heap_limit;
    // Firmware console text is not echoed; tests read it through Console().
    o.echo_console = false;
    return o;
}

// False when no child has this id, or when it has another type or another left edge.
bool IsChild(KexThing* pWindow, KEXUSHORT Id, KEXUSHORT Type, int Left)
{
    KexThing* p = pWindow->Find(Id, FALSE);
    return p && p->Type() == Type && p->GetReal().Left == Left;
}

}  // namespace

const char* ScreenName(Screen s)
{
    switch (s) {
    case Screen::None: return "none";
    case Screen::Title: return "title";
    case Screen::Ttt: return "tic-tac-toe";
    case Screen::C4: return "connect-four";
    case Screen::Tilt: return "tilt";
    case Screen::About: return "about";
    case Screen::Winner: return "winner";
    case Screen::Other: return "other";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// The first test that matches decides. The about and result windows are told by their rectangles
// alone. Any other window that is not full-screen is Other. A full-screen window is told by one
// child: for example, child 5 as a bitmap button at left 214 makes it Title.
Screen KindOf(KexThing* w)
{
    if (!w) return Screen::None;
    const KexRect& r = w->GetReal();
    if (r == KexRect(39, 29, 447, 244)) return Screen::About;
    if (r == KexRect(66, 46, 409, 221)) return Screen::Winner;
    if (r != KexRect(0, 0, 479, 271)) return Screen::Other;
    if (IsChild(w, 5, OBJ_BITMAP_BUTTON, 214)) return Screen::Title;
    if (IsChild(w, 16, OBJ_ICON, 306)) return Screen::Ttt;
    if (IsChild(w, 15, OBJ_ICON, 306)) return Screen::C4;
    if (IsChild(w, 10, OBJ_BITMAP_BUTTON, 389)) return Screen::Tilt;
    return Screen::Other;
}

std::vector<Screen> Screens()
{
    std::vector<Screen> out;
    for (KexThing* p = KexThing::Presentation()->First(); p; p = p->Next()) {
        out.push_back(KindOf(p));
    }
    return out;
}

KexThing* FindScreen(Screen Kind)
{
    for (KexThing* p = KexThing::Presentation()->First(); p; p = p->Next()) {
        if (KindOf(p) == Kind) return p;
    }
    return nullptr;
}

AppRun::AppRun(uint64_t limit_ms, bool card_in, bool auto_calibrate, size_t heap_limit)
    : k(RunOptions(limit_ms, heap_limit))
{
    // A power-up starts from nothing: no resources and no sample of an
    // earlier run in this process.
    KexResourceManager::destroyall();
    Sensor.Write(SENSOR_DATA{0, 0, 0, 0});
    k.Card().SetFolder(KEX_SDCARD_DIR);
    // With the card in before boot, the firmware finds it at start-up.
    if (card_in) k.Card().Insert();
    if (auto_calibrate) kexsim::StartAutoCalibrate(k);
}

AppRun::~AppRun() {}

void AppRun::Tap(uint64_t t, int x, int y, uint64_t hold_ms)
{
    // Two events: for example, Tap(1000, x, y) puts the pen down at 1000 and lifts it at 1100. The
    // lambdas hold this, so the AppRun must outlive Run().
    k.At(t, [this, x, y] { k.Touch().PenDown(x, y); });
    k.At(t + hold_ms, [this] { k.Touch().PenUp(); });
}

void AppRun::Tilt(uint64_t t, double x_deg, double y_deg)
{
    k.At(t, [this, x_deg, y_deg] { k.Accel().Tilt(x_deg, y_deg); });
}

void AppRun::CardOut(uint64_t t)
{
    k.At(t, [this] { k.Card().Remove(); });
}

void AppRun::CardIn(uint64_t t)
{
    k.At(t, [this] { k.Card().Insert(); });
}

void AppRun::Shot(uint64_t t, const std::string& name)
{
    // The frame is read when the event runs and is kept under its name.
    k.At(t, [this, name] { mShots.emplace_back(name, k.Lcd().Frame()); });
}

bool AppRun::Run()
{
    kexsim::RunResult r = k.Run(MQX_template_list);
    // The demo never ends by itself: its tasks stay parked with their
    // framework when the run stops. The next run in this process replaces
    // the static service pointers; the services of each run are kept here
    // so that they stay owned rather than lost.
    static std::vector<const void*>* sParked = new std::vector<const void*>;
    // The four pointers are added on every run. The vector is reached only through a static
    // pointer and is never freed.
    sParked->insert(sParked->end(), {KexThing::Screen(), KexThing::MessageQueue(),
                                     KexThing::Presentation(), KexThing::TimerManager()});
    // Any other stop reason records a failure with the kernel's message and returns false.
    EXPECT_EQ(kexsim::Stop::TimeLimit, r.reason) << r.message;
    return r.reason == kexsim::Stop::TimeLimit;
}

const std::vector<uint32_t>& AppRun::Frame(const std::string& name) const
{
    // When two shots share a name, the earlier one is returned.
    for (const auto& s : mShots) {
        if (s.first == name) return s.second;
    }
    // The static empty frame keeps the returned reference valid when the name is unknown.
    static const std::vector<uint32_t> kNone;
    ADD_FAILURE() << "no screenshot named " << name;
    return kNone;
}

::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& frame,
                                         const std::string& name)
{
    // The reference path is KEX_GOLDEN_DIR/name.png, for example KEX_GOLDEN_DIR/c4_falling.png for
    // "c4_falling".
    return kextest::MatchesGolden(frame, kexsim::Display::kWidth, kexsim::Display::kHeight,
                                  std::string(KEX_GOLDEN_DIR) + "/" + name + ".png");
}

::testing::AssertionResult MatchesGoldenOf(const std::vector<uint32_t>& frame,
                                           const std::string& name)
{
    return kextest::MatchesGoldenOf(frame, kexsim::Display::kWidth, kexsim::Display::kHeight,
                                    std::string(KEX_GOLDEN_DIR) + "/" + name + ".png");
}

}  // namespace apptest

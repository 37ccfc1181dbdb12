// The touch device and the board's touch controller driver against the
// host board's touch controller model: pen states and the messages they
// send, raw readings and their inversion, scaling, waiting for a pen state,
// a full queue, and the touch and accelerometer tasks sharing the bus.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KexTestSupport.h"
#include "board/devices.h"
#include "board/kernel.h"
#include "touchdrv/KexI2c.h"
#include "touchdrv/TandroTouch.h"

namespace {

kexsim::Options Quiet()
{
    kexsim::Options o;
    o.echo_console = false;
    return o;
}

// The board's device with its state open to the test. The default panel
// model reads, after the driver's inversion, X = 200 + 7x and Y = 350 + 12y
// for the screen point (x, y); Identity() calibrates exactly that.
struct TestTouch : Tandro_K70_Touch {
    using Tandro_K70_Touch::mState;
    void Identity()
    {
        Calibration(200, 200 + 7 * 480, 350, 350 + 12 * 272);
    }
    void Calibration(KEXINT left, KEXINT right, KEXINT top, KEXINT bottom)
    {
        mState.RawXVals[0] = (KEXUSHORT)left;
        mState.RawXVals[2] = (KEXUSHORT)right;
        mState.RawYVals[0] = (KEXUSHORT)top;
        mState.RawYVals[1] = (KEXUSHORT)bottom;
        mState.ScreenWidth = 480;
        mState.ScreenHeight = 272;
        mState.LastMessage = PM_LBUTTONUP;
        mState.IsCalibrated = TRUE;
    }
    // Called right after each status read of the panel.
    std::function<void()> mAfterStatus;
    KEXBOOL DetectTouch() override
    {
        KEXBOOL Touched = Tandro_K70_Touch::DetectTouch();
        if (mAfterStatus) mAfterStatus();
        return Touched;
    }
};

struct Sent {
    KEXUSHORT type;
    int x, y;
    bool operator==(const Sent& o) const { return type == o.type && x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    const char* name = s.type == PM_LBUTTONDOWN ? "down" : s.type == PM_LBUTTONUP ? "up"
                     : s.type == PM_POINTER_MOVE ? "move" : "other";
    return os << name << "(" << s.x << "," << s.y << ")";
}

// Takes every pending message off the global queue.
std::vector<Sent> Drain()
{
    std::vector<Sent> out;
    while (KexQueueLength(gpKexMesgQueue) > 0) {
        KexMessage m;
        KexPopMessage(&m, gpKexMesgQueue, FALSE);
        EXPECT_EQ(nullptr, m.pTarget);
        EXPECT_EQ(nullptr, m.pSource);
        out.push_back({m.Type, m.Point.x, m.Point.y});
    }
    return out;
}

// Runs body as a task with the framework (queue, presentation manager) and
// a device calibrated with Identity().
void WithDevice(kexsim::Kernel& k, std::function<void(TestTouch&)> body)
{
    auto r = k.RunTask([&] {
        kextest::Framework fw;
        TestTouch touch;
        touch.Identity();
        body(touch);
    });
    ASSERT_TRUE(r.ok()) << r.message;
}

// One pen step followed by one poll.
struct Step {
    enum { Down, Move, Up } what;
    int x, y;
};

TEST(TouchPolling, PenStatesSendTheirMessages)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Sent> sent;
    };
    const KEXUSHORT D = PM_LBUTTONDOWN, M = PM_POINTER_MOVE, U = PM_LBUTTONUP;
    const Case cases[] = {
        {"one poll is enough for a press", {{Step::Down, 100, 60}}, {{D, 100, 60}}},
        {"holding still presses once and never moves",
         {{Step::Down, 100, 60}, {Step::Move, 100, 60}, {Step::Move, 100, 60}, {Step::Move, 100, 60}},
         {{D, 100, 60}}},
        {"2 pixels in X and in Y move nothing",
         {{Step::Down, 100, 60}, {Step::Move, 102, 62}, {Step::Move, 98, 58}},
         {{D, 100, 60}}},
        {"3 pixels in X move", {{Step::Down, 100, 60}, {Step::Move, 103, 61}}, {{D, 100, 60}, {M, 103, 61}}},
        {"3 pixels back in Y move", {{Step::Down, 100, 60}, {Step::Move, 99, 57}}, {{D, 100, 60}, {M, 99, 57}}},
        {"steps count from the last position sent",
         {{Step::Down, 100, 60}, {Step::Move, 102, 60}, {Step::Move, 104, 60}, {Step::Move, 105, 60}},
         {{D, 100, 60}, {M, 104, 60}}},
        {"a queued move is replaced by the next",
         {{Step::Down, 100, 60}, {Step::Move, 120, 60}, {Step::Move, 140, 70}},
         {{D, 100, 60}, {M, 140, 70}}},
        {"lifting releases at the last position sent, once",
         {{Step::Down, 100, 60}, {Step::Move, 110, 60}, {Step::Move, 112, 61}, {Step::Up, 0, 0},
          {Step::Up, 0, 0}},
         {{D, 100, 60}, {M, 110, 60}, {U, 110, 60}}},
        {"a second touch presses again",
         {{Step::Down, 10, 20}, {Step::Up, 0, 0}, {Step::Down, 400, 250}, {Step::Up, 0, 0}},
         {{D, 10, 20}, {U, 10, 20}, {D, 400, 250}, {U, 400, 250}}},
        {"corners of the screen", {{Step::Down, 0, 0}, {Step::Move, 479, 271}},
         {{D, 0, 0}, {M, 479, 271}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kexsim::Kernel k(Quiet());
        std::vector<Sent> sent;
        WithDevice(k, [&](TestTouch& touch) {
            for (const Step& s : c.steps) {
                if (s.what == Step::Down) k.Touch().PenDown(s.x, s.y);
                if (s.what == Step::Move) k.Touch().PenMove(s.x, s.y);
                if (s.what == Step::Up) k.Touch().PenUp();
                EXPECT_EQ(s.what != Step::Up, touch.Poll() != FALSE);
            }
            sent = Drain();
        });
        EXPECT_EQ(c.sent, sent);
    }
}

TEST(TouchPolling, ReadingsOutsideTheCalibratedRangePassUnclipped)
{
    kexsim::Kernel k(Quiet());
    std::vector<Sent> sent;
    WithDevice(k, [&](TestTouch& touch) {
        // Calibrated on the inner part of the panel only: raw 900 ... 2300
        // across, 1550 ... 2750 down.
        touch.Calibration(900, 2300, 1550, 2750);
        k.Touch().PenDown(0, 0);
        touch.Poll();
        k.Touch().PenMove(479, 271);
        touch.Poll();
        sent = Drain();
    });
    // (200 - 900) * 480 / 1400 = -240; (350 - 1550) * 272 / 1200 = -272;
    // (3553 - 900) * 480 / 1400 = 909; (3602 - 1550) * 272 / 1200 = 465.
    EXPECT_EQ(sent, (std::vector<Sent>{{PM_LBUTTONDOWN, -240, -272}, {PM_POINTER_MOVE, 909, 465}}));
}

TEST(TouchPolling, ScalingUsesTheTopAndLeftEdgePairs)
{
    struct Case {
        KEXUSHORT left, right, top, bottom;
        KEXINT rawX, rawY, x, y;
    };
    const Case cases[] = {
        {200, 3560, 350, 3614, 1880, 1982, 240, 136},       // middle
        {200, 3560, 350, 3614, 199, 349, 0, 0},             // truncation toward zero
        {200, 3560, 350, 3614, 0, 0, -28, -29},             // below the edges
        {3560, 200, 3614, 350, 200, 350, 480, 272},         // inverted axes
        {0xFFC4, 3300, 0xFF00, 3000, -60, -256, 0, 0},      // edges below raw 0
        {0xFFC4, 3300, 0xFF00, 3000, 1620, 1372, 240, 136}, // ... and the middle
        {500, 500, 700, 700, 1000, 1000, 0, 0},             // no span: 0
    };
    kexsim::Kernel k(Quiet());
    WithDevice(k, [&](TestTouch& touch) {
        for (const Case& c : cases) {
            touch.Calibration(c.left, c.right, c.top, c.bottom);
            // The bottom and right pairs play no part.
            touch.mState.RawXVals[1] = touch.mState.RawXVals[3] = 1;
            touch.mState.RawYVals[2] = touch.mState.RawYVals[3] = 1;
            EXPECT_EQ(c.x, touch.GetScaledXPos(c.rawX)) << "raw X " << c.rawX;
            EXPECT_EQ(c.y, touch.GetScaledYPos(c.rawY)) << "raw Y " << c.rawY;
        }
    });
}

TEST(TouchDriver, RawReadingsAreInvertedAgainst4000)
{
    struct Case {
        int raw;
        KEXINT inverted;
    };
    const Case cases[] = {{0, 4000}, {4000, 0}, {1234, 2766}, {4095, -95}};
    for (const Case& c : cases) {
        kexsim::Kernel k(Quiet());
        // A panel that reads c.raw on both axes wherever it is touched.
        kexsim::TouchPanel::Map map;
        map.offset_x = map.offset_y = c.raw;
        map.gain_x = map.gain_y = 0;
        k.Touch().SetMap(map);
        KEXINT ax = -1, ay = -1, ox = -1, oy = -1;
        KEXBOOL averaged = FALSE, single = FALSE;
        WithDevice(k, [&](TestTouch& touch) {
            k.Touch().PenDown(10, 10);
            averaged = touch.AverageSample(ax, ay);
            single = touch.OneTouchSample(ox, oy);
        });
        EXPECT_TRUE(averaged);
        EXPECT_TRUE(single);
        EXPECT_EQ(c.inverted, ax) << "raw " << c.raw;
        EXPECT_EQ(c.inverted, ay) << "raw " << c.raw;
        EXPECT_EQ(c.raw, ox);
        EXPECT_EQ(c.raw, oy);
    }
}

TEST(TouchDriver, NoTouchGivesNoSampleAndLeavesTheOutputs)
{
    kexsim::Kernel k(Quiet());
    WithDevice(k, [&](TestTouch& touch) {
        KEXUSHORT x = 77, y = 88;
        EXPECT_EQ(0, touch.GetPositionRaw(&x, &y));
        EXPECT_EQ(77, x);
        EXPECT_EQ(88, y);
        KEXINT ox = 5, oy = 6;
        EXPECT_FALSE(touch.OneTouchSample(ox, oy));
        EXPECT_EQ(5, ox);
        EXPECT_EQ(6, oy);
        EXPECT_FALSE(touch.Poll());
        EXPECT_EQ(0, KexQueueLength(gpKexMesgQueue));
    });
}

TEST(TouchDriver, AReleaseAfterTheStatusReadStillGivesTheCoordinates)
{
    kexsim::Kernel k(Quiet());
    WithDevice(k, [&](TestTouch& touch) {
        // A panel without the pen-down latch: the pen can be gone by the
        // time the position is read.
        kexsim::TouchPanel::Map Unlatched = k.Touch().map();
        Unlatched.hold_press = false;
        k.Touch().SetMap(Unlatched);
        k.Touch().PenDown(240, 100);
        touch.mAfterStatus = [&] { k.Touch().PenUp(); };
        KEXUSHORT x = 0, y = 0;
        EXPECT_EQ(1, touch.GetPositionRaw(&x, &y));
        uint16_t rx = 0, ry = 0;
        k.Touch().RawFor(240, 100, &rx, &ry);
        EXPECT_EQ(rx, x);
        EXPECT_EQ(ry, y);
        // A poll that finds the pen gone when it samples changes nothing.
        k.Touch().PenDown(240, 100);
        EXPECT_FALSE(touch.Poll());
        EXPECT_FALSE(touch.mState.PenDown);
        EXPECT_EQ(0, KexQueueLength(gpKexMesgQueue));
    });
}

TEST(TouchDriver, ConstructorGatesTheClocksAndKeepsOtherGates)
{
    kexsim::Kernel k(Quiet());
    uintptr_t scgc4 = 0, scgc5 = 0;
    auto r = k.RunTask([&] {
        // The LCD driver gated port F and more before the touch task runs.
        KexRegWrite(K70_SIM_SCGC5, 0x4001);
        KexRegWrite(K70_SIM_SCGC4, 0x10000000);
        KexTouchDevice* pTouch = CreateKexTouchDevice();
        scgc4 = KexRegRead(K70_SIM_SCGC4);
        scgc5 = KexRegRead(K70_SIM_SCGC5);
        EXPECT_TRUE(pTouch->Initialize());
        kexsim::TouchPanel::Map Unlatched = k.Touch().map();
        Unlatched.hold_press = false;
        k.Touch().SetMap(Unlatched);
        k.Touch().PenDown(5, 5);
        EXPECT_TRUE(pTouch->DetectTouch());
        k.Touch().PenUp();
        EXPECT_FALSE(pTouch->DetectTouch());
        delete pTouch;
    });
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(0x10000040u, scgc4);
    EXPECT_EQ(0x7E01u, scgc5);
}

TEST(TouchPolling, MessagesLostToAFullQueueAreSentByTheNextPoll)
{
    kexsim::Kernel k(Quiet());
    WithDevice(k, [&](TestTouch& touch) {
        KexMessage filler(PM_KEY);
        for (int i = 0; i < KEX_QUEUE_RECORDS; i++) {
            ASSERT_TRUE(KexThing::MessageQueue()->Push(&filler));
        }
        k.Touch().PenDown(50, 40);
        touch.Poll();
        EXPECT_EQ(KEX_QUEUE_RECORDS, KexQueueLength(gpKexMesgQueue));
        Drain();
        touch.Poll();
        EXPECT_EQ(Drain(), (std::vector<Sent>{{PM_LBUTTONDOWN, 50, 40}}));

        for (int i = 0; i < KEX_QUEUE_RECORDS; i++) {
            KexThing::MessageQueue()->Push(&filler);
        }
        k.Touch().PenUp();
        touch.Poll();
        Drain();
        touch.Poll();
        touch.Poll();
        EXPECT_EQ(Drain(), (std::vector<Sent>{{PM_LBUTTONUP, 50, 40}}));
    });
}

// WaitForTouchState polls every 50 ms and returns after the second poll in
// a row that sees the wanted state: a touch seen by one poll only is no
// touch, and a short lift is no release. While it waits for a lift it reads
// the position of each press it sees (so that a controller holding a press
// lets it go), which takes a few ms of bus time.
TEST(TouchWait, TheStateMustHoldForTwoPolls)
{
    struct Case {
        const char* name;
        KEXBOOL wanted;
        std::vector<std::pair<uint64_t, bool>> pen;  // at ms: down (true) or up
        uint64_t earliest, latest;                   // return time, ms
    };
    const Case cases[] = {
        {"already released", FALSE, {}, 50, 52},
        {"a touch seen by one poll is ignored", TRUE, {{30, true}, {80, false}, {220, true}}, 300, 303},
        {"a touch held over two polls", TRUE, {{30, true}}, 100, 102},
        {"a lift seen by one poll is ignored", FALSE,
         {{0, true}, {130, false}, {170, true}, {330, false}}, 400, 420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kexsim::Kernel k(Quiet());
        // A panel without the pen-down latch, so that brief touches reach
        // the status register as they are.
        kexsim::TouchPanel::Map Unlatched = k.Touch().map();
        Unlatched.hold_press = false;
        k.Touch().SetMap(Unlatched);
        for (const auto& p : c.pen) {
            bool down = p.second;
            if (p.first == 0) {
                k.Touch().PenDown(100, 100);
                continue;
            }
            k.At(p.first, [&k, down] {
                if (down) {
                    k.Touch().PenDown(100, 100);
                } else {
                    k.Touch().PenUp();
                }
            });
        }
        uint64_t returned = 0;
        WithDevice(k, [&](TestTouch& touch) {
            touch.WaitForTouchState(c.wanted);
            returned = k.NowMs();
        });
        EXPECT_GE(returned, c.earliest);
        EXPECT_LE(returned, c.latest);
    }
}

// The touch task polls the panel every 50 ms while the accelerometer task
// reads its six output registers: the bus lock keeps every transaction
// whole, although the bus time gives the touch task many chances to cut in.
TEST(TouchBus, TouchAndAccelerometerNeverInterleave)
{
    kexsim::Options o = Quiet();
    o.time_limit_ms = 2000;
    kexsim::Kernel k(o);
    k.Touch().PenDown(200, 100);
    static int polls, samples;
    polls = samples = 0;
    k.I2c().Record(true);
    auto r = k.RunTasks({
        {"KexTouch", 9, [] {
             kextest::Framework fw;
             TestTouch touch;
             touch.Identity();
             for (;;) {
                 _time_delay(KEX_TOUCH_POLL_MS);
                 touch.Poll();
                 polls++;
                 // Keep the queue from filling: nobody pops it here.
                 Drain();
             }
         }},
        {"Accelerometer", 12, [] {
             _time_delay(10);
             KexI2c_WriteByte(0x1D, 0x2A, 0x01);
             for (;;) {
                 unsigned char v[6];
                 KexI2c_Read(0x1D, 0x01, v, 6);
                 samples++;
             }
         }},
    });
    EXPECT_EQ(kexsim::Stop::TimeLimit, r.reason) << r.message;
    EXPECT_GE(polls, 30);
    EXPECT_GT(samples, 500);
    EXPECT_EQ(k.I2c().Collisions(), std::vector<std::string>());
    // Both tasks really alternated on the bus.
    int switches = 0;
    std::string owner;
    for (const std::string& p : k.I2c().Phases()) {
        std::string task = p.substr(0, p.find(' '));
        if (p.find(" address ") != std::string::npos && task != owner) {
            switches++;
            owner = task;
        }
    }
    EXPECT_GT(switches, 60);
}

}  // namespace

// Calibration through the whole system on the host board: the GUI task with
// the LCD driver, the touch task with the board's driver, the resources of
// the built resources.kxr, and kexsim's automatic calibration finger, which
// finds each target on the LCD image. Afterwards taps all over the screen
// must arrive within two pixels of where they were aimed, for panels whose
// raw axes are offset, scaled and inverted in different ways. The
// calibration window is kept as golden screenshots, one per prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/kex.h"
#include "resources/KexFile.h"
#include "sim/devices.h"
#include "sim/frontend/session.h"
#include "sim/kernel.h"
#include "tools/common/KexImageIo.h"
#include "touchdrv/KexTouchDevice.h"

namespace {

// The loader reads through IsOpen, Read and Seek only; this file serves
// them from the host's disk.
class HostFile : public KexFile {
public:
    explicit HostFile(const char* pPath) : mpHost(std::fopen(pPath, "rb")) {}
    ~HostFile() override { Close(); }
    void Close() override
    {
        if (mpHost) {
            std::fclose(mpHost);
            mpHost = nullptr;
        }
    }
    KEXBOOL IsOpen() override { return mpHost != nullptr; }
    KEXUINT Read(void* pBuffer, KEXUINT Size) override
    {
        return static_cast<KEXUINT>(std::fread(pBuffer, 1, Size, mpHost));
    }
    KEXBOOL Seek(KEXINT Offset, KEXUINT Start) override
    {
        int Origin = (Start & KEX_SEEK_CURRENT) ? SEEK_CUR : (Start & KEX_SEEK_END) ? SEEK_END : SEEK_SET;
        return std::fseek(mpHost, Offset, Origin) == 0;
    }

private:
    std::FILE* mpHost;
};

struct Sent {
    KEXUSHORT type;
    int x, y;
};

// What the application hook of this test does and saw.
struct Session {
    int taps = 0;              // pen-ups to wait for after calibration
    bool loaded = false;
    std::vector<Sent> sent;    // pointer messages after calibration
    TOUCH_STATE state{};       // the device's state once calibrated
    uint32_t client = 0, blue = 0, white = 0;  // the prompt's background colours
};
Session* gRun = nullptr;

}  // namespace

// The application hook: loads the resources as the demo does, waits while
// the touch task calibrates, then takes the pointer messages off the queue
// until the expected taps are in and ends the system.
void KexAppInitialize(KexPresentationManager* pPresentation)
{
    HostFile File(KEX_RESOURCE_FILE);
    if (File.IsOpen() && KexResourceManager::LoadResourceFile(&File, FALSE)) {
        KexResourceManager::InstallResourcesFromTable(KexResourceManager::GetResourceTable(0), FALSE);
        gRun->loaded = true;
    }
    gRun->client = KexResourceManager::GetColor(CID_CLIENT) & 0xFFFFFFu;
    gRun->blue = KexResourceManager::GetColor(CID_LIGHTBLUE) & 0xFFFFFFu;
    gRun->white = KexResourceManager::GetColor(CID_WHITE) & 0xFFFFFFu;
    KexInputDevice::ReadyInputDevices();
    gRun->state = static_cast<KexTouchDevice*>(KexThing::TouchDevice())->State();
    int ups = 0;
    while (ups < gRun->taps) {
        KexMessage m;
        KexThing::MessageQueue()->Pop(&m);
        if (m.Type == PM_LBUTTONDOWN || m.Type == PM_POINTER_MOVE || m.Type == PM_LBUTTONUP) {
            gRun->sent.push_back({m.Type, m.Point.x, m.Point.y});
            ups += m.Type == PM_LBUTTONUP;
        }
    }
    KexMessage Exit(pPresentation, PM_EXIT);
    Exit.pSource = reinterpret_cast<KexThing*>(gRun);  // anyone but the manager
    Exit.Param = 0;
    KexThing::MessageQueue()->Push(&Exit);
}

namespace {

TASK_TEMPLATE_STRUCT gTasks[] = {
    {1, KexTaskMain, 8192, 9, "KexTask", MQX_AUTO_START_TASK, 0, 0},
    {0, nullptr, 0, 0, nullptr, 0, 0, 0},
};

kexsim::Options Quiet()
{
    kexsim::Options o;
    o.echo_console = false;
    o.time_limit_ms = 120000;
    return o;
}

bool Calibrated()
{
    KexInputDevice* p = KexThing::TouchDevice();
    return p && static_cast<KexTouchDevice*>(p)->IsCalibrated();
}

// Calls then() from an event once calibration is over.
void WhenCalibrated(kexsim::Kernel& k, std::function<void()> then)
{
    k.At(k.NowMs() + 50, [&k, then] {
        if (Calibrated()) {
            then();
        } else {
            WhenCalibrated(k, then);
        }
    });
}

struct Point {
    int x, y;
};

TEST(Calibration, TapsLandWithinTwoPixelsAllOverTheScreen)
{
    struct Panel {
        const char* name;
        double offset_x, gain_x;
        bool invert_x;
        double offset_y, gain_y;
        bool invert_y;
        int noise;
    };
    const Panel panels[] = {
        {"both axes inverted", 447, 7.0, true, 398, 12.0, true, 0},
        {"straight axes with noise", 300, 6.5, false, 250, 11.0, false, 2},
        {"X inverted, Y straight", 100, 8.0, true, 500, 12.5, false, 0},
        {"left edge extrapolated below raw 0", 800, 6.8, true, 398, 12.0, true, 0},
    };
    const int xs[] = {0, 2, 15, 100, 240, 380, 464, 477, 479};
    const int ys[] = {0, 3, 15, 90, 136, 200, 256, 268, 271};
    std::vector<Point> aims;
    for (int y : ys) {
        for (int x : xs) aims.push_back({x, y});
    }

    for (const Panel& p : panels) {
        SCOPED_TRACE(p.name);
        kexsim::Kernel k(Quiet());
        kexsim::TouchPanel::Map map;
        map.offset_x = p.offset_x;
        map.gain_x = p.gain_x;
        map.invert_x = p.invert_x;
        map.offset_y = p.offset_y;
        map.gain_y = p.gain_y;
        map.invert_y = p.invert_y;
        map.noise = p.noise;
        k.Touch().SetMap(map);

        Session run;
        run.taps = static_cast<int>(aims.size());
        gRun = &run;
        KexThing::SetTouchDevice(nullptr);  // the device of an earlier run
        kexsim::StartAutoCalibrate(k);
        WhenCalibrated(k, [&k, &aims] {
            uint64_t t = k.NowMs() + 200;
            for (const Point& a : aims) {
                k.At(t, [&k, a] { k.Touch().PenDown(a.x, a.y); });
                k.At(t + 120, [&k] { k.Touch().PenUp(); });
                t += 250;
            }
        });
        auto r = k.Run(gTasks);
        gRun = nullptr;
        ASSERT_EQ(kexsim::Stop::Exit, r.reason) << r.message;
        ASSERT_TRUE(run.loaded) << KEX_RESOURCE_FILE;
        EXPECT_TRUE(run.state.IsCalibrated);
        EXPECT_EQ(480, run.state.ScreenWidth);
        EXPECT_EQ(272, run.state.ScreenHeight);

        // Each tap: one press where it was aimed, no moves, one release at
        // the same place.
        ASSERT_EQ(aims.size() * 2, run.sent.size());
        for (size_t i = 0; i < aims.size(); i++) {
            const Sent& down = run.sent[2 * i];
            const Sent& up = run.sent[2 * i + 1];
            const Point& a = aims[i];
            SCOPED_TRACE("aimed at (" + std::to_string(a.x) + "," + std::to_string(a.y) + ")");
            EXPECT_EQ(PM_LBUTTONDOWN, down.type);
            EXPECT_EQ(PM_LBUTTONUP, up.type);
            EXPECT_NEAR(a.x, down.x, 2);
            EXPECT_NEAR(a.y, down.y, 2);
            EXPECT_EQ(down.x, up.x);
            EXPECT_EQ(down.y, up.y);
        }
    }
}

// ---- golden screenshots -------------------------------------------------------

std::vector<uint32_t> Opaque(std::vector<uint32_t> frame)
{
    for (uint32_t& px : frame) px |= 0xFF000000u;
    return frame;
}

void ExpectGolden(const std::string& name, const std::vector<uint32_t>& pixels)
{
    const std::string path = std::string(KEX_GOLDEN_DIR) + "/" + name + ".png";
    const std::string err = std::string(KEX_GOLDEN_DIR) + "/" + name + "_err.png";
    const char* update = std::getenv("KEX_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        kexhost::WritePng(path, 480, 272, pixels);
        std::remove(err.c_str());
        return;
    }
    std::vector<uint32_t> golden;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        kexhost::RgbaImage png = kexhost::ReadPng(path);
        if (png.Width == 480 && png.Height == 272) {
            for (size_t i = 0; i < png.Rgba.size(); i += 4) {
                golden.push_back(uint32_t(png.Rgba[i + 3]) << 24 | uint32_t(png.Rgba[i]) << 16 |
                                 uint32_t(png.Rgba[i + 1]) << 8 | png.Rgba[i + 2]);
            }
        }
    }
    size_t differ = 0;
    if (golden.size() == pixels.size()) {
        for (size_t i = 0; i < pixels.size(); i++) differ += golden[i] != pixels[i];
    }
    if (golden.size() != pixels.size() || differ) {
        kexhost::WritePng(err, 480, 272, pixels);
        ADD_FAILURE() << name << ": "
                      << (golden.empty() ? std::string("no reference") : std::to_string(differ) + " pixels differ")
                      << "; see " << err;
    } else {
        std::remove(err.c_str());
    }
}

// Watches the LCD every 10 ms: keeps the first image that shows the target
// in each corner, and the colour of the prompt's background all along.
struct Watcher {
    kexsim::Kernel* k = nullptr;
    std::vector<std::vector<uint32_t>> shots = std::vector<std::vector<uint32_t>>(4);
    std::vector<uint32_t> backgrounds;  // a blank spot of the text box, per look
    void Look()
    {
        std::vector<uint32_t> frame = k->Lcd().Frame();
        int corner = -1, x = 0, y = 0;
        if (kexsim::FindCalibrationTarget(frame, &corner, &x, &y) && shots[corner].empty()) {
            shots[corner] = Opaque(frame);
        }
        // The window is centred: (139, 75) ... (340, 195); its text box
        // starts 6 pixels in and 36 down, and two lines of prompt leave its
        // lower part blank.
        uint32_t bg = frame[(75 + 100) * 480 + 139 + 20] & 0xFFFFFFu;
        if (backgrounds.empty() || backgrounds.back() != bg) backgrounds.push_back(bg);
    }
};

TEST(Calibration, WindowShowsEachPromptWithItsTarget)
{
    kexsim::Kernel k(Quiet());
    Session run;
    gRun = &run;
    KexThing::SetTouchDevice(nullptr);  // the device of an earlier run
    auto watcher = std::make_shared<Watcher>();
    watcher->k = &k;
    std::function<void()> look;
    look = [&k, watcher, &look] {
        watcher->Look();
        if (!Calibrated()) k.At(k.NowMs() + 10, look);
    };
    k.At(5, look);
    kexsim::StartAutoCalibrate(k);
    auto r = k.Run(gTasks);
    gRun = nullptr;
    ASSERT_EQ(kexsim::Stop::Exit, r.reason) << r.message;
    ASSERT_TRUE(run.loaded) << KEX_RESOURCE_FILE;

    const char* names[] = {"calibrate_upper_left", "calibrate_upper_right", "calibrate_lower_right",
                           "calibrate_lower_left"};
    for (int c = 0; c < 4; c++) {
        ASSERT_FALSE(watcher->shots[c].empty()) << names[c];
        ExpectGolden(names[c], watcher->shots[c]);
    }
    // The first prompt shows on the text box's own background; each new
    // one flashes once in light blue and settles on white; then the window
    // goes.
    const uint32_t screen = watcher->backgrounds.front();
    const uint32_t blue = run.blue, white = run.white;
    EXPECT_EQ(watcher->backgrounds, (std::vector<uint32_t>{screen, run.client, blue, white, blue,
                                                           white, blue, white, screen}));
}

}  // namespace

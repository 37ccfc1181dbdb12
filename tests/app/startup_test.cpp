// Power-up: the SD card task's mount and unmount sequences with their
// console texts, the start-up hook waiting for the card, and the
// accelerometer task's samples.
#include <cstdlib>
#include <string>

#include "AppHarness.h"
#include "gui_files/kex_app.h"
#include "gui_files/resources_ids.h"
#include "gui_files/sensor_data.h"
#include "widgets/KexTextBox.h"

using namespace apptest;

namespace {

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

}  // namespace

// With a card in the slot (with or without a partition table) the first poll
// mounts it, the resources load and the title screen is the only screen.
TEST(Startup, CardAtPowerUpMountsAndShowsTheTitle)
{
    for (bool partitioned : {true, false}) {
        SCOPED_TRACE(partitioned ? "partition table" : "whole card");
        AppRun run(kTitleUp + 100);
        run.kernel().Card().SetPartitioned(partitioned);
        std::vector<Screen> screens;
        KexThing* pTitle = nullptr;
        bool haveBackground = false;
        run.At(kTitleUp, [&] {
            screens = Screens();
            pTitle = FindScreen(Screen::Title);
            haveBackground = KexResourceManager::GetBitmap(BID_BACKGROUND) != nullptr;
        });
        run.Shot(kTitleUp, "title");
        ASSERT_TRUE(run.Run());
        EXPECT_EQ("Starting Accelerometer Task\nSD card installed to a:\n", run.Console());
        EXPECT_EQ(std::vector<Screen>{Screen::Title}, screens);
        EXPECT_TRUE(haveBackground);
        ASSERT_NE(nullptr, pTitle);
        EXPECT_TRUE(MatchesGolden(run.Frame("title"), "title"));
    }
}

// Without a card nothing is mounted: the screen says so and what to do, and
// the GUI keeps waiting; a card put in later is mounted and start-up goes
// on to the title screen.
TEST(Startup, WithoutACardTheGuiWaitsForOne)
{
    const uint64_t inserted = 4000;
    AppRun run(inserted + kTitleUp + 100, false);
    std::vector<Screen> before, after;
    std::string consoleBefore;
    run.At(inserted - 10, [&] {
        before = Screens();
        consoleBefore = run.kernel().Console();
    });
    run.Shot(inserted - 10, "notice");
    run.CardIn(inserted);
    run.At(inserted + kTitleUp, [&] { after = Screens(); });
    ASSERT_TRUE(run.Run());
    const std::string waits =
        "Starting Accelerometer Task\nno SD card in the slot; the demo waits for a card with "
        "resources.kxr\n";
    EXPECT_EQ(waits, consoleBefore);
    EXPECT_EQ(std::vector<Screen>{Screen::Other}, before) << "the notice";
    EXPECT_TRUE(MatchesGolden(run.Frame("notice"), "notice_no_card"));
    EXPECT_EQ(waits + "SD card installed to a:\n", run.Console());
    EXPECT_EQ(std::vector<Screen>{Screen::Title}, after);
}

// Pulling the card unmounts it, putting it back mounts it again; the loaded
// images stay, so the title screen looks the same.
TEST(Startup, PullingAndReinsertingTheCard)
{
    const uint64_t out = kTitleUp + 200, in = kTitleUp + 1200;
    AppRun run(in + 1000);
    std::string afterOut;
    run.CardOut(out);
    run.At(out + 500, [&] { afterOut = run.kernel().Console(); });
    run.CardIn(in);
    run.Shot(in + 900, "after");
    ASSERT_TRUE(run.Run());
    EXPECT_EQ("Starting Accelerometer Task\nSD card installed to a:\nSD card uninstalled.\n",
              afterOut);
    EXPECT_EQ("Starting Accelerometer Task\nSD card installed to a:\nSD card uninstalled.\n"
              "SD card installed to a:\n",
              run.Console());
    EXPECT_TRUE(MatchesGolden(run.Frame("after"), "title"));
}

// A card without a loadable resources.kxr (no FAT file system, no file, a
// file the loader refuses) is reported with the reason on the console and
// on the screen, in the built-in font, with what the player can do: put in
// a card that holds the file. Once such a card is in, the demo starts: the
// calibration, then the title screen with the file's pictures.
TEST(Startup, WithoutALoadableResourceFileTheScreenSaysWhyUntilACardHasIt)
{
    const std::string empty = std::string(KEX_TEST_OUT_DIR) + "/card-empty";
    const std::string damaged = std::string(KEX_TEST_OUT_DIR) + "/card-damaged";
    ASSERT_EQ(0, std::system(("mkdir -p '" + empty + "' '" + damaged + "' && rm -f '" + empty +
                              "/resources.kxr' && printf 'KXR?not a resource file' > '" +
                              damaged + "/resources.kxr'")
                                 .c_str()));
    const struct {
        const char* name;
        std::string folder;
        const char* console;
        const char* golden;
    } cases[] = {
        {"no file system", std::string(KEX_SDCARD_DIR) + "/no-such-folder",
         "NOT A DOS DISK! You must format to continue.\nSD card installed to a:\n"
         "resources.kxr: cannot open: not a DOS disk\n",
         "notice_not_a_dos_disk"},
        {"no resource file", empty,
         "SD card installed to a:\nresources.kxr: cannot open: file not found\n",
         "notice_no_file"},
        {"damaged resource file", damaged,
         "SD card installed to a:\nresources.kxr: not a resource file of version 0x0201 at "
         "offset 12 in file header",
         "notice_damaged_file"},
    };
    const uint64_t swapped = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppRun run(swapped + kTitleUp + 500, false);
        run.kernel().Card().Insert(c.folder);
        bool loadedBefore = true, loadedAfter = false;
        std::vector<Screen> before, after;
        run.Shot(2000, "notice");
        run.At(2000, [&] {
            loadedBefore = KexResourceManager::GetBitmap(BID_BACKGROUND) != nullptr;
            before = Screens();
        });
        run.CardOut(swapped - 500);
        run.At(swapped, [&] { run.kernel().Card().Insert(KEX_SDCARD_DIR); });
        run.At(swapped + kTitleUp, [&] {
            loadedAfter = KexResourceManager::GetBitmap(BID_BACKGROUND) != nullptr;
            after = Screens();
        });
        run.Shot(swapped + kTitleUp, "title");
        ASSERT_TRUE(run.Run());
        EXPECT_NE(std::string::npos, run.Console().find(c.console)) << run.Console();
        EXPECT_FALSE(loadedBefore);
        EXPECT_EQ(std::vector<Screen>{Screen::Other}, before) << "the notice";
        EXPECT_TRUE(MatchesGolden(run.Frame("notice"), c.golden));
        EXPECT_TRUE(loadedAfter);
        EXPECT_EQ(std::vector<Screen>{Screen::Title}, after);
        EXPECT_TRUE(MatchesGolden(run.Frame("title"), "title"));
    }
}

// A heap too small for the resource file is not the card's fault: the
// notice says that memory is short and does not ask for another card.
TEST(Startup, AResourceFileTheHeapCannotHoldIsNotBlamedOnTheCard)
{
    AppRun run(3000, true, true, 2000000);
    std::string notice;
    run.At(2500, [&] {
        for (KexThing* pTop = KexThing::Presentation()->First(); pTop; pTop = pTop->Next())
        for (KexThing* p = pTop->First(); p; p = p->Next()) {
            if (p->Type() != OBJ_TEXT_BOX) continue;
            KexTextBox* pBox = static_cast<KexTextBox*>(p);
            for (KEXINT l = 0; l < pBox->TotalLines(); l++) {
                KEXINT Len = 0;
                const KEXCHAR* pLine = pBox->GetLineStart(l, &Len);
                for (KEXINT i = 0; pLine && i < Len; i++) notice += (char)pLine[i];
            }
        }
    });
    ASSERT_TRUE(run.Run());
    EXPECT_NE(std::string::npos, run.Console().find("resources.kxr: out of memory")) << run.Console();
    EXPECT_NE(std::string::npos, notice.find("enough memory for it")) << notice;
    EXPECT_NE(std::string::npos, notice.find("card is not at fault")) << notice;
    EXPECT_EQ(std::string::npos, notice.find("Put in a card")) << notice;
}

// A touch before the first calibration target appears (a finger on the
// panel at power-up) does not stop start-up: the wait for its lift ends, the
// calibration window shows and the title screen follows.
TEST(Startup, ATouchBeforeTheFirstTargetDoesNotStopStartUp)
{
    AppRun run(kTitleUp + 1000);
    run.Tap(200, 240, 136, 60);
    std::vector<Screen> early, later;
    run.At(3000, [&] { early = Screens(); });
    run.At(kTitleUp + 900, [&] { later = Screens(); });
    ASSERT_TRUE(run.Run());
    EXPECT_FALSE(early.empty()) << "the calibration window is up";
    EXPECT_EQ(std::vector<Screen>{Screen::Title}, later);
}

// The accelerometer task samples the device every 300 ms once its 2 s wait is
// over: a flat board reads 0, 0, +16384; axes are signed (0x80 0x00 reads
// -32768); with print_accel set each sample is one console line.
TEST(Accelerometer, SamplesAreSignedWholeAndPrintedOnRequest)
{
    AppRun run(4000);
    SENSOR_DATA early{1, 1, 1, 1}, flat{}, raw{};
    run.At(1900, [&] { early = Sensor.Read(); });
    run.At(2500, [&] { flat = Sensor.Read(); });
    run.At(2600, [&] { run.kernel().Accel().SetRaw(-32768, 1234, -5); });
    run.At(3000, [&] {
        raw = Sensor.Read();
        print_accel = 1;
    });
    run.At(3650, [&] { print_accel = 0; });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(0, early.accel_x + early.accel_y + early.accel_z) << "sampled before the wait";
    EXPECT_NEAR(0, flat.accel_x, 8);
    EXPECT_NEAR(0, flat.accel_y, 8);
    EXPECT_NEAR(16384, flat.accel_z, 8);
    EXPECT_EQ(-32768, raw.accel_x);
    EXPECT_EQ(1234, raw.accel_y);
    EXPECT_EQ(-5, raw.accel_z);
    EXPECT_EQ(2, Count(run.Console(), "-32768   1234   -5\n"));
}

// A card pulled again while it settles cannot be opened: the SD card task
// reports it and carries on, so the card put back later is mounted and
// start-up goes on to the title screen.
TEST(Startup, ACardGoneWhileSettlingIsMountedWhenItComesBack)
{
    AppRun run(2000 + kTitleUp, false);
    run.CardIn(1000);
    run.CardOut(1100);
    run.CardIn(2000);
    std::vector<Screen> screens;
    run.At(2000 + kTitleUp - 100, [&] { screens = Screens(); });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ("Starting Accelerometer Task\nno SD card in the slot; the demo waits for a card "
              "with resources.kxr\nUnable to open SD card device.\nSD card installed to a:\n",
              run.Console());
    EXPECT_EQ(std::vector<Screen>{Screen::Title}, screens);
}

// The resource file is closed as soon as it is loaded: a card pulled while
// the touch screen is being calibrated unmounts cleanly, and a card put back
// is mounted again.
TEST(Startup, ACardPulledDuringCalibrationUnmountsAndComesBack)
{
    AppRun run(kTitleUp + 2000);
    run.CardOut(1500);
    run.CardIn(3000);
    std::vector<Screen> screens;
    run.At(kTitleUp + 1900, [&] { screens = Screens(); });
    ASSERT_TRUE(run.Run());
    EXPECT_EQ("Starting Accelerometer Task\nSD card installed to a:\nSD card uninstalled.\n"
              "SD card installed to a:\n",
              run.Console());
    EXPECT_EQ(std::vector<Screen>{Screen::Title}, screens);
}

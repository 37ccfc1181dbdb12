// kexsim itself with the application linked in: a headless run of the tour
// script with the automatic calibration finger ends normally, prints the SD
// card's mount text and writes the screens the scenario tests know; scripts
// play each game to each of its endings; recordings, the monkey and the
// gallery without its resource file.
#include <gif_lib.h>

#include <cstdio>
#include <string>

#include "AppHarness.h"
#include "board/frontend/gif.h"
#include "board/frontend/png_file.h"
#include "board/frontend/session.h"
#include "board/status.h"

// What the demo tells the monkey (board/demo_probe.cpp).
const kexsim::ProgramProbe* DemoProbe();

using namespace apptest;

namespace {

struct Outcome {
    int status = -1;
    std::string text;  // standard output and error
};

// Runs kexsim headless with the given options (shell words).
Outcome Kexsim(const std::string& options)
{
    Outcome o;
    std::string command = std::string("'") + KEXSIM_PATH + "' --headless " + options + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return o;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) o.text += buf;
    int status = pclose(p);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

std::string Folder(const std::string& name)
{
    const std::string out = std::string(KEX_TEST_OUT_DIR) + "/" + name;
    std::system(("rm -rf '" + out + "' && mkdir -p '" + out + "'").c_str());
    return out;
}

// golden_of_another: the picture is another comparison's, only read here.
::testing::AssertionResult ShotMatches(const std::string& file, const std::string& golden,
                                       bool golden_of_another = false)
{
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    std::string error;
    if (!kexsim::ReadPng(file, &frame, &w, &h, &error)) {
        return ::testing::AssertionFailure() << error;
    }
    return golden_of_another ? MatchesGoldenOf(frame, golden) : MatchesGolden(frame, golden);
}

}  // namespace

TEST(Kexsim, TourScriptRunsHeadless)
{
    const std::string out = Folder("tour");
    Outcome o = Kexsim(std::string("--auto-calibrate --quiet --sdcard '") + KEX_SDCARD_DIR +
                       "' --script '" + KEX_SCRIPT_DIR + "/tour.kexsim' --screenshot-dir '" + out +
                       "'");
    EXPECT_EQ(0, o.status);
    EXPECT_EQ("", o.text);

    const struct {
        const char* shot;
        const char* golden;
    } shots[] = {{"title", "title"},
                 {"ttt", "ttt_answered"},
                 {"c4", "c4_answered"},
                 {"tilt", "tilt_ready"}};
    for (const auto& s : shots) {
        EXPECT_TRUE(ShotMatches(out + "/" + s.shot + ".png", s.golden)) << s.shot;
    }
}

// --help lists every option among the others, the gallery and the
// recording included, and ends with exit status 0.
TEST(Kexsim, HelpListsTheOptions)
{
    Outcome o = Kexsim("--help");
    EXPECT_EQ(0, o.status);
    for (const char* option : {"--gallery", "--gif FILE", "--monkey SEED", "--accel-noise N",
                               "--noise-seed S", "--sdcard DIR"}) {
        EXPECT_NE(std::string::npos, o.text.find(std::string("  ") + option)) << option;
    }
    EXPECT_LT(o.text.find("--gallery"), o.text.find("--help")) << "listed with the others";
}

// Each game played to each of its endings by a script, as a player does:
// tic-tac-toe and Connect Four for one and two players (a Connect Four draw,
// and a four made with the 49th token, which wins), and the tilt maze won
// and lost by steering with single-axis tilts of a few degrees on a sensor
// with its usual noise.
TEST(Kexsim, ScriptsPlayEachGameToEachEnding)
{
    const char* const endings[] = {
        "ttt_1p_lost",     "ttt_1p_draw",       "ttt_2p_x_wins",
        "ttt_2p_o_wins",   "ttt_2p_draw",       "c4_1p_lost",
        "c4_2p_blue_wins", "c4_2p_draw",        "c4_2p_last_token_wins",
        "tilt_won",        "tilt_lost",
    };
    const std::string out = Folder("endings");
    for (const char* name : endings) {
        SCOPED_TRACE(name);
        Outcome o = Kexsim(std::string("--auto-calibrate --quiet --sdcard '") + KEX_SDCARD_DIR +
                           "' --script '" + KEX_SCRIPT_DIR + "/endings/" + name +
                           ".kexsim' --screenshot-dir '" + out + "'");
        EXPECT_EQ(0, o.status) << o.text;
        EXPECT_TRUE(ShotMatches(out + "/" + name + ".png", std::string("endings/") + name));
    }
}

// Calibration by hand, as a script: corner sets that would leave the panel
// unusable (the fourth corner on the first target, the corners in mirror
// order, the first target missed by 45 pixels) are refused with a message
// that says so, and so is a good set whose check touch in the middle misses;
// each time calibration starts again at the upper-left corner. A good set
// and check lead to the title screen, where a tap lands on its button.
TEST(Kexsim, CalibrationRefusesUnusableCornersAndChecksTheMiddle)
{
    const std::string out = Folder("calibration");
    Outcome o = Kexsim(std::string("--quiet --sdcard '") + KEX_SDCARD_DIR + "' --script '" +
                       KEX_SCRIPT_DIR + "/calibration/refusals.kexsim' --screenshot-dir '" + out +
                       "'");
    EXPECT_EQ(0, o.status) << o.text;
    for (const char* shot : {"refused_fourth_on_first", "check_target", "check_missed"}) {
        EXPECT_TRUE(ShotMatches(out + "/" + shot + ".png", std::string("calibration/") + shot))
            << shot;
    }
    // Each refused corner set leaves the same screen: its message and the first
    // corner again.
    for (const char* shot : {"refused_mirror_order", "refused_first_missed"}) {
        EXPECT_TRUE(ShotMatches(out + "/" + shot + ".png", "calibration/refused_fourth_on_first", true))
            << shot;
    }
    EXPECT_TRUE(ShotMatches(out + "/title.png", "title"));
    EXPECT_TRUE(ShotMatches(out + "/ttt.png", "ttt_fresh"));
}

// Every screen in both languages: the tour, each game's endings and the
// screens the tour does not reach (a calibration prompt, the about screen,
// the tilt maze's GO), started in English and with --language de. The
// title screen's language key switches the shown screen at once, and the
// games opened after it keep the choice.
TEST(Kexsim, EveryScreenInEnglishAndGerman)
{
    const char* const endings[] = {
        "ttt_1p_lost", "ttt_1p_draw", "ttt_2p_x_wins", "ttt_2p_o_wins", "ttt_2p_draw", "c4_1p_lost",
        "c4_2p_blue_wins", "c4_2p_draw", "c4_2p_last_token_wins", "tilt_won", "tilt_lost",
    };
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        const std::string lang = german ? " --language de" : "";
        const std::string prefix = german ? "de/" : "";
        const std::string other = german ? "" : "de/";
        const std::string out = Folder(german ? "german" : "english");
        const std::string common = std::string("--auto-calibrate --quiet --sdcard '") +
                                   KEX_SDCARD_DIR + "' --screenshot-dir '" + out + "'" + lang;

        Outcome tour = Kexsim(common + " --script '" + KEX_SCRIPT_DIR + "/tour.kexsim'");
        EXPECT_EQ(0, tour.status) << tour.text;
        const struct {
            const char* shot;
            const char* golden;
        } shots[] = {{"title", "title"}, {"ttt", "ttt_answered"}, {"c4", "c4_answered"},
                     {"tilt", "tilt_ready"}};
        for (const auto& s : shots) {
            EXPECT_TRUE(ShotMatches(out + "/" + s.shot + ".png", prefix + s.golden)) << s.shot;
        }

        Outcome more = Kexsim(common + " --script '" + KEX_SCRIPT_DIR + "/screens.kexsim'");
        EXPECT_EQ(0, more.status) << more.text;
        for (const char* shot : {"calibration_prompt", "about", "tilt_go"}) {
            EXPECT_TRUE(ShotMatches(out + "/" + shot + ".png", prefix + "screens/" + shot)) << shot;
        }
        EXPECT_TRUE(ShotMatches(out + "/title_switched.png", other + "title"));
        EXPECT_TRUE(ShotMatches(out + "/ttt_switched.png", other + "ttt_fresh"));

        if (!german) continue;  // the English endings are checked above
        for (const char* name : endings) {
            SCOPED_TRACE(name);
            Outcome o = Kexsim(common + " --script '" + KEX_SCRIPT_DIR + "/endings/" + name +
                               ".kexsim'");
            EXPECT_EQ(0, o.status) << o.text;
            EXPECT_TRUE(ShotMatches(out + "/" + name + ".png", std::string("de/endings/") + name));
        }
    }
}

// A language the resource file does not have is named on the console, and
// the demo shows the file's first language.
TEST(Kexsim, AnUnknownLanguageIsSaidAndTheFirstShows)
{
    const std::string out = Folder("unknown-language");
    Outcome o = Kexsim(std::string("--auto-calibrate --sdcard '") + KEX_SDCARD_DIR +
                       "' --language tlh --screenshot-dir '" + out + "' --script '" +
                       KEX_SCRIPT_DIR + "/tour.kexsim'");
    EXPECT_EQ(0, o.status) << o.text;
    EXPECT_NE(std::string::npos, o.text.find("resources.kxr has no language \"tlh\"")) << o.text;
    EXPECT_TRUE(ShotMatches(out + "/title.png", "title"));
}

// --gif records the run: one frame per screen update, each shown for the
// virtual time until the next, so that the delays add up to the run.
TEST(Kexsim, TheRecordingHasAFramePerUpdateWithItsVirtualTime)
{
    const std::string out = Folder("recording");
    const std::string gif = out + "/tour.gif";
    Outcome o = Kexsim(std::string("--auto-calibrate --quiet --sdcard '") + KEX_SDCARD_DIR +
                       "' --script '" + KEX_SCRIPT_DIR + "/tour.kexsim' --screenshot-dir '" + out +
                       "' --gif '" + gif + "'");
    ASSERT_EQ(0, o.status) << o.text;
    int error = 0;
    GifFileType* g = DGifOpenFileName(gif.c_str(), &error);
    ASSERT_NE(nullptr, g) << GifErrorString(error);
    ASSERT_EQ(GIF_OK, DGifSlurp(g));
    EXPECT_EQ(480, g->SWidth);
    EXPECT_EQ(272, g->SHeight);
    EXPECT_GT(g->ImageCount, 20);
    long total_cs = 0;
    for (int i = 0; i < g->ImageCount; i++) {
        GraphicsControlBlock gcb;
        ASSERT_EQ(GIF_OK, DGifSavedExtensionToGCB(g, i, &gcb));
        EXPECT_GT(gcb.DelayTime, 0) << i;
        total_cs += gcb.DelayTime;
    }
    // The tour lasts 12.5 virtual seconds (waits and taps); the first frame
    // comes with the first screen update, early in the start-up.
    EXPECT_LE(total_cs, 1250);
    EXPECT_GE(total_cs, 1150);
    EXPECT_NE(std::string::npos, o.text.find("frames to " + gif)) << o.text;
    DGifCloseFile(g, &error);
}

// Every frame of a recording shows what the panel showed at that virtual
// moment: a frame of at most 256 colours exactly, a frame of more (the
// gradients of the backgrounds, anti-aliased art) within a few levels of
// each channel, with no pixel far off (no stripes, no dithering noise).
TEST(Kexsim, EveryRecordedFrameIsTheScreenOfItsMoment)
{
    const std::string out = Folder("gif-frames");
    const std::string path = out + "/run.gif";
    AppRun run(kTitleUp + 4000);
    kexsim::GifRecorder gif;
    std::string error;
    ASSERT_TRUE(gif.Open(path, 480, 272, &error)) << error;
    std::vector<std::vector<uint32_t>> shown;
    kexsim::Kernel* k = &run.kernel();
    k->OnPresent([&, k] {
        std::vector<uint32_t> f = k->Lcd().Frame();
        if (shown.empty() || f != shown.back()) shown.push_back(f);
        gif.Add(f, k->NowUs());
    });
    run.Tap(kTitleUp + 100, kGotoC4.x, kGotoC4.y);
    run.Tap(kTitleUp + 800, 136, 136);
    ASSERT_TRUE(run.Run());
    ASSERT_TRUE(gif.Close(run.kernel().NowUs(), &error)) << error;

    int err = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &err);
    ASSERT_NE(nullptr, g) << GifErrorString(err);
    ASSERT_EQ(GIF_OK, DGifSlurp(g));
    ASSERT_EQ(shown.size(), static_cast<size_t>(g->ImageCount));
    std::vector<uint32_t> canvas(480 * 272, 0);
    int exact = 0, many = 0, worst = 0, farTotal = 0;
    for (int i = 0; i < g->ImageCount; i++) {
        const SavedImage& im = g->SavedImages[i];
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
        ASSERT_NE(nullptr, map);
        for (int y = 0; y < im.ImageDesc.Height; y++)
            for (int x = 0; x < im.ImageDesc.Width; x++) {
                const GifColorType& c = map->Colors[im.RasterBits[y * im.ImageDesc.Width + x]];
                canvas[(im.ImageDesc.Top + y) * 480 + im.ImageDesc.Left + x] =
                    0xFF000000u | (uint32_t)c.Red << 16 | (uint32_t)c.Green << 8 | c.Blue;
            }
        std::vector<uint32_t> colours;
        int frameWorst = 0, far = 0;
        for (size_t p = 0; p < canvas.size(); p++) {
            uint32_t want = shown[i][p] | 0xFF000000u;
            colours.push_back(want);
            int pixelWorst = 0;
            for (int sh = 0; sh <= 16; sh += 8) {
                int d = std::abs((int)((want >> sh) & 0xFF) - (int)((canvas[p] >> sh) & 0xFF));
                pixelWorst = std::max(pixelWorst, d);
            }
            frameWorst = std::max(frameWorst, pixelWorst);
            far += pixelWorst > 25;
        }
        std::sort(colours.begin(), colours.end());
        size_t distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
        // Only the changed part of a frame is stored; its colours are among
        // the frame's, so a frame of at most 256 colours comes out exact.
        if (distinct <= 256) {
            exact++;
            EXPECT_EQ(0, frameWorst) << "frame " << i << " has " << distinct << " colours";
        } else {
            many++;
        }
        worst = std::max(worst, frameWorst);
        // The bound for frames of more than 256 colours: no channel of any
        // pixel off by more than 32 levels of 255, and at most one pixel in
        // a thousand by more than 10 % (25 levels) in any channel.
        EXPECT_LE(frameWorst, 32) << "frame " << i << " (" << distinct << " colours)";
        EXPECT_LE(far, 130) << "frame " << i << " (" << distinct << " colours)";
        farTotal = std::max(farTotal, far);
    }
    EXPECT_GT(exact, 0);
    EXPECT_GT(many, 0);
    DGifCloseFile(g, &err);
    std::printf("recording: %zu frames, %d exact, %d quantised; worst channel error %d of 255; "
                "at most %d pixels of a frame off by more than 10 %%\n",
                shown.size(), exact, many, worst, farTotal);
}

// Without a card, kexsim says how to fill the slot; the gallery without its
// resource file says on the console and on the screen what it needs, and
// keeps running.
TEST(Kexsim, WithoutTheResourceFileTheProgramsSaySo)
{
    const std::string out = Folder("no-card");
    std::FILE* f = std::fopen((out + "/shot.kexsim").c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs("wait 3000\nshot gallery.png\nquit\n", f);
    std::fclose(f);
    Outcome demo = Kexsim("--time-limit 2000");
    EXPECT_EQ(0, demo.status);
    EXPECT_NE(std::string::npos, demo.text.find("the SD card slot is empty")) << demo.text;
    EXPECT_NE(std::string::npos, demo.text.find("--sdcard DIR")) << demo.text;

    Outcome gallery = Kexsim("--gallery --auto-calibrate --script '" + out +
                             "/shot.kexsim' --screenshot-dir '" + out + "'");
    EXPECT_EQ(0, gallery.status) << gallery.text;
    EXPECT_NE(std::string::npos,
              gallery.text.find("The widget gallery needs the resource file gallery.kxr"))
        << gallery.text;
    EXPECT_NE(std::string::npos, gallery.text.find("--sdcard build/sdcard")) << gallery.text;
    EXPECT_TRUE(ShotMatches(out + "/gallery.png", "gallery_without_resources"));
}

// A few virtual minutes of the monkey over the demo and the gallery: random
// taps, quick clicks, drags, tilts, card pulls and waits end without a
// fault, and at every return to the title screen the heap is where it was.
TEST(Kexsim, TheMonkeyFindsNothing)
{
    for (const char* program : {"", "--gallery "}) {
        SCOPED_TRACE(program);
        Outcome o = Kexsim(std::string(program) + "--auto-calibrate --quiet --sdcard '" +
                           KEX_SDCARD_DIR + "' --monkey 16 --time-limit 180000");
        EXPECT_EQ(0, o.status) << o.text;
        EXPECT_NE(std::string::npos, o.text.find("monkey (seed 16)")) << o.text;
    }
}

// Under --heap-limit the first request the heap refuses is reported, with
// its size, the task and the limit, and no later one is. A heap too small
// for the screen's memory stops the run as out of memory after the
// firmware's own console line, naming the same request; a heap that only
// refuses a drawing surface lets the demo go on.
TEST(Kexsim, AHeapLimitReportsTheFirstRefusalAndStopsWhatCannotGoOn)
{
    const struct {
        const char* limit;
        int status;
        bool stops;
    } cases[] = {{"20000", kexsim::kExitOutOfMemory, true}, {"1100000", kexsim::kExitOk, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        Outcome o = Kexsim(std::string("--auto-calibrate --sdcard '") + KEX_SDCARD_DIR +
                           "' --time-limit 10000 --heap-limit " + c.limit);
        EXPECT_EQ(c.status, o.status) << o.text;
        const std::string report = "kexsim: heap exhausted: _mem_alloc(";
        const size_t first = o.text.find(report);
        ASSERT_NE(std::string::npos, first) << o.text;
        EXPECT_EQ(std::string::npos, o.text.find(report, first + 1)) << "reported twice:\n" << o.text;
        const size_t eol = o.text.find('\n', first);
        const std::string line = o.text.substr(first, eol - first);
        const std::string bytes = line.substr(report.size(), line.find(')') - report.size());
        EXPECT_NE(std::string::npos, line.find(") by task \"KexTask\" at ")) << line;
        EXPECT_NE(std::string::npos,
                  line.find(std::string(" of ") + c.limit + " bytes in use (answered NULL)"))
            << line;
        const std::string console = "Kex: out of memory (" + bytes + " bytes)\n";
        const std::string stop = "kexsim: out of memory: task \"KexTask\" could not get " + bytes +
                                 " bytes that it cannot go on without\n";
        if (c.stops) {
            const size_t said = o.text.find(console), stopped = o.text.find(stop);
            EXPECT_NE(std::string::npos, said) << o.text;
            EXPECT_NE(std::string::npos, stopped) << o.text;
            EXPECT_LT(first, said) << o.text;
            EXPECT_LT(said, stopped) << o.text;
        } else {
            EXPECT_EQ(std::string::npos, o.text.find("out of memory (")) << o.text;
            EXPECT_EQ(std::string::npos, o.text.find("kexsim: out of memory")) << o.text;
        }
    }
}

// The monkey's heap check on the demo as it is, with a leak planted: a task
// beside the demo's own that keeps a few bytes more every few seconds. At a
// return to the title screen the heap is not where it was, and the run
// stops with the monkey's status and says so. (Without the leak the same
// seed finds nothing: TheMonkeyFindsNothing.)
TEST(Kexsim, TheMonkeyCatchesALeakOnTheTitleScreen)
{
    std::vector<TASK_TEMPLATE_STRUCT> list;
    for (const TASK_TEMPLATE_STRUCT* t = MQX_template_list; t->TASK_TEMPLATE_INDEX; ++t) {
        list.push_back(*t);
    }
    list.push_back({99, [](uint_32) {
                        // Kept reachable: the heap grows, nothing is lost.
                        [[maybe_unused]] static void* volatile kept[64];
                        for (int i = 0;; i = (i + 1) % 64) {
                            _time_delay(5000);
                            kept[i] = _mem_alloc(48);
                        }
                    },
                    4096, 20, "Leaky", MQX_AUTO_START_TASK, 0, 0});
    list.push_back({0, nullptr, 0, 0, nullptr, 0, 0, 0});
    kexsim::SessionOptions o;
    o.sdcard = KEX_SDCARD_DIR;
    o.headless = true;
    o.quiet = true;
    o.auto_calibrate = true;
    o.monkey = true;
    o.monkey_seed = 16;
    o.time_limit_ms = 180000;
    ::testing::internal::CaptureStderr();
    const int status = kexsim::RunSession(o, list.data(), DemoProbe());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(kexsim::kExitMonkey, status) << err;
    EXPECT_NE(std::string::npos,
              err.find("kexsim: monkey (seed 16): the heap in use on the title screen is "))
        << err;
}

// kxrc at its edges: manifests and command lines that would make it hang,
// run out of memory, merge entries silently or write over its own inputs
// are refused before anything is written; a renderer that never ends is
// stopped; and the ids header it writes from the manifest's names.
#include "ResTestUtil.h"
#include "tools/common/KexImageIo.h"
#include "tools/kxrc/KxrManifest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <zlib.h>

#include <fstream>
#include <functional>

namespace {

// Each test works in a fresh folder made by mkdtemp under /tmp and kept in mDir. Every helper
// takes names relative to that folder.
class KxrcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/kex-kxrc-XXXXXX";
        // mkdtemp replaces the XXXXXX in Template itself, so Template holds the folder's path
        // afterwards. The ASSERT stops the test when no folder can be made.
        ASSERT_NE(mkdtemp(Template), nullptr);
        mDir = Template;
    }
    void TearDown() override
    {
        // TearDown unlinks each entry. Where unlink fails, as it does for a folder, the folder's
        // own entries are unlinked one level deep and the folder is then removed with rmdir.
        for (const std::string& f : Entries()) {
            const std::string Path = mDir + "/" + f;
            if (unlink(Path.c_str()) != 0) {
                // A folder of the test's own: one level deep.
                if (DIR* d = opendir(Path.c_str())) {
                    while (dirent* e = readdir(d)) {
                        if (e->d_name[0] != '.') unlink((Path + "/" + e->d_name).c_str());
                    }
                    closedir(d);
                }
                rmdir(Path.c_str());
            }
        }
        rmdir(mDir.c_str());
    }
    std::string Write(const std::string& Name, const std::string& Text)
    {
        const std::string Path = mDir + "/" + Name;
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(Path, std::ios::binary) << Text;
        return Path;
    }
    std::string Read(const std::string& Name)
    {
        std::ifstream In(mDir + "/" + Name, std::ios::binary);
        // Reads the whole file as raw bytes. A file that cannot be opened reads as an empty
        // string.
        return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& Name) { return access((mDir + "/" + Name).c_str(), F_OK) == 0; }
    // The names in the folder, sorted.
    std::vector<std::string> Entries()
    {
        // Names starting with '.' are skipped, which leaves out "." and "..". The names are sorted
        // so that two listings can be compared with ==.
        std::vector<std::string> Names;
        if (DIR* d = opendir(mDir.c_str())) {
            while (dirent* e = readdir(d)) {
                if (e->d_name[0] != '.') Names.push_back(e->d_name);
            }
            closedir(d);
        }
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    // Runs the kxrc binary at KEX_KXRC_PATH through restest::RunTool. The tests compare its result
    // with 0 or 1 and search *pErr for error messages.
    int Kxrc(const std::vector<std::string>& Args, std::string* pErr = nullptr)
    {
        return restest::RunTool(KEX_KXRC_PATH, Args, pErr);
    }
    // A PNG of W x H pixels whose data holds only its first rows: small on
    // disk whatever it declares.
    std::string HugePng(const std::string& Name, uint32_t W, uint32_t H)
    {
        // PNG stores its integers big-endian, so the most significant byte is pushed first.
        auto Be32 = [](std::string& s, uint32_t v) {
            for (int i = 3; i >= 0; i--) s.push_back(char(v >> (8 * i)));
        };
        // A PNG chunk is the 4-byte data length, then the type and the data, then a CRC-32
        // computed over the type and data only, not over the length.
        auto Chunk = [&](std::string& Png, const char* Type, const std::string& Data) {
            Be32(Png, uint32_t(Data.size()));
            const std::string Body = std::string(Type, 4) + Data;
            Png += Body;
            Be32(Png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Body.data()), uInt(Body.size()))));
        };
        std::string Png = "\x89PNG\r\n\x1a\n", Header;
        Be32(Header, W);
        Be32(Header, H);
        // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace methods all
        // 0.
        Header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
        Chunk(Png, "IHDR", Header);
        // Only 4096 zero bytes are stored. That is less than one row of a 65535-wide RGBA image (1
        // filter byte plus 262140 bytes), so the file stays tiny while its header declares about
        // 4.29 billion pixels.
        std::string Rows(4096, '\0');
        // compressBound gives the largest size compress may need. compress then sets Size to the
        // actual length, and Z is cut to that.
        uLongf Size = compressBound(uLong(Rows.size()));
        std::string Z(Size, '\0');
        compress(reinterpret_cast<Bytef*>(&Z[0]), &Size, reinterpret_cast<const Bytef*>(Rows.data()), uLong(Rows.size()));
        Z.resize(Size);
        Chunk(Png, "IDAT", Z);
        Chunk(Png, "IEND", "");
        return Write(Name, Png);
    }
    // Writes a valid PNG of W x H pixels, all the single colour 0xFF336699.
    std::string SmallPng(const std::string& Name, uint32_t W, uint32_t H)
    {
        const std::string Path = mDir + "/" + Name;
        kexhost::WritePng(Path, W, H, std::vector<uint32_t>(size_t(W) * H, 0xFF336699u));
        return Path;
    }

    std::string mDir;
};

// A picture of 3 x 2 opaque pixels, one of them the key colour magenta.
const std::vector<uint32_t> kSixPixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                          0xFFFF00FF, 0xFF102030, 0xFFFFFFFF};

// An SVG that rsvg-convert renders for far longer than any test waits.
const char kEndlessSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><filter id=\"f\">"
    "<feTurbulence baseFrequency=\"0.05\" numOctaves=\"1000000000\"/></filter>"
    "<rect width=\"64\" height=\"64\" filter=\"url(#f)\"/></svg>";

TEST_F(KxrcTest, RefusesBeforeWritingAnything)
{
    HugePng("huge.png", 65535, 65535);
    SmallPng("pic.png", 37, 5);
    Write("s.json", "{\"100\":{\"text\":[\"a\"]},\"100\":{\"text\":[\"b\"]}}");
    const std::string Image = "{\"id\":64,\"name\":\"BID_PIC\",\"source\":\"pic.png\"}";
    // What labels failures, Args follow the manifest on the command line, and every fragment in
    // Says must appear in the error text.
    struct Case {
        const char* What;
        std::string Manifest;
        std::vector<std::string> Args;  // after the manifest
        std::vector<std::string> Says;
    };
    // In every case kxrc must exit with 1, start its message with "kxrc: error: ", name each
    // fragment, and leave the folder's listing and the manifest unchanged. In the pixel case,
    // pic.png is 37 x 5 = 185 pixels, one more than --max-image-pixels 184.
    const Case Cases[] = {
        {"a PNG that declares 65535 x 65535",
         "{\"themes\":[{\"images\":[{\"id\":64,\"name\":\"BID_HUGE\",\"source\":\"huge.png\"}]}]}", {"-o", "out.kxr"},
         {"themes[0].images[0] (BID_HUGE)", "huge.png: the PNG is 65535x65535 pixels", "32767 on a side"}},
        {"a PNG over the given most pixels", "{\"themes\":[{\"images\":[" + Image + "]}]}",
         {"-o", "out.kxr", "--max-image-pixels", "184"}, {"(BID_PIC)", "37x5", "at most 184 pixels"}},
        {"an SVG wider than a coordinate reaches",
         "{\"themes\":[{\"images\":[{\"id\":64,\"source\":\"none.svg\",\"width\":40000,\"height\":2}]}]}",
         {"-o", "out.kxr"}, {"themes[0].images[0]", "none.svg at the entry's size is 40000x2"}},
        {"a string key given twice", "{\"languages\":[\"E\"],\"strings\":{\"100\":{\"text\":[\"a\"]},"
                                     "\"100\":{\"text\":[\"b\"]}},\"themes\":[]}",
         {"-o", "out.kxr"}, {"the key \"100\" is given twice in \"strings\""}},
        {"a string id given twice", "{\"languages\":[\"E\"],\"strings\":{\"0101\":{\"name\":\"SID_A\",\"text\":[\"a\"]},"
                                    "\"101\":{\"text\":[\"b\"]}},\"themes\":[]}",
         {"-o", "out.kxr"}, {"strings \"101\"", "string id 101 is given twice (as \"0101\" and as \"101\")"}},
        {"a key given twice in a strings file", "{\"languages\":[\"E\"],\"strings\":\"s.json\",\"themes\":[]}",
         {"--header", "ids.h"}, {"s.json: the key \"100\" is given twice at the top level"}},
        {"a key given twice in an image",
         "{\"themes\":[{\"images\":[{\"id\":64,\"id\":65,\"source\":\"pic.png\"}]}]}", {"-o", "out.kxr"},
         {"the key \"id\" is given twice in \"images\""}},
        {"the manifest as the output", "{\"themes\":[]}", {"-o", "m.json"},
         {"m.json (-o): is one of kxrc's inputs"}},
        {"an image source as the output", "{\"themes\":[{\"images\":[" + Image + "]}]}", {"-o", "pic.png"},
         {"pic.png (-o): is one of kxrc's inputs"}},
        {"the strings file as the header", "{\"languages\":[\"E\"],\"strings\":\"s2.json\",\"themes\":[]}",
         {"--header", "s2.json"}, {"s2.json (--header): is one of kxrc's inputs"}},
        {"the manifest as the depfile", "{\"themes\":[]}", {"-o", "out.kxr", "--depfile", "m.json"},
         {"(--depfile): is one of kxrc's inputs"}},
        {"one file for two outputs", "{\"themes\":[]}", {"-o", "out.kxr", "--header", "out.kxr"},
         {"out.kxr (--header): is also the output of -o"}},
        {"a depfile in a folder that does not exist", "{\"themes\":[]}",
         {"-o", "out.kxr", "--depfile", "no-folder/out.d"}, {"no-folder/out.d (--depfile): the folder", "does not exist"}},
        {"a header in a folder that does not exist", "{\"themes\":[]}",
         {"-o", "out.kxr", "--header", "no-folder/ids.h"}, {"(--header): the folder", "does not exist"}},
    };
    // s2.json is a valid strings file, so the only fault in its case is naming it as the header.
    // s.json, written above, gives the key "100" twice.
    Write("s2.json", "{\"100\":{\"text\":[\"a\"]}}");
    for (const Case& c : Cases) {
        // The manifest is rewritten for each case. It is read back at the end of the loop to prove
        // kxrc did not write over it.
        const std::string Manifest = Write("m.json", c.Manifest);
        std::vector<std::string> Args = {Manifest};
        for (const std::string& a : c.Args) {
            // Flags and arguments starting with a digit, such as "184", are passed as they stand.
            // Every other argument is a file name and is made a path inside mDir.
            Args.push_back(a == "-o" || a[0] == '-' || isdigit((unsigned char)a[0]) ? a : mDir + "/" + a);
        }
        // The listing is taken after the manifest is written, so the comparison afterwards catches
        // only files that kxrc itself created or left.
        const std::vector<std::string> Before = Entries();
        std::string Err;
        EXPECT_EQ(Kxrc(Args, &Err), 1) << c.What;
        // rfind with position 0 is a starts-with test: the prefix must open the error text.
        EXPECT_EQ(Err.rfind("kxrc: error: ", 0), 0u) << c.What << ": " << Err;
        for (const std::string& s : c.Says) {
            EXPECT_NE(Err.find(s), std::string::npos) << c.What << ": \"" << s << "\" not in: " << Err;
        }
        EXPECT_EQ(Entries(), Before) << c.What << ": a file was written or left behind";
        EXPECT_EQ(Read("m.json"), c.Manifest) << c.What;
    }
    // A size within the given most passes.
    const std::string Manifest = Write("m.json", "{\"themes\":[{\"images\":[" + Image + "]}]}");
    // 185 is exactly 37 x 5, so a limit equal to the picture's pixel count is allowed.
    EXPECT_EQ(Kxrc({Manifest, "-o", mDir + "/out.kxr", "--max-image-pixels", "185"}), 0);
}

// Whether an rsvg-convert rendering the given file runs (by its command line).
bool RendererRuns(const std::string& Svg)
{
    // Scans the numeric folders of /proc. cmdline holds a process's arguments separated by NUL
    // bytes. assign(Buf, n) keeps those bytes, so find still matches Svg in a later argument. A
    // match needs a command line that begins with "rsvg-convert" and contains Svg.
    bool Found = false;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            if (!isdigit((unsigned char)e->d_name[0])) continue;
            // A process may end between the listing and the read: what
            // cannot be read is no renderer.
            std::string Line;
            if (FILE* f = fopen((std::string("/proc/") + e->d_name + "/cmdline").c_str(), "rb")) {
                char Buf[4096];
                const size_t n = fread(Buf, 1, sizeof(Buf), f);
                Line.assign(Buf, n);
                fclose(f);
            }
            Found = Found || (Line.rfind("rsvg-convert", 0) == 0 && Line.find(Svg) != std::string::npos);
        }
        closedir(d);
    }
    return Found;
}

// Polls Done every 10 ms, for at most a minute; true once it holds.
bool Eventually(const std::function<bool()>& Done)
{
    // 6000 naps of 10 ms make 60 s. Done is asked once more after the last nap, so a condition
    // that becomes true at the very end still counts.
    for (int i = 0; i < 6000; i++) {
        if (Done()) return true;
        const timespec Nap = {0, 10 * 1000 * 1000};
        nanosleep(&Nap, nullptr);
    }
    return Done();
}

TEST_F(KxrcTest, ARendererThatNeverEndsIsStoppedAndLeavesNothing)
{
    const std::string Svg = Write("endless.svg", kEndlessSvg);
    const std::string Manifest = Write("m.json",
        "{\"themes\":[{\"images\":[{\"id\":64,\"name\":\"BID_SLOW\",\"source\":\"endless.svg\",\"width\":64,\"height\":64}]}]}");
    std::string Err;
    // With a 1 s limit kxrc must fail with 1. The message must name the entry, the file and the
    // flag that sets the limit.
    EXPECT_EQ(Kxrc({Manifest, "-o", mDir + "/out.kxr", "--svg-timeout", "1"}, &Err), 1);
    for (const char* s : {"themes[0].images[0] (BID_SLOW)", "endless.svg: rsvg-convert did not finish rendering within 1 s",
                          "--svg-timeout"}) {
        EXPECT_NE(Err.find(s), std::string::npos) << "\"" << s << "\" not in: " << Err;
    }
    // Once kxrc has returned, no renderer of this file may remain and no output file may be left
    // in the folder.
    EXPECT_FALSE(RendererRuns(Svg));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"endless.svg", "m.json"}));

    // Stopped by a signal while the renderer runs: the renderer ends too.
    for (int Signal : {SIGTERM, SIGKILL}) {
        // kxrc is started directly with posix_spawn, so the test has its pid to signal. No
        // --svg-timeout is given here, so the renderer keeps running until the signal arrives.
        std::string Exe = KEX_KXRC_PATH, Out = mDir + "/out.kxr", Path = Manifest, O = "-o";
        // posix_spawn takes non-const char pointers, so the arguments are held in mutable strings
        // and their buffers are passed.
        char* Argv[] = {&Exe[0], &Path[0], &O[0], &Out[0], nullptr};
        pid_t Pid;
        ASSERT_EQ(posix_spawn(&Pid, Exe.c_str(), nullptr, nullptr, Argv, environ), 0);
        // The test waits until the renderer is running, so the signal reaches kxrc in the middle
        // of a render. SIGKILL is included, and kxrc cannot handle that signal.
        ASSERT_TRUE(Eventually([&] { return RendererRuns(Svg); })) << Signal;
        kill(Pid, Signal);
        int Status = 0;
        waitpid(Pid, &Status, 0);
        // kxrc must end by that very signal, not by exiting on its own.
        EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) << Signal;
        // The renderer may outlive kxrc for a moment, so its end is polled instead of checked
        // once.
        EXPECT_TRUE(Eventually([&] { return !RendererRuns(Svg); })) << Signal;
        EXPECT_EQ(Entries(), (std::vector<std::string>{"endless.svg", "m.json"})) << Signal;
    }
}

TEST_F(KxrcTest, TheIdsHeaderNamesEveryIdTheManifestNames)
{
    // "<svg" is not a usable picture. Because no -o is given, it is never rendered and cannot make
    // the run fail.
    Write("broken.svg", "<svg");
    Write("s.json", "{\"100\":{\"name\":\"SID_BACK\",\"text\":[\"Back\",\"Zur\\u00fcck\"]},"
                    "\"102\":{\"name\":\"Zur\\u00fcck!\",\"text\":[\"x\"]},\"103\":{\"text\":[\"no name\"]}}");
    // Names as the code knows them, names to be turned into identifiers,
    // names of system ids, and one id named in two themes.
    const std::string Manifest = Write("demo.json",
        "{\"languages\":[\"E\",\"D\"],\"strings\":\"s.json\",\"themes\":["
        "{\"images\":[{\"id\":64,\"name\":\"BID_Null\",\"source\":\"broken.svg\",\"width\":4,\"height\":4},"
        "{\"id\":3,\"name\":\"BID_CLOSE_BTN\",\"source\":\"broken.svg\",\"width\":4,\"height\":4},"
        "{\"id\":65,\"name\":\"about bg\",\"source\":\"broken.svg\",\"width\":4,\"height\":4}],"
        "\"fonts\":[{\"name\":\"FID_BODY\",\"source\":\"nofont.ttf\",\"pixel_size\":9,\"pages\":[{\"first\":32,\"last\":90,\"type\":\"aa4\"}]},"
        "{\"name\":\"Big Title\",\"source\":\"nofont.ttf\",\"pixel_size\":9,\"pages\":[{\"first\":32,\"last\":90,\"type\":\"aa4\"}]}],"
        "\"colors\":[{\"id\":90,\"name\":\"CID_BOARD\",\"value\":\"#102030\"},{\"id\":16,\"name\":\"CID_HIGHLIGHT\",\"value\":\"#ffffff\"}]},"
        "{\"images\":[{\"id\":64,\"name\":\"BID_Null\",\"source\":\"broken.svg\",\"width\":4,\"height\":4}]}]}");
    const std::string Header = mDir + "/demo_ids.h";
    // Without -o only the names are read: the broken picture and the
    // missing font do not matter.
    std::string Err;
    ASSERT_EQ(Kxrc({Manifest, "--header", Header, "--depfile", Header + ".d"}, &Err), 0) << Err;
    const std::string Text = Read("demo_ids.h");
    for (const char* s : {"#ifndef KEX_IDS_DEMO_IDS_H\n", "#include \"resources/KexResourceIds.h\"\n",
                          "enum demo_BITMAP_IDS {\n    BID_Null = 64,\n    BID_about_bg = 65\n};\n",
                          "enum demo_FONT_IDS {\n    FID_BODY = 32,\n    FID_Big_Title = 33\n};\n",
                          "enum demo_COLOR_IDS {\n    CID_BOARD = 90\n};\n",
                          "enum demo_STRING_IDS {\n    SID_BACK = 100,\n    SID_Zur_ck_ = 102\n};\n",
                          "static_assert(BID_CLOSE_BTN == 3,", "static_assert(CID_HIGHLIGHT == 16,"}) {
        EXPECT_NE(Text.find(s), std::string::npos) << "\"" << s << "\" not in:\n" << Text;
    }
    // No path of the test folder may appear in the header text.
    EXPECT_EQ(Text.find(mDir), std::string::npos) << "the header names a folder of this machine";
    // The depfile lists the header as its target, followed by the manifest and the strings file,
    // each on a continued line.
    EXPECT_NE(Read("demo_ids.h.d").find("demo_ids.h: \\\n  " + Manifest + " \\\n  " + mDir + "/s.json"),
              std::string::npos);

    // Written only when its text changes.
    const timeval Old[2] = {{1000000000, 0}, {1000000000, 0}};
    // The header's times are set to 1000000000 s. A rerun with the same inputs must leave that
    // time alone; after s.json renames string 100, the text changes and the file must be written
    // again.
    ASSERT_EQ(utimes(Header.c_str(), Old), 0);
    ASSERT_EQ(Kxrc({Manifest, "--header", Header}), 0);
    struct stat St;
    ASSERT_EQ(stat(Header.c_str(), &St), 0);
    EXPECT_EQ(St.st_mtime, 1000000000);
    Write("s.json", "{\"100\":{\"name\":\"SID_BACK_TEXT\",\"text\":[\"Back\"]}}");
    ASSERT_EQ(Kxrc({Manifest, "--header", Header}), 0);
    ASSERT_EQ(stat(Header.c_str(), &St), 0);
    EXPECT_NE(St.st_mtime, 1000000000);
    EXPECT_NE(Read("demo_ids.h").find("    SID_BACK_TEXT = 100\n"), std::string::npos);

    // One name for two ids is refused.
    const std::string Twice = Write("twice.json",
        "{\"themes\":[{\"colors\":[{\"id\":90,\"name\":\"CID_A\",\"value\":\"#000000\"},"
        "{\"id\":91,\"name\":\"CID A\",\"value\":\"#000000\"}]}]}");
    // "CID A" turns into CID_A, the same identifier as colour 90. The refusal must name both
    // entries, and no header may be written.
    EXPECT_EQ(Kxrc({Twice, "--header", mDir + "/twice_ids.h"}, &Err), 1);
    EXPECT_NE(Err.find("themes[0].colors[1] (CID A): the name CID_A stands for colour 91 here and for 90 at "
                       "themes[0].colors[0] (CID_A)"), std::string::npos) << Err;
    EXPECT_FALSE(Exists("twice_ids.h"));
}

TEST_F(KxrcTest, AnIncludedManifestsThemesComeFirstAndTheIncluderReplacesItsIds)
{
    // The included manifest lives in Lib. It can be found only through IncludeDirs, or
    // --include-dir on the command line.
    const std::string Lib = mDir + "/lib";
    ASSERT_EQ(mkdir(Lib.c_str(), 0755), 0);
    // A real font file at this system path is needed, because the run with -o below renders the
    // fonts.
    const std::string Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string FontEntry = "\"source\":\"" + Font +
                                  "\",\"pixel_size\":9,\"pages\":[{\"first\":32,\"last\":90,\"type\":\"aa4\"}]}";
    kexhost::WritePng(Lib + "/close.png", 4, 4, std::vector<uint32_t>(16, 0xFF000000u));
    kexhost::WritePng(Lib + "/up.png", 5, 5, std::vector<uint32_t>(25, 0xFF000000u));
    std::ofstream(Lib + "/sys.json")
        << "{\"themes\":[{\"images\":[{\"id\":3,\"name\":\"BID_CLOSE_BTN\",\"source\":\"close.png\"},"
           "{\"id\":7,\"name\":\"BID_UP_ARROW\",\"source\":\"up.png\"}],"
           "\"fonts\":[{\"name\":\"FID_LIB\"," + FontEntry + "],"
           "\"colors\":[{\"id\":60,\"name\":\"CID_BTN_GRAD1_PSH\",\"value\":\"#010203\"}]}]}";
    SmallPng("myup.png", 6, 6);
    SmallPng("app.png", 8, 8);
    // app.json gives id 7 again with a 6 x 6 picture, and adds image 64 and font FID_APP.
    const std::string App = Write("app.json",
        "{\"include\":[\"sys.json\"],\"themes\":[{\"images\":["
        "{\"id\":7,\"name\":\"BID_UP_ARROW\",\"source\":\"myup.png\"},"
        "{\"id\":64,\"name\":\"BID_APP\",\"source\":\"app.png\"}],"
        "\"fonts\":[{\"name\":\"FID_APP\"," + FontEntry + "]}]}");

    kxr::ReadOptions Opt;
    Opt.IncludeDirs = {Lib};
    // ReadManifest is called directly here, to check the merged themes without running kxrc.
    const kxr::Manifest M = kxr::ReadManifest(App, Opt);
    ASSERT_EQ(M.File.Themes.size(), 1u);
    const kxr::Theme& T = M.File.Themes[0];
    std::vector<uint32_t> Ids;
    for (const kxr::Image& i : T.Images) Ids.push_back(i.Id);
    // The included ids 3 and 7 come first, then the includer's new id 64. Id 7 keeps its place but
    // takes the includer's frame, 6 pixels wide.
    EXPECT_EQ(Ids, (std::vector<uint32_t>{3, 7, 64}));
    EXPECT_EQ(T.Images[1].Frames[0].Width, 6) << "the including manifest's picture replaces the included one";
    ASSERT_EQ(T.Fonts.size(), 2u);
    EXPECT_EQ(T.Fonts[0].Name, "FID_LIB");
    EXPECT_EQ(T.Fonts[1].Name, "FID_APP");
    ASSERT_EQ(T.Colors.size(), 1u);
    EXPECT_EQ(T.Colors[0].Id, 60u);

    // The header numbers the fonts in that order and checks the system
    // names of the included file; the dependency list has its files.
    const std::string Header = mDir + "/app_ids.h";
    std::string Err;
    ASSERT_EQ(Kxrc({App, "--include-dir", Lib, "--header", Header, "-o", mDir + "/app.kxr", "--depfile",
                    mDir + "/app.d"}, &Err), 0) << Err;
    const std::string Text = Read("app_ids.h");
    // FID_LIB, from the included file, must be numbered before FID_APP. The system-name check must
    // cite the included entry's place, starting with "include[0]".
    for (const char* s : {"    FID_LIB = 32,\n    FID_APP = 33\n", "    BID_APP = 64\n",
                          "static_assert(BID_CLOSE_BTN == 3,", "include[0] themes[0].images[0] (BID_CLOSE_BTN)"}) {
        EXPECT_NE(Text.find(s), std::string::npos) << "\"" << s << "\" not in:\n" << Text;
    }
    const std::string Deps = Read("app.d");
    // The dependency list must hold files from the include folder as well as the includer's own
    // picture.
    for (const std::string& In : {Lib + "/sys.json", Lib + "/close.png", mDir + "/myup.png"}) {
        EXPECT_NE(Deps.find(In), std::string::npos) << In << " not in:\n" << Deps;
    }

    // Refusals name the include and, inside it, the entry.
    struct Case { const char* What; std::string Sys; std::vector<std::string> Args; std::string Says; };
    // The cases run in order and may rewrite sys.json, so a case sees the file the previous one
    // left. The first case keeps the valid file but leaves out --include-dir, so sys.json is not
    // found. The second names a missing picture and only fails because -o makes kxrc read it.
    const Case Cases[] = {
        {"not found without the folder", "", {App, "--header", Header},
         "app.json: include[0]: sys.json: not found (looked in "},
        {"an entry of the included file", "{\"themes\":[{\"images\":[{\"id\":3,\"name\":\"BID_CLOSE_BTN\","
                                          "\"source\":\"none.png\"}]}]}",
         {App, "--include-dir", Lib, "-o", mDir + "/x.kxr"},
         "app.json: include[0]: " + Lib + "/sys.json: themes[0].images[0] (BID_CLOSE_BTN): "},
        {"strings in an included file", "{\"languages\":[\"E\"],\"themes\":[]}",
         {App, "--include-dir", Lib, "--header", Header},
         "\"languages\": an included manifest gives themes (and includes) only"},
        {"an include of itself", "{\"include\":[\"sys.json\"],\"themes\":[]}",
         {App, "--include-dir", Lib, "--header", Header}, "includes itself"},
    };
    for (const Case& c : Cases) {
        // The stream is closed at the end of the statement, before kxrc runs.
        if (!c.Sys.empty()) std::ofstream(Lib + "/sys.json") << c.Sys;
        Err.clear();
        EXPECT_EQ(Kxrc(c.Args, &Err), 1) << c.What;
        EXPECT_NE(Err.find(c.Says), std::string::npos) << c.What << ": \"" << c.Says << "\" not in:\n" << Err;
    }
}

// Compiles a file that includes the header; the compiler's messages go to
// *pErr. True when it compiles.
bool Compiles(const std::string& Dir, const std::string& Source, std::string* pErr)
{
    const std::string File = Dir + "/use.cpp";
    std::ofstream(File) << Source;
    // -fsyntax-only checks the source without writing an object file. KEX_SOURCE_DIR supplies
    // resources/KexResourceIds.h, and Dir supplies the generated header.
    const int Status = restest::RunTool(KEX_CXX_COMPILER, {"-std=c++17", "-fsyntax-only", "-I" KEX_SOURCE_DIR,
                                                           "-I" + Dir, File}, pErr);
    // use.cpp is removed so it does not stay in the test folder.
    unlink(File.c_str());
    return Status == 0;
}

TEST_F(KxrcTest, AHeaderWhoseNamesDisagreeWithTheSystemsIdsDoesNotCompile)
{
    const std::string Use = "#include \"m_ids.h\"\n"
                            "static_assert(BID_APP == 64 && CID_APP == 85 && SID_APP == 100, \"\");\n";
    struct Case { const char* What; const char* Image; bool Compiles; const char* Says; };
    // kxrc must write the header in every case (the ASSERT below). A name that disagrees with the
    // system's ids shows up only when the header is compiled, as a compiler error that contains
    // Says. The empty Says of the first case always matches.
    const Case Cases[] = {
        {"the system's name", "{\"id\":3,\"name\":\"BID_CLOSE_BTN\"", true, ""},
        {"another system id's name", "{\"id\":3,\"name\":\"BID_MAX_BTN\"",
         false, "themes[0].images[0] (BID_MAX_BTN): the system's bitmap 3 is not BID_MAX_BTN"},
        {"a name the system does not have", "{\"id\":3,\"name\":\"BID_MY_CLOSE\"", false, "BID_MY_CLOSE"},
        {"a system name for an application id", "{\"id\":66,\"name\":\"BID_CHECK\"", false, "BID_CHECK"},
    };
    for (const Case& c : Cases) {
        const std::string Manifest = Write("m.json",
            std::string("{\"languages\":[\"E\"],\"strings\":{\"100\":{\"name\":\"SID_APP\",\"text\":[\"a\"]}},"
                        "\"themes\":[{\"images\":[") + c.Image + ",\"source\":\"x.png\"},"
            "{\"id\":64,\"name\":\"BID_APP\",\"source\":\"x.png\"}],"
            "\"colors\":[{\"id\":85,\"name\":\"CID_APP\",\"value\":\"#000000\"}]}]}");
        ASSERT_EQ(Kxrc({Manifest, "--header", mDir + "/m_ids.h"}), 0) << c.What;
        std::string Err;
        EXPECT_EQ(Compiles(mDir, Use, &Err), c.Compiles) << c.What << ":\n" << Err;
        EXPECT_NE(Err.find(c.Says), std::string::npos) << c.What << ": \"" << c.Says << "\" not in:\n" << Err;
    }
}

}  // namespace

namespace {

// The byte order kxrc writes, read back from the file header's order mark
// (bytes 10 and 11): 0x1234 as the file's order stores it.
std::string OrderMark(const std::string& File)
{
    // A file shorter than 12 bytes is reported as "short file", so substr is never asked for bytes
    // past its end. Any other pair of bytes gives "unknown".
    return File.size() < 12 ? "short file" : File.substr(10, 2) == "\x34\x12" ? "little"
                                           : File.substr(10, 2) == "\x12\x34" ? "big" : "unknown";
}

}  // namespace

// The command line's byte order wins over the manifest's, the loader reads
// either order the same, and the depfile names the output and every input
// (a space in a name escaped, as make reads it).
TEST_F(KxrcTest, TheCommandLinesByteOrderWinsAndTheDepfileNamesEveryInput)
{
    kexhost::WritePng(mDir + "/pic one.png", 3, 2, kSixPixels);
    Write("s.json", "{\"100\":{\"name\":\"SID_HI\",\"text\":[\"Hi\",\"Hallo\"]}}");
    const std::string Manifest =
        Write("m.json", "{\"byte_order\":\"big\",\"languages\":[\"English\",\"Deutsch\"],\"strings\":\"s.json\","
                        "\"themes\":[{\"images\":[{\"id\":64,\"name\":\"BID_PIC\",\"source\":\"pic one.png\"}]}]}");
    const struct {
        const char* Flag;
        const char* Order;
    } Cases[] = {{nullptr, "big"}, {"--little-endian", "little"}, {"--big-endian", "big"}};
    std::string FirstListing;
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Flag ? c.Flag : "the manifest's order");
        std::vector<std::string> Args = {Manifest, "-o", mDir + "/out.kxr", "--depfile", mDir + "/out.d"};
        // The flag is put in front of the manifest, so kxrc must accept its options before the
        // manifest name.
        if (c.Flag) Args.insert(Args.begin(), c.Flag);
        std::string Err;
        ASSERT_EQ(Kxrc(Args, &Err), 0) << Err;
        EXPECT_EQ(OrderMark(Read("out.kxr")), c.Order);
        // The depfile must be exactly: the output as the target, then the manifest, the strings
        // file and the picture.
        EXPECT_EQ(Read("out.d"), mDir + "/out.kxr: \\\n  " + mDir + "/m.json \\\n  " + mDir + "/s.json \\\n  " +
                                     mDir + "/pic\\ one.png\n");
        std::string Listing;
        // kxrdump's standard output goes to Listing, and its error text goes to Err.
        ASSERT_EQ(restest::RunTool(KEX_KXRDUMP_PATH, {mDir + "/out.kxr"}, &Err, &Listing), 0) << Err;
        EXPECT_NE(Listing.find("  100 | Hi | Hallo\n"), std::string::npos) << Listing;
        // Every listing must equal the first one, so files written in either byte order must read
        // back identically.
        if (FirstListing.empty()) FirstListing = Listing;
        EXPECT_EQ(Listing, FirstListing);
    }
}

// kxrdump as a user runs it on what kxrc wrote: the listing, the same as
// JSON, and the pictures it extracts. The SHA-256 is of the pixels drawn
// onto black (the key colour left black), worked out here by hand; an
// extracted picture is the source, the key colour made transparent.
TEST_F(KxrcTest, KxrdumpListsPrintsAsJsonAndExtractsWhatKxrcWrote)
{
    kexhost::WritePng(mDir + "/pic.png", 3, 2, kSixPixels);
    // Flags is what the listing must show for the bitmap, Sha256 is the hash the listing and the
    // JSON must give, and KeyAlpha is the alpha that the magenta pixel must have in the extracted
    // PNG.
    const struct {
        const char* What;
        const char* Entry;  // encoding and transparency
        const char* Flags;
        const char* Sha256;
        uint8_t KeyAlpha;  // of the magenta pixel in the extracted PNG
    } Cases[] = {
        {"native, opaque", "\"encoding\":\"native\"", "0x00",
         "8b9616866cbfc2c3caa2962c7242820c505b02e09a55dae423977eb824b844e7", 255},
        {"run-length, key colour", "\"encoding\":\"rle\",\"transparency\":\"color\"", "0x11",
         "44bc76f9c6ef8424567c60ef9e06b4e96c7a79446fdb3244823f62bc2d7b1d3d", 0},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.What);
        const std::string Manifest =
            Write("m.json", std::string("{\"languages\":[\"English\"],\"strings\":{\"101\":{\"text\":[\"Yes\"]}},"
                                        "\"themes\":[{\"images\":[{\"id\":70,\"source\":\"pic.png\",") +
                                c.Entry + "}],\"colors\":[{\"id\":85,\"value\":\"#204080\"}]}]}");
        std::string Err;
        ASSERT_EQ(Kxrc({Manifest, "-o", mDir + "/out.kxr"}, &Err), 0) << Err;

        std::string Listing;
        ASSERT_EQ(restest::RunTool(KEX_KXRDUMP_PATH, {mDir + "/out.kxr"}, &Err, &Listing), 0) << Err;
        for (const std::string& Says :
             {std::string("strings: 1 with text\n  101 | Yes\n"), std::string("theme 0\n  bitmaps: 1\n"),
              std::string("    id 70 frame 0  3x2  32 bpp  flags ") + c.Flags,
              std::string("sha256 ") + c.Sha256 + "\n", std::string("  colors: 1\n    id 85 0xFF204080\n")}) {
            EXPECT_NE(Listing.find(Says), std::string::npos) << "\"" << Says << "\" not in:\n" << Listing;
        }

        // mkdir's result is ignored on purpose, because in the second case the folder already
        // exists.
        mkdir((mDir + "/x").c_str(), 0755);
        std::string Json;
        ASSERT_EQ(restest::RunTool(KEX_KXRDUMP_PATH, {"--json", "--extract", mDir + "/x", mDir + "/out.kxr"}, &Err,
                                   &Json),
                  0)
            << Err;
        // accept is checked before parse, so output that is not JSON fails with its text shown
        // instead of making parse throw.
        ASSERT_TRUE(nlohmann::json::accept(Json)) << Json;
        const nlohmann::json j = nlohmann::json::parse(Json);
        EXPECT_EQ(j["strings"], nlohmann::json::parse("[{\"id\":101,\"text\":[\"Yes\"]}]"));
        const nlohmann::json& b = j["themes"][0]["bitmaps"][0];
        EXPECT_EQ(b["id"], 70);
        EXPECT_EQ(b["width"], 3);
        EXPECT_EQ(b["height"], 2);
        EXPECT_EQ(b["sha256"], c.Sha256);
        // An extracted picture is expected as theme<t>_bitmap<id>_frame<f>.png inside the
        // --extract folder, and the JSON "png" field must give that full path.
        const std::string Png = mDir + "/x/theme0_bitmap70_frame0.png";
        EXPECT_EQ(b["png"], Png);
        EXPECT_EQ(j["themes"][0]["colors"][0]["value"], "0xFF204080");

        const kexhost::RgbaImage Out = kexhost::ReadPng(Png);
        ASSERT_EQ(Out.Width, 3u);
        ASSERT_EQ(Out.Height, 2u);
        for (size_t i = 0; i < kSixPixels.size(); i++) {
            // Each kSixPixels word is split into red, green and blue from bits 16, 8 and 0. Only
            // the magenta pixel takes KeyAlpha: 255 for the opaque native entry, 0 where magenta
            // is the key colour.
            const uint32_t w = kSixPixels[i];
            const std::vector<uint8_t> Want = {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                                               w == 0xFFFF00FF ? c.KeyAlpha : uint8_t(255)};
            const std::vector<uint8_t> Got(Out.Rgba.begin() + 4 * i, Out.Rgba.begin() + 4 * i + 4);
            // For a pixel that must be fully transparent only the alpha is compared; its colour
            // channels are not checked.
            if (Want[3] == 0) {
                EXPECT_EQ(Got[3], 0) << "pixel " << i;
            } else {
                EXPECT_EQ(Got, Want) << "pixel " << i;
            }
        }
    }
}

// Device models through the calls the firmware makes: registers and the LCD
// controller, the I2C bus with the touch controller and the accelerometer,
// the card-detect pin and the SD card stack (under the application's card task).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kex_platform.h"
#include "board/devices.h"
#include "board/kernel.h"
#include "gui_files/kex_app.h"

using kexsim::Kernel;
using kexsim::Options;
using kexsim::Stop;

namespace {

Options Quiet() {
  Options o;
  o.echo_console = false;
  return o;
}

// ---- registers and LCD -------------------------------------------------------

TEST(Registers, KnownRegistersKeepTheirValuesUnknownOnesAreReported) {
  Kernel k(Quiet());
  const uint32_t known[] = {0x40048030, 0x40048034, 0x40048038, 0x4004806C, 0x4000D000,
                            0x4004E010, 0x4004E06C, 0x4004A010, 0x400B6004, 0x400B6018,
                            0x400B6050, 0x400B6064, 0x400B6068};
  for (uint32_t a : known) {
    KexRegWrite(a, 0x12345678u ^ a);
    EXPECT_EQ(KexRegRead(a), 0x12345678u ^ a) << std::hex << a;
  }
  EXPECT_TRUE(k.Registers().Unknown().empty());
  KexRegWrite(0x400B6070, 1);
  EXPECT_EQ(KexRegRead(0x40048040), 0u);
  EXPECT_EQ(k.Registers().Unknown(),
            (std::vector<std::string>{"write 0x400b6070 = 0x1", "read 0x40048040"}));
  // Memory protection is on after reset, so clearing bit 0 matters.
  Kernel fresh(Quiet());
  EXPECT_EQ(KexRegRead(0x4000D000) & 1u, 1u);
}

TEST(Registers, CacheWriteBackCompletesAtOnce) {
  Kernel k(Quiet());
  KexRegSetBits(0xE0082800, 0x8A000000);
  EXPECT_EQ(KexRegRead(0xE0082800) & 0x80000000u, 0u);
  EXPECT_EQ(KexRegRead(0xE0082800), 0x0A000000u);
  EXPECT_EQ(k.Registers().CacheWriteBacks(), 1u);
}

TEST(Lcd, EachLssarWriteTakesEffectAtTheNextFrameStart) {
  Kernel k(Quiet());
  static std::vector<uint32_t> a(480 * 272), b(480 * 272);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = 0xFF000000u | static_cast<uint32_t>(i);
    b[i] = 0xFF00FF00u;
  }
  int presented = 0;
  k.OnPresent([&presented] { ++presented; });
  k.RunTask([&k] {
    KexRegWrite(0x400B6000, reinterpret_cast<uintptr_t>(a.data()));
    KexRegSetBits(0x4004806C, 0x10000);  // the first frame starts at once
    EXPECT_EQ(k.Lcd().ShownAddress(), reinterpret_cast<uintptr_t>(a.data()));
    EXPECT_EQ(KexRegRead(0x400B6040) & 1u, 1u);  // beginning of frame, cleared by the read
    EXPECT_EQ(KexRegRead(0x400B6040) & 1u, 0u);
    _time_delay(20);
    KexRegWrite(0x400B6000, reinterpret_cast<uintptr_t>(b.data()));
    // The register keeps the whole host address; the panel still shows a
    // until its next frame starts.
    EXPECT_EQ(KexRegRead(0x400B6000), reinterpret_cast<uintptr_t>(b.data()));
    EXPECT_EQ(k.Lcd().ShownAddress(), reinterpret_cast<uintptr_t>(a.data()));
    EXPECT_EQ(k.Lcd().Frame()[1], 0xFF000001u);
    _time_delay(20);
    EXPECT_EQ(KexRegRead(0x400B6040) & 1u, 1u);
    b[0] = 0;  // drawing into the buffer after the panel took it: not on the panel yet
  });
  auto& lcd = k.Lcd();
  EXPECT_TRUE(lcd.Running());
  EXPECT_EQ(lcd.Frames(), 2u);
  EXPECT_EQ(lcd.LastPresentUs(), 2 * kexsim::Display::kFrameUs);
  EXPECT_EQ(presented, 2);  // front ends hear of each buffer the panel took
  EXPECT_EQ(lcd.ShownAddress(), reinterpret_cast<uintptr_t>(b.data()));
  std::vector<uint32_t> shown = lcd.Frame();
  ASSERT_EQ(shown.size(), 480u * 272u);
  EXPECT_EQ(shown[0], 0xFF00FF00u);
  EXPECT_EQ(shown[480 * 272 - 1], 0xFF00FF00u);
}

// ---- I2C ------------------------------------------------------------------------

// The transaction layer as the touch driver does it, without its lock.
struct Channel {
  MQX_FILE_PTR fd = nullptr;
  void Open() {
    fd = _io_fopen("i2c0:", nullptr);
    uint32_t baud = 100000;
    _io_ioctl(fd, IO_IOCTL_I2C_SET_BAUD, &baud);
    _io_ioctl(fd, IO_IOCTL_I2C_SET_MASTER_MODE, nullptr);
  }
  void Write(int dev, uint8_t reg, uint8_t value) {
    _io_ioctl(fd, IO_IOCTL_I2C_SET_DESTINATION_ADDRESS, &dev);
    uint8_t bytes[2] = {reg, value};
    _io_write(fd, bytes, 2);
    _io_fflush(fd);
    _io_ioctl(fd, IO_IOCTL_I2C_STOP, nullptr);
  }
  int Read(int dev, uint8_t reg, uint8_t* out, int n) {
    _io_ioctl(fd, IO_IOCTL_I2C_SET_DESTINATION_ADDRESS, &dev);
    _io_write(fd, &reg, 1);
    _io_fflush(fd);
    _io_ioctl(fd, IO_IOCTL_I2C_REPEATED_START, nullptr);
    _io_ioctl(fd, IO_IOCTL_I2C_SET_RX_REQUEST, &n);
    int got = _io_read(fd, out, n);
    _io_fflush(fd);
    _io_ioctl(fd, IO_IOCTL_I2C_STOP, nullptr);
    return got;
  }
  uint8_t Byte(int dev, uint8_t reg) {
    uint8_t v = 0;
    Read(dev, reg, &v, 1);
    return v;
  }
  void Raw(uint16_t* x, uint16_t* y) {
    *x = static_cast<uint16_t>(Byte(0x49, 3) * 256 + Byte(0x49, 4));
    *y = static_cast<uint16_t>(Byte(0x49, 5) * 256 + Byte(0x49, 6));
  }
};

TEST(Touch, ScreenPointsBecomeTheRawReadingsOfTheMap) {
  // Default map: raw X = 447 + 7 (479 - x), raw Y = 398 + 12 (271 - y).
  struct Case { int x, y; uint16_t raw_x, raw_y; };
  const Case cases[] = {{0, 0, 3800, 3650}, {479, 271, 447, 398}, {240, 136, 2120, 2018},
                        {-20, 400, 3800, 398}};  // off-panel points clamp to the edge
  Kernel k(Quiet());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    k.Touch().PenDown(c.x, c.y);
    Channel ch;
    ch.Open();
    EXPECT_EQ(ch.Byte(0x49, 1) & 0x80, 0x80);
    uint16_t x, y;
    ch.Raw(&x, &y);
    EXPECT_EQ(x, c.raw_x);
    EXPECT_EQ(y, c.raw_y);
    _io_fclose(ch.fd);
  }
  // Lifting the pen clears the flag; the coordinates keep the last conversion.
  k.Touch().PenUp();
  Channel ch;
  ch.Open();
  EXPECT_EQ(ch.Byte(0x49, 1) & 0x80, 0);
  uint16_t x, y;
  ch.Raw(&x, &y);
  EXPECT_EQ(x, 3800);
  EXPECT_EQ(y, 398);
}

TEST(Touch, SeededNoiseStaysInItsBandAndRepeats) {
  std::vector<uint16_t> runs[2];
  for (auto& samples : runs) {
    Kernel k(Quiet());
    kexsim::TouchPanel::Map m;
    m.noise = 6;
    m.seed = 99;
    k.Touch().SetMap(m);
    k.Touch().PenDown(100, 100);
    Channel ch;
    ch.Open();
    for (int i = 0; i < 50; ++i) {
      ch.Byte(0x49, 1);  // each status read converts again
      uint16_t x, y;
      ch.Raw(&x, &y);
      EXPECT_LE(std::abs(x - (447 + 7 * 379)), 6);
      EXPECT_LE(std::abs(y - (398 + 12 * 171)), 6);
      samples.push_back(x);
      samples.push_back(y);
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(std::count(runs[0].begin(), runs[0].end(), runs[0][0]), 100);
}

// The pen-down latch: a press lifted before the firmware read its position
// (a quick click) reads as down until a status read after the position read
// has seen it; a press already sampled is let go at once. Without the latch
// a quick click leaves nothing to read.
TEST(Touch, AQuickClickIsHeldUntilTheFirmwareHasSampledIt) {
  struct Case {
    const char* name;
    bool latch;
    bool read_before_up;          // the position is read while the pen is down
    std::vector<int> statuses;    // status bit seen by the reads after the lift
  };
  const Case cases[] = {
      {"quick click", true, false, {0x80, 0x80, 0x00, 0x00}},
      {"quick click without the latch", false, false, {0x00, 0x00, 0x00, 0x00}},
      {"press sampled before the lift", true, true, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kernel k(Quiet());
    kexsim::TouchPanel::Map m;
    m.hold_press = c.latch;
    k.Touch().SetMap(m);
    Channel ch;
    ch.Open();
    k.Touch().PenDown(100, 100);
    uint16_t x = 0, y = 0;
    if (c.read_before_up) {
      EXPECT_EQ(ch.Byte(0x49, 1) & 0x80, 0x80);
      ch.Raw(&x, &y);
    }
    k.Touch().PenUp();
    std::vector<int> seen;
    for (size_t i = 0; i < c.statuses.size(); ++i) {
      seen.push_back(ch.Byte(0x49, 1) & 0x80);
      if (i == 0) ch.Raw(&x, &y);  // the firmware samples after its first status read
    }
    EXPECT_EQ(c.statuses, seen);
    if (c.latch) {
      uint16_t rx, ry;
      k.Touch().RawFor(100, 100, &rx, &ry);
      EXPECT_EQ(rx, x);
      EXPECT_EQ(ry, y);
    }
    _io_fclose(ch.fd);
  }
}

// A lifted press that nobody reads is not held for ever: a firmware that
// waits for the lift by reading only the status sees it end half a second
// after the pen went up.
TEST(Touch, AnUnreadPressIsLetGoSoonAfterTheLift) {
  Kernel k(Quiet());
  k.At(100, [&k] { k.Touch().PenDown(200, 100); });
  k.At(160, [&k] { k.Touch().PenUp(); });
  std::vector<std::pair<uint64_t, int>> seen;
  k.RunTask([&k, &seen] {
    Channel ch;
    ch.Open();
    for (uint64_t t : {150, 300, 640, 700}) {
      _time_delay(static_cast<uint32_t>(t - k.NowMs()));
      seen.emplace_back(t, ch.Byte(0x49, 1) & 0x80);
    }
    _io_fclose(ch.fd);
  });
  const std::vector<std::pair<uint64_t, int>> want = {{150, 0x80}, {300, 0x80}, {640, 0x80}, {700, 0x00}};
  EXPECT_EQ(want, seen);
}

int16_t Word(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

TEST(Accel, ReadsZeroUntilActiveThenTheTiltInCounts) {
  Kernel k(Quiet());
  Channel ch;
  ch.Open();
  uint8_t out[6];
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(ch.Read(0x1D, 0x01, out, 6), 6);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(6, 0));
  ch.Write(0x1D, 0x11, 0xC0);
  ch.Write(0x1D, 0x2A, 0x01);
  EXPECT_EQ(k.Accel().Stored(0x11), 0xC0);
  EXPECT_EQ(ch.Byte(0x1D, 0x2A), 0x01);
  struct Case { double x_deg, y_deg; int16_t x, y, z; };
  const Case cases[] = {{0, 0, 0, 0, 16384},          // flat: 1 g on Z
                        {30, 0, 8192, 0, 14188},      // tilted right
                        {0, -90, 0, -16384, 0},       // on its edge, tilted down
                        {-45, 0, -11584, 0, 11584}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x_deg) + " " + std::to_string(c.y_deg));
    k.Accel().Tilt(c.x_deg, c.y_deg);
    ch.Read(0x1D, 0x01, out, 6);
    EXPECT_EQ(Word(out), c.x);
    EXPECT_EQ(Word(out + 2), c.y);
    EXPECT_EQ(Word(out + 4), c.z);
    EXPECT_EQ(out[1] & 3, 0);  // 14-bit results: the two low bits are 0
  }
  k.Accel().SetRaw(-32768, 1, -1);
  ch.Read(0x1D, 0x01, out, 6);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(Word(out), -32768);
  uint8_t status[3] = {0, 0, 0};
  EXPECT_EQ(ch.Read(0x1D, 0x10, status, 3), 3);
  EXPECT_EQ(status[0] & 0x80, 0x80);  // orientation detection on: a new reading
  EXPECT_EQ(status[1], 0xC0);         // PL_CFG as written
}

// Seeded noise of a count or two on every axis: each burst read from
// OUT_X_MSB is a new sample within the band, the 14-bit form is kept, the
// same seed repeats the same samples, and an axis held at exactly 0 by the
// tilt reads non-zero now and then.
TEST(Accel, SeededNoiseOfAFewCountsRepeatsForTheSameSeed) {
  auto samples = [](uint32_t seed) {
    Kernel k(Quiet());
    Channel ch;
    ch.Open();
    ch.Write(0x1D, 0x2A, 0x01);
    k.Accel().SetNoise(2, seed);
    k.Accel().Tilt(6, 0);
    std::vector<int16_t> out;
    for (int i = 0; i < 60; ++i) {
      uint8_t b[6];
      ch.Read(0x1D, 0x01, b, 6);
      for (int a = 0; a < 3; ++a) {
        out.push_back(Word(b + 2 * a));
        EXPECT_EQ(b[2 * a + 1] & 3, 0);
      }
    }
    _io_fclose(ch.fd);
    return out;
  };
  std::vector<int16_t> a = samples(7), b = samples(7), c = samples(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const int16_t exact[3] = {1712, 0, 16296};  // 6 degrees right
  int y_nonzero = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_LE(std::abs(a[i] - exact[i % 3]), 8) << i;
    if (i % 3 == 1 && a[i] != 0) ++y_nonzero;
  }
  EXPECT_GT(y_nonzero, 20);
}

TEST(I2c, AnAddressWithoutDeviceChangesNothing) {
  Kernel k(Quiet());
  Channel ch;
  ch.Open();
  ch.Write(0x1D, 0x2A, 0x01);
  ch.Write(0x22, 0x2A, 0x00);  // nobody there
  uint8_t buf[4] = {1, 2, 3, 4};
  EXPECT_EQ(ch.Read(0x22, 0x01, buf, 4), 0);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_TRUE(k.Accel().Active());
}

// Two tasks share the bus, one every 50 ms, one continuously. With a bus
// semaphore around each transaction nothing interleaves; without it the bus
// time lets the urgent task cut into the other's transaction, and the bus
// reports it.
TEST(I2c, SharedBusPhasesInterleaveOnlyWithoutTheLock) {
  for (bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "locked" : "unlocked");
    Options o = Quiet();
    o.time_limit_ms = 1000;
    Kernel k(o);
    static bool use_lock;
    static LWSEM_STRUCT bus;
    static Channel ch;
    use_lock = locked;
    _lwsem_create(&bus, 1);
    ch.Open();
    auto read = [](int dev, uint8_t reg, int n) {
      uint8_t buf[8];
      if (use_lock) _lwsem_wait(&bus);
      ch.Read(dev, reg, buf, n);
      if (use_lock) _lwsem_post(&bus);
    };
    auto r = k.RunTasks({{"Touch", 9, [read] {
                            for (;;) {
                              _time_delay(50);
                              for (uint8_t reg : {1, 4, 3, 6, 5}) read(0x49, reg, 1);
                            }
                          }},
                         {"Accel", 12, [read] {
                            for (;;) {
                              read(0x1D, 0x01, 6);
                              read(0x1D, 0x10, 3);
                            }
                          }}});
    EXPECT_EQ(r.reason, Stop::TimeLimit);
    EXPECT_GT(k.I2c().Transactions(), 1000u);
    if (locked) {
      EXPECT_EQ(k.I2c().Collisions(), std::vector<std::string>());
    } else {
      ASSERT_FALSE(k.I2c().Collisions().empty());
      EXPECT_NE(k.I2c().Collisions().front().find("inside the transaction of task \"Accel\""),
                std::string::npos);
    }
  }
}

// ---- SD card ----------------------------------------------------------------------

// The application's own card task, at its priority in the task lists, beside
// a probe task that looks at the card while the card task keeps polling.
Kernel::TaskSpec CardTask() { return {"SDcard", 11, [] { sdcard_task(0); }}; }

std::string MakeCard(const std::string& name) {
  std::string dir = ::testing::TempDir() + "kexsim_card_" + name + "_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/resources.kxr", std::ios::binary) << "KXR-0123456789";
  return dir;
}

bool Mounted() { return _io_get_first_valid_fs() != nullptr; }

// The card task never ends: a probe ends the run with _mqx_exit, and a probe
// stopped by a failed assertion leaves it to the time limit.
Options CardRun() {
  Options o = Quiet();
  o.time_limit_ms = 5000;
  return o;
}

TEST(SdCard, InsertRemoveAndReinsertMountAndUnmountInOrder) {
  Options o = CardRun();
  o.time_limit_ms = 3000;
  Kernel k(o);
  k.Card().Insert(MakeCard("cycle"));  // present at power-up
  k.At(1000, [&k] { k.Card().Remove(); });
  k.At(2000, [&k] { k.Card().Insert(); });
  static bool fs_seen[3];
  k.At(900, [] { fs_seen[0] = Mounted(); });
  k.At(1900, [] { fs_seen[1] = Mounted(); });
  k.At(2900, [] { fs_seen[2] = Mounted(); });
  auto r = k.RunTasks({CardTask()});
  EXPECT_EQ(r.reason, Stop::TimeLimit) << r.message;
  EXPECT_EQ(k.Console(),
            "SD card installed to a:\nSD card uninstalled.\nSD card installed to a:\n");
  EXPECT_TRUE(fs_seen[0]);
  EXPECT_FALSE(fs_seen[1]);
  EXPECT_TRUE(fs_seen[2]);
}

TEST(SdCard, LayoutsAndMissingFileSystem) {
  struct Case {
    const char* name;
    bool partitioned;
    bool folder_exists;
    const char* console;
  };
  const Case cases[] = {
      {"partitioned", true, true, "SD card installed to a:\n"},
      {"whole", false, true, "SD card installed to a:\n"},
      {"blank", true, false, "NOT A DOS DISK! You must format to continue.\nSD card installed to a:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kernel k(CardRun());
    std::string dir = c.folder_exists ? MakeCard(c.name) : ::testing::TempDir() + "no_such_card";
    k.Card().SetPartitioned(c.partitioned);
    k.Card().Insert(dir);
    static bool mounted, file_opens;
    auto r = k.RunTasks({CardTask(), {"probe", 12, [] {
                           _time_delay(1000);
                           mounted = Mounted();
                           MQX_FILE_PTR f = _io_fopen("a:\\resources.kxr", "rb");
                           file_opens = f != nullptr;
                           if (f) _io_fclose(f);
                           _mqx_exit(0);
                         }}});
    EXPECT_EQ(r.reason, Stop::Exit) << r.message;
    EXPECT_EQ(k.Console(), c.console);
    EXPECT_TRUE(mounted);
    EXPECT_EQ(file_opens, c.folder_exists);
  }
}

TEST(SdCard, WithoutACardNothingMounts) {
  Kernel k(CardRun());
  auto r = k.RunTasks({CardTask(), {"probe", 12, [] {
                         _time_delay(1000);
                         EXPECT_EQ(_io_fopen("sdcard:", nullptr), nullptr);
                         EXPECT_FALSE(Mounted());
                         // The task installed the driver once; a second install is refused.
                         MQX_FILE_PTR com = _io_fopen("esdhc:", nullptr);
                         ASSERT_NE(com, nullptr);
                         EXPECT_NE(_io_sdcard_install("sdcard:", &_bsp_sdcard0_init, com), MQX_OK);
                         _io_fclose(com);
                         _mqx_exit(0);
                       }}});
  EXPECT_EQ(r.reason, Stop::Exit) << r.message;
  EXPECT_EQ(k.Console(), "");
}

// The file wrapper's way to a file, the refusal of paths that leave the card,
// and a card pulled while a file is open on it: the card task cannot take the
// file system down yet, says so once, and tries again on every poll until
// the file is closed.
TEST(SdCard, FilesOnTheCardAndPathsThatWouldLeaveIt) {
  std::string dir = MakeCard("files");
  std::string outside = ::testing::TempDir() + "kexsim_secret_" + std::to_string(getpid());
  std::ofstream(outside) << "secret";
  mkdir((dir + "/sub").c_str(), 0755);
  unlink((dir + "/out").c_str());
  unlink((dir + "/in").c_str());
  ASSERT_EQ(symlink(outside.c_str(), (dir + "/out").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/resources.kxr").c_str(), (dir + "/in").c_str()), 0);
  Kernel k(CardRun());
  k.Card().Insert(dir);
  static std::string secret_name;
  secret_name = outside;
  static std::string console_while_open;
  auto r = k.RunTasks({CardTask(), {"probe", 12, [] {
    _time_delay(1000);
    MQX_FILE_PTR fs = _io_get_first_valid_fs();
    ASSERT_TRUE(_io_is_fs_valid(fs));
    char dev[8];
    ASSERT_EQ(_io_get_fs_name(fs, dev, sizeof dev), 0);
    EXPECT_STREQ(dev, "a:");
    char abs[260];
    ASSERT_EQ(_io_rel2abs(abs, "\\", "resources.kxr", sizeof abs, dev), 0);
    EXPECT_STREQ(abs, "a:\\resources.kxr");

    MQX_FILE_PTR f = _io_fopen(abs, "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(_io_read(f, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "KXR-");
    EXPECT_EQ(_io_fseek(f, -4, IO_SEEK_CUR), 0);
    EXPECT_EQ(_io_read(f, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "KX");
    EXPECT_EQ(_io_fseek(f, -3, IO_SEEK_END), 0);
    EXPECT_EQ(_io_read(f, buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(_io_read(f, buf, 8), 0);
    EXPECT_NE(_io_fseek(f, -1, IO_SEEK_SET), 0);
    // The file system cannot go while a file is open on it.
    EXPECT_NE(_io_dev_uninstall("a:"), 0);
    EXPECT_EQ(_io_fclose(f), 0);

    struct Refused { const char* path; _mqx_int error; };
    const std::string escape = std::string("a:\\..\\") + secret_name.substr(secret_name.rfind('/') + 1);
    const Refused refused[] = {{escape.c_str(), MFS_ACCESS_DENIED},
                               {"a:\\sub\\..\\..\\x", MFS_ACCESS_DENIED},
                               {"a:\\out", MFS_ACCESS_DENIED},
                               {"a:/etc/passwd", MFS_FILE_NOT_FOUND},
                               {"a:\\sub", MFS_ACCESS_DENIED},
                               {"a:\\missing.kxr", MFS_FILE_NOT_FOUND},
                               {"b:\\resources.kxr", 0x0A01}};
    for (const Refused& x : refused) {
      EXPECT_EQ(_io_fopen(x.path, "rb"), nullptr) << x.path;
      EXPECT_EQ(_io_ferror(nullptr), x.error) << x.path;
    }
    EXPECT_EQ(_io_fopen((std::string("a:\\..\\..\\..") + secret_name).c_str(), "w"), nullptr);
    MQX_FILE_PTR link_in = _io_fopen("a:\\sub\\..\\in", "r");
    EXPECT_NE(link_in, nullptr);
    _io_fclose(link_in);
    // A file is dead once its card is pulled.
    f = _io_fopen("a:/resources.kxr", "rb");
    ASSERT_NE(f, nullptr);
    kexsim::ActiveKernel()->Card().Remove();
    EXPECT_LT(_io_read(f, buf, 2), 0);
    EXPECT_EQ(_io_ferror(f), MFS_READ_FAULT);
    _time_delay(1000);  // five polls of the card task with the file still open
    console_while_open = kexsim::ActiveKernel()->Console();
    EXPECT_TRUE(Mounted());
    _io_fclose(f);
    _time_delay(400);
    EXPECT_FALSE(Mounted());
    _mqx_exit(0);
  }}});
  EXPECT_EQ(r.reason, Stop::Exit) << r.message;
  EXPECT_EQ(console_while_open, "SD card installed to a:\nError uninstalling filesystem.\n");
  EXPECT_EQ(k.Console(),
            "SD card installed to a:\nError uninstalling filesystem.\nSD card uninstalled.\n");
  std::ifstream check(outside);
  std::string content;
  check >> content;
  EXPECT_EQ(content, "secret");
}

TEST(SdCard, Rel2AbsResolvesAgainstTheCurrentDirectory) {
  struct Case { const char* cur; const char* in; const char* out; };
  const Case cases[] = {{"\\", "resources.kxr", "a:\\resources.kxr"},
                        {"\\data", "x\\y.bin", "a:\\data\\x\\y.bin"},
                        {"\\data", "\\top.bin", "a:\\top.bin"},
                        {"\\data", "..\\..\\up.bin", "a:\\up.bin"},
                        {"\\", "b:/other/./f", "b:\\other\\f"}};
  for (const Case& c : cases) {
    char out[64];
    ASSERT_EQ(_io_rel2abs(out, c.cur, c.in, sizeof out, "a:"), 0) << c.in;
    EXPECT_STREQ(out, c.out);
  }
  char tiny[8];
  EXPECT_NE(_io_rel2abs(tiny, "\\", "resources.kxr", sizeof tiny, "a:"), 0);
  EXPECT_STREQ(MFS_Error_text(MFS_NOT_A_DOS_DISK), "not a DOS disk");
  EXPECT_STREQ(MFS_Error_text(0x7777), "unknown error");
}

}  // namespace

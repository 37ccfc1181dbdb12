// Instruction counts of single operations on the Cortex-M4, measured inside
// one task (no switch happens in between, so the count is the operation's;
// the device models' share, e.g. the copy of a presented frame, is not).
#include <cstdio>
#include <cstring>
#include <vector>

#include "gamelib/GameLib.h"
#include "qemu/board.h"
#include "qemu/report.h"
#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexRle.h"
#include "screendrv/K70_TWRLCDScreen.h"
#include "screendrv/KexFont.h"
#include "screendrv/L32Screen.h"
#include "board/kernel.h"

namespace kexqemu {

namespace {

class MeasuredScreen : public K70_TWRLCDScreen {
 public:
  MeasuredScreen() : K70_TWRLCDScreen(KexRect(0, 0, 479, 271)) {}
  using K70_TWRLCDScreen::MemoryToScreen;
};

void Print(const char* what, uint64_t instructions) {
  std::printf("kexqemu: measure %-44s %12s instructions\n", what, Count(instructions).c_str());
}

const KEXINT kW = 480, kH = 272;

// A memory screen with a whole-frame off-screen surface and a bracket open
// on it, as the renderer's benchmarks on the host set it up.
class PixelScreen : public L32Screen {
 public:
  PixelScreen() : L32Screen(KexRect(0, 0, kW - 1, kH - 1)), mFrame(static_cast<size_t>(kW) * kH) {
    CreateDrawSurface(SURF_SCREEN, kW, kH, 0, 0, -1, nullptr);
    mTarget = CreateDrawSurface(0, kW, kH, 0, 0, -1, nullptr);
    BeginDraw(nullptr, KexRect(0, 0, kW - 1, kH - 1), mTarget);
  }
  ~PixelScreen() override { EndDraw(); }
  KEXUBYTE* GetVideoAddress() override { return reinterpret_cast<KEXUBYTE*>(mFrame.data()); }
  void MemoryToScreen() override {}
  KEXCOLOR* Pixels() { return reinterpret_cast<KEXCOLOR*>(FindSurface(mTarget)->pMap->pStart); }
  void Fill(KEXCOLOR c) {
    KEXCOLOR* p = Pixels();
    for (KEXINT i = 0; i < kW * kH; ++i) p[i] = c;
  }
  using L32Screen::HorizontalLine;
  using L32Screen::VerticalLine;

 private:
  std::vector<KEXCOLOR> mFrame;
  KEXINT mTarget = 0;
};

// A picture with every channel value and, with alpha, every alpha value.
std::vector<KEXULONG> Picture(bool alpha) {
  std::vector<KEXULONG> p(static_cast<size_t>(kW) * kH);
  for (KEXINT y = 0; y < kH; ++y)
    for (KEXINT x = 0; x < kW; ++x)
      p[static_cast<size_t>(y) * kW + x] =
          (alpha ? static_cast<KEXULONG>((x + y) & 0xFF) << 24 : 0xFF000000u) |
          (static_cast<KEXULONG>(x * 0x010203 + y * 0x030201) & 0x00FFFFFFu);
  return p;
}

// Prints the instructions per pixel of a whole-frame operation, with two
// decimals (the C library of the board prints no floating point).
void PrintPerPixel(const char* what, uint64_t instructions) {
  const uint64_t pixels = static_cast<uint64_t>(kW) * kH;
  const uint64_t hundredths = (instructions * 100 + pixels / 2) / pixels;
  std::printf("kexqemu: measure %-44s %12s instructions, %3u.%02u per pixel\n", what,
              Count(instructions).c_str(), static_cast<unsigned>(hundredths / 100),
              static_cast<unsigned>(hundredths % 100));
}

// The renderer's pixel paths over a whole 480 x 272 frame.
void MeasurePixels() {
  {
    PixelScreen s;
    uint64_t start = RunningTaskInstructions();
    s.HorizontalLine(0, kW - 1, 0, 0xFF336699u, kH);
    PrintPerPixel("solid fill", RunningTaskInstructions() - start);
  }
  {
    PixelScreen s;
    uint64_t start = RunningTaskInstructions();
    for (KEXINT x = 0; x < kW; ++x) s.VerticalLine(0, kH - 1, x, 0xFF336699u, 1);
    PrintPerPixel("one-pixel vertical lines", RunningTaskInstructions() - start);
  }
  {
    PixelScreen s;
    uint64_t start = RunningTaskInstructions();
    for (KEXINT y = 0; y < kH; ++y)
      for (KEXINT x = 0, n = 1; x < kW; x += n, n = n % 16 + 1)
        s.HorizontalLine(x, (x + n < kW ? x + n : kW) - 1, y, 0xFF336699u, 1);
    PrintPerPixel("short spans of 1 to 16 pixels", RunningTaskInstructions() - start);
  }
  {
    PixelScreen s;
    std::vector<KEXULONG> p = Picture(false);
    KexBitmap b = {0, 32, kW, kH, 0, reinterpret_cast<KEXUBYTE*>(p.data())};
    uint64_t start = RunningTaskInstructions();
    s.Bitmap(KexPoint(0, 0), &b);
    PrintPerPixel("opaque bitmap", RunningTaskInstructions() - start);
  }
  {
    // One pixel in eight, and every fourth run of 24, is the transparent colour.
    PixelScreen s;
    std::vector<KEXULONG> p = Picture(false);
    const KEXULONG trans = 0xFF00FF00u;
    for (size_t i = 0; i < p.size(); ++i)
      if (i % 8 == 3 || (i / 24) % 4 == 1) p[i] = trans;
    KexBitmap b = {BITMAP_TRANSPARENT, 32, kW, kH, trans, reinterpret_cast<KEXUBYTE*>(p.data())};
    uint64_t start = RunningTaskInstructions();
    s.Bitmap(KexPoint(0, 0), &b);
    PrintPerPixel("transparent-colour bitmap", RunningTaskInstructions() - start);
  }
  {
    PixelScreen s;
    s.Fill(0xFF808080u);
    std::vector<KEXULONG> p = Picture(true);
    KexBitmap b = {BITMAP_ALPHA, 32, kW, kH, 0, reinterpret_cast<KEXUBYTE*>(p.data())};
    uint64_t start = RunningTaskInstructions();
    s.Bitmap(KexPoint(0, 0), &b);
    PrintPerPixel("alpha bitmap (every alpha)", RunningTaskInstructions() - start);
  }
  {
    // The true anti-aliased blend: an 8-bit coverage map in one colour.
    PixelScreen s;
    s.Fill(0xFF808080u);
    std::vector<KEXUBYTE> map(static_cast<size_t>(kW) * kH);
    for (KEXINT y = 0; y < kH; ++y)
      for (KEXINT x = 0; x < kW; ++x) map[static_cast<size_t>(y) * kW + x] = static_cast<KEXUBYTE>(x * 3 + y * 5);
    KexBitmap b = {BITMAP_ALPHA, 8, kW, kH, 0, map.data()};
    KexBrush brush(0xFF2060A0u, 0xFF000000u, 0, 1);
    uint64_t start = RunningTaskInstructions();
    s.DrawAliasMap(KexPoint(0, 0), &b, brush);
    PrintPerPixel("8-bit coverage map", RunningTaskInstructions() - start);
  }
  {
    // A run-length alpha picture as the demo's shapes are: each row of 96
    // pixels a see-through run of 30, an edge of 6 pixels of rising alpha,
    // an opaque run of 24, literals of 12 opaque pixels, a falling edge of
    // 6 and a see-through run of 18; over an opaque frame.
    PixelScreen s;
    s.Fill(0xFF808080u);
    std::vector<KEXULONG> rle;
    for (KEXINT y = 0; y < kH; ++y) {
      for (KEXINT k = 0; k < kW / 96; ++k) {
        const KEXULONG c = 0x00204060u + static_cast<KEXULONG>(y);
        rle.push_back(29);
        rle.push_back(c);
        rle.push_back(KEX_RLE_LITERAL | 5);
        for (KEXULONG i = 1; i <= 6; ++i) rle.push_back((i * 36u) << 24 | c);
        rle.push_back(23);
        rle.push_back(0xFF000000u | c);
        rle.push_back(KEX_RLE_LITERAL | 11);
        for (KEXULONG i = 0; i < 12; ++i) rle.push_back(0xFF000000u | (c + i));
        rle.push_back(KEX_RLE_LITERAL | 5);
        for (KEXULONG i = 6; i >= 1; --i) rle.push_back((i * 36u) << 24 | c);
        rle.push_back(17);
        rle.push_back(c);
      }
    }
    KexBitmap b = {BITMAP_RLE | BITMAP_ALPHA, 32, kW, kH, 0, reinterpret_cast<KEXUBYTE*>(rle.data())};
    uint64_t start = RunningTaskInstructions();
    s.Bitmap(KexPoint(0, 0), &b);
    PrintPerPixel("run-length alpha bitmap (shapes)", RunningTaskInstructions() - start);
  }
  {
    // Anti-aliased text (4 bits a pixel) in one colour, line after line
    // over the frame: glyphs 24 pixels wide and 34 high, each row a quarter
    // empty, then an edge, a full stroke of 8, an edge and empty again.
    PixelScreen s;
    s.Fill(0xFF808080u);
    const KEXINT Glyphs = 26, GlyphW = 24, GlyphH = 34;
    const KEXINT Stride = Glyphs * GlyphW / 2;
    std::vector<KEXUBYTE> strip(static_cast<size_t>(Stride) * GlyphH);
    const KEXUBYTE Row[GlyphW / 2] = {0x00, 0x00, 0x00, 0x4B, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4, 0x00, 0x00, 0x00};
    for (KEXINT r = 0; r < GlyphH; ++r)
      for (KEXINT g = 0; g < Glyphs; ++g)
        for (KEXINT i = 0; i < GlyphW / 2; ++i)
          strip[static_cast<size_t>(r) * Stride + g * GlyphW / 2 + i] = (r % 8 == 0) ? 0 : Row[(i + g + r / 8) % (GlyphW / 2)];
    std::vector<KEXUSHORT> offsets(Glyphs + 1);
    for (KEXINT g = 0; g <= Glyphs; ++g) offsets[g] = static_cast<KEXUSHORT>(g * GlyphW);
    KexFont font = {FONT_ALIASED, 28, 6, GlyphH, 0, 0, GlyphH, static_cast<KEXUSHORT>(Stride), 'A', 'Z',
                    offsets.data(), nullptr, strip.data()};
    KEXCHAR line[kW / GlyphW + 1];
    for (KEXINT i = 0; i < kW / GlyphW; ++i) line[i] = static_cast<KEXCHAR>('A' + i % Glyphs);
    line[kW / GlyphW] = 0;
    KexBrush brush(0xFFF0F4F8u, 0, 0, 1);
    uint64_t start = RunningTaskInstructions();
    for (KEXINT y = 0; y + GlyphH <= kH; y += GlyphH) s.DrawText(KexPoint(0, y), line, brush, &font, -1);
    PrintPerPixel("anti-aliased text (4 bits)", RunningTaskInstructions() - start);
  }
  {
    // A whole-frame overlay at alpha 128 over the base, one pixel in eight
    // left out (0); includes the copy of the base.
    PixelScreen s;
    std::vector<KEXCOLOR> composite(static_cast<size_t>(kW) * kH);
    DrawSurface* base = s.GetSurfaceList();
    std::vector<KEXULONG> p = Picture(false);
    std::memcpy(base->pMap->pStart, p.data(), p.size() * 4);
    const KEXINT over = s.CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, kW, kH, 0, 0, -1, nullptr);
    DrawSurface* o = s.FindSurface(over);
    o->Alpha = 128;
    KEXCOLOR* po = reinterpret_cast<KEXCOLOR*>(o->pMap->pStart);
    for (KEXINT i = 0; i < kW * kH; ++i) po[i] = (i & 7) ? 0xFFC04020u + static_cast<KEXCOLOR>(i & 0x3F3F) : 0;
    base->DrawCount = 1;
    base->Invalid = KexRect(0, 0, kW - 1, kH - 1);
    KexRect copy(0, 0, kW - 1, kH - 1);
    uint64_t start = RunningTaskInstructions();
    s.BuildCompositeSurface(copy, reinterpret_cast<KEXUBYTE*>(composite.data()));
    PrintPerPixel("composition of an overlay at 128", RunningTaskInstructions() - start);
  }
}

// The card's resource file held in memory: the loader reads it as it reads
// the card, and each Read is one copy (what the file system does with a
// sector it has read).
class MemoryFile : public KexFile {
 public:
  explicit MemoryFile(const std::vector<KEXUBYTE>& bytes) : mBytes(bytes) { mSizes.reserve(4096); }
  KEXBOOL IsOpen() override { return TRUE; }
  KEXUINT Read(void* pBuffer, KEXUINT Size) override {
    const size_t left = mBytes.size() - mPos;
    const size_t n = Size < left ? Size : left;
    std::memcpy(pBuffer, mBytes.data() + mPos, n);
    mPos += n;
    mSizes.push_back(Size);
    return static_cast<KEXUINT>(n);
  }
  KEXBOOL Seek(KEXINT Offset, KEXUINT Start) override {
    const long base = Start == KEX_SEEK_CURRENT ? static_cast<long>(mPos)
                      : Start == KEX_SEEK_END   ? static_cast<long>(mBytes.size())
                                                : 0;
    const long to = base + Offset;
    if (to < 0 || to > static_cast<long>(mBytes.size())) return FALSE;
    mPos = static_cast<size_t>(to);
    return TRUE;
  }
  // The sizes of the reads asked for, in order.
  const std::vector<KEXUINT>& Sizes() const { return mSizes; }

 private:
  const std::vector<KEXUBYTE>& mBytes;
  size_t mPos = 0;
  std::vector<KEXUINT> mSizes;
};

// Where the streams of a resource file are: each image frame and font page
// with its stored and inflated sizes (a little-endian file, as kxrc writes
// for this board).
struct Stream {
  bool font = false;
  bool zipped = false;
  bool rle = false;
  size_t offset = 0, size = 0, inflated = 0;
  KexBitmap header = {};
};

// A field of the file; 0 past its end.
uint32_t Le(const std::vector<KEXUBYTE>& b, size_t at, int bytes) {
  uint32_t v = 0;
  if (at > b.size() || b.size() - at < static_cast<size_t>(bytes)) return 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

std::vector<Stream> FindStreams(const std::vector<KEXUBYTE>& b) {
  std::vector<Stream> out;
  size_t p = 12;
  if (Le(b, 6, 4)) {
    const uint32_t languages = Le(b, p + 4, 2);
    p += 128;
    for (uint32_t l = 0; l < languages; ++l) p += 50 + Le(b, p + 46, 4);
  }
  p += 6;  // the first theme's header
  while (p + 4 <= b.size()) {
    const uint32_t type = Le(b, p + 2, 2);
    if (type == 3) {
      const uint32_t frames = Le(b, p + 6, 2), zipped = Le(b, p + 12, 4);
      p += 16;
      for (uint32_t f = 0; f < frames; ++f) {
        Stream s;
        s.zipped = zipped != 0;
        const uint32_t zip = Le(b, p + 2, 4), unzip = Le(b, p + 6, 4);
        p += 10;
        s.header.Flags = static_cast<KEXUBYTE>(Le(b, p, 1));
        s.header.BitsPix = static_cast<KEXUBYTE>(Le(b, p + 1, 1));
        s.header.Width = static_cast<KEXUSHORT>(Le(b, p + 2, 2));
        s.header.Height = static_cast<KEXUSHORT>(Le(b, p + 4, 2));
        s.rle = (s.header.Flags & BITMAP_RLE) != 0;
        p += 14;
        s.offset = p;
        s.size = s.zipped ? zip : unzip;
        s.inflated = unzip;
        p += s.size;
        if (p > b.size()) return out;
        out.push_back(s);
      }
    } else if (type == 4) {
      const uint32_t pages = Le(b, p + 4, 2);
      p += 52;
      for (uint32_t g = 0; g < pages; ++g) {
        Stream s;
        s.font = true;
        s.zipped = (Le(b, p, 1) & FONT_COMPRESSED) != 0;
        s.inflated = Le(b, p + 7, 2) * Le(b, p + 3, 1);
        p += 27 + 2 * Le(b, p + 25, 2);
        s.size = Le(b, p, 4);
        p += 4;
        s.offset = p;
        p += s.size;
        if (p > b.size()) return out;
        out.push_back(s);
      }
    } else if (type == 5) {
      p += 6 + 8 * Le(b, p + 4, 2);
    } else if (type == 7) {
      p += 4 + 768;
    } else {
      break;
    }
  }
  return out;
}

// A row of the load: what, how many of it and their bytes in the file.
void PrintLoadRow(const char* what, size_t count, size_t bytes, uint64_t instructions) {
  char label[64];
  std::snprintf(label, sizeof label, "%s (%u, %u kB)", what, static_cast<unsigned>(count),
                static_cast<unsigned>((bytes + 512) / 1024));
  Print(label, instructions);
}

// The resource load of the start-up, whole and in its parts, over the
// card's resources.kxr.
void MeasureLoad(const char* path) {
  std::vector<KEXUBYTE> bytes;
  if (std::FILE* f = std::fopen(path, "rb")) {
    KEXUBYTE chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  if (bytes.size() < 12 || Le(bytes, 10, 2) != 0x1234) {
    std::printf("kexqemu: measure: no little-endian %s to load (build kex_card first)\n", path);
    return;
  }
  KexResourceManager::Initialize();
  {
    MemoryFile file(bytes);
    uint64_t start = RunningTaskInstructions();
    const KEXBOOL ok = KexResourceManager::LoadResourceFile(&file, FALSE);
    const uint64_t load = RunningTaskInstructions() - start;
    char label[64];
    std::snprintf(label, sizeof label, "load resources.kxr (%u kB)",
                  static_cast<unsigned>((bytes.size() + 512) / 1024));
    Print(label, load);
    // The same reads again, alone: what reading the file costs the loader.
    MemoryFile again(bytes);
    std::vector<KEXUBYTE> sink(bytes.size());
    KexFile* reader = &again;
    start = RunningTaskInstructions();
    for (KEXUINT size : file.Sizes()) reader->Read(sink.data(), size);
    PrintLoadRow("of it reading the file", file.Sizes().size(), bytes.size(),
                 RunningTaskInstructions() - start);
    if (!ok) std::printf("kexqemu: measure: %s did not load\n", path);
  }
  const std::vector<Stream> streams = FindStreams(bytes);
  for (int font = 0; font < 2; ++font) {
    for (int zipped = 1; zipped >= 0; --zipped) {
      size_t count = 0, stored = 0;
      uint64_t spent = 0;
      for (const Stream& s : streams) {
        if (s.font != (font != 0) || s.zipped != (zipped != 0)) continue;
        std::vector<KEXUBYTE> out(s.inflated ? s.inflated : 1);
        uint64_t start = RunningTaskInstructions();
        if (s.zipped) {
          KEXULONG len = static_cast<KEXULONG>(s.inflated);
          KexUnzip(out.data(), &len, bytes.data() + s.offset, static_cast<KEXULONG>(s.size));
        } else {
          std::memcpy(out.data(), bytes.data() + s.offset, s.size);
        }
        spent += RunningTaskInstructions() - start;
        ++count;
        stored += s.size;
      }
      if (!count) continue;
      static const char* const kRows[2][2] = {{"copy images stored plain", "inflate images"},
                                              {"copy font pages stored plain", "inflate font pages"}};
      PrintLoadRow(kRows[font][zipped], count, stored, spent);
    }
  }
  {
    size_t count = 0, inflated = 0;
    uint64_t spent = 0;
    for (const Stream& s : streams) {
      if (!s.rle) continue;
      std::vector<KEXUBYTE> out(s.inflated);
      KEXULONG len = static_cast<KEXULONG>(s.inflated);
      if (s.zipped) {
        KexUnzip(out.data(), &len, bytes.data() + s.offset, static_cast<KEXULONG>(s.size));
      } else {
        std::memcpy(out.data(), bytes.data() + s.offset, s.size);
      }
      KexBitmap map = s.header;
      map.pStart = out.data();
      uint64_t start = RunningTaskInstructions();
      KexRleStreamWords(&map, len / 4);
      spent += RunningTaskInstructions() - start;
      ++count;
      inflated += s.inflated;
    }
    PrintLoadRow("check run-length images", count, inflated, spent);
  }
  KexResourceManager::destroyall();
}

// A loop of exactly 2 * n + 1 instructions (subs, bne per turn; the mov).
__attribute__((noinline)) void CountedLoop(uint32_t n) {
  asm volatile(
      "mov r0, %0\n"
      "1: subs r0, r0, #1\n"
      "bne 1b\n"
      :
      : "r"(n)
      : "r0", "cc");
}

void MeasureTask(uint_32) {
  {
    // The counter itself: a known number of instructions.
    uint64_t start = RunningTaskInstructions();
    CountedLoop(500000);
    Print("counter check (1000001 instructions)", RunningTaskInstructions() - start);
  }
  {
    MeasuredScreen screen;
    DrawSurface* base = screen.GetSurfaceList();
    base->DrawCount = 1;
    base->Invalid = KexRect(0, 0, 479, 271);
    uint64_t start = RunningTaskInstructions();
    screen.MemoryToScreen();
    Print("whole-screen MemoryToScreen", RunningTaskInstructions() - start);
  }
  MeasurePixels();
  MeasureLoad("build/sdcard/resources.kxr");
  {
    // The computer answers an X in the centre.
    KEXINT board[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    KEXINT row = 0, col = 0;
    uint64_t start = RunningTaskInstructions();
    BestPosition(board, &row, &col);
    Print("tic-tac-toe computer move", RunningTaskInstructions() - start);
  }
  {
    // The computer answers a red token in the middle column.
    KEXUBYTE board[49], mark[49];
    std::memset(board, 0, sizeof board);
    std::memset(mark, 0, sizeof mark);
    ini_modify();
    board[get_index(1, 4)] = 1;
    uint64_t start = RunningTaskInstructions();
    KEXUBYTE column = play(board, mark);
    Print("Connect Four computer move", RunningTaskInstructions() - start);
    if (column < 1 || column > 7) std::printf("kexqemu: measure: no column answered\n");
  }
  _mqx_exit(0);
}

TASK_TEMPLATE_STRUCT g_measure_list[] = {
    {1, MeasureTask, 8192, 9, "Measure", MQX_AUTO_START_TASK, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

}  // namespace

int Measure() {
  kexsim::Options o;
  o.echo_console = true;
  kexsim::Kernel k(o);
  kexsim::RunResult r = k.Run(g_measure_list);
  return r.exit_code;
}

}  // namespace kexqemu

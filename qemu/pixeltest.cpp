// The renderer's Cortex-M4 level (its row kernels, through the level's
// table) against the portable twins, on the processor itself. The blends are compared over every source channel,
// target channel and alpha: each row holds 256 targets, one per target
// value, and the rows go through every source value and alpha, so each
// colour channel meets all 2^24 combinations (the three channels take
// different orders of the same values, the alpha bytes vary with them).
// Short rows and rows at every alignment check the ends of each loop, with
// guard words on both sides of the target. The copies and fills are compared
// with plain loops over every length up to a few unrolled blocks.
#include <cstdio>
#include <cstring>

#include "qemu/report.h"
#include "screendrv/KexPixels.h"
#include "screendrv/KexPixelsDsp.h"
#include "screendrv/KexRowLevels.h"

#if defined(KEX_PIXELS_DSP)

namespace {

const KEXULONG kGuard = 0xDEADBEEFu;
const int kRow = 256;
const int kSlack = 4;  // guard words on each side

// The three colour channels of a value: itself and two odd multiples, so
// that 0 is black and every channel runs through all 256 values.
KEXCOLOR Channels(KEXULONG v) {
  return (v << 16) | (((v * 167u) & 0xFFu) << 8) | ((v * 29u) & 0xFFu);
}

struct Rows {
  KEXULONG src[kRow + 2 * kSlack];
  KEXCOLOR target[kRow + 2 * kSlack];
  KEXCOLOR want[kRow + 2 * kSlack];
  KEXCOLOR got[kRow + 2 * kSlack];
  KEXUBYTE cover[kRow + 2 * kSlack];
};
Rows g_rows;

// Fills want and got with the same targets (and guards around [at, at + n)).
void Targets(int at, int n, KEXULONG s) {
  for (int i = 0; i < kRow + 2 * kSlack; ++i) g_rows.want[i] = kGuard;
  for (int d = 0; d < n; ++d) {
    const KEXULONG v = static_cast<KEXULONG>(d);
    // The target's alpha byte meets 0 and every other value with each channel value.
    g_rows.want[at + d] = (((v + 3 * s) & 0xFFu) << 24) | Channels(v ^ 0xA5u);
  }
  std::memcpy(g_rows.got, g_rows.want, sizeof g_rows.got);
  std::memcpy(g_rows.target, g_rows.want, sizeof g_rows.target);
}

const KEXULONG kOwnAlpha = 0xFFFFFFFFu;  // the sources carry their alpha

// Reports the first pixel where got and want differ; false then.
bool Same(const char* routine, int n, KEXULONG alpha, int at, const KEXULONG* src, const KEXUBYTE* cover) {
  for (int i = 0; i < kRow + 2 * kSlack; ++i) {
    if (g_rows.got[i] == g_rows.want[i]) continue;
    const int d = i - at;
    std::printf("pixel-test: %s differs from its portable twin in a row of %d at pixel %d: ", routine,
                n, d);
    if (d < 0 || d >= n)
      std::printf("a word outside the row was written");
    else if (cover)
      std::printf("colour 0x%08lx, coverage %u", static_cast<unsigned long>(*src), cover[at + d]);
    else if (alpha == kOwnAlpha)
      std::printf("source 0x%08lx", static_cast<unsigned long>(src[at + d]));
    else
      std::printf("source 0x%08lx, alpha %lu", static_cast<unsigned long>(src[at + d]),
                  static_cast<unsigned long>(alpha));
    std::printf(", target 0x%08lx: 0x%08lx, not 0x%08lx\n",
                static_cast<unsigned long>(g_rows.target[i]),
                static_cast<unsigned long>(g_rows.got[i]), static_cast<unsigned long>(g_rows.want[i]));
    return false;
  }
  return true;
}

// A row of n pixels at word at: the level's blend with source channels s and
// source alphas from a on along the row (over the rows every pixel meets
// every alpha: 0 keeps the target, 255 takes the source, and so does a
// target of alpha 0). With an odd a, every other stretch of five sources
// is opaque, so that opaque sources fill whole blocks of four at every
// place of the block.
bool BlendRow(int at, int n, KEXULONG a, KEXULONG s) {
  Targets(at, n, s);
  for (int d = 0; d < n; ++d) {
    const KEXULONG alpha = (a & 1u) && (d / 5) % 2 ? 0xFFu : (a + static_cast<KEXULONG>(d)) & 0xFFu;
    g_rows.src[at + d] = (alpha << 24) | Channels(s);
  }
  KexBlendRowPortable(g_rows.want + at, g_rows.src + at, n);
  KexRowLevelInUse().Blend(g_rows.got + at, g_rows.src + at, n);
  return Same("KexBlendRowDsp", n, kOwnAlpha, at, g_rows.src, nullptr);
}

// The level's alias blend at alpha a (1..254): sources of channels s whose alpha byte
// varies along the row and is 0 at every third pixel, so that s = 0 puts
// sources of 0 (left alone) at every place of the loops' blocks.
bool AliasRow(int at, int n, KEXULONG a, KEXULONG s) {
  Targets(at, n, s);
  for (int d = 0; d < n; ++d)
    g_rows.src[at + d] = ((d % 3 ? static_cast<KEXULONG>(d) * 5u & 0xFFu : 0u) << 24) | Channels(s);
  KexAliasRowPortable(g_rows.want + at, g_rows.src + at, n, a);
  KexRowLevelInUse().Alias(g_rows.got + at, g_rows.src + at, n, a);
  return Same("KexAliasRowDsp", n, a, at, g_rows.src, nullptr);
}

// The level's coverage blend in colour Channels(s) with alpha byte s (s = 0: the colour 0,
// which draws nothing); the coverage runs from a along the row.
bool CoverRow(int at, int n, KEXULONG a, KEXULONG s) {
  Targets(at, n, s);
  for (int d = 0; d < n; ++d) g_rows.cover[at + d] = static_cast<KEXUBYTE>(a + static_cast<KEXULONG>(d));
  const KEXCOLOR color = (s << 24) | Channels(s);
  KexCoverRowPortable(g_rows.want + at, g_rows.cover + at, n, color);
  KexRowLevelInUse().CoverRow(g_rows.got + at, g_rows.cover + at, n, color);
  return Same("KexCoverRowDsp", n, a, at, &color, g_rows.cover);
}

using RowCheck = bool (*)(int at, int n, KEXULONG a, KEXULONG s);

// Every source value and every alpha in [a0, a1] in whole rows of 256
// targets (alphas and source values by step, 1 for all of them), then
// short rows of every length up to 9 (the ends of loops of two and four
// pixels) at two word alignments.
bool Sweep(RowCheck check, KEXULONG a0, KEXULONG a1, KEXULONG step) {
  for (KEXULONG a = a0; a <= a1; a += step)
    for (KEXULONG s = 0; s < 256; s += step)
      if (!check(kSlack, kRow, a, s)) return false;
  const KEXULONG alphas[] = {a0, a0 + 1, (a0 + a1) / 2, a1 - 1, a1};
  for (KEXULONG a : alphas)
    for (KEXULONG s = 0; s < 256; s += 51)
      for (int n = 0; n <= 9; ++n)
        for (int at = kSlack; at < kSlack + 2; ++at)
          if (!check(at, n, a, s)) return false;
  return true;
}

// The keyed copy, the copy and the fill of the level in use (this
// processor's kernels) against plain loops, and the fill of targets never
// written against its portable twin, for every length up to 100 at two
// alignments.
bool Copies() {
  const KexRowLevel& level = KexRowLevelInUse();
  static KEXULONG src[128];
  static KEXCOLOR want[128 + 2 * kSlack], got[128 + 2 * kSlack];
  for (int i = 0; i < 128; ++i) src[i] = (i % 3 == 1 || i % 11 == 0) ? 0x00FF00FFu : 0x01010101u * i;
  for (int n = 0; n <= 100; ++n) {
    for (int at = kSlack; at < kSlack + 2; ++at) {
      for (int op = 0; op < 4; ++op) {
        for (int i = 0; i < 128 + 2 * kSlack; ++i) want[i] = got[i] = kGuard ^ static_cast<KEXULONG>(i);
        const char* routine = "KexKeyRowDsp";
        if (op == 3) {
          // Targets never written (alpha 0) at every third word and at
          // single and paired places of the blocks of four.
          routine = "KexFillUnwrittenRowDsp";
          for (int i = 0; i < n; ++i) {
            const KEXULONG alpha = (i % 3 == 0 || i % 7 == 5) ? 0u : (static_cast<KEXULONG>(i) * 37u & 0xFFu) | 1u;
            want[at + i] = got[at + i] = (alpha << 24) | (0x00ABCDEFu ^ static_cast<KEXULONG>(i));
          }
          KexFillUnwrittenRowPortable(want + at, n, 0x00102030u);
          KexFillUnwrittenRowDsp(got + at, n, 0x00102030u);
        } else if (op == 0) {
          for (int i = 0; i < n; ++i)
            if (src[i] != 0x00FF00FFu) want[at + i] = src[i];
          level.Key(got + at, src, n, 0x00FF00FFu);
        } else if (op == 1) {
          routine = "KexCopyRowDsp";
          for (int i = 0; i < n; ++i) want[at + i] = src[i];
          level.Copy(got + at, src, n);
        } else {
          routine = "KexFillRowDsp";
          KexFillRowStores(want + at, n, 0xFF336699u);
          level.Fill(got + at, n, 0xFF336699u);
        }
        for (int i = 0; i < 128 + 2 * kSlack; ++i) {
          if (got[i] != want[i]) {
            std::printf("pixel-test: %s differs from its portable twin in a row of %d at word %d: "
                        "0x%08lx, not 0x%08lx\n",
                        routine, n, i - at, static_cast<unsigned long>(got[i]),
                        static_cast<unsigned long>(want[i]));
            return false;
          }
        }
      }
    }
  }
  return true;
}

}  // namespace

namespace kexqemu {

int PixelTest(bool full) {
  // A full run compares all 2^24 cases of each blend; the quick one every
  // alpha and source value of a stride of 3 (85 of 256 each, every target
  // value, both ends of each range).
  const KEXULONG step = full ? 1 : 3;
  struct {
    const char* name;
    RowCheck check;
    KEXULONG a0, a1;
  } const blends[] = {
      {"KexBlendRowDsp", BlendRow, 0, 255},
      {"KexAliasRowDsp", AliasRow, 1, 254},
      {"KexCoverRowDsp", CoverRow, 0, 255},
  };
  for (const auto& b : blends) {
    if (!Sweep(b.check, b.a0, b.a1, step)) return 1;
    std::printf("pixel-test: %s equals its portable twin (%s)\n", b.name,
                full ? "every source, target and alpha" : "every target, a third of sources and alphas");
  }
  if (!Copies()) return 1;
  std::printf("pixel-test: KexKeyRowDsp, KexCopyRowDsp and KexFillRowDsp equal their portable twins\n");
  std::printf("pixel-test: KexFillUnwrittenRowDsp equals its portable twin\n");
  return 0;
}

}  // namespace kexqemu

#else

namespace kexqemu {
int PixelTest(bool) {
  std::printf("pixel-test: this build has no DSP row kernels\n");
  return 1;
}
}  // namespace kexqemu

#endif

// The blending row kernels against the blend formula for every target
// channel, source channel and alpha (2^24 cases), on every code path: the
// portable twins and the kernels of every processor level this processor
// runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screendrv/KexPixels.h"
#include "screendrv/KexRowLevels.h"

namespace {

// The blend as written down: an upper colour of 0 or alpha 0 keeps Under,
// alpha 255 gives Over, otherwise each channel is (u * (256 - a) + o * a)
// >> 8 under Under's alpha byte.
KEXCOLOR Formula(KEXCOLOR Under, KEXCOLOR Over, KEXUINT Alpha)
{
    if (Over == 0 || Alpha == 0) {
        return Under;
    }
    if (Alpha == 255) {
        return Over;
    }
    KEXCOLOR c = Under & 0xFF000000u;
    for (KEXUINT s = 0; s <= 16; s += 8) {
        const KEXUINT u = (Under >> s) & 0xFF, o = (Over >> s) & 0xFF;
        c |= ((u * (256 - Alpha) + o * Alpha) >> 8) << s;
    }
    return c;
}

// Three channel pairs per pixel, so that each channel position meets every
// pair: blue (u, o), green (o, u), red (255 - u, 255 - o).
KEXCOLOR Channels(KEXUINT Top, KEXUINT a, KEXUINT b)
{
    return Top << 24 | (255 - a) << 16 | b << 8 | a;
}

// A row of the 256 target values u for one source value o and alpha a is
// handed over in two calls split at a point that moves with o and a, so
// that every start alignment and every tail length is met.
KEXINT Split(KEXUINT o, KEXUINT a)
{
    return (KEXINT)((o * 7 + a * 3) % 13);
}

using BlendRowFn = void (*)(KEXCOLOR*, const KEXULONG*, KEXINT);
using AliasRowFn = void (*)(KEXCOLOR*, const KEXCOLOR*, KEXINT, KEXULONG);
using CoverRowFn = void (*)(KEXCOLOR*, const KEXUBYTE*, KEXINT, KEXCOLOR);

template <class Fn>
struct Path {
    std::string Name;
    Fn Row;
};

// The portable twin, then each level's kernel.
template <class Fn>
std::vector<Path<Fn>> Paths(Fn Portable, Fn KexRowLevel::*Level)
{
    std::vector<Path<Fn>> List = {{"portable twin", Portable}};
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    for (KEXINT i = 0; i < Count; ++i) {
        List.push_back({pLevels[i]->Name, pLevels[i]->*Level});
    }
    return List;
}

const std::vector<Path<BlendRowFn>> BlendPaths =
    Paths<BlendRowFn>(KexBlendRowPortable, &KexRowLevel::Blend);
const std::vector<Path<AliasRowFn>> AliasPaths =
    Paths<AliasRowFn>(KexAliasRowPortable, &KexRowLevel::Alias);
const std::vector<Path<CoverRowFn>> CoverPaths =
    Paths<CoverRowFn>(KexCoverRowPortable, &KexRowLevel::CoverRow);

// A source pixel with alpha a over a written target (alpha never 0): the
// blend of a bitmap with per-pixel alpha.
TEST(BlendExhaustive, BitmapBlendRowEqualsTheFormula)
{
    std::vector<KEXCOLOR> Under(256), Row(256);
    std::vector<KEXULONG> Over(256);
    for (const auto& P : BlendPaths) {
        std::printf("path under test: %s\n", P.Name.c_str());
        for (KEXUINT a = 0; a < 256; ++a) {
            for (KEXUINT o = 0; o < 256; ++o) {
                for (KEXUINT u = 0; u < 256; ++u) {
                    Under[u] = Channels(1 + (u + o) % 255, u, o);
                    Over[u] = Channels(a, o, u);
                    Row[u] = Under[u];
                }
                const KEXINT k = Split(o, a);
                P.Row(Row.data(), Over.data(), k);
                P.Row(Row.data() + k, Over.data() + k, 256 - k);
                for (KEXUINT u = 0; u < 256; ++u) {
                    ASSERT_EQ(Row[u], Formula(Under[u], Over[u], a))
                        << P.Name << std::hex << " under " << Under[u] << " over " << Over[u];
                }
            }
        }
    }
}

// One alpha for the whole row, 1..254 (the composition of an overlay; 0
// and 255 never reach this kernel).
TEST(BlendExhaustive, SurfaceAlphaRowEqualsTheFormula)
{
    std::vector<KEXCOLOR> Under(256), Row(256), Over(256);
    for (const auto& P : AliasPaths) {
        for (KEXUINT a = 1; a < 255; ++a) {
            for (KEXUINT o = 0; o < 256; ++o) {
                for (KEXUINT u = 0; u < 256; ++u) {
                    Under[u] = Channels((u * 3) & 0xFF, u, o);
                    // Now and then a source word of 0, which leaves the target.
                    Over[u] = (u + o) % 61 == 0 ? 0 : Channels(o ^ u, o, u);
                    Row[u] = Under[u];
                }
                const KEXINT k = Split(o, a);
                P.Row(Row.data(), Over.data(), k, a);
                P.Row(Row.data() + k, Over.data() + k, 256 - k, a);
                for (KEXUINT u = 0; u < 256; ++u) {
                    ASSERT_EQ(Row[u], Formula(Under[u], Over[u], a))
                        << P.Name << std::hex << " under " << Under[u] << " over " << Over[u];
                }
            }
        }
    }
}

// An 8-bit coverage value per pixel blending one colour in: alias maps and
// anti-aliased text. Each call has one colour, so here the target value
// runs along the row and the colour and coverage are fixed per call.
TEST(BlendExhaustive, CoverageRowEqualsTheFormula)
{
    std::vector<KEXCOLOR> Under(256), Row(256);
    std::vector<KEXUBYTE> Cover(256);
    for (const auto& P : CoverPaths) {
        for (KEXUINT a = 0; a < 256; ++a) {
            for (KEXUINT o = 0; o < 256; ++o) {
                const KEXCOLOR Color = Channels(0xC0 ^ o, o, 255 - o);
                for (KEXUINT u = 0; u < 256; ++u) {
                    Under[u] = Channels(u ^ 0x5A, u, u ^ o);
                    // Coverage 0 now and then, beside the value under test.
                    Cover[u] = (KEXUBYTE)((u % 5) == 4 ? 0 : a);
                    Row[u] = Under[u];
                }
                const KEXINT k = Split(o, a);
                P.Row(Row.data(), Cover.data(), k, Color);
                P.Row(Row.data() + k, Cover.data() + k, 256 - k, Color);
                for (KEXUINT u = 0; u < 256; ++u) {
                    ASSERT_EQ(Row[u], Formula(Under[u], Color, Cover[u]))
                        << P.Name << std::hex << " under " << Under[u] << " colour " << Color;
                }
            }
        }
    }
}

// The single-pixel primitives the rest of the renderer uses.
TEST(BlendExhaustive, PixelPrimitivesEqualTheFormula)
{
    for (KEXUINT a = 0; a < 256; ++a) {
        for (KEXUINT o = 0; o < 256; ++o) {
            for (KEXUINT u = 0; u < 256; ++u) {
                const KEXCOLOR Under = Channels(u ^ a, u, o);
                const KEXCOLOR Over = Channels(a, o, u);
                ASSERT_EQ(KexTrueAlias(Under, Over, (KEXINT)a), Formula(Under, Over, a));
                const KEXCOLOR Blend = (Under >> 24) == 0 ? Over : Formula(Under, Over, a);
                ASSERT_EQ(KexBlendColors(Over, Under), Blend);
                // The mix with the upper colour's share worked out beforehand
                // (text in one colour), for the alphas that reach it.
                if (a != 0 && a != 255) {
                    ASSERT_EQ(KexMixShare(Under, KexShareOf(Over, a)), Formula(Under, Over, a));
                }
            }
        }
    }
}

}  // namespace

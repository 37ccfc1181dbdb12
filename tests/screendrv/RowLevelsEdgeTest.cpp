// Every processor level of the row loops at the edges, through the public
// drawing calls: source pixels that end right before a page the process
// may not read, bitmaps across every side of the target, and overlays
// across every side of the screen.
//
// The sanitizer sees plain vector loads past a buffer but not the masked
// loads of the avx2 and avx512 levels; a page that cannot be read catches both, as a
// masked load faults only for the lanes its mask lets through.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "screendrv/KexPixels.h"
#include "screendrv/KexRle.h"
#include "screendrv/KexRowLevels.h"

namespace {

// A copy of Bytes bytes whose last byte is the last readable one: the
// page after it is mapped without access.
class Fenced {
public:
    Fenced(const void* pData, size_t Bytes)
    {
        const size_t Page = (size_t)sysconf(_SC_PAGESIZE);
        mReadable = (Bytes + Page - 1) / Page * Page;
        mSize = mReadable + Page;
        void* p = mmap(nullptr, mSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED || mprotect((unsigned char*)p + mReadable, Page, PROT_NONE) != 0) {
            ADD_FAILURE() << "no fenced memory";
            return;
        }
        mpArea = (unsigned char*)p;
        memcpy(mpArea + mReadable - Bytes, pData, Bytes);
        mpData = mpArea + mReadable - Bytes;
    }
    ~Fenced()
    {
        if (mpArea != nullptr) {
            munmap(mpArea, mSize);
        }
    }
    Fenced(const Fenced&) = delete;
    Fenced& operator=(const Fenced&) = delete;

    KEXUBYTE* Data() const { return mpData; }

private:
    size_t mReadable = 0, mSize = 0;
    unsigned char* mpArea = nullptr;
    KEXUBYTE* mpData = nullptr;
};

// What a pixel p of a bitmap with Flags makes of target pixel d.
KEXCOLOR Model(KEXUBYTE Flags, KEXULONG p, KEXCOLOR d, KEXCOLOR Trans)
{
    if (Flags & BITMAP_TRANSPARENT) {
        return p == Trans ? d : p;
    }
    return (Flags & BITMAP_ALPHA) ? KexBlendColors(p, d) : p;
}

// Bitmaps 1 to 70 pixels wide (around the 4-, 8- and 16-pixel vectors and
// their doubles) and 1 to 3 high, native and run-length, in each mode,
// drawn with Bitmap across every side of the canvas and just outside it,
// their pixels fenced.
TEST(RowLevelsAtTheEdges, BitmapsReadOnlyTheirOwnPixels)
{
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    const int CW = 48, CH = 6;
    const KEXCOLOR Trans = 0xFF336699;
    std::mt19937 Rng(99);
    for (KEXINT Level = 0; Level < Count; ++Level) {
        LevelScope Use(pLevels[Level]);
        MemoryScreen Screen(CW + 8, CH + 8, false);
        Canvas C(Screen, CW, CH);
        KEXCOLOR* const pTarget = (KEXCOLOR*)C.Surface()->pMap->pStart;
        std::vector<KEXCOLOR> Want;
        for (int W = 1; W <= 70; ++W) {
            for (int H = 1; H <= 3; ++H) {
                // Runs of one colour, single pixels and the transparent colour.
                std::vector<KEXULONG> Px((size_t)W * H);
                for (size_t i = 0; i < Px.size(); ++i) {
                    const int k = (int)(Rng() % 4);
                    Px[i] = k == 0 ? Trans : (k == 1 || i == 0 ? (KEXULONG)Rng() : Px[i - 1]);
                }
                const std::vector<KEXULONG> Rle = Encode(Px, W, H);
                const Fenced Native(Px.data(), Px.size() * 4);
                const Fenced Packed(Rle.data(), Rle.size() * 4);
                const int Xs[] = {-W, -W + 1, -W / 2, -1, 0, 1, CW - W - 1, CW - W, CW - W + 1, CW - 1, CW};
                const int Ys[] = {-H, -H + 1, -1, 0, CH - H, CH - H + 1, CH - 1};
                for (int x0 : Xs) {
                    for (int y0 : Ys) {
                        for (KEXUBYTE Mode : {0, BITMAP_TRANSPARENT, BITMAP_ALPHA}) {
                            for (bool UseRle : {false, true}) {
                                const KEXUBYTE Flags = (KEXUBYTE)(Mode | (UseRle ? BITMAP_RLE : 0));
                                const KexBitmap b =
                                    Bitmap32(UseRle ? Packed.Data() : Native.Data(), W, H, Flags, Trans);
                                // Targets never written (alpha 0) among opaque ones.
                                for (int i = 0; i < CW * CH; ++i) {
                                    pTarget[i] = Rng() % 7 == 0 ? 0x00123456u : Rng() | 0xFF000000u;
                                }
                                Want.assign(pTarget, pTarget + CW * CH);
                                for (int y = std::max(0, y0); y < std::min(CH, y0 + H); ++y) {
                                    for (int x = std::max(0, x0); x < std::min(CW, x0 + W); ++x) {
                                        KEXCOLOR& d = Want[(size_t)y * CW + x];
                                        d = Model(Mode, Px[(size_t)(y - y0) * W + (x - x0)], d, Trans);
                                    }
                                }
                                Screen.Bitmap(KexPoint(x0, y0), &b);
                                for (int i = 0; i < CW * CH; ++i) {
                                    ASSERT_EQ(pTarget[i], Want[i])
                                        << pLevels[Level]->Name << ": " << W << " x " << H << " at ("
                                        << x0 << "," << y0 << ") flags " << int(Flags) << ", pixel ("
                                        << i % CW << "," << i / CW << ")";
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// The single-row copies, fills and transparent-colour copies of every level
// against the portable kernels: rows of 0 to 140 pixels (below, at and
// between one, two and four vectors of each level and past the library
// copy's threshold) at every start within a cache line, the source ending
// at the fence, the key at every pixel of the short rows (alone and as the
// only pixel not keyed), and guard pixels on both sides that must stay.
TEST(RowLevelsAtTheEdges, RowCopiesFillsAndKeysAtEveryLengthAndStart)
{
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    const KEXCOLOR Key = 0xFF00FF00u, Guard = 0x5A5A5A5Au;
    const int MaxN = 140, Pad = 16;
    std::vector<KEXULONG> Zero(MaxN, 0);
    const Fenced Source(Zero.data(), Zero.size() * 4);
    std::mt19937 Rng(11);
    std::vector<KEXCOLOR> Target(Pad + MaxN + 2 * Pad), Want;
    for (KEXINT Level = 0; Level < Count; ++Level) {
        const KexRowLevel& P = *pLevels[Level];
        for (int n = 0; n <= MaxN; ++n) {
            // The source's last pixel is the last readable word.
            KEXULONG* const pGet = (KEXULONG*)Source.Data() + (MaxN - n);
            // Key patterns: none, all, then (short rows) the key at each
            // pixel and everywhere but each pixel, (long rows) random ones.
            const int Patterns = n <= 33 ? 2 + 2 * n : 6;
            for (int Pattern = 0; Pattern < Patterns; ++Pattern) {
                for (int i = 0; i < n; ++i) {
                    const bool Keyed = Pattern == 0   ? false
                                       : Pattern == 1 ? true
                                       : n > 33       ? Rng() % 3 == 0
                                                      : (i == (Pattern - 2) / 2) == (Pattern % 2 == 0);
                    pGet[i] = Keyed ? Key : (KEXULONG)Rng() | 1u;
                }
                for (int Start = 0; Start < Pad; ++Start) {
                    for (KEXCOLOR& d : Target) d = Guard;
                    for (int i = 0; i < n; ++i) Target[(size_t)(Pad + Start + i)] = Rng();
                    KEXCOLOR* const pPut = Target.data() + Pad + Start;
                    const auto Check = [&](const char* What) {
                        ASSERT_EQ(Target, Want) << P.Name << " " << What << ": " << n << " pixels at +"
                                                << Start << ", pattern " << Pattern;
                    };
                    Want = Target;
                    if (n > 0) {
                        KexKeyRowPortable(Want.data() + Pad + Start, pGet, n, Key);
                    }
                    P.Key(pPut, pGet, n, Key);
                    Check("key");
                    if (Pattern > 1) {
                        continue;  // the copy and fill do not depend on the key
                    }
                    for (int i = 0; i < n; ++i) Want[(size_t)(Pad + Start + i)] = pGet[i];
                    for (int i = 0; i < n; ++i) Target[(size_t)(Pad + Start + i)] = Guard;
                    P.Copy(pPut, pGet, n);
                    Check("copy");
                    for (int i = 0; i < n; ++i) Want[(size_t)(Pad + Start + i)] = Key;
                    P.Fill(pPut, n, Key);
                    Check("fill");
                }
            }
        }
    }
}

// Random run-length streams, well formed or not, in buffers of two words
// per pixel (no stream can make the decoder read further) ending at the
// fence: at every level, inside and across the canvas, nothing outside the
// bitmap's rectangle changes.
TEST(RowLevelsAtTheEdges, MalformedRunLengthStreamsStayInsideTheirWords)
{
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    const int CW = 40, CH = 8;
    for (KEXINT Level = 0; Level < Count; ++Level) {
        LevelScope Use(pLevels[Level]);
        std::mt19937 Rng(4321);
        MemoryScreen Screen(CW + 8, CH + 8, false);
        Canvas C(Screen, CW, CH);
        for (int Round = 0; Round < 400; ++Round) {
            const int W = 1 + (int)(Rng() % 40), H = 1 + (int)(Rng() % 4);
            std::vector<KEXULONG> Words((size_t)2 * W * H);
            for (auto& w : Words) {
                const int k = (int)(Rng() % 8);
                w = k == 0 ? (KEXULONG)Rng()
                           : (k < 4 ? (KEXULONG)(Rng() % 40)
                                    : (k < 6 ? 0x8000u | (KEXULONG)(Rng() % 40) : 0x80FF0000u));
            }
            const Fenced Stream(Words.data(), Words.size() * 4);
            const KEXUBYTE Modes[] = {0, BITMAP_TRANSPARENT, BITMAP_ALPHA};
            const KexBitmap b =
                Bitmap32(Stream.Data(), W, H, (KEXUBYTE)(BITMAP_RLE | Modes[Round % 3]), 0x80FF0000u);
            const KexPoint At((int)(Rng() % (CW + 10)) - 10, (int)(Rng() % (CH + 2)) - 2);
            C.Fill(0xFF101010);
            Screen.Bitmap(At, &b);
            const KexRect Inside(At.x, At.y, At.x + W - 1, At.y + H - 1);
            for (int y = 0; y < CH; ++y) {
                for (int x = 0; x < CW; ++x) {
                    if (!Inside.Contains(x, y)) {
                        ASSERT_EQ(C.At(x, y), 0xFF101010u) << pLevels[Level]->Name << " round " << Round
                                                            << " at (" << x << "," << y << ")";
                    }
                }
            }
        }
    }
}

// Overlays 1 to 70 pixels wide across every side of the screen, composed by
// MemoryToScreen over the base at alphas 0, 1, 128, 254 and 255.
TEST(RowLevelsAtTheEdges, OverlaysAcrossTheScreenEdgesCompose)
{
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    const int SW = 40, SH = 6, H = 3;
    std::mt19937 Rng(5);
    for (KEXINT Level = 0; Level < Count; ++Level) {
        LevelScope Use(pLevels[Level]);
        for (int W = 1; W <= 70; W += (W < 20 ? 1 : 7)) {
            for (int x0 : {-W, -W + 1, -3, 0, 5, SW - W, SW - 1, SW}) {
                for (int y0 : {-H, -1, 0, SH - H + 1}) {
                    for (KEXINT Alpha : {0, 1, 128, 254, 255}) {
                        MemoryScreen Screen(SW, SH);
                        const KEXINT Id = Screen.CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, W, H, x0, y0,
                                                                   -1, nullptr);
                        DrawSurface* pBase = Screen.FindSurface(0);
                        DrawSurface* pOver = Screen.FindSurface(Id);
                        KEXCOLOR* pB = (KEXCOLOR*)pBase->pMap->pStart;
                        KEXCOLOR* pO = (KEXCOLOR*)pOver->pMap->pStart;
                        for (int i = 0; i < SW * SH; ++i) pB[i] = Rng();
                        for (int i = 0; i < W * H; ++i) pO[i] = Rng() % 5 == 0 ? 0 : Rng();
                        std::vector<KEXCOLOR> Want(pB, pB + SW * SH);
                        for (int y = std::max(0, y0); y < std::min(SH, y0 + H); ++y) {
                            for (int x = std::max(0, x0); x < std::min(SW, x0 + W); ++x) {
                                KEXCOLOR& d = Want[(size_t)y * SW + x];
                                const KEXCOLOR o = pO[(y - y0) * W + (x - x0)];
                                d = Alpha == 255 ? o : KexTrueAlias(d, o, Alpha);
                            }
                        }
                        // The whole screen dirty, composed over a frame of other pixels.
                        pOver->Alpha = Alpha;
                        pBase->DrawCount = 1;
                        pBase->Invalid = KexRect(0, 0, SW - 1, SH - 1);
                        std::fill(Screen.mFrame.begin(), Screen.mFrame.end(), 0x5A5A5A5Au);
                        Screen.MemoryToScreen();
                        ASSERT_EQ(Screen.mFrame, Want) << pLevels[Level]->Name << ": " << W << " wide at ("
                                                       << x0 << "," << y0 << ") alpha " << Alpha;
                        Screen.DestroyDrawSurface(Id);
                    }
                }
            }
        }
    }
}

}  // namespace

// Spans, blending, native and run-length bitmaps, alpha maps.
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "screendrv/KexPixels.h"
#include "screendrv/KexRle.h"
#include "screendrv/KexRowLevels.h"

namespace {

const KEXCOLOR RED = 0xFFFF0000, BLUE = 0xFF0000FF, GREEN = 0xFF00FF00, WHITE = 0xFFFFFFFF;

TEST(Spans, HorizontalAndVerticalBlocks)
{
    MemoryScreen Screen(64, 32);
    Canvas C(Screen, 12, 8);
    const std::map<KEXCOLOR, char> Key = {{0, '.'}, {RED, 'R'}, {BLUE, 'B'}};
    Screen.HorizontalLine(5, 4, 1, RED, 3);   // empty span
    EXPECT_EQ(C.Count(RED), 0);
    Screen.HorizontalLine(5, 5, 1, RED, 3);   // one column, three rows
    Screen.HorizontalLine(7, 10, 0, BLUE, 2);
    Screen.VerticalLine(5, 7, 0, BLUE, 3);
    EXPECT_EQ(C.Art(0, 0, 11, 7, Key), Rows({
        ".......BBBB.",
        ".....R.BBBB.",
        ".....R......",
        ".....R......",
        "............",
        "BBB.........",
        "BBB.........",
        "BBB.........",
    }));
}

// The fills, by stores, by copying a stored block and at every processor
// level of the row loops, against every start alignment and lengths around
// the blocks, the vectors, the switch-over and the copy step; the words
// around the row stay untouched.
TEST(Spans, FillRowsWriteExactlyTheirPixels)
{
    using FillFn = void (*)(KEXCOLOR*, KEXINT, KEXCOLOR);
    std::vector<FillFn> Fills = {KexFillRowStores, KexFillRowCopies};
    KEXINT Levels = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Levels);
    for (KEXINT i = 0; i < Levels; ++i) {
        Fills.push_back(pLevels[i]->Fill);
    }
    const KEXINT Lengths[] = {-3, 0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64,
                              65, 79, 80, 127, 128, 129, KEX_FILL_COPY_MIN - 1,
                              KEX_FILL_COPY_MIN, 480, 4095, 4096, 4097, 8193, 20001};
    for (FillFn Fill : Fills) {
        for (KEXINT n : Lengths) {
            for (KEXINT Start = 0; Start < 16; ++Start) {
                std::vector<KEXCOLOR> Row((size_t)std::max<KEXINT>(n, 0) + 32, 0x12345678u);
                Fill(Row.data() + Start, n, 0xFF336699u);
                for (KEXINT i = 0; i < (KEXINT)Row.size(); ++i) {
                    const bool Inside = i >= Start && i < Start + n;
                    ASSERT_EQ(Row[i], Inside ? 0xFF336699u : 0x12345678u)
                        << "n " << n << " start " << Start << " at " << i;
                }
            }
        }
    }
    // Blocks of three rows at every level: rows with gaps between them, and
    // rows back to back (a surface as wide as the block), which go in one.
    for (KEXINT Level = 0; Level < Levels; ++Level) {
        for (KEXINT n : Lengths) {
            for (KEXINT Gap : {0, 5}) {
                for (KEXINT Start = 0; Start < 16; Start += 5) {
                    const KEXINT Stride = std::max<KEXINT>(n, 0) + Gap;
                    std::vector<KEXCOLOR> Block((size_t)Stride * 3 + 32, 0x12345678u);
                    KEXCOLOR* Rows[3];
                    for (int r = 0; r < 3; ++r) Rows[r] = Block.data() + r * Stride;
                    pLevels[Level]->FillRows(Rows, Start, 3, n, 0xFF336699u);
                    for (KEXINT i = 0; i < (KEXINT)Block.size(); ++i) {
                        const KEXINT r = Stride > 0 ? (i - Start) / Stride : 0;
                        const bool Inside = n > 0 && i >= Start && r < 3 && (i - Start) % Stride < n;
                        ASSERT_EQ(Block[i], Inside ? 0xFF336699u : 0x12345678u)
                            << pLevels[Level]->Name << " rows of " << n << " gap " << Gap
                            << " start " << Start << " at " << i;
                    }
                }
            }
        }
    }
}

// Rows as wide as the surface go in one fill; narrower blocks and blocks
// ending at the last row must not spill into the columns or rows beside.
TEST(Spans, WholeWidthBlocksAndTheirNeighbours)
{
    MemoryScreen Screen(64, 40);
    Canvas C(Screen, 300, 20);
    C.Fill(GREEN);
    Screen.HorizontalLine(0, 299, 2, RED, 17);   // whole rows 2..18
    Screen.HorizontalLine(1, 298, 19, BLUE, 1);  // last row, one column short each side
    for (KEXINT y = 0; y < 20; ++y) {
        for (KEXINT x = 0; x < 300; ++x) {
            const KEXCOLOR Want = y < 2 ? GREEN
                                  : y < 19 ? RED
                                  : (x == 0 || x == 299) ? GREEN : BLUE;
            ASSERT_EQ(C.At(x, y), Want) << x << "," << y;
        }
    }
}

TEST(Blending, TrueAliasAndBlendColors)
{
    MemoryScreen Screen(8, 8, false);
    const struct { KEXCOLOR Under, Over; KEXINT Alpha; KEXCOLOR Result; } Alias[] = {
        {0xFF0000FF, 0xFFFF0000, 128, 0xFF7F007F},  // red at half over blue
        {0xFF123456, 0x00000000, 255, 0xFF123456},  // an upper colour of 0 is nothing
        {0xFF123456, 0xFF000000, 255, 0xFF000000},  // opaque black is a colour
        {0xFF123456, 0xFFFFFFFF, 0, 0xFF123456},
        {0x40808080, 0x00FFFFFF, 64, 0x409F9F9F},   // Under's alpha byte is kept
        {0xFF000000, 0x00FF0000, 256, 0xFFFF0000},  // alpha 256: Over's channels exactly
    };
    for (const auto& c : Alias) {
        EXPECT_EQ(Screen.TrueAlias(c.Under, c.Over, c.Alpha), c.Result)
            << std::hex << c.Under << " " << c.Over << " " << std::dec << c.Alpha;
    }
    const struct { KEXCOLOR Fore, Back, Result; } Blend[] = {
        {0x80FF0000, 0x00000000, 0x80FF0000},  // never-written pixel takes Fore whole
        {0x80FF0000, 0x00123456, 0x80FF0000},
        {0x80FF0000, 0xFF0000FF, 0xFF7F007F},  // opaque pixel blends and stays opaque
        {0xFF00FF00, 0xFF0000FF, 0xFF00FF00},
        {0x00FF0000, 0xFF0000FF, 0xFF0000FF},
    };
    for (const auto& c : Blend) {
        EXPECT_EQ(Screen.BlendColors(c.Fore, c.Back), c.Result) << std::hex << c.Fore << " " << c.Back;
    }
}

TEST(Blending, RowKernelsEqualThePerPixelPrimitives)
{
    // Every alpha byte of the source against targets never written, opaque
    // and half transparent, with random channels and the special words 0.
    std::mt19937 Rng(99);
    std::vector<KEXULONG> Src;
    std::vector<KEXCOLOR> Dst;
    for (KEXULONG a = 0; a < 256; ++a) {
        for (KEXULONG Back : {0x00000000u, 0x00123456u, 0xFF000000u, 0x80FFFFFFu}) {
            for (int k = 0; k < 4; ++k) {
                Src.push_back(k == 0 ? a << 24 : (a << 24) | (Rng() & 0xFFFFFF));
                Dst.push_back(k < 2 ? Back : (Back & 0xFF000000u) | (Rng() & 0xFFFFFF));
            }
        }
    }
    Src.push_back(0);
    Dst.push_back(0xFF445566);
    KEXINT Levels = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Levels);
    for (KEXINT Level = 0; Level < Levels; ++Level) {
        const KexRowLevel& P = *pLevels[Level];
        std::vector<KEXCOLOR> Row = Dst;
        P.Blend(Row.data(), Src.data(), (KEXINT)Row.size());
        for (size_t i = 0; i < Row.size(); ++i) {
            ASSERT_EQ(Row[i], KexBlendColors(Src[i], Dst[i]))
                << P.Name << " " << std::hex << Src[i] << " over " << Dst[i];
        }
        for (KEXULONG Alpha = 1; Alpha < 255; ++Alpha) {
            Row = Dst;
            P.Alias(Row.data(), Src.data(), (KEXINT)Row.size(), Alpha);
            for (size_t i = 0; i < Row.size(); ++i) {
                ASSERT_EQ(Row[i], KexTrueAlias(Dst[i], Src[i], (KEXINT)Alpha))
                    << P.Name << " " << Alpha << " " << i;
            }
        }
    }
}

// A bitmap record over caller-owned words.
KexBitmap MakeBitmap(std::vector<KEXULONG>& Words, int Width, int Height, KEXUBYTE Flags,
                     KEXULONG Trans = 0)
{
    return Bitmap32((KEXUBYTE*)Words.data(), Width, Height, Flags, Trans);
}

TEST(NativeBitmap, CopyTransparentAndAlpha)
{
    MemoryScreen Screen(64, 32);
    Canvas C(Screen, 8, 4);
    std::vector<KEXULONG> Px = {RED, 0, BLUE, 0x80FF0000};
    const std::map<KEXCOLOR, char> Key = {{0, '.'}, {RED, 'R'}, {BLUE, 'B'}, {WHITE, 'W'},
                                          {0x80FF0000, 'h'}, {0xFFFF7F7F, 'p'}};
    C.Fill(0);
    for (int x = 4; x < 8; ++x) C.At(x, 0) = C.At(x, 1) = C.At(x, 2) = C.At(x, 3) = WHITE;

    KexBitmap Copy = MakeBitmap(Px, 2, 2, 0);
    Screen.Bitmap(KexPoint(0, 0), &Copy);
    Screen.Bitmap(KexPoint(4, 0), &Copy);
    KexBitmap Trans = MakeBitmap(Px, 2, 2, BITMAP_TRANSPARENT | BITMAP_ALPHA);  // transparency wins
    Screen.Bitmap(KexPoint(2, 2), &Trans);
    Screen.Bitmap(KexPoint(6, 2), &Trans);
    KexBitmap Alpha = MakeBitmap(Px, 2, 2, BITMAP_ALPHA);
    Screen.Bitmap(KexPoint(0, 2), &Alpha);
    Screen.Bitmap(KexPoint(4, 2), &Alpha);
    EXPECT_EQ(C.Art(0, 0, 7, 3, Key), Rows({
        "R...R.WW",  // a plain copy writes its 0 pixels too
        "Bh..BhWW",
        "R.R.RWRW",  // transparent 0 skipped; alpha 0 over white leaves white
        "BhBhBpBh",  // alpha over cleared pixels copies them; over white it blends
    }));
}

TEST(NativeBitmap, ViewPicksTheMatchingSourcePixels)
{
    MemoryScreen Screen(64, 32);
    Canvas C(Screen, 10, 10);
    std::vector<KEXULONG> Px(6 * 5);
    for (size_t i = 0; i < Px.size(); ++i) Px[i] = 0xFF000000u | (KEXULONG)i;
    KexBitmap b = MakeBitmap(Px, 6, 5, 0);
    // Drawn at (-2, -1) the canvas shows columns 2.. and rows 1.. of the bitmap.
    Screen.Bitmap(KexPoint(-2, -1), &b);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(C.At(x, y), Px[(y + 1) * 6 + x + 2]) << x << "," << y;
    EXPECT_EQ(C.At(4, 0), 0u);
    EXPECT_EQ(C.At(0, 4), 0u);
}

TEST(NativeBitmap, WholeWidthRowsBackToBack)
{
    // As wide as the canvas, so that target rows follow one another.
    MemoryScreen Screen(64, 32, false);
    Canvas C(Screen, 6, 8);
    std::vector<KEXULONG> Px(6 * 5);
    for (size_t i = 0; i < Px.size(); ++i) Px[i] = 0xFF000000u | (KEXULONG)(i + 1);
    KexBitmap b = MakeBitmap(Px, 6, 5, 0);
    Screen.Bitmap(KexPoint(0, -2), &b);  // rows 2..4 at the top
    Screen.Bitmap(KexPoint(0, 4), &b);   // rows 0..3 at the bottom
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) {
            const KEXULONG Want = y < 3 ? Px[(y + 2) * 6 + x] : (y == 3 ? 0 : Px[(y - 4) * 6 + x]);
            EXPECT_EQ(C.At(x, y), Want) << x << "," << y;
        }
    }
}

// Run-length and native drawing agree pixel for pixel, in every mode, for
// random pictures and random views.
TEST(RleBitmap, MatchesNativeForEveryModeAndView)
{
    std::mt19937 Rng(1234);
    const KEXCOLOR Palette[] = {0, RED, BLUE, 0x80FF0000, 0x4000FF00, GREEN};
    for (int Round = 0; Round < 40; ++Round) {
        const int W = 1 + (int)(Rng() % 40), H = 1 + (int)(Rng() % 12);
        std::vector<KEXULONG> Px((size_t)W * H);
        for (auto& p : Px) {
            // Long stretches of one colour and noisy stretches.
            p = (Rng() % 4 == 0) ? Palette[Rng() % 6] : (&p == Px.data() ? Palette[0] : *(&p - 1));
        }
        std::vector<KEXULONG> Rle = Encode(Px, W, H);
        const KEXUBYTE Modes[] = {0, BITMAP_TRANSPARENT, BITMAP_ALPHA, BITMAP_TRANSPARENT | BITMAP_ALPHA};
        for (KEXUBYTE Mode : Modes) {
            const KEXULONG Trans = Mode & BITMAP_TRANSPARENT ? RED : 0;
            KexBitmap Native = MakeBitmap(Px, W, H, Mode, Trans);
            KexBitmap Packed = MakeBitmap(Rle, W, H, Mode | BITMAP_RLE, Trans);
            ASSERT_EQ(KexRleStreamWords(&Packed, (KEXULONG)Rle.size()), Rle.size());
            MemoryScreen Screen(64, 32, false);
            const int l = (int)(Rng() % W), t = (int)(Rng() % H);
            const KexRect View(5 + l, 3 + t, 5 + l + (int)(Rng() % (W - l)), 3 + t + (int)(Rng() % (H - t)));
            Canvas A(Screen, 50, 20);
            // An opaque target with a pixel never written (alpha 0) now and then.
            KEXCOLOR* const pTarget = (KEXCOLOR*)A.Surface()->pMap->pStart;
            const auto Paint = [pTarget] {
                for (int i = 0; i < 50 * 20; ++i) pTarget[i] = i % 7 == 3 ? 0x00123456u : 0xFF404040u;
            };
            Paint();
            Screen.BitmapView(KexPoint(5, 3), &Native, View);
            std::vector<KEXCOLOR> Expected((KEXCOLOR*)A.Surface()->pMap->pStart,
                                           (KEXCOLOR*)A.Surface()->pMap->pStart + 50 * 20);
            Paint();
            Screen.BitmapView(KexPoint(5, 3), &Packed, View);
            std::vector<KEXCOLOR> Got((KEXCOLOR*)A.Surface()->pMap->pStart,
                                      (KEXCOLOR*)A.Surface()->pMap->pStart + 50 * 20);
            ASSERT_EQ(Got, Expected) << "round " << Round << " mode " << int(Mode);
        }
    }
}

TEST(RleBitmap, SkipsRowsAboveAndReadsNothingBelowTheView)
{
    // 4 x 20 picture; row r is one repeat run of colour r. Only the rows up
    // to 12 are in memory: drawing rows 10..12 must not read further.
    std::vector<KEXULONG> Rle;
    for (int r = 0; r <= 12; ++r) {
        Rle.push_back(3);
        Rle.push_back(0xFF000000u | (KEXULONG)r);
    }
    MemoryScreen Screen(64, 32, false);
    Canvas C(Screen, 8, 24);
    KexBitmap b = MakeBitmap(Rle, 4, 20, BITMAP_RLE);
    Screen.BitmapView(KexPoint(2, 0), &b, KexRect(3, 10, 4, 12));
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool In = x >= 3 && x <= 4 && y >= 10 && y <= 12;
            EXPECT_EQ(C.At(x, y), In ? 0xFF000000u | (KEXULONG)y : 0u) << x << "," << y;
        }
    }
}

TEST(RleBitmap, TransparentRepeatRunsAdvanceWithoutWriting)
{
    // One row of 10: literal (R, B), repeat of 5 transparent, repeat of 3 green.
    std::vector<KEXULONG> Rle = {0x8001, RED, BLUE, 4, WHITE, 2, GREEN};
    const std::map<KEXCOLOR, char> Key = {{0xFF101010, '.'}, {RED, 'R'}, {BLUE, 'B'}, {GREEN, 'G'}};
    MemoryScreen Screen(64, 32, false);
    Canvas C(Screen, 12, 1);
    C.Fill(0xFF101010);
    KexBitmap b = MakeBitmap(Rle, 10, 1, BITMAP_RLE | BITMAP_TRANSPARENT, WHITE);
    Screen.BitmapView(KexPoint(1, 0), &b, KexRect(2, 0, 9, 0));  // view starts inside the literal
    EXPECT_EQ(C.Art(0, 0, 11, 0, Key), Rows({"..B.....GG.."}));
}

TEST(RleBitmap, MalformedStreamsStayInsideDataAndView)
{
    // Each stream holds exactly its words (the sanitizer build checks the
    // reads); whatever the stream says, nothing outside the view changes.
    // A stream cut short cannot be told from a long one by the renderer;
    // loaders reject it with KexRleStreamWords, so it is only checked there.
    const struct { const char* What; std::vector<KEXULONG> Words; int Height; bool Draw; } Streams[] = {
        {"control word with upper bits", {0x00010002, RED, 2, BLUE}, 2, true},
        {"repeat run overruns the row", {1, RED, 7, BLUE}, 2, true},
        {"literal run overruns the row", {0x8009, RED, RED, RED}, 1, true},
        {"stream ends inside a row", {1, RED}, 2, false},
        {"stream shorter than its literal", {0x8002, RED}, 1, false},
        {"repeat longer than 1000 in a wide row", {1200, RED}, 1, true},
    };
    for (const auto& s : Streams) {
        std::vector<KEXULONG> Words = s.Words;
        const int W = s.Words[0] == 1200 ? 1201 : 4;
        KexBitmap b = MakeBitmap(Words, W, s.Height, BITMAP_RLE);
        EXPECT_EQ(KexRleStreamWords(&b, (KEXULONG)Words.size()), 0u) << s.What;
        if (!s.Draw) {
            continue;
        }
        MemoryScreen Screen(64, 32, false);
        Canvas C(Screen, 8, 4);
        if (W == 4) {
            Screen.BitmapView(KexPoint(1, 1), &b, KexRect(2, 1, 3, 1));  // first row only
        } else {
            Screen.BitmapView(KexPoint(-100, 1), &b, KexRect(0, 1, 7, 1));
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                if (!(y == 1 && x >= 2 && x <= 3)) {
                    EXPECT_EQ(C.At(x, y), 0u) << s.What << " " << x << "," << y;
                }
    }
}

TEST(RleBitmap, RandomStreamsNeverLeaveTwoWordsPerPixelOrTheView)
{
    // A run covers at least one pixel and costs at most one word more than
    // it covers, so no stream can make the decoder read past 2 x W x H
    // words; the buffers hold exactly that (the sanitizer build checks).
    std::mt19937 Rng(4321);
    for (int Round = 0; Round < 300; ++Round) {
        const int W = 1 + (int)(Rng() % 20), H = 1 + (int)(Rng() % 6);
        std::vector<KEXULONG> Words((size_t)2 * W * H);
        for (auto& w : Words) {
            const int k = (int)(Rng() % 8);
            w = k == 0 ? Rng() : (k < 4 ? (Rng() % 24) : (k < 6 ? 0x8000u | (Rng() % 24) : RED));
        }
        KexBitmap b = MakeBitmap(Words, W, H, BITMAP_RLE | (Round % 3 ? BITMAP_ALPHA : 0));
        MemoryScreen Screen(64, 32, false);
        Canvas C(Screen, 30, 10);
        C.Fill(0xFF101010);
        const KexRect View(2 + (int)(Rng() % W), 1, 1 + W, H);
        Screen.BitmapView(KexPoint(2, 1), &b, View);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 30; ++x) {
                if (!View.Contains(x, y)) {
                    ASSERT_EQ(C.At(x, y), 0xFF101010u) << "round " << Round << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(AliasMap, BlendsLineColourByCoverage)
{
    MemoryScreen Screen(64, 32, false);
    Canvas C(Screen, 4, 2);
    C.Fill(0xFF0000FF);
    std::vector<KEXUBYTE> Cover = {0, 128, 255, 64};
    KexBitmap Map;
    Map.Flags = BITMAP_ALPHA;
    Map.BitsPix = 8;
    Map.Width = 2;
    Map.Height = 2;
    Map.TransColor = 0;
    Map.pStart = Cover.data();
    KexBrush Brush(0xFFFF0000, 0, 0, 1);
    Screen.DrawAliasMap(KexPoint(1, 0), &Map, Brush);
    EXPECT_EQ(C.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(C.At(1, 0), 0xFF0000FFu);  // coverage 0
    EXPECT_EQ(C.At(2, 0), 0xFF7F007Fu);
    EXPECT_EQ(C.At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(C.At(2, 1), 0xFF3F00BFu);
}

TEST(L32Screen, PaletteAndCreateBitmap)
{
    MemoryScreen Screen(64, 32, false);
    EXPECT_EQ(Screen.NumColors(), 0x07FFFFFFu);
    Screen.SetPalette(0, 256, DefPalette256);
    const struct { int i; KEXCOLOR c; } Entries[] = {
        {0, 0xFF000000}, {1, 0xFFBF0000}, {7, 0xFFC0C0C0}, {15, 0xFFFFFFFF},
        {16, 0xFF000000}, {17, 0xFF330000}, {16 + 6, 0xFF003300}, {16 + 36, 0xFF000033},
        {231, 0xFFFFFFFF}, {232, 0xFF000000}, {233, 0xFF111111}, {247, 0xFFFFFFFF}, {255, 0xFF000000},
    };
    for (const auto& e : Entries) EXPECT_EQ(Screen.Palette()[e.i], e.c) << e.i;

    EXPECT_EQ(Screen.CreateBitmap(0, 5, 0), nullptr);
    EXPECT_EQ(Screen.CreateBitmap(5, 0, 0), nullptr);
    KexBitmap* b = Screen.CreateBitmap(3, 2, BITMAP_TRANSPARENT);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Flags, BITMAP_TRANSPARENT);
    EXPECT_EQ(b->BitsPix, 32);
    EXPECT_EQ(b->TransColor, 0u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(((KEXCOLOR*)b->pStart)[i], 0u);
    Screen.DestroyBitmap(b);
}

}  // namespace

// Every processor level of the row loops draws, through the real drawing
// path, what the per-pixel primitives say: bitmaps in both encodings and
// every mode, alias maps, fills and the composition of a surface, at random
// widths (blocks, tails and long rows) and random views.
TEST(RowLevels, EveryLevelDrawsWhatThePixelModelSays)
{
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    ASSERT_GE(Count, 1);
#if defined(__x86_64__)
    EXPECT_STREQ(pLevels[0]->Name, "sse2");  // what every x86-64 processor has
#endif
    // The widest level is in use from the start, and null goes back to it.
    EXPECT_EQ(&KexRowLevelInUse(), pLevels[Count - 1]);
    EXPECT_EQ(KexUseRowLevel(pLevels[0]), pLevels[Count - 1]);
    EXPECT_EQ(KexUseRowLevel(nullptr), pLevels[0]);
    EXPECT_EQ(&KexRowLevelInUse(), pLevels[Count - 1]);
    const int CW = 160, CH = 12;
    for (KEXINT Level = 0; Level < Count; ++Level) {
        LevelScope Use(pLevels[Level]);
        const std::string Name = pLevels[Level]->Name;
        {
            // Empty and negative rows write nothing.
            const KexRowLevel& P = *pLevels[Level];
            std::vector<KEXCOLOR> Row(48, 0x12345678u);
            const std::vector<KEXULONG> Src(48, 0x80FF0000u);
            const std::vector<KEXUBYTE> Cover(48, 128);
            for (KEXINT n : {0, -1, -17}) {
                P.Key(Row.data() + 16, Src.data(), n, 1);
                P.Blend(Row.data() + 16, Src.data(), n);
                P.Alias(Row.data() + 16, Src.data(), n, 128);
                P.CoverRow(Row.data() + 16, Cover.data(), n, RED);
                P.Fill(Row.data() + 16, n, RED);
            }
            ASSERT_EQ(Row, std::vector<KEXCOLOR>(48, 0x12345678u)) << Name;
        }
        std::mt19937 Rng(77);
        const KEXCOLOR Palette[] = {0, RED, BLUE, 0x80FF0000, 0x4000FF00, GREEN, 0xFF336699};
        MemoryScreen Screen(CW + 20, CH + 8, false);
        Canvas C(Screen, CW, CH);
        std::vector<KEXCOLOR> Before((size_t)CW * CH), Want;
        const auto Snapshot = [&](std::vector<KEXCOLOR>& Out) {
            const KEXCOLOR* p = (const KEXCOLOR*)C.Surface()->pMap->pStart;
            Out.assign(p, p + CW * CH);
        };
        const auto Paint = [&] {
            for (int y = 0; y < CH; ++y)
                for (int x = 0; x < CW; ++x)
                    C.At(x, y) = Rng() % 9 == 0 ? 0x00123456u : 0xFF000000u | (Rng() & 0xFFFFFF);
            Snapshot(Before);
            Want = Before;
        };
        const auto Check = [&](const char* What, int Round) {
            std::vector<KEXCOLOR> Got;
            Snapshot(Got);
            for (size_t i = 0; i < Got.size(); ++i) {
                ASSERT_EQ(Got[i], Want[i]) << Name << " " << What << " round " << Round << " at ("
                                           << i % CW << "," << i / CW << ")";
            }
        };
        for (int Round = 0; Round < 120; ++Round) {
            const int W = 1 + (int)(Rng() % (Round % 3 == 0 ? 150 : 40)), H = 1 + (int)(Rng() % 6);
            std::vector<KEXULONG> Px((size_t)W * H);
            for (size_t i = 0; i < Px.size(); ++i) {
                Px[i] = Rng() % 3 == 0 ? Palette[Rng() % 7]
                                       : (i == 0 || Rng() % 5 == 0 ? Rng() : Px[i - 1]);
            }
            const KEXUBYTE Modes[] = {0, BITMAP_TRANSPARENT, BITMAP_ALPHA,
                                      BITMAP_TRANSPARENT | BITMAP_ALPHA};
            const KEXUBYTE Mode = Modes[Rng() % 4];
            const bool Rle = Rng() % 2 == 0;
            const KEXULONG Trans = Palette[Rng() % 7];
            std::vector<KEXULONG> Stream = Rle ? Encode(Px, W, H) : Px;
            KexBitmap b = MakeBitmap(Stream, W, H, (KEXUBYTE)(Mode | (Rle ? BITMAP_RLE : 0)), Trans);
            const KexPoint At((int)(Rng() % 20) - 5, (int)(Rng() % CH) - 2);
            const KexRect View((KEXSHORT)std::max(0, (int)At.x + (int)(Rng() % 4)), (KEXSHORT)std::max(0, (int)At.y),
                               (KEXSHORT)std::min(CW - 1, At.x + W - 1 - (int)(Rng() % 3)),
                               (KEXSHORT)std::min(CH - 1, At.y + H - 1));
            Paint();
            for (int y = View.Top; y <= View.Bottom; ++y) {
                for (int x = View.Left; x <= View.Right; ++x) {
                    const KEXULONG p = Px[(size_t)(y - At.y) * W + (x - At.x)];
                    KEXCOLOR& d = Want[(size_t)y * CW + x];
                    d = (Mode & BITMAP_TRANSPARENT) ? (p == Trans ? d : p)
                        : (Mode & BITMAP_ALPHA)     ? KexBlendColors(p, d)
                                                    : p;
                }
            }
            if (!View.IsEmpty()) {
                Screen.BitmapView(At, &b, View);
            }
            Check(Rle ? "run-length bitmap" : "bitmap", Round);

            // An alias map of the same size in one colour.
            std::vector<KEXUBYTE> Cover((size_t)W * H);
            for (auto& c : Cover) c = (KEXUBYTE)(Rng() % 3 == 0 ? (Rng() % 2) * 255 : Rng());
            KexBitmap Map = MakeBitmap(Stream, W, H, BITMAP_ALPHA);
            Map.BitsPix = 8;
            Map.pStart = Cover.data();
            KexBrush Brush(Palette[1 + Rng() % 6], 0, 0, 1);
            Paint();
            for (int y = std::max(0, (int)At.y); y <= std::min(CH - 1, At.y + H - 1); ++y) {
                for (int x = std::max(0, (int)At.x); x <= std::min(CW - 1, At.x + W - 1); ++x) {
                    KEXCOLOR& d = Want[(size_t)y * CW + x];
                    d = KexTrueAlias(d, Brush.LineColor, Cover[(size_t)(y - At.y) * W + (x - At.x)]);
                }
            }
            Screen.DrawAliasMap(At, &Map, Brush);
            Check("alias map", Round);

            // A fill of the same extent.
            const int x0 = (int)(Rng() % CW), x1 = std::min(CW - 1, x0 + (int)(Rng() % (Round % 2 ? 150 : 20)));
            const int y0 = (int)(Rng() % CH), Rows = 1 + (int)(Rng() % (CH - y0));
            Paint();
            for (int y = y0; y < y0 + Rows; ++y)
                for (int x = x0; x <= x1; ++x) Want[(size_t)y * CW + x] = Palette[Round % 7];
            Screen.HorizontalLine(x0, x1, y0, Palette[Round % 7], Rows);
            Check("fill", Round);
        }

        // A surface composed over a frame at every alpha.
        for (KEXINT Alpha = 1; Alpha <= 255; Alpha += 2) {
            MemoryScreen Frame(CW, CH, false);
            const KEXINT Id = Frame.CreateDrawSurface(0, CW, CH, 0, 0, -1, nullptr);
            DrawSurface* pSurface = Frame.FindSurface(Id);
            pSurface->Alpha = Alpha;
            KEXCOLOR* pOver = (KEXCOLOR*)pSurface->pMap->pStart;
            std::vector<KEXCOLOR> Composite((size_t)CW * CH);
            for (int i = 0; i < CW * CH; ++i) {
                pOver[i] = Rng() % 6 == 0 ? 0 : Rng();
                Composite[i] = Rng();
            }
            std::vector<KEXCOLOR> Expected = Composite;
            for (int i = 0; i < CW * CH; ++i) {
                Expected[i] = Alpha == 255 ? (pOver[i] == 0 ? Composite[i] : pOver[i])
                                           : KexTrueAlias(Composite[i], pOver[i], Alpha);
            }
            KexRect Copy(0, 0, CW - 1, CH - 1);
            Frame.BlendSurface(pSurface, Copy, (KEXUBYTE*)Composite.data());
            ASSERT_EQ(Composite, Expected) << Name << " composition at alpha " << Alpha;
            Frame.DestroyDrawSurface(Id);
        }
    }
}

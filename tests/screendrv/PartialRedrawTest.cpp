// A partial redraw equals the whole drawing. The draw pass redraws a window
// piece by piece, through its viewports and through one bracket per invalid
// area; whatever the pieces, every pixel must come out as the whole drawing
// of the same primitive leaves it, at every processor level.
//
// Random cases draw every primitive (rectangles, lines of every width and
// style, text in every font depth, bitmaps in every encoding and mode, alias
// maps, gradients) onto a canvas anywhere in the 16-bit coordinate space,
// once whole and once split into 1 to 8 pieces, and compose random overlay
// surfaces whole and piece by piece. KEX_PARTIAL_CASES sets how many cases
// run, KEX_PARTIAL_SEED replays one (a failure names it). The first tests
// are the faults the random cases found, kept as plain examples.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "core/KexThing.h"
#include "screendrv/KexGradient.h"
#include "screendrv/KexPixels.h"
#include "screendrv/KexSysFonts.h"
#include "tests/support/RandomSplit.h"

using kextest::EnvNumber;
using kextest::RandomSplit;

namespace {

// ---------------------------------------------------------------------------
// Fonts of every depth: the built-in pages re-packed at 2 and 4 bits (a set
// bit becomes the strongest value, its right neighbour a middle one), and a
// font of two pages 13 and 16 rows high.

struct DeepFont {
    std::vector<KexFont> Pages;
    std::vector<std::vector<KEXUBYTE>> Data;

    // Page copies of Sources (in chain order) at Bits per pixel. A source
    // page may be narrowed to the characters First..Last.
    DeepFont(int Bits, std::initializer_list<const KexFont*> Sources, KEXCHAR First = 0,
             KEXCHAR Last = 0)
    {
        Pages.reserve(Sources.size());
        for (const KexFont* pSource : Sources) {
            KexFont Page = *pSource;
            Page.pNext = nullptr;
            if (Last != 0 && Pages.empty()) {
                Page.FirstChar = First;
                Page.LastChar = Last;
                Page.pOffsets = pSource->pOffsets + (First - pSource->FirstChar);
            }
            if (Bits > 1) {
                Page.Type = (KEXUBYTE)(Bits == 2 ? FONT_OUTLINE : FONT_ALIASED);
                Page.BytesPerLine = (KEXUSHORT)(pSource->BytesPerLine * Bits);
                std::vector<KEXUBYTE> Strip((size_t)Page.BytesPerLine * Page.CharHeight, 0);
                const int PerByte = 8 / Bits;
                const int Columns = pSource->BytesPerLine * 8;
                for (int r = 0; r < Page.CharHeight; ++r) {
                    const KEXUBYTE* Row = pSource->pData + r * pSource->BytesPerLine;
                    for (int o = 0; o < Columns; ++o) {
                        const bool Set = (Row[o / 8] >> (7 - o % 8)) & 1;
                        const bool Left = o > 0 && ((Row[(o - 1) / 8] >> (7 - (o - 1) % 8)) & 1);
                        const int v = Set ? (Bits == 2 ? 2 : 15) : (Left ? (Bits == 2 ? 1 : 7) : 0);
                        Strip[(size_t)r * Page.BytesPerLine + o / PerByte] |=
                            (KEXUBYTE)(v << (8 - Bits - (o % PerByte) * Bits));
                    }
                }
                Data.push_back(std::move(Strip));
                Page.pData = Data.back().data();
            }
            Pages.push_back(Page);
        }
        for (size_t i = 0; i + 1 < Pages.size(); ++i) {
            Pages[i].pNext = &Pages[i + 1];
        }
    }
    const KexFont* Font() const { return &Pages[0]; }
};

// Every depth, once as a single page and once as a 13-row page of capitals
// in front of a 16-row page of everything else.
const std::vector<std::unique_ptr<DeepFont>>& Fonts()
{
    static std::vector<std::unique_ptr<DeepFont>> List;
    if (List.empty()) {
        for (int Bits : {1, 2, 4}) {
            List.emplace_back(new DeepFont(Bits, {&SysFont}));
            List.emplace_back(new DeepFont(Bits, {&MenuFont, &SysFont}, 'A', 'Z'));
        }
    }
    return List;
}

std::vector<KEXCHAR> Text(const std::string& s)
{
    std::vector<KEXCHAR> t(s.begin(), s.end());
    t.push_back(0);
    return t;
}

// ---------------------------------------------------------------------------
// The canvas and the two ways of drawing in pieces.

// A drawing: what it is, for the failure message, and how it is drawn (it
// makes its own brushes, so that a pen or width one drawing leaves in a
// brush cannot reach the next).
struct Drawing {
    std::string What;
    std::function<void(MemoryScreen&)> Draw;
};

// An off-screen surface of W x H at (X0, Y0), of a type (0 or SURF_ALPHA).
struct Area {
    KEXINT X0, Y0, W, H, Type;
    KexRect Rect() const { return KexRect(X0, Y0, X0 + W - 1, Y0 + H - 1); }
};

std::ostream& operator<<(std::ostream& os, const KexRect& r)
{
    return os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

// What lies under the drawing: every channel and alpha value, with pixels
// never written (alpha 0) and the colour 0 among them.
KEXCOLOR Background(KEXINT x, KEXINT y)
{
    const KEXULONG h = (KEXULONG)(x * 0x9E3779B1u) ^ (KEXULONG)(y * 0x85EBCA77u);
    const KEXULONG m = h ^ (h >> 15);
    return (m % 11 == 0) ? 0 : (m % 7 == 0 ? m & 0x00FFFFFFu : m * 0x2545F491u);
}

enum Split { WHOLE, BY_VIEWPORTS, BY_BRACKETS };

// Draws d onto a fresh canvas: whole, through one bracket whose viewports
// are the pieces, or through one bracket per piece whose clip is the piece
// (as the draw pass redraws its invalid areas). Returns the canvas.
std::vector<KEXCOLOR> Render(const Area& A, const Drawing& d, Split How,
                             const std::vector<KexRect>& Pieces)
{
    MemoryScreen Screen(64, 64, false);
    KexScreen* pSaved = KexThing::Screen();
    KexThing::SetScreenPtr(&Screen);
    const KEXINT Id = Screen.CreateDrawSurface(A.Type, A.W, A.H, A.X0, A.Y0, -1, nullptr);
    DrawSurface* pSurface = Screen.FindSurface(Id);
    std::vector<KEXCOLOR> Out;
    if (pSurface == nullptr) {
        ADD_FAILURE() << "no canvas of " << A.W << " x " << A.H;
        KexThing::SetScreenPtr(pSaved);
        return Out;
    }
    for (KEXINT y = 0; y < A.H; ++y) {
        for (KEXINT x = 0; x < A.W; ++x) {
            pSurface->pScanPointers[y][A.X0 + x] = Background(x, y);
        }
    }
    if (How == BY_BRACKETS) {
        for (const KexRect& Piece : Pieces) {
            Screen.BeginDraw(nullptr, Piece, Id);
            d.Draw(Screen);
            Screen.EndDraw();
        }
    } else {
        std::vector<Viewport> Views(Pieces.size());
        for (size_t i = 0; i < Views.size(); ++i) {
            Views[i] = {nullptr, i + 1 < Views.size() ? &Views[i + 1] : nullptr, Pieces[i], FALSE};
        }
        Screen.BeginDraw(nullptr, A.Rect(), Id);
        DrawContext* pContext = Screen.GetContext();
        Viewport* pOwn = pContext->pViewportList;
        if (How == BY_VIEWPORTS) {
            pContext->pViewportList = Views.data();
        }
        d.Draw(Screen);
        pContext->pViewportList = pOwn;
        Screen.EndDraw();
    }
    const KEXCOLOR* p = (const KEXCOLOR*)pSurface->pMap->pStart;
    Out.assign(p, p + (size_t)A.W * A.H);
    Screen.DestroyDrawSurface(Id);
    KexThing::SetScreenPtr(pSaved);
    return Out;
}

// "" when both canvases agree, else the first pixel that differs.
std::string Compare(const Area& A, const std::vector<KEXCOLOR>& Whole,
                    const std::vector<KEXCOLOR>& Part)
{
    for (size_t i = 0; i < Whole.size() && i < Part.size(); ++i) {
        if (Whole[i] != Part[i]) {
            std::ostringstream os;
            os << "pixel (" << A.X0 + (KEXINT)(i % A.W) << "," << A.Y0 + (KEXINT)(i / A.W)
               << ") is 0x" << std::hex << Part[i] << " but the whole drawing gives 0x" << Whole[i];
            return os.str();
        }
    }
    return Whole.size() == Part.size() ? "" : "canvases of different sizes";
}

// Draws d whole and through pieces at every level; "" or what differs.
std::string CheckEveryLevel(const Area& A, const Drawing& d, const std::vector<KexRect>& Pieces)
{
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    std::vector<KEXCOLOR> First;
    for (KEXINT Level = 0; Level < Count; ++Level) {
        LevelScope Use(pLevels[Level]);
        const std::vector<KEXCOLOR> Whole = Render(A, d, WHOLE, {});
        const std::string Name = pLevels[Level]->Name;
        if (Level == 0) {
            First = Whole;
        } else if (Whole != First) {
            return Name + ": the whole drawing differs from " + pLevels[0]->Name + "'s: " +
                   Compare(A, First, Whole);
        }
        for (Split How : {BY_VIEWPORTS, BY_BRACKETS}) {
            const std::string Fault = Compare(A, Whole, Render(A, d, How, Pieces));
            if (!Fault.empty()) {
                return Name + (How == BY_VIEWPORTS ? ", through viewports: " : ", bracket by bracket: ") +
                       Fault;
            }
        }
    }
    return "";
}

std::string Describe(const Area& A, const std::vector<KexRect>& Pieces)
{
    std::ostringstream os;
    os << "canvas " << A.W << " x " << A.H << " at (" << A.X0 << "," << A.Y0 << ")"
       << (A.Type & SURF_ALPHA ? " (alpha surface)" : "") << ", pieces";
    for (const KexRect& p : Pieces) {
        os << " " << p;
    }
    return os.str();
}

// ---------------------------------------------------------------------------
// Drawings.

KexBitmap Words(std::vector<KEXULONG>& Px, int W, int H, KEXUBYTE Flags, KEXULONG Trans = 0)
{
    return Bitmap32((KEXUBYTE*)Px.data(), W, H, Flags, Trans);
}

Drawing LineDrawing(KEXINT x1, KEXINT y1, KEXINT x2, KEXINT y2, KEXCOLOR Line, KEXCOLOR Fill,
                    KEXINT Style, KEXINT Width, KEXULONG Pattern = 0)
{
    std::ostringstream os;
    os << "line (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") width " << Width
       << " style 0x" << std::hex << Style << " pattern 0x" << Pattern;
    return {os.str(), [=](MemoryScreen& S) {
                KexBrush B(Line, Fill, Style, Width);
                B.Pattern = Pattern;
                S.Line(x1, y1, x2, y2, B);
            }};
}

Drawing TextDrawing(KEXINT x, KEXINT y, const std::string& s, size_t Font, KEXINT Style,
                    KEXINT Count)
{
    std::ostringstream os;
    os << "text \"" << s << "\" at (" << x << "," << y << ") in font " << Font << " style 0x"
       << std::hex << Style << std::dec << " count " << Count;
    const std::vector<KEXCHAR> t = Text(s);
    return {os.str(), [=](MemoryScreen& S) {
                KexBrush B(0xFF102040u, 0xFFE0C080u, Style, 1);
                S.DrawText(KexPoint(x, y), t.data(), B, Fonts()[Font]->Font(), Count);
            }};
}

// ---------------------------------------------------------------------------
// The faults the random cases found.

struct Case {
    const char* What;
    Area A;
    Drawing d;
    std::vector<KexRect> Pieces;
};

TEST(PartialRedraw, TheFaultsFoundStayMended)
{
    const Area Small = {0, 0, 48, 40, 0};
    const std::vector<Case> Cases = {
        // Far ends were brought in to a box around the clip, so the pixels
        // of a wide line depended on the clip.
        {"a wide line with far ends", {80, 72, 32, 32, 0},
         LineDrawing(46, -18, 1111, 2676, 0xFF2040C0u, 0, 0, 5),
         {KexRect(80, 72, 95, 87), KexRect(96, 72, 111, 87), KexRect(80, 88, 95, 103),
          KexRect(96, 88, 111, 103)}},
        // Ends at the limits of 32-bit integers overflowed the clipping of
        // far ends.
        {"a line between the ends of the integers", Small,
         LineDrawing(-2147483647 - 1, 2147483647, 2147483647, -2147483647 - 1, 0xFF2040C0u, 0, 0, 3),
         {KexRect(0, 0, 23, 39), KexRect(24, 0, 47, 39)}},
        // The anti-aliased edges lie a pixel left of and above the line's
        // rectangle; a piece there alone lost them.
        {"an anti-aliased wide line, one row", Small,
         LineDrawing(10, 5, 40, 30, 0xFF2040C0u, 0xFFFFFFFFu, BRUSH_SIMPLE_ALIAS, 4),
         {KexRect(0, 0, 47, 2), KexRect(0, 3, 47, 3), KexRect(0, 4, 47, 39)}},
        {"a true anti-aliased wide line, one column", Small,
         LineDrawing(10, 5, 20, 35, 0xFF2040C0u, 0, BRUSH_TRUE_ALIAS, 6),
         {KexRect(0, 0, 5, 39), KexRect(6, 0, 6, 39), KexRect(7, 0, 47, 39)}},
        // A piece of text in a font whose pages differ in height filled the
        // rows below a short glyph that the whole text leaves alone.
        {"two-page text with a fill, cut at row 2", Small,
         TextDrawing(2, 4, "ABab", 1, BRUSH_FILL, -1),
         {KexRect(0, 0, 47, 5), KexRect(0, 6, 47, 39)}},
        {"two-page text with a fill, cut at row 10", Small,
         TextDrawing(2, 4, "ABab", 1, BRUSH_FILL, -1),
         {KexRect(0, 0, 47, 13), KexRect(0, 14, 47, 39)}},
        // A one-pixel outline on the last row moved its top edge past 32767,
        // which wrapped around to -32768: the sides ran over every row.
        {"a rectangle on the last row", {0, 32758, 20, 10, 0},
         {"rectangle (2,32767,10,32767) width 1 filled", [](MemoryScreen& S) {
              KexBrush B(0xFF2040C0u, 0xFFC04020u, BRUSH_FILL, 1);
              S.Rectangle(KexRect(2, 32767, 10, 32767), B);
          }},
         {KexRect(0, 32758, 5, 32767), KexRect(6, 32758, 19, 32767)}},
        {"two-page text with a fill, cut at row 14", Small,
         TextDrawing(2, 4, "ABab", 1, BRUSH_FILL | BRUSH_UNDERLINE, -1),
         {KexRect(0, 0, 47, 17), KexRect(0, 18, 47, 39)}},
    };
    for (const Case& c : Cases) {
        EXPECT_EQ("", CheckEveryLevel(c.A, c.d, c.Pieces)) << c.What << ": " << c.d.What;
    }
}

// A bitmap, an alias map or text that crosses column 32767 is drawn where
// it lies inside the surface.
TEST(PartialRedraw, DrawingAcrossColumn32767)
{
    MemoryScreen Screen(64, 64, false);
    Canvas C(Screen, 60, 4, 32700, 0);  // columns 32700..32759
    std::vector<KEXULONG> Px(69 * 2, 0xFF336699u);
    KexBitmap b = Words(Px, 69, 2, 0);
    std::vector<KEXULONG> Stream = Encode(Px, 69, 2);
    KexBitmap r = Words(Stream, 69, 2, BITMAP_RLE);
    std::vector<KEXUBYTE> Cover(69 * 2, 255);
    KexBitmap Map = Words(Px, 69, 2, BITMAP_ALPHA);
    Map.BitsPix = 8;
    Map.pStart = Cover.data();
    KexBrush Brush(0xFF996633u, 0, 0, 1);
    const std::vector<KEXCHAR> t = Text("WWWWWWWW");  // 8 x 14 columns from 32700
    struct {
        const char* What;
        std::function<void()> Draw;
        KEXCOLOR Color;
        KEXINT Rows;
    } const Cases[] = {
        {"bitmap", [&] { Screen.Bitmap(KexPoint(32700, 0), &b); }, 0xFF336699u, 2},
        {"run-length bitmap", [&] { Screen.Bitmap(KexPoint(32700, 0), &r); }, 0xFF336699u, 2},
        {"alias map", [&] { Screen.DrawAliasMap(KexPoint(32700, 0), &Map, Brush); }, 0xFF996633u, 2},
        {"text filled", [&] {
             KexBrush Fill(0xFF996633u, 0xFF996633u, BRUSH_FILL, 1);
             Screen.DrawText(KexPoint(32700, 0), t.data(), Fill, &SysFont);
         }, 0xFF996633u, 4},
    };
    for (const auto& c : Cases) {
        C.Fill(0);
        c.Draw();
        EXPECT_EQ(C.Count(c.Color), 60 * c.Rows) << c.What;
    }
}

// ---------------------------------------------------------------------------
// Random cases.

class Generator {
public:
    explicit Generator(unsigned Seed) : mRng(Seed) {}

    std::mt19937& Rng() { return mRng; }
    KEXINT Pick(KEXINT n) { return (KEXINT)(mRng() % (KEXULONG)n); }

    // A canvas anywhere in the coordinate space, mostly small.
    Area Canvas()
    {
        Area A;
        A.W = 1 + Pick(Pick(6) == 0 ? 200 : 48);
        A.H = 1 + Pick(Pick(6) == 0 ? 120 : 40);
        switch (Pick(6)) {
        case 0: A.X0 = 32767 - A.W + 1; break;           // right edge at the limit
        case 1: A.X0 = -32768; break;                    // left edge at the limit
        case 2: A.X0 = -32768 + Pick(65536 - A.W); break;
        default: A.X0 = Pick(200) - 100; break;
        }
        switch (Pick(6)) {
        case 0: A.Y0 = 32767 - A.H + 1; break;
        case 1: A.Y0 = -32768; break;
        case 2: A.Y0 = -32768 + Pick(65536 - A.H); break;
        default: A.Y0 = Pick(200) - 100; break;
        }
        A.Type = Pick(8) == 0 ? SURF_ALPHA : 0;
        return A;
    }

    // A coordinate on one axis of a canvas from Lo, Size long: mostly near
    // it, sometimes far before or after it, at the 16-bit limits or, with
    // Wide, beyond them.
    KEXINT Coord(KEXINT Lo, KEXINT Size, bool Wide)
    {
        KEXINT v;
        switch (Pick(12)) {
        case 0: v = Lo - 1 - Pick(3000); break;
        case 1: v = Lo + Size + Pick(3000); break;
        case 2: {
            static const KEXINT Limits[] = {-32768, -32767, 32766, 32767};
            v = Limits[Pick(4)];
            break;
        }
        case 3:
            if (Wide) {
                return (Pick(2) ? 1 : -1) * (40000 + Pick(200000));
            }
            v = Lo + Pick(Size);
            break;
        default: v = Lo - Size / 2 - 4 + Pick(Size * 2 + 8); break;
        }
        return std::min<KEXINT>(32767, std::max<KEXINT>(-32768, v));
    }

    KEXCOLOR Color()
    {
        static const KEXCOLOR Special[] = {0, 0xFF000000u, 0xFFFFFFFFu, 0x80FF0000u, 0x00123456u};
        return Pick(4) == 0 ? Special[Pick(5)] : (KEXCOLOR)mRng();
    }

    Drawing Next(const Area& A)
    {
        switch (Pick(8)) {
        case 0: return Rectangle(A);
        case 1:
        case 2: return Line(A);
        case 3: return TextOf(A);
        case 4:
        case 5: return BitmapOf(A);
        case 6: return AliasMapOf(A);
        default: return GradientOf(A);
        }
    }

private:
    Drawing Rectangle(const Area& A)
    {
        const KexRect R(Coord(A.X0, A.W, false), Coord(A.Y0, A.H, false), Coord(A.X0, A.W, false),
                        Coord(A.Y0, A.H, false));
        static const KEXINT Styles[] = {0, BRUSH_FILL, BRUSH_CENTERED, BRUSH_FILL | BRUSH_CENTERED,
                                        BRUSH_BITMAP_FILL, BRUSH_BITMAP_FILL | BRUSH_CENTERED};
        const KEXINT Style = Styles[Pick(6)];
        const KEXINT Width = Pick(4) == 0 ? 0 : 1 + Pick(Pick(3) == 0 ? 12 : 3);
        const KEXCOLOR Line = Color(), Fill = Color();
        const KEXINT TW = 1 + Pick(7), TH = 1 + Pick(7);
        auto Tile = std::make_shared<std::vector<KEXULONG>>((size_t)TW * TH);
        for (auto& p : *Tile) p = Color();
        const KEXUBYTE TileFlags = (KEXUBYTE)(Pick(3) == 0 ? BITMAP_TRANSPARENT : 0);
        std::ostringstream os;
        os << "rectangle " << R << " width " << Width << " style 0x" << std::hex << Style;
        return {os.str(), [=](MemoryScreen& S) {
                    KexBitmap t = Words(*Tile, TW, TH, TileFlags, (*Tile)[0]);
                    KexBrush B(Line, Fill, Style, Width);
                    B.pBitmap = &t;
                    S.Rectangle(R, B);
                }};
    }

    Drawing Line(const Area& A)
    {
        static const KEXINT Styles[] = {0, BRUSH_SIMPLE_ALIAS, BRUSH_TRUE_ALIAS, BRUSH_PATTERN,
                                        BRUSH_ROUND_ENDS, BRUSH_CENTERED,
                                        BRUSH_ROUND_ENDS | BRUSH_CENTERED,
                                        BRUSH_SIMPLE_ALIAS | BRUSH_ROUND_ENDS,
                                        BRUSH_TRUE_ALIAS | BRUSH_ROUND_ENDS};
        const KEXINT Style = Styles[Pick(9)];
        const KEXINT Width = Pick(10) == 0 ? Pick(2) : 1 + Pick(Pick(3) == 0 ? 24 : 6);
        KEXINT x1 = Coord(A.X0, A.W, true), y1 = Coord(A.Y0, A.H, true);
        KEXINT x2 = Coord(A.X0, A.W, true), y2 = Coord(A.Y0, A.H, true);
        switch (Pick(6)) {
        case 0: x2 = x1; break;  // vertical
        case 1: y2 = y1; break;  // horizontal
        case 2: x2 = x1 + y2 - y1; break;  // diagonal
        default: break;
        }
        return LineDrawing(x1, y1, x2, y2, Color(), Color(), Style, Width, (KEXULONG)mRng());
    }

    Drawing TextOf(const Area& A)
    {
        static const char Chars[] = "AaBbWwMm iIl.,|0123456789XYZxyz";
        std::string s;
        for (KEXINT n = 1 + Pick(10); n > 0; --n) s += Chars[Pick(sizeof Chars - 1)];
        if (Pick(10) == 0) s += (char)0xA9;  // outside the capitals' page
        static const KEXINT Styles[] = {0, BRUSH_FILL, BRUSH_UNDERLINE, BRUSH_FILL | BRUSH_UNDERLINE,
                                        BRUSH_SIMPLE_ALIAS, BRUSH_SIMPLE_ALIAS | BRUSH_FILL,
                                        BRUSH_TRUE_ALIAS | BRUSH_FILL | BRUSH_UNDERLINE};
        return TextDrawing(Coord(A.X0, A.W, false), Coord(A.Y0, A.H, false), s,
                           (size_t)Pick((KEXINT)Fonts().size()), Styles[Pick(7)],
                           Pick(4) == 0 ? Pick((KEXINT)s.size() + 1) : -1);
    }

    // Pixels with long stretches of one colour, the colour 0 and alphas.
    std::vector<KEXULONG> Pixels(KEXINT W, KEXINT H)
    {
        std::vector<KEXULONG> Px((size_t)W * H);
        for (size_t i = 0; i < Px.size(); ++i) {
            Px[i] = (i == 0 || Pick(5) == 0) ? Color() : Px[i - 1];
        }
        return Px;
    }

    void Size(KEXINT& W, KEXINT& H)
    {
        switch (Pick(10)) {
        case 0: W = 65535; H = 1 + Pick(2); break;
        case 1: W = 1 + Pick(2); H = 4000 + Pick(4000); break;
        case 2: W = 100 + Pick(300); H = 1 + Pick(40); break;
        default: W = 1 + Pick(30); H = 1 + Pick(30); break;
        }
    }

    Drawing BitmapOf(const Area& A)
    {
        KEXINT W, H;
        Size(W, H);
        auto Px = std::make_shared<std::vector<KEXULONG>>(Pixels(W, H));
        const bool Rle = Pick(2) == 0;
        if (Rle) {
            *Px = Encode(*Px, W, H);
        }
        static const KEXUBYTE Modes[] = {0, BITMAP_TRANSPARENT, BITMAP_ALPHA,
                                         BITMAP_TRANSPARENT | BITMAP_ALPHA};
        const KEXUBYTE Flags = (KEXUBYTE)(Modes[Pick(4)] | (Rle ? BITMAP_RLE : 0));
        const KEXULONG Trans = Pick(2) ? (*Px)[Rle ? 1 : 0] : Color();
        const KexPoint At(Coord(A.X0, A.W, false), Coord(A.Y0, A.H, false));
        std::ostringstream os;
        os << (Rle ? "run-length " : "") << "bitmap " << W << " x " << H << " flags 0x" << std::hex
           << (int)Flags << std::dec << " at (" << At.x << "," << At.y << ")";
        return {os.str(), [=](MemoryScreen& S) {
                    KexBitmap b = Words(*Px, W, H, Flags, Trans);
                    S.Bitmap(At, &b);
                }};
    }

    Drawing AliasMapOf(const Area& A)
    {
        KEXINT W, H;
        Size(W, H);
        auto Cover = std::make_shared<std::vector<KEXUBYTE>>((size_t)W * H);
        for (auto& c : *Cover) c = (KEXUBYTE)(Pick(3) == 0 ? (Pick(2) ? 255 : 0) : mRng());
        const KexPoint At(Coord(A.X0, A.W, false), Coord(A.Y0, A.H, false));
        const KEXCOLOR Line = Color();
        const bool Foreground = Pick(2) == 0;  // through Bitmap, in the screen's colour
        std::ostringstream os;
        os << "alias map " << W << " x " << H << " at (" << At.x << "," << At.y << ")"
           << (Foreground ? " through Bitmap" : "");
        return {os.str(), [=](MemoryScreen& S) {
                    KexBitmap m;
                    m.Flags = BITMAP_ALPHA;
                    m.BitsPix = 8;
                    m.Width = (KEXUSHORT)W;
                    m.Height = (KEXUSHORT)H;
                    m.TransColor = 0;
                    m.pStart = Cover->data();
                    KexBrush B(Line, 0, 0, 1);
                    S.SetForeground(Line);
                    if (Foreground) {
                        S.Bitmap(At, &m);
                    } else {
                        S.DrawAliasMap(At, &m, B);
                    }
                }};
    }

    // A gradient painted straight into the canvas, or rendered into a
    // bitmap of its own and drawn.
    Drawing GradientOf(const Area& A)
    {
        KexGradientStruct g = {};
        g.NumColors = 2 + Pick(4);
        for (KEXINT i = 0; i < g.NumColors; ++i) {
            g.Colors[i].Color = Color();
            g.Colors[i].Pos = i == g.NumColors - 1 ? 256 : (256 * i) / g.NumColors + Pick(20);
        }
        static const KEXULONG Kinds[] = {GRAD_VERTICAL, GRAD_HORIZONTAL, GRAD_DIAG_DOWN, GRAD_DIAG_UP,
                                         GRAD_RADIAL};
        g.Style = Kinds[Pick(5)] | (Pick(2) ? GRAD_COSINE : 0) | (Pick(2) ? GRAD_REVERSE : 0);
        g.Width = 1 + Pick(60);
        g.Height = 1 + Pick(60);
        const KexRect R(Coord(A.X0, A.W, false), Coord(A.Y0, A.H, false), Coord(A.X0, A.W, false),
                        Coord(A.Y0, A.H, false));
        const KexPoint At(R.Left, R.Top);
        const bool Paint = (g.Style & (GRAD_VERTICAL | GRAD_HORIZONTAL)) && Pick(2) == 0;
        const KEXINT Radius = 1 + Pick(40);
        std::ostringstream os;
        os << "gradient 0x" << std::hex << g.Style << std::dec << " " << g.Width << " x " << g.Height;
        if (Paint) {
            os << " painted into " << R;
        } else {
            os << " drawn at (" << At.x << "," << At.y << ")";
        }
        return {os.str(), [=](MemoryScreen& S) {
                    KexGradient G;
                    G.mGrad = g;
                    if (Paint) {
                        if (g.Style & GRAD_VERTICAL) {
                            G.DrawVertGradient(nullptr, R);
                        } else {
                            G.DrawHorizGradient(nullptr, R);
                        }
                        return;
                    }
                    // Rendered outside the bracket being drawn, as the
                    // resource manager's cache does.
                    G.SetRadialProps(Pick0(g.Width), Pick0(g.Height), Radius);
                    KexBitmap* pMap = G.GetGradient(g);
                    S.Bitmap(At, pMap);
                    S.DestroyBitmap(pMap);
                }};
    }

    static KEXINT Pick0(KEXINT n) { return n / 3; }

    std::mt19937 mRng;
};

// Overlays over a base, composed at once and piece by piece, at every
// level: "" or what differs.
std::string CheckComposition(Generator& G)
{
    const KEXINT W = 1 + G.Pick(90), H = 1 + G.Pick(60);
    struct Overlay {
        KEXINT X, Y, W, H, Alpha;
        std::vector<KEXCOLOR> Px;
    };
    std::vector<Overlay> Overlays(1 + G.Pick(3));
    for (Overlay& o : Overlays) {
        o.W = 1 + G.Pick(W + 20);
        o.H = 1 + G.Pick(H + 20);
        o.X = G.Pick(W + 20) - 10 - (G.Pick(4) == 0 ? o.W : 0);
        o.Y = G.Pick(H + 20) - 10;
        static const KEXINT Alphas[] = {0, 1, 127, 128, 254, 255, 255};
        o.Alpha = G.Pick(3) == 0 ? G.Pick(256) : Alphas[G.Pick(7)];
        o.Px.resize((size_t)o.W * o.H);
        for (auto& p : o.Px) p = G.Color();
    }
    std::vector<KEXCOLOR> Base((size_t)W * H);
    for (auto& p : Base) p = G.Color();
    const KexRect All(0, 0, W - 1, H - 1);
    const std::vector<KexRect> Pieces = RandomSplit(G.Rng(), All, 1 + G.Pick(8));

    // Composes the pieces (or the whole screen) into a frame.
    auto Compose = [&](const std::vector<KexRect>& Areas) {
        MemoryScreen Screen(W, H, true);
        DrawSurface* pBase = Screen.GetSurfaceList();
        std::copy(Base.begin(), Base.end(), (KEXCOLOR*)pBase->pMap->pStart);
        for (const Overlay& o : Overlays) {
            const KEXINT Id = Screen.CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, o.W, o.H, o.X, o.Y,
                                                       -1, nullptr);
            DrawSurface* p = Screen.FindSurface(Id);
            p->Alpha = o.Alpha;
            std::copy(o.Px.begin(), o.Px.end(), (KEXCOLOR*)p->pMap->pStart);
        }
        std::vector<KEXCOLOR> Frame((size_t)W * H, 0x5A5A5A5Au);
        for (const KexRect& a : Areas) {
            pBase->DrawCount = 1;
            pBase->Invalid = a;
            KexRect Copy = All;
            Screen.BuildCompositeSurface(Copy, (KEXUBYTE*)Frame.data());
        }
        return Frame;
    };
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    std::vector<KEXCOLOR> First;
    for (KEXINT Level = 0; Level < Count; ++Level) {
        LevelScope Use(pLevels[Level]);
        const std::vector<KEXCOLOR> Whole = Compose({All});
        if (Level == 0) {
            First = Whole;
        }
        const std::vector<KEXCOLOR> Part = Compose(Pieces);
        const Area A = {0, 0, W, H, 0};
        std::string Fault = Compare(A, First, Whole);
        if (Fault.empty()) {
            Fault = Compare(A, Whole, Part);
        }
        if (!Fault.empty()) {
            std::ostringstream os;
            os << pLevels[Level]->Name << ": composition of " << Overlays.size() << " overlays over "
               << W << " x " << H;
            for (const Overlay& o : Overlays) {
                os << " [" << o.W << " x " << o.H << " at (" << o.X << "," << o.Y << ") alpha "
                   << o.Alpha << "]";
            }
            os << ", " << Describe(A, Pieces) << ": " << Fault;
            return os.str();
        }
    }
    return "";
}

TEST(PartialRedraw, EveryPrimitiveAtEveryLevel)
{
    const unsigned Cases = EnvNumber("KEX_PARTIAL_CASES", 300);
    const unsigned Only = EnvNumber("KEX_PARTIAL_SEED", 0);
    const unsigned First = Only ? Only : 1, Last = Only ? Only : Cases;
    for (unsigned Seed = First; Seed <= Last; ++Seed) {
        Generator G(Seed);
        std::string Fault, What;
        if (G.Pick(8) == 0) {
            Fault = CheckComposition(G);
        } else {
            const Area A = G.Canvas();
            const Drawing d = G.Next(A);
            const std::vector<KexRect> Pieces = RandomSplit(G.Rng(), A.Rect(), 1 + G.Pick(8));
            Fault = CheckEveryLevel(A, d, Pieces);
            What = d.What + " on a " + Describe(A, Pieces);
        }
        ASSERT_EQ("", Fault) << "seed " << Seed << " (replay with KEX_PARTIAL_SEED=" << Seed << "): "
                             << What;
    }
    std::printf("partial redraw: %u cases from seed %u, each whole and in pieces at every level\n",
                Last - First + 1, First);
}

}  // namespace

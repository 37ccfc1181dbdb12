// Test harness of the screen driver tests: a memory screen that composes
// into its own frame buffer, and a canvas (an off-screen surface with an
// open draw bracket) whose pixels the tests read back.
#ifndef KEX_TESTS_SCREENDRV_SCREENFIXTURE_H
#define KEX_TESTS_SCREENDRV_SCREENFIXTURE_H

#include <map>
#include <string>
#include <vector>

#include "core/KexViewport.h"
#include "screendrv/KexRowLevels.h"
#include "screendrv/L32Screen.h"

// L32Screen with the protected view operations opened up and a plain frame
// buffer behind MemoryToScreen.
class MemoryScreen : public L32Screen {
public:
    explicit MemoryScreen(KEXINT Width = 480, KEXINT Height = 272, bool WithBase = true)
        : L32Screen(KexRect(0, 0, Width - 1, Height - 1)),
          mFrame((size_t)Width * Height, 0)
    {
        if (WithBase) {
            CreateDrawSurface(SURF_SCREEN, Width, Height, 0, 0, -1, nullptr);
        }
    }

    KEXUBYTE* GetVideoAddress() override { return (KEXUBYTE*)mFrame.data(); }

    void MemoryToScreen() override
    {
        KexRect Copy(0, 0, mHRes - 1, mVRes - 1);
        if (BuildCompositeSurface(Copy, (KEXUBYTE*)mFrame.data())) {
            ++mUpdates;
            mLastCopy = Copy;
        }
    }

    KEXCOLOR Frame(KEXINT x, KEXINT y) const { return mFrame[(size_t)y * mHRes + x]; }

    using KexScreen::AALine;
    using KexScreen::BoxLine;
    using KexScreen::DrawLineEnds;
    using KexScreen::FastWideHLine;
    using KexScreen::FastWideVLine;
    using KexScreen::FillCircleFast;
    using KexScreen::PatternLine;
    using KexScreen::SetSurfaceDrawOffset;
    using L32Screen::AALineView;
    using L32Screen::BitmapView;
    using L32Screen::DrawTextView;
    using L32Screen::HorizontalLine;
    using L32Screen::LineView;
    using L32Screen::RectMoveView;
    using L32Screen::VerticalLine;

    std::vector<KEXCOLOR> mFrame;
    int mUpdates = 0;
    KexRect mLastCopy = KexRect(0, 0, -1, -1);
};

// An off-screen surface of Width x Height at (x0, y0) with a draw bracket
// open on it for the life of the canvas.
class Canvas {
public:
    Canvas(MemoryScreen& Screen, KEXINT Width, KEXINT Height, KEXINT x0 = 0, KEXINT y0 = 0,
           KEXINT Type = 0)
        : mScreen(Screen)
    {
        mId = Screen.CreateDrawSurface(Type, Width, Height, x0, y0, -1, nullptr);
        mpSurface = Screen.FindSurface(mId);
        Screen.BeginDraw(nullptr, KexRect(x0, y0, x0 + Width - 1, y0 + Height - 1), mId);
    }
    ~Canvas()
    {
        mScreen.EndDraw();
        mScreen.DestroyDrawSurface(mId);
    }

    KEXCOLOR& At(KEXINT x, KEXINT y) { return mpSurface->pScanPointers[y - mpSurface->DrawOffsetY][x]; }

    void Fill(KEXCOLOR Color)
    {
        KexBitmap* pMap = mpSurface->pMap;
        KEXCOLOR* p = (KEXCOLOR*)pMap->pStart;
        for (int i = 0; i < pMap->Width * pMap->Height; ++i) p[i] = Color;
    }

    // Rows of the rectangle as text, one character per pixel through Key;
    // '?' for a colour the key does not name.
    std::string Art(KEXINT Left, KEXINT Top, KEXINT Right, KEXINT Bottom,
                    const std::map<KEXCOLOR, char>& Key)
    {
        std::string s;
        for (KEXINT y = Top; y <= Bottom; ++y) {
            for (KEXINT x = Left; x <= Right; ++x) {
                auto k = Key.find(At(x, y));
                s += k == Key.end() ? '?' : k->second;
            }
            s += '\n';
        }
        return s;
    }

    // Number of pixels of the whole canvas equal to Color.
    int Count(KEXCOLOR Color)
    {
        KexBitmap* pMap = mpSurface->pMap;
        const KEXCOLOR* p = (const KEXCOLOR*)pMap->pStart;
        int n = 0;
        for (int i = 0; i < pMap->Width * pMap->Height; ++i) n += p[i] == Color;
        return n;
    }

    KEXINT Id() const { return mId; }
    DrawSurface* Surface() const { return mpSurface; }

private:
    MemoryScreen& mScreen;
    KEXINT mId;
    DrawSurface* mpSurface;
};

// Makes one processor level of the row loops the one in use for its life.
class LevelScope {
public:
    explicit LevelScope(const KexRowLevel* pLevel) : mpOld(KexUseRowLevel(pLevel)) {}
    ~LevelScope() { KexUseRowLevel(mpOld); }
    LevelScope(const LevelScope&) = delete;
    LevelScope& operator=(const LevelScope&) = delete;

private:
    const KexRowLevel* mpOld;
};

// A 32-bit bitmap record over caller-owned pixels or run-length words.
inline KexBitmap Bitmap32(KEXUBYTE* pStart, int Width, int Height, KEXUBYTE Flags, KEXULONG Trans = 0)
{
    KexBitmap b;
    b.Flags = Flags;
    b.BitsPix = 32;
    b.Width = (KEXUSHORT)Width;
    b.Height = (KEXUSHORT)Height;
    b.TransColor = Trans;
    b.pStart = pStart;
    return b;
}

// Joins rows into the form Canvas::Art returns.
inline std::string Rows(std::initializer_list<const char*> Lines)
{
    std::string s;
    for (const char* l : Lines) {
        s += l;
        s += '\n';
    }
    return s;
}

// Encodes native pixels as runs the way a resource compiler would: repeats
// of 3 or more (at most 1000) and literals for the rest.
inline std::vector<KEXULONG> Encode(const std::vector<KEXULONG>& Px, int Width, int Height)
{
    std::vector<KEXULONG> Out;
    for (int y = 0; y < Height; ++y) {
        const KEXULONG* r = &Px[(size_t)y * Width];
        int x = 0;
        while (x < Width) {
            int n = 1;
            while (x + n < Width && r[x + n] == r[x] && n < KEX_RLE_MAX_REPEAT) ++n;
            if (n >= 3) {
                Out.push_back((KEXULONG)(n - 1));
                Out.push_back(r[x]);
                x += n;
                continue;
            }
            int s = x;
            while (x < Width) {
                int m = 1;
                while (x + m < Width && r[x + m] == r[x]) ++m;
                if (m >= 3) break;
                x += m;
            }
            Out.push_back(0x8000u | (KEXULONG)(x - s - 1));
            Out.insert(Out.end(), r + s, r + x);
        }
    }
    return Out;
}

#endif  // KEX_TESTS_SCREENDRV_SCREENFIXTURE_H

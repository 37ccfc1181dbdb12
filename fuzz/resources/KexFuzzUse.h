// Using a loaded resource file the way the firmware does: installing its
// tables, drawing every bitmap through KexScreen::Bitmap, BitmapFill and a
// bitmap-filled brush, every font's glyphs and every string through the
// text calls, into off-screen surfaces of a memory screen. Shared by the
// fuzz target and the corpus replay test, so that anything the loader lets
// through that the renderer cannot use safely shows up under the address
// sanitizer.
#ifndef KEX_FUZZ_RESOURCES_KEXFUZZUSE_H
#define KEX_FUZZ_RESOURCES_KEXFUZZUSE_H

#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexRowLevels.h"
#include "screendrv/L32Screen.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

namespace kexfuzz {

// A KexFile over a block of memory.
class MemoryFile : public KexFile
{
public:
    MemoryFile(const uint8_t* pData, size_t Size) : mpData(pData), mSize(Size), mPos(0) {}

    KEXBOOL IsOpen() override { return TRUE; }
    KEXUINT Read(void* pBuffer, KEXUINT Size) override
    {
        const size_t n = Size < mSize - mPos ? Size : mSize - mPos;
        if (n) memcpy(pBuffer, mpData + mPos, n);
        mPos += n;
        return (KEXUINT)n;
    }
    KEXBOOL Seek(KEXINT Offset, KEXUINT Start) override
    {
        long long To = (Start & KEX_SEEK_CURRENT) ? (long long)mPos + Offset
                       : (Start & KEX_SEEK_END) ? (long long)mSize + Offset : Offset;
        if (To < 0 || To > (long long)mSize) return FALSE;
        mPos = (size_t)To;
        return TRUE;
    }

private:
    const uint8_t* mpData;
    size_t mSize;
    size_t mPos;
};

// A memory screen with two off-screen surfaces: a plain one and one that
// keeps coverage (SURF_ALPHA).
class Screen : public L32Screen
{
public:
    static const KEXINT W = 40, H = 24;

    Screen() : L32Screen(KexRect(0, 0, W - 1, H - 1)), mFrame((size_t)W * H, 0)
    {
        CreateDrawSurface(SURF_SCREEN, W, H, 0, 0, -1, nullptr);
        mPlain = CreateDrawSurface(0, W, H, 0, 0, -1, nullptr);
        mAlpha = CreateDrawSurface(SURF_ALPHA, W, H, 0, 0, -1, nullptr);
    }
    KEXUBYTE* GetVideoAddress() override { return (KEXUBYTE*)mFrame.data(); }
    void MemoryToScreen() override {}

    std::vector<KEXCOLOR> mFrame;
    KEXINT mPlain, mAlpha;
};

inline void DrawBitmap(Screen& S, const KexBitmap& Map)
{
    const KEXINT w = Map.Width, h = Map.Height;
    // Corners and middle of the bitmap reach the surface, and it is tiled.
    const KexPoint At[] = {KexPoint(-1, 0), KexPoint((KEXSHORT)(Screen::W - w), (KEXSHORT)(Screen::H - h + 1)),
                           KexPoint((KEXSHORT)(Screen::W / 2 - w / 2), (KEXSHORT)(Screen::H / 2 - h / 2))};
    for (const KexPoint& p : At) {
        S.Bitmap(p, &Map);
    }
    KexRect Fill(3, 2, Screen::W - 5, Screen::H - 7);
    S.BitmapFill(Fill, &Map);
    KexBrush Tiled(0xFF102030, 0xFF405060, BRUSH_FILL | BRUSH_BITMAP_FILL, 1);
    Tiled.pBitmap = const_cast<KexBitmap*>(&Map);
    S.Rectangle(KexRect(1, 1, Screen::W - 2, Screen::H - 2), Tiled);
}

// DrawBitmap at every processor level of the renderer's row loops: their
// vector loads differ, the widest with masked ones.
inline void DrawBitmapAtEveryLevel(Screen& S, const KexBitmap& Map)
{
    KEXINT Count = 0;
    const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
    for (KEXINT i = 0; i < Count; ++i) {
        const KexRowLevel* pOld = KexUseRowLevel(pLevels[i]);
        DrawBitmap(S, Map);
        KexUseRowLevel(pOld);
    }
}

// Every bitmap in each mode: as loaded, with transparency toggled and, for
// 32-bit words, with blending toggled.
inline void DrawBitmaps(Screen& S, const KexBitmapTableEntry* e)
{
    for (; e && e->pBitmap; e++) {
        KexBitmap Map = *e->pBitmap;
        DrawBitmapAtEveryLevel(S, Map);
        Map.Flags ^= BITMAP_TRANSPARENT;
        DrawBitmapAtEveryLevel(S, Map);
        if (!KexIsAlphaMap(e->pBitmap)) {
            Map.Flags ^= BITMAP_ALPHA;
            DrawBitmapAtEveryLevel(S, Map);
        }
    }
}

const KEXINT kTextBrushes[] = {BRUSH_FILL | BRUSH_UNDERLINE, BRUSH_SIMPLE_ALIAS, BRUSH_TRUE_ALIAS};

// A text in the plain brush; AllStyles adds the other text brushes (filled
// and underlined, both anti-aliasing kinds) and a count-limited call.
inline void DrawString(Screen& S, const KEXCHAR* pText, const KexFont* pFont, bool AllStyles)
{
    KexBrush Plain(0xFF20C040, 0xFF000080, 0, 1);
    S.DrawText(KexPoint(-2, 3), pText, Plain, pFont);
    if (AllStyles) {
        for (KEXINT Style : kTextBrushes) {
            KexBrush Brush(0xFF20C040, 0xFF000080, Style, 1);
            S.DrawText(KexPoint(-1, Screen::H - 8), pText, Brush, pFont);
        }
        S.DrawText(KexPoint(20, 10), pText, Plain, pFont, 3);
        volatile KEXINT Sink = S.TextWidth(pText, pFont) + S.TextHeight(pFont);
        (void)Sink;
    }
}

// Every glyph of every page, sixteen at a time; the first sixteen of each
// page in every text brush.
inline void DrawFont(Screen& S, const KexFont* pFont)
{
    for (const KexFont* p = pFont; p; p = p->pNext) {
        KEXCHAR Piece[17];
        KEXUINT n = 0;
        bool First = true;
        for (KEXUINT c = p->FirstChar; c <= p->LastChar; c++) {
            Piece[n++] = c ? (KEXCHAR)c : (KEXCHAR)' ';
            if (n == 16 || c == p->LastChar) {
                Piece[n] = 0;
                DrawString(S, Piece, pFont, First);
                First = false;
                n = 0;
            }
        }
    }
}

// The strings of the loaded page (the first 64 ids and the last), in the
// built-in font and every loaded font.
inline void DrawStrings(Screen& S, const KexResourceTable* pTable)
{
    const KEXUINT Count = (KEXUINT)KexResourceManager::GetResStringCount();
    const KEXUINT Languages = KexResourceManager::GetNumLanguages();
    // The first few languages, the last one and one beyond.
    for (KEXUINT L = 0; L <= Languages; L = L < 3 ? L + 1 : (L < Languages - 1 ? Languages - 1 : L + 1)) {
        KexResourceManager::SetCurrentLanguage(L);
        for (KEXUINT n = 0; n < Count; n = n < 64 ? n + 1 : (n < Count - 1 ? Count - 1 : Count)) {
            const KEXCHAR* pText = KexResourceManager::LookupString(FIRST_RES_SID + n);
            if (!pText) continue;
            DrawString(S, pText, KexResourceManager::GetFont(FID_DEFAULT), n == 0);
            for (const KexFontTableEntry* e = pTable ? pTable->pFontTable : nullptr; e && e->pFont; e++) {
                DrawString(S, pText, e->pFont, false);
            }
        }
    }
    KexResourceManager::SetCurrentLanguage(0);
}

// Loads Data and installs it as the application does, then every theme
// over it with DeleteOld, twice.
inline bool LoadAndInstall(const uint8_t* pData, size_t Size)
{
    MemoryFile File(pData, Size);
    KexLoadReport Report;
    if (!KexResourceManager::LoadResourceFile(&File, TRUE, &Report)) {
        char Line[KEX_LOAD_REPORT_LINE];
        KexFormatLoadReport(&Report, "fuzz.kxr", Line, sizeof(Line));
        return false;
    }
    KexResourceManager::InstallResourcesFromTable(KexResourceManager::GetResourceTable(0), FALSE);
    for (int Round = 0; Round < 2; Round++) {
        for (KEXINT t = 0; t < KexResourceManager::GetResThemeCount(); t++) {
            KexResourceManager::InstallResourcesFromTable(KexResourceManager::GetResourceTable(t), TRUE);
        }
    }
    return true;
}

// Loads Data twice (the second load retires the first over what is
// installed) and draws whatever loaded; true when it loaded.
inline bool LoadAndUse(Screen& S, const uint8_t* pData, size_t Size)
{
    if (!LoadAndInstall(pData, Size) || !LoadAndInstall(pData, Size)) {
        return false;
    }
    const KEXINT Themes = KexResourceManager::GetResThemeCount();
    for (KEXINT Surface : {S.mPlain, S.mAlpha}) {
        S.BeginDraw(nullptr, KexRect(0, 0, Screen::W - 1, Screen::H - 1), Surface);
        for (KEXINT t = 0; t < Themes; t++) {
            const KexResourceTable* pTable = KexResourceManager::GetResourceTable(t);
            DrawBitmaps(S, pTable->pBitmapTable);
            for (const KexFontTableEntry* e = pTable->pFontTable; e && e->pFont; e++) {
                DrawFont(S, e->pFont);
            }
        }
        DrawStrings(S, KexResourceManager::GetResourceTable(0));
        S.EndDraw();
    }
    return true;
}

}  // namespace kexfuzz

#endif  // KEX_FUZZ_RESOURCES_KEXFUZZUSE_H

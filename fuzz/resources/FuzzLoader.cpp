// libFuzzer target: any bytes as a resource file, loaded through KexFile
// over a memory block. Whatever loads is then used the way the renderer
// uses it (every pixel of every bitmap, the edge columns of every glyph of every page,
// every string), so a loader that lets a malformed record through shows up
// as an out-of-bounds read under the address sanitizer.
#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "tools/common/KexHostIo.h"
#include "tools/common/KexImageIo.h"

#include <stddef.h>
#include <stdint.h>

namespace {

unsigned GlyphValue(const KexFont& Page, unsigned Depth, unsigned Row, unsigned Col)
{
    const KEXUBYTE* r = Page.pData + size_t(Row) * Page.BytesPerLine;
    if (Depth == 2) return (r[Col / 4] >> (6 - 2 * (Col % 4))) & 3;
    if (Depth == 4) return Col % 2 ? r[Col / 2] & 15 : r[Col / 2] >> 4;
    return (r[Col / 8] >> (7 - Col % 8)) & 1;
}

unsigned Touch(const KexResourceTable& Table)
{
    unsigned Sum = 0;
    for (const KexBitmapTableEntry* e = Table.pBitmapTable; e && e->pBitmap; e++) {
        for (uint32_t p : kexhost::ComposeOnBlack(*e->pBitmap)) Sum += p;
    }
    for (const KexFontTableEntry* e = Table.pFontTable; e && e->pFont; e++) {
        // The renderer draws every page at the depth of the first.
        const KEXUBYTE Type = e->pFont->Type;
        const unsigned Depth = (Type & FONT_OUTLINE) ? 2 : (Type & FONT_ALIASED) ? 4 : 1;
        for (const KexFont* p = e->pFont; p; p = p->pNext) {
            const unsigned Count = unsigned(p->LastChar - p->FirstChar) + 1;
            // The first and last column of every glyph in every row: the
            // places where a bad offset would leave the strip.
            for (unsigned c = 0; c < Count; c++) {
                const unsigned First = p->pOffsets[c], End = p->pOffsets[c + 1];
                for (unsigned Row = 0; End > First && Row < p->CharHeight; Row++) {
                    Sum += GlyphValue(*p, Depth, Row, First) + GlyphValue(*p, Depth, Row, End - 1);
                }
            }
        }
    }
    for (const KexColorTableEntry* c = Table.pColorTable; c && c->ColorId; c++) Sum += c->Color;
    if (Table.pThemePalette) Sum += Table.pThemePalette[767];
    return Sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    KexResourceManager::Initialize();
    KexHostSetMemoryFile("fuzz.kxr", Data, Size);
    KexFile File;
    volatile unsigned Sum = 0;
    if (File.Open("fuzz.kxr", KEX_FILE_READ | KEX_FILE_BINARY) &&
        KexResourceManager::LoadResourceFile(&File, TRUE)) {
        for (KEXINT t = 0; t < KexResourceManager::GetResThemeCount(); t++) {
            Sum = Sum + Touch(*KexResourceManager::GetResourceTable(t));
        }
        KexResourceManager::InstallResourcesFromTable(KexResourceManager::GetResourceTable(0), FALSE);
        for (KEXUINT Id = 100; Id < 100 + 64; Id++) {
            for (KEXUINT L = 0; L < 3; L++) {
                KexResourceManager::SetCurrentLanguage(L);
                for (const KEXCHAR* s = KexResourceManager::LookupString(Id); s && *s; s++) Sum = Sum + *s;
            }
        }
    }
    File.Close();
    KexHostSetMemoryFile("", nullptr, 0);
    KexResourceManager::destroyall();
    KexHostPostedChanges().clear();
    KexHostIoLog().clear();
    return 0;
}

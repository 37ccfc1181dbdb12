// kxrdump: what a resource file holds, read by the firmware's own loader.
#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "tools/common/KexImageIo.h"

#include <nlohmann/json.hpp>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

void Usage()
{
    fprintf(stderr, "usage: kxrdump [--json] [--extract DIR] FILE.kxr\n");
}

std::string Hex(uint32_t v, int Digits)
{
    char Buf[16];
    snprintf(Buf, sizeof(Buf), "0x%0*X", Digits, v);
    return Buf;
}

std::string FlagNames(uint8_t Flags)
{
    std::string s;
    if (Flags & BITMAP_RLE) s += " rle";
    if (Flags & BITMAP_HARDWARE) s += " hardware";
    if (Flags & BITMAP_TRANSPARENT) s += " transparent";
    if (Flags & BITMAP_ALPHA) s += " alpha";
    return s.empty() ? "none" : s.substr(1);
}

std::string FontTypeName(uint8_t Type)
{
    if (Type & FONT_OUTLINE) return "outline";
    if (Type & FONT_ALIASED) return "aa4";
    return "mono";
}

std::string Utf8(const KEXCHAR* p)
{
    std::string s;
    for (; *p; p++) {
        uint32_t c = *p;
        if (c < 0x80) {
            s.push_back(char(c));
        } else if (c < 0x800) {
            s.push_back(char(0xC0 | c >> 6));
            s.push_back(char(0x80 | (c & 0x3F)));
        } else {
            s.push_back(char(0xE0 | c >> 12));
            s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return s;
}

std::string PixelHash(const KexBitmap& Map)
{
    std::vector<uint32_t> Px = kexhost::ComposeOnBlack(Map);
    std::vector<uint8_t> Bytes(Px.size() * 4);
    for (size_t i = 0; i < Px.size(); i++) {
        for (int b = 0; b < 4; b++) Bytes[i * 4 + b] = uint8_t(Px[i] >> (8 * b));
    }
    return kexhost::Sha256Hex(Bytes.data(), Bytes.size());
}

unsigned GlyphValue(const KexFont& Page, unsigned Row, unsigned Col)
{
    const KEXUBYTE* r = Page.pData + size_t(Row) * Page.BytesPerLine;
    if (Page.Type & FONT_OUTLINE) return (r[Col / 4] >> (6 - 2 * (Col % 4))) & 3;
    if (Page.Type & FONT_ALIASED) return Col % 2 ? r[Col / 2] & 15 : r[Col / 2] >> 4;
    return (r[Col / 8] >> (7 - Col % 8)) & 1;
}

// A sheet of the page's glyphs, 16 to a row, each in a grey-framed cell:
// black on white, outline rings grey.
void WriteGlyphSheet(const std::string& Path, const KexFont& Page)
{
    const unsigned Count = unsigned(Page.LastChar - Page.FirstChar) + 1;
    unsigned MaxW = 1;
    for (unsigned i = 0; i < Count; i++) {
        MaxW = std::max(MaxW, unsigned(Page.pOffsets[i + 1] - Page.pOffsets[i]));
    }
    const unsigned CellW = MaxW + 1, CellH = Page.CharHeight + 1u;
    const unsigned Cols = std::min(16u, Count), Rows = (Count + 15) / 16;
    const unsigned W = Cols * CellW + 1, H = Rows * CellH + 1;
    std::vector<uint32_t> Px(size_t(W) * H, 0xFFC0C0C0u);
    for (unsigned i = 0; i < Count; i++) {
        const unsigned x0 = (i % 16) * CellW + 1, y0 = (i / 16) * CellH + 1;
        for (unsigned y = 0; y < Page.CharHeight; y++) {
            for (unsigned x = 0; x < MaxW; x++) {
                uint32_t Grey = 255;
                const unsigned Col = Page.pOffsets[i] + x;
                if (Col < Page.pOffsets[i + 1]) {
                    const unsigned v = GlyphValue(Page, y, Col);
                    if (Page.Type & FONT_OUTLINE) Grey = v == 2 ? 0 : v == 1 ? 160 : 255;
                    else if (Page.Type & FONT_ALIASED) Grey = 255 - v * 17;
                    else Grey = v ? 0 : 255;
                }
                Px[size_t(y0 + y) * W + x0 + x] = 0xFF000000u | Grey * 0x010101u;
            }
        }
    }
    kexhost::WritePng(Path, W, H, Px);
}

// The image as a designer sees it: transparent-colour pixels get alpha 0.
void WriteImage(const std::string& Path, const KexBitmap& Map)
{
    std::vector<uint32_t> Px = kexhost::DecodeBitmap(Map);
    const bool AlphaMap = (Map.Flags & BITMAP_ALPHA) && Map.BitsPix == 8;
    for (uint32_t& p : Px) {
        if (Map.Flags & BITMAP_TRANSPARENT) {
            p = p == Map.TransColor ? 0 : (p | 0xFF000000u);
        } else if (!(Map.Flags & BITMAP_ALPHA) && !AlphaMap) {
            p |= 0xFF000000u;
        }
    }
    kexhost::WritePng(Path, Map.Width, Map.Height, Px);
}

json Describe(const std::string& Extract)
{
    json Out;
    json Langs = json::array();
    for (KEXUINT L = 0; L < KexResourceManager::GetNumLanguages(); L++) {
        const char* p = KexResourceManager::GetLanguageName(L);
        Langs.push_back(p ? p : "");
    }
    Out["languages"] = Langs;
    json Strings = json::array();
    for (const KexStringTablePage* p = KexResourceManager::StringPages(); p; p = p->pNext) {
        if (p->FirstSID < FIRST_RES_SID) continue;
        for (KEXUINT Id = p->FirstSID; Id <= p->LastSID; Id++) {
            json Texts = json::array();
            bool Any = false;
            for (KEXUINT L = 0; L < p->NumLanguages; L++) {
                const KEXCHAR* t = p->pTable[L] ? p->pTable[L][Id - p->FirstSID] : nullptr;
                Texts.push_back(t ? json(Utf8(t)) : json(nullptr));
                Any = Any || t;
            }
            if (Any) Strings.push_back({{"id", Id}, {"text", Texts}});
        }
    }
    Out["strings"] = Strings;

    json Themes = json::array();
    for (KEXINT t = 0; t < KexResourceManager::GetResThemeCount(); t++) {
        const KexResourceTable* pTable = KexResourceManager::GetResourceTable(t);
        json Theme;
        json Bitmaps = json::array();
        std::map<KEXUINT, unsigned> Frames;
        for (const KexBitmapTableEntry* e = pTable->pBitmapTable; e && e->pBitmap; e++) {
            const KexBitmap& m = *e->pBitmap;
            const unsigned Frame = Frames[e->BitmapId]++;
            json b = {{"id", e->BitmapId}, {"frame", Frame}, {"width", m.Width}, {"height", m.Height},
                      {"flags", Hex(m.Flags, 2)}, {"flag_names", FlagNames(m.Flags)},
                      {"bits_per_pixel", m.BitsPix}, {"transparent_color", Hex(m.TransColor, 8)},
                      {"sha256", PixelHash(m)}};
            if (!Extract.empty()) {
                const std::string Name = Extract + "/theme" + std::to_string(t) + "_bitmap" +
                                         std::to_string(e->BitmapId) + "_frame" + std::to_string(Frame) + ".png";
                WriteImage(Name, m);
                b["png"] = Name;
            }
            Bitmaps.push_back(b);
        }
        Theme["bitmaps"] = Bitmaps;
        json Fonts = json::array();
        for (const KexFontTableEntry* e = pTable->pFontTable; e && e->pFont; e++) {
            json Pages = json::array();
            unsigned n = 0;
            for (const KexFont* p = e->pFont; p; p = p->pNext, n++) {
                json Widths = json::array();
                for (unsigned i = 0; i + 1 < unsigned(p->LastChar - p->FirstChar) + 2; i++) {
                    Widths.push_back(p->pOffsets[i + 1] - p->pOffsets[i]);
                }
                json Page = {{"type", FontTypeName(p->Type)}, {"type_bits", Hex(p->Type, 2)},
                             {"ascent", p->Ascent}, {"descent", p->Descent},
                             {"height", p->CharHeight}, {"line_height", p->LineHeight},
                             {"first", p->FirstChar}, {"last", p->LastChar},
                             {"bytes_per_line", p->BytesPerLine}, {"widths", Widths}};
                if (!Extract.empty()) {
                    const std::string Name = Extract + "/theme" + std::to_string(t) + "_font" +
                                             std::to_string(e->FontId) + "_page" + std::to_string(n) + ".png";
                    WriteGlyphSheet(Name, *p);
                    Page["png"] = Name;
                }
                Pages.push_back(Page);
            }
            Fonts.push_back({{"id", e->FontId}, {"pages", Pages}});
        }
        Theme["fonts"] = Fonts;
        json Colors = json::array();
        for (const KexColorTableEntry* c = pTable->pColorTable; c && c->ColorId; c++) {
            Colors.push_back({{"id", c->ColorId}, {"value", Hex(c->Color, 8)}});
        }
        Theme["colors"] = Colors;
        json Palette = json::array();
        for (int i = 0; pTable->pThemePalette && i < 256; i++) {
            const KEXUBYTE* p = pTable->pThemePalette + i * 3;
            char Buf[8];
            snprintf(Buf, sizeof(Buf), "#%02x%02x%02x", p[0], p[1], p[2]);
            Palette.push_back(Buf);
        }
        Theme["palette"] = Palette;
        Themes.push_back(Theme);
    }
    Out["themes"] = Themes;
    return Out;
}

void PrintWords(const json& d)
{
    printf("languages: %zu\n", d["languages"].size());
    for (size_t i = 0; i < d["languages"].size(); i++) {
        printf("  %zu %s\n", i, d["languages"][i].get<std::string>().c_str());
    }
    printf("strings: %zu with text\n", d["strings"].size());
    for (const json& s : d["strings"]) {
        printf("  %u", s["id"].get<unsigned>());
        for (const json& t : s["text"]) {
            printf(" | %s", t.is_null() ? "(none)" : t.get<std::string>().c_str());
        }
        printf("\n");
    }
    printf("themes: %zu\n", d["themes"].size());
    for (size_t t = 0; t < d["themes"].size(); t++) {
        const json& th = d["themes"][t];
        printf("theme %zu\n  bitmaps: %zu\n", t, th["bitmaps"].size());
        for (const json& b : th["bitmaps"]) {
            printf("    id %u frame %u  %ux%u  %u bpp  flags %s (%s)  transparent %s  sha256 %s\n",
                   b["id"].get<unsigned>(), b["frame"].get<unsigned>(), b["width"].get<unsigned>(),
                   b["height"].get<unsigned>(), b["bits_per_pixel"].get<unsigned>(),
                   b["flags"].get<std::string>().c_str(), b["flag_names"].get<std::string>().c_str(),
                   b["transparent_color"].get<std::string>().c_str(), b["sha256"].get<std::string>().c_str());
        }
        printf("  fonts: %zu\n", th["fonts"].size());
        for (const json& f : th["fonts"]) {
            printf("    id %u, %zu page(s)\n", f["id"].get<unsigned>(), f["pages"].size());
            for (const json& p : f["pages"]) {
                printf("      %s chars %u-%u ascent %u descent %u height %u line %u\n        widths",
                       p["type"].get<std::string>().c_str(), p["first"].get<unsigned>(),
                       p["last"].get<unsigned>(), p["ascent"].get<unsigned>(), p["descent"].get<unsigned>(),
                       p["height"].get<unsigned>(), p["line_height"].get<unsigned>());
                for (const json& w : p["widths"]) printf(" %u", w.get<unsigned>());
                printf("\n");
            }
        }
        printf("  colors: %zu\n", th["colors"].size());
        for (const json& c : th["colors"]) {
            printf("    id %u %s\n", c["id"].get<unsigned>(), c["value"].get<std::string>().c_str());
        }
        printf("  palette: %s\n", th["palette"].empty() ? "none" : "256 entries");
        for (size_t i = 0; i < th["palette"].size(); i += 16) {
            printf("   ");
            for (size_t k = i; k < i + 16 && k < th["palette"].size(); k++) {
                printf(" %s", th["palette"][k].get<std::string>().c_str());
            }
            printf("\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool Json = false;
    std::string Path, Extract;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--json") {
            Json = true;
        } else if (a == "--extract" && i + 1 < argc) {
            Extract = argv[++i];
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (!a.empty() && a[0] != '-' && Path.empty()) {
            Path = a;
        } else {
            fprintf(stderr, "kxrdump: unknown or incomplete argument \"%s\"\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (Path.empty()) {
        Usage();
        return 2;
    }
    if (!Extract.empty() && mkdir(Extract.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "kxrdump: cannot create %s: %s\n", Extract.c_str(), strerror(errno));
        return 1;
    }
    KexFile File;
    KexLoadReport Report;
    char Line[KEX_LOAD_REPORT_LINE];
    errno = 0;
    if (!File.Open(Path.c_str(), KEX_FILE_READ | KEX_FILE_BINARY)) {
        KexSetLoadReportCannotOpen(&Report, Path.size() > KEX_FILE_MAX_NAME ? "name longer than 255 characters"
                                            : errno ? strerror(errno) : "no such file");
        KexFormatLoadReport(&Report, Path.c_str(), Line, sizeof(Line));
        fprintf(stderr, "kxrdump: %s\n", Line);
        return 1;
    }
    if (!KexResourceManager::LoadResourceFile(&File, TRUE, &Report)) {
        KexFormatLoadReport(&Report, Path.c_str(), Line, sizeof(Line));
        fprintf(stderr, "kxrdump: %s\n", Line);
        if (Report.Fault == KEX_LOAD_SHORT_READ && Report.AtBoundary) {
            fprintf(stderr, "kxrdump: warning: %s: the file ends where its header announces more records "
                            "(it was cut between two records)\n", Path.c_str());
        }
        KexResourceManager::destroyall();
        return 1;
    }
    // A theme ends at the end of the file, so a file cut after a theme's
    // header still loads; a last theme without any record hints at that.
    const KEXINT Themes = KexResourceManager::GetResThemeCount();
    if (const KexResourceTable* pLast = Themes ? KexResourceManager::GetResourceTable(Themes - 1) : nullptr) {
        if (!pLast->pBitmapTable && !pLast->pFontTable && !pLast->pColorTable && !pLast->pThemePalette) {
            fprintf(stderr, "kxrdump: warning: %s: theme %d, the last, holds no records; "
                            "the file may have been cut after its header\n", Path.c_str(), (int)(Themes - 1));
        }
    }
    int Result = 0;
    try {
        json d = Describe(Extract);
        if (Json) {
            printf("%s\n", d.dump(2).c_str());
        } else {
            PrintWords(d);
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "kxrdump: %s\n", e.what());
        Result = 1;
    }
    KexResourceManager::destroyall();
    return Result;
}

// kxrdump's body: loads a resource file with the firmware's loader and
// describes what the loader built, reading strings only through the
// manager's lookups and counts.
#include "tools/kxrdump/KxrDump.h"

#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "tools/common/KexImageIo.h"

#include <nlohmann/json.hpp>

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

namespace kxrdump {

namespace {

// Zero-pads v to at least Digits uppercase hex digits after "0x": Hex(0x1F, 2) gives "0x1F" and
// Hex(5, 8) gives "0x00000005". The 16-byte buffer holds "0x", eight digits and the terminator.
std::string Hex(uint32_t v, int Digits)
{
    char Buf[16];
    snprintf(Buf, sizeof(Buf), "0x%0*X", Digits, v);
    return Buf;
}

// Each known flag that is set appends " name", and substr(1) drops the leading space, so RLE plus
// alpha gives "rle alpha". Other bits are ignored, and a value with none of these four bits gives
// "none".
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
    // Outline is tested before aliased, so a type with both bits reads as "outline". This is the
    // same order GlyphValue and DescribeFontPage use to decode pixels.
    if (Type & FONT_OUTLINE) return "outline";
    if (Type & FONT_ALIASED) return "aa4";
    return "mono";
}

// Encodes each KEXCHAR as one, two or three UTF-8 bytes by its value. For example, 0x41 becomes
// 'A', 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC. The loop stops at the first zero
// character.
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

// SHA-256 of the pixels drawn onto opaque black, row by row.
std::string PixelHash(const KexBitmap& Map)
{
    kexhost::Sha256 Hash;
    kexhost::BitmapRows Rows(Map);
    // One row of 4 bytes per pixel is reused for every row. Each row is hashed as soon as it is
    // filled, so the hash covers exactly Height times Width times 4 bytes.
    std::vector<uint8_t> Bytes(size_t(Map.Width) * 4);
    for (uint32_t y = 0; y < Map.Height; y++) {
        const uint32_t* pRow = Rows.Next();
        for (uint32_t x = 0; x < Map.Width; x++) {
            const uint32_t P = kexhost::OnBlack(Map, pRow[x]);
            // Bytes go low byte first, so the hash does not depend on host byte order. P =
            // 0xFF102030 is stored as 30 20 10 FF.
            for (int b = 0; b < 4; b++) Bytes[size_t(x) * 4 + b] = uint8_t(P >> (8 * b));
        }
        Hash.Add(Bytes.data(), Bytes.size());
    }
    return Hash.Hex();
}

// Reads one pixel of a page's strip, where glyphs sit side by side and row Row starts
// Row*BytesPerLine bytes in. Outline pixels take 2 bits, leftmost highest: Col 5 is byte 1,
// shifted right 4. Aliased pixels take 4 bits, with even columns in the high nibble. Mono pixels
// take 1 bit, most significant first: Col 10 is byte 1, shifted right 5.
unsigned GlyphValue(const KexFont& Page, unsigned Row, unsigned Col)
{
    const KEXUBYTE* r = Page.pData + size_t(Row) * Page.BytesPerLine;
    if (Page.Type & FONT_OUTLINE) return (r[Col / 4] >> (6 - 2 * (Col % 4))) & 3;
    if (Page.Type & FONT_ALIASED) return Col % 2 ? r[Col / 2] & 15 : r[Col / 2] >> 4;
    return (r[Col / 8] >> (7 - Col % 8)) & 1;
}

// Turns the resource manager's current, globally loaded contents into JSON. It keeps references to
// the caller's name and options, so it must not outlive them. Dump builds it as a temporary for a
// single Describe call.
class Describer {
public:
    Describer(const std::string& Name, const Options& Opt, FILE* Err) : mName(Name), mOpt(Opt), mErr(Err) {}
    json Describe();

private:
    // Notes are remarks on Err about parts that were skipped. They do not stop the dump or change
    // the exit status.
    void Note(const std::string& What)
    {
        fprintf(mErr, "kxrdump: note: %s: %s\n", mName.c_str(), What.c_str());
    }
    // Writes a picture through Row, one row at a time.
    void WritePicture(const std::string& Path, uint32_t W, uint32_t H,
                      const std::function<void(uint32_t, uint32_t*)>& Row);
    json DescribeBitmap(KEXINT Theme, const KexBitmapTableEntry& e, unsigned Frame);
    json DescribeFontPage(KEXINT Theme, KEXUINT FontId, unsigned n, const KexFont& Page);

    const std::string& mName;
    const Options& mOpt;
    FILE* mErr;
};

void Describer::WritePicture(const std::string& Path, uint32_t W, uint32_t H,
                             const std::function<void(uint32_t, uint32_t*)>& Row)
{
    // A caller-supplied Open replaces fopen, and it must set errno when it returns null, because
    // errno is what gets reported.
    FILE* f = mOpt.Open ? mOpt.Open(Path) : fopen(Path.c_str(), "wb");
    if (!f) {
        throw std::runtime_error(Path + ": cannot write: " + strerror(errno));
    }
    // Closer closes the file if WritePngRows throws. On success it is released and fclose is
    // called by hand, so an error that only appears when buffered data is flushed at close still
    // becomes an exception.
    std::unique_ptr<FILE, int (*)(FILE*)> Closer(f, fclose);
    kexhost::WritePngRows(f, Path, W, H, Row);
    if (fclose(Closer.release()) != 0) {
        throw std::runtime_error(Path + ": cannot write: " + strerror(errno));
    }
}

json Describer::DescribeBitmap(KEXINT Theme, const KexBitmapTableEntry& e, unsigned Frame)
{
    const KexBitmap& m = *e.pBitmap;
    // The description and pixel hash are always produced. A PNG is added only when an extract
    // folder is set.
    json b = {{"id", e.BitmapId}, {"frame", Frame}, {"width", m.Width}, {"height", m.Height},
              {"flags", Hex(m.Flags, 2)}, {"flag_names", FlagNames(m.Flags)},
              {"bits_per_pixel", m.BitsPix}, {"transparent_color", Hex(m.TransColor, 8)},
              {"sha256", PixelHash(m)}};
    if (mOpt.Extract.empty()) {
        return b;
    }
    const std::string What = "theme " + std::to_string(Theme) + " bitmap " + std::to_string(e.BitmapId) +
                             " frame " + std::to_string(Frame);
    // A bitmap with zero width or height gets "png": null and a note instead of a file.
    if (m.Width == 0 || m.Height == 0) {
        Note(What + " is empty (" + std::to_string(m.Width) + "x" + std::to_string(m.Height) +
             "); no PNG is written for it");
        b["png"] = nullptr;
        return b;
    }
    // The image as a designer sees it: transparent-colour pixels get alpha 0.
    const std::string Path = mOpt.Extract + "/theme" + std::to_string(Theme) + "_bitmap" +
                             std::to_string(e.BitmapId) + "_frame" + std::to_string(Frame) + ".png";
    // AlphaMap is true only for 8-bit bitmaps that carry the alpha flag.
    const bool AlphaMap = (m.Flags & BITMAP_ALPHA) && m.BitsPix == 8;
    kexhost::BitmapRows Rows(m);
    // The row index is ignored: each call takes the next row from Rows, so rows are written in the
    // order the callback is called.
    WritePicture(Path, m.Width, m.Height, [&](uint32_t, uint32_t* pOut) {
        const uint32_t* pRow = Rows.Next();
        for (uint32_t x = 0; x < m.Width; x++) {
            uint32_t p = pRow[x];
            if (m.Flags & BITMAP_TRANSPARENT) {
                // Pixels equal to TransColor become 0, which is fully transparent. Every other
                // pixel is forced opaque. Without the transparent flag, a bitmap with the alpha
                // flag keeps its own alpha, and all other bitmaps are made opaque.
                p = p == m.TransColor ? 0 : (p | 0xFF000000u);
            } else if (!(m.Flags & BITMAP_ALPHA) && !AlphaMap) {
                p |= 0xFF000000u;
            }
            pOut[x] = p;
        }
    });
    b["png"] = Path;
    return b;
}

// A sheet of the page's glyphs, 16 to a row, each in a grey-framed cell:
// black on white, outline rings grey.
json Describer::DescribeFontPage(KEXINT Theme, KEXUINT FontId, unsigned n, const KexFont& p)
{
    // The page holds LastChar - FirstChar + 1 glyphs, and pOffsets holds one more entry than that.
    // Glyph i spans strip columns pOffsets[i] up to pOffsets[i+1]-1. For example, chars 32 to 126
    // give 95 glyphs and 96 offsets.
    const unsigned Count = unsigned(p.LastChar - p.FirstChar) + 1;
    json Widths = json::array();
    // MaxW starts at 1, so a page whose glyphs are all zero-wide still gets cells one pixel wide.
    unsigned MaxW = 1;
    for (unsigned i = 0; i < Count; i++) {
        Widths.push_back(p.pOffsets[i + 1] - p.pOffsets[i]);
        MaxW = std::max(MaxW, unsigned(p.pOffsets[i + 1] - p.pOffsets[i]));
    }
    json Page = {{"type", FontTypeName(p.Type)}, {"type_bits", Hex(p.Type, 2)},
                 {"ascent", p.Ascent}, {"descent", p.Descent},
                 {"height", p.CharHeight}, {"line_height", p.LineHeight},
                 {"first", p.FirstChar}, {"last", p.LastChar},
                 {"bytes_per_line", p.BytesPerLine}, {"widths", Widths}};
    if (mOpt.Extract.empty()) {
        return Page;
    }
    // Each cell carries one grey frame pixel on its left and top, and the extra +1 in W and H
    // closes the right and bottom edges. For 95 glyphs, MaxW 10 and height 16: Cols is 16, Rows is
    // 6, W = 16*11+1 = 177 and H = 6*17+1 = 103.
    const unsigned CellW = MaxW + 1, CellH = p.CharHeight + 1u;
    const unsigned Cols = std::min(16u, Count), Rows = (Count + 15) / 16;
    const unsigned W = Cols * CellW + 1, H = Rows * CellH + 1;
    const std::string What = "theme " + std::to_string(Theme) + " font " + std::to_string(FontId) + " page " +
                             std::to_string(n);
    // The product is computed in 64 bits, so a huge width times height cannot wrap before the
    // comparison.
    if ((unsigned long long)W * H > kMaxSheetPixels) {
        Note(What + ": a sheet of its glyphs would be " + std::to_string(W) + "x" + std::to_string(H) +
             " pixels, more than the " + std::to_string(kMaxSheetPixels) + " a sheet may have; it is not written");
        Page["png"] = nullptr;
        return Page;
    }
    const std::string Path = mOpt.Extract + "/theme" + std::to_string(Theme) + "_font" + std::to_string(FontId) +
                             "_page" + std::to_string(n) + ".png";
    WritePicture(Path, W, H, [&](uint32_t Y, uint32_t* pOut) {
        // Every output row starts as frame grey. Glyph cells overwrite their own columns, which
        // leaves grey at each cell's left edge and after the last glyph of the final cell row.
        std::fill(pOut, pOut + W, 0xFFC0C0C0u);
        if (Y % CellH == 0) {
            return;  // the frame between rows of cells
        }
        // Y minus the frame row gives the glyph row. The cell row Y/CellH times 16, plus the
        // column c, gives the glyph index. The page's last cell row may hold fewer than 16 glyphs.
        const unsigned y = Y % CellH - 1;
        for (unsigned c = 0; c < Cols; c++) {
            const unsigned i = Y / CellH * 16 + c;
            if (i >= Count) {
                break;
            }
            for (unsigned x = 0; x < MaxW; x++) {
                uint32_t Grey = 255;
                const unsigned Col = p.pOffsets[i] + x;
                // Cell columns past this glyph's own width stay white.
                if (Col < p.pOffsets[i + 1]) {
                    const unsigned v = GlyphValue(p, y, Col);
                    // Outline value 2 is black, 1 is grey 160, and anything else is white. Aliased
                    // values 0 to 15 map to 255 down to 0 in steps of 17, so 15 gives black. Mono
                    // set bits are black.
                    if (p.Type & FONT_OUTLINE) Grey = v == 2 ? 0 : v == 1 ? 160 : 255;
                    else if (p.Type & FONT_ALIASED) Grey = 255 - v * 17;
                    else Grey = v ? 0 : 255;
                }
                // Multiplying Grey by 0x010101 copies it into R, G and B. The +1 steps past the
                // cell's left frame column.
                pOut[c * CellW + 1 + x] = 0xFF000000u | Grey * 0x010101u;
            }
        }
    });
    Page["png"] = Path;
    return Page;
}

json Describer::Describe()
{
    json Out;
    json Langs = json::array();
    const KEXUINT Languages = KexResourceManager::GetNumLanguages();
    for (KEXUINT L = 0; L < Languages; L++) {
        const char* p = KexResourceManager::GetLanguageName(L);
        // A language the manager names as null is listed as an empty string, which keeps the
        // indexes aligned with language numbers.
        Langs.push_back(p ? p : "");
    }
    Out["languages"] = Langs;
    // Every text of the file's string page, language by language, as the
    // firmware looks it up; a language is read only as far as its data
    // goes, so the work follows the file's size, not the ids it claims.
    std::map<KEXUINT, std::vector<const KEXCHAR*>> ById;
    // LookupString answers for the current language, so the loop switches languages one by one.
    // The original language is restored afterwards, leaving the manager's current language as it
    // was.
    const KEXUINT Current = KexResourceManager::GetCurrentLanguage();
    for (KEXUINT L = 0; L < Languages; L++) {
        KexResourceManager::SetCurrentLanguage(L);
        const KEXUINT Count = KexResourceManager::GetResStringCount(L);
        for (KEXUINT Id = FIRST_RES_SID; Id < FIRST_RES_SID + Count; Id++) {
            if (const KEXCHAR* t = KexResourceManager::LookupString(Id)) {
                // The map sorts the output by id and merges all languages under each id. Each
                // vector is padded to one slot per language, so with two languages and text only
                // in language 1 the result is [null, text].
                std::vector<const KEXCHAR*>& Texts = ById[Id];
                Texts.resize(Languages, nullptr);
                Texts[L] = t;
            }
        }
    }
    KexResourceManager::SetCurrentLanguage(Current);
    json Strings = json::array();
    for (const auto& Entry : ById) {
        json Texts = json::array();
        for (const KEXCHAR* t : Entry.second) {
            // A language without this id's text becomes JSON null, which the listing prints as
            // "(none)".
            Texts.push_back(t ? json(Utf8(t)) : json(nullptr));
        }
        Strings.push_back({{"id", Entry.first}, {"text", Texts}});
    }
    Out["strings"] = Strings;

    json Themes = json::array();
    for (KEXINT t = 0; t < KexResourceManager::GetResThemeCount(); t++) {
        const KexResourceTable* pTable = KexResourceManager::GetResourceTable(t);
        json Theme;
        json Bitmaps = json::array();
        std::map<KEXUINT, unsigned> Frames;
        // The bitmap table ends at an entry without a bitmap, and a null table gives an empty
        // list. Frames counts earlier entries with the same id, so repeated ids are numbered frame
        // 0, 1, 2 in table order.
        for (const KexBitmapTableEntry* e = pTable->pBitmapTable; e && e->pBitmap; e++) {
            Bitmaps.push_back(DescribeBitmap(t, *e, Frames[e->BitmapId]++));
        }
        Theme["bitmaps"] = Bitmaps;
        json Fonts = json::array();
        for (const KexFontTableEntry* e = pTable->pFontTable; e && e->pFont; e++) {
            json Pages = json::array();
            unsigned n = 0;
            // A font's pages are chained through pNext, and n numbers them from 0 for the output
            // and the PNG name.
            for (const KexFont* p = e->pFont; p; p = p->pNext, n++) {
                Pages.push_back(DescribeFontPage(t, e->FontId, n, *p));
            }
            Fonts.push_back({{"id", e->FontId}, {"pages", Pages}});
        }
        Theme["fonts"] = Fonts;
        json Colors = json::array();
        // The color table ends at the first entry whose ColorId is 0.
        for (const KexColorTableEntry* c = pTable->pColorTable; c && c->ColorId; c++) {
            Colors.push_back({{"id", c->ColorId}, {"value", Hex(c->Color, 8)}});
        }
        Theme["colors"] = Colors;
        json Palette = json::array();
        // A present palette is read as 256 RGB triples, 768 bytes in all, each printed as
        // lowercase "#rrggbb". An absent palette gives an empty list.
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

// Text of a JSON string that kxrdump made from the file's bytes: invalid
// UTF-8 (a language name is 8-bit text) is replaced, never thrown on.
std::string Dumped(const json& j, int Indent)
{
    return j.dump(Indent, ' ', false, json::error_handler_t::replace);
}

// Prints the plain listing from the JSON that Describe built, not from the manager, so the listing
// and --json show the same data.
void PrintWords(const json& d, FILE* f)
{
    fprintf(f, "languages: %zu\n", d["languages"].size());
    for (size_t i = 0; i < d["languages"].size(); i++) {
        const std::string Name = d["languages"][i].get<std::string>();
        fprintf(f, "  %zu %s\n", i, Name.c_str());
    }
    fprintf(f, "strings: %zu with text\n", d["strings"].size());
    for (const json& s : d["strings"]) {
        fprintf(f, "  %u", s["id"].get<unsigned>());
        for (const json& t : s["text"]) {
            fprintf(f, " | %s", t.is_null() ? "(none)" : t.get<std::string>().c_str());
        }
        fprintf(f, "\n");
    }
    fprintf(f, "themes: %zu\n", d["themes"].size());
    for (size_t t = 0; t < d["themes"].size(); t++) {
        const json& th = d["themes"][t];
        fprintf(f, "theme %zu\n  bitmaps: %zu\n", t, th["bitmaps"].size());
        for (const json& b : th["bitmaps"]) {
            fprintf(f, "    id %u frame %u  %ux%u  %u bpp  flags %s (%s)  transparent %s  sha256 %s\n",
                    b["id"].get<unsigned>(), b["frame"].get<unsigned>(), b["width"].get<unsigned>(),
                    b["height"].get<unsigned>(), b["bits_per_pixel"].get<unsigned>(),
                    b["flags"].get<std::string>().c_str(), b["flag_names"].get<std::string>().c_str(),
                    b["transparent_color"].get<std::string>().c_str(), b["sha256"].get<std::string>().c_str());
        }
        fprintf(f, "  fonts: %zu\n", th["fonts"].size());
        for (const json& ft : th["fonts"]) {
            fprintf(f, "    id %u, %zu page(s)\n", ft["id"].get<unsigned>(), ft["pages"].size());
            for (const json& p : ft["pages"]) {
                fprintf(f, "      %s chars %u-%u ascent %u descent %u height %u line %u\n        widths",
                        p["type"].get<std::string>().c_str(), p["first"].get<unsigned>(),
                        p["last"].get<unsigned>(), p["ascent"].get<unsigned>(), p["descent"].get<unsigned>(),
                        p["height"].get<unsigned>(), p["line_height"].get<unsigned>());
                for (const json& w : p["widths"]) fprintf(f, " %u", w.get<unsigned>());
                fprintf(f, "\n");
            }
        }
        fprintf(f, "  colors: %zu\n", th["colors"].size());
        for (const json& c : th["colors"]) {
            fprintf(f, "    id %u %s\n", c["id"].get<unsigned>(), c["value"].get<std::string>().c_str());
        }
        // Describe yields either no entries or exactly 256, so any non-empty palette is announced
        // as 256. The entries are then printed 16 to a line.
        fprintf(f, "  palette: %s\n", th["palette"].empty() ? "none" : "256 entries");
        for (size_t i = 0; i < th["palette"].size(); i += 16) {
            fprintf(f, "   ");
            for (size_t k = i; k < i + 16 && k < th["palette"].size(); k++) {
                fprintf(f, " %s", th["palette"][k].get<std::string>().c_str());
            }
            fprintf(f, "\n");
        }
    }
}

}  // namespace

int Dump(KexFile& File, const std::string& Name, const Options& Opt, FILE* Out, FILE* Err)
{
    KexLoadReport Report;
    char Line[KEX_LOAD_REPORT_LINE];
    // When loading fails, the loader's report is turned into one error line naming the file.
    if (!KexResourceManager::LoadResourceFile(&File, TRUE, &Report)) {
        KexFormatLoadReport(&Report, Name.c_str(), Line, sizeof(Line));
        fprintf(Err, "kxrdump: %s\n", Line);
        // The extra warning covers a short read that stopped exactly between two records.
        if (Report.Fault == KEX_LOAD_SHORT_READ && Report.AtBoundary) {
            fprintf(Err, "kxrdump: warning: %s: the file ends where its header announces more records "
                         "(it was cut between two records)\n", Name.c_str());
        }
        // The manager is torn down on this path too, so Dump always returns with nothing loaded.
        KexResourceManager::destroyall();
        return 1;
    }
    // A theme ends at the end of the file, so a file cut after a theme's
    // header still loads; a last theme without any record hints at that.
    const KEXINT Themes = KexResourceManager::GetResThemeCount();
    // A file with no themes skips this check.
    if (const KexResourceTable* pLast = Themes ? KexResourceManager::GetResourceTable(Themes - 1) : nullptr) {
        if (!pLast->pBitmapTable && !pLast->pFontTable && !pLast->pColorTable && !pLast->pThemePalette) {
            fprintf(Err, "kxrdump: warning: %s: theme %d, the last, holds no records; "
                         "the file may have been cut after its header\n", Name.c_str(), (int)(Themes - 1));
        }
    }
    int Result = 0;
    try {
        // Output is printed only after the whole description, including every PNG, has been built.
        // A picture that fails to write therefore prints nothing to Out, only the error on Err.
        const json d = Describer(Name, Opt, Err).Describe();
        if (Opt.Json) {
            fprintf(Out, "%s\n", Dumped(d, 2).c_str());
        } else {
            PrintWords(d, Out);
        }
    } catch (const std::exception& e) {
        fprintf(Err, "kxrdump: %s\n", e.what());
        Result = 1;
    }
    // Teardown runs after the try block, so it happens whether or not an exception was caught.
    KexResourceManager::destroyall();
    return Result;
}

}  // namespace kxrdump

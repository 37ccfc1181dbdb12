// fontgen: renders the two built-in 1-bit strip fonts (SysFont, MenuFont)
// from DejaVu faces through FreeType and writes them as firmware source, plus
// a sample sheet PNG to look at.
//
//   fontgen [--dejavu DIR] [--stats] OUT.cpp SHEET.png
//
// Each font has fixed metrics that the firmware depends on: the cell height,
// the total strip width, the column where 'A' starts and a few fixed glyph
// widths. FreeType supplies the glyph shapes and natural widths; the tool then
// pins the fixed widths, tightens the widest glyphs where the strip would
// overflow, and gives the control codes (0-31, 127-159, drawn as small boxes)
// whatever columns are left, so that every metric holds exactly. A handful of
// glyphs are drawn by hand where the rendering does not read well at this size.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct HandGlyph {
    int code;
    int top;                        // first row of the picture in the cell
    std::vector<const char*> rows;  // '#' set, anything else clear
};

struct FontConfig {
    const char* name;        // C++ symbol of the KexFont record
    const char* face;        // file under the DejaVu directory
    int pixelSize;           // FreeType pixel size
    int height;              // CharHeight
    int ascent;              // Ascent
    int descent;             // Descent
    int baseline;            // cell row just below the capitals
    int totalColumns;        // strip width in pixels
    int bytesPerLine;        // bytes in one strip row
    int offsetOfA;           // first column of 'A'
    std::map<int, int> fixedWidths;
    std::vector<HandGlyph> hand;
};

struct Glyph {
    int width = 0;                 // cell width in columns
    std::vector<std::vector<char>> ink;  // height x width
};

bool IsControl(int c) { return c < 32 || (c >= 127 && c < 160); }

std::vector<FontConfig> Configs()
{
    std::vector<FontConfig> v;

    FontConfig sys;
    sys.name = "SysFont";
    sys.face = "DejaVuSansCondensed-Bold.ttf";
    sys.pixelSize = 13;
    sys.height = 16;
    sys.ascent = 14;
    sys.descent = 2;
    sys.baseline = 13;
    sys.totalColumns = 1703;
    sys.bytesPerLine = 213;
    sys.offsetOfA = 354;
    sys.fixedWidths = {{' ', 4}, {'A', 8}, {'W', 14}};
    for (int d = '0'; d <= '9'; ++d) sys.fixedWidths[d] = 8;
    sys.hand.push_back({'A', 3, {
        "...##...",
        "..####..",
        "..#..#..",
        ".##..##.",
        ".##..##.",
        ".######.",
        "##....##",
        "##....##",
        "##....##",
        "##....##",
    }});
    v.push_back(sys);

    FontConfig menu;
    menu.name = "MenuFont";
    menu.face = "DejaVuSansCondensed.ttf";
    menu.pixelSize = 11;
    menu.height = 13;
    menu.ascent = 12;
    menu.descent = 1;
    menu.baseline = 11;
    menu.totalColumns = 1300;
    menu.bytesPerLine = 163;
    menu.offsetOfA = 267;
    menu.fixedWidths = {{' ', 3}, {'A', 7}};
    for (int d = '0'; d <= '9'; ++d) menu.fixedWidths[d] = 6;
    v.push_back(menu);
    return v;
}

// Renders code c (Latin-1 = Unicode for 0..255) into a cell of its natural
// advance; the bitmap keeps FreeType's position relative to the pen.
struct Rendered {
    int advance = 0;
    int left = 0, top = 0, w = 0, h = 0;
    std::vector<std::vector<char>> bits;  // h x w
};

Rendered RenderCode(FT_Face face, int c)
{
    Rendered r;
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        return r;
    }
    FT_GlyphSlot g = face->glyph;
    r.advance = static_cast<int>((g->advance.x + 32) >> 6);
    r.left = g->bitmap_left;
    r.top = g->bitmap_top;
    r.w = static_cast<int>(g->bitmap.width);
    r.h = static_cast<int>(g->bitmap.rows);
    r.bits.assign(r.h, std::vector<char>(r.w, 0));
    for (int y = 0; y < r.h; ++y) {
        const unsigned char* row = g->bitmap.buffer + y * g->bitmap.pitch;
        for (int x = 0; x < r.w; ++x) {
            r.bits[y][x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    return r;
}

// Columns actually inked, as [first, last] relative to the pen; empty -> w=0.
int InkWidth(const Rendered& r) { return r.w; }

// Places the rendered bitmap into a cell `width` wide. Ink that would not fit
// is shifted left, then cropped evenly from both sides.
Glyph Place(const Rendered& r, int width, const FontConfig& cfg)
{
    Glyph g;
    g.width = width;
    g.ink.assign(cfg.height, std::vector<char>(width, 0));
    if (width <= 0 || r.w == 0) {
        return g;
    }
    int x0 = std::max(0, r.left);
    if (x0 + r.w > width) {
        x0 = width - r.w;
    }
    // Ink that would hang below the cell (the underscore of the small
    // font) is lifted to sit on the last row.
    int y0 = cfg.baseline - r.top;
    if (y0 + r.h > cfg.height) {
        y0 = std::max(0, cfg.height - r.h);
    }
    for (int y = 0; y < r.h; ++y) {
        int cy = y0 + y;
        if (cy < 0 || cy >= cfg.height) continue;
        for (int x = 0; x < r.w; ++x) {
            int cx = x0 + x;
            if (cx < 0 || cx >= width) continue;
            if (r.bits[y][x]) g.ink[cy][cx] = 1;
        }
    }
    return g;
}

// A small hollow box for control codes, one blank column on the right.
Glyph ControlBox(int width, const FontConfig& cfg)
{
    Glyph g;
    g.width = width;
    g.ink.assign(cfg.height, std::vector<char>(width, 0));
    if (width < 3) {
        return g;
    }
    int top = cfg.baseline - (cfg.baseline * 2) / 3;
    int bottom = cfg.baseline - 1;
    int right = width - 2;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x <= right; ++x) {
            if (y == top || y == bottom || x == 0 || x == right) g.ink[y][x] = 1;
        }
    }
    return g;
}

// Spreads `columns` over `count` codes as evenly as possible.
std::vector<int> Spread(int columns, int count)
{
    std::vector<int> w(count, columns / count);
    for (int i = 0; i < columns % count; ++i) w[i] += 1;
    return w;
}

// Narrows the widest non-fixed glyphs in [lo, hi] by one column at a time,
// glyph with the most empty columns first, until `excess` columns are gone.
bool Tighten(std::vector<int>& widths, const std::vector<Rendered>& rendered,
             const FontConfig& cfg, int lo, int hi, int excess)
{
    while (excess > 0) {
        int best = -1, bestSlack = -1000, bestWidth = 0;
        for (int c = lo; c <= hi; ++c) {
            if (IsControl(c) || cfg.fixedWidths.count(c)) continue;
            int slack = widths[c] - InkWidth(rendered[c]);
            // Keep at least one column of air unless the glyph is wide.
            if (widths[c] <= 3) continue;
            if (slack > bestSlack || (slack == bestSlack && widths[c] > bestWidth)) {
                best = c;
                bestSlack = slack;
                bestWidth = widths[c];
            }
        }
        if (best < 0) return false;
        widths[best] -= 1;
        --excess;
    }
    return true;
}

struct Built {
    FontConfig cfg;
    std::vector<Glyph> glyphs;  // 256
    std::vector<int> offsets;   // 257
    std::vector<unsigned char> data;
};

bool Build(FT_Library lib, const std::string& dir, const FontConfig& cfg, Built& out, bool stats)
{
    FT_Face face;
    std::string path = dir + "/" + cfg.face;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot open %s\n", path.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(cfg.pixelSize));

    std::vector<Rendered> rendered(256);
    std::vector<int> widths(256, 0);
    for (int c = 0; c < 256; ++c) {
        if (IsControl(c)) continue;
        rendered[c] = RenderCode(face, c);
        widths[c] = rendered[c].advance;
        auto f = cfg.fixedWidths.find(c);
        if (f != cfg.fixedWidths.end()) widths[c] = f->second;
    }
    FT_Done_Face(face);

    auto sum = [&](int lo, int hi) {
        int s = 0;
        for (int c = lo; c <= hi; ++c) s += widths[c];
        return s;
    };
    // Columns before 'A' come from 32..64 plus the 32 control codes 0..31;
    // leave each of those at least 3 columns, enough for its box.
    const int minControl = 3;
    int before = sum(32, 64);
    int room = cfg.offsetOfA - 32 * minControl;
    if (stats) std::fprintf(stderr, "%s: 32..64 natural %d, room %d\n", cfg.name, before, room);
    if (before > room && !Tighten(widths, rendered, cfg, 32, 64, before - room)) {
        std::fprintf(stderr, "fontgen: %s: cannot fit codes 32..64\n", cfg.name);
        return false;
    }
    std::vector<int> low = Spread(cfg.offsetOfA - sum(32, 64), 32);
    for (int c = 0; c < 32; ++c) widths[c] = low[c];

    int after = sum(65, 126) + sum(160, 255);
    int roomAfter = cfg.totalColumns - cfg.offsetOfA - 33 * minControl;
    if (stats) std::fprintf(stderr, "%s: 65.. natural %d, room %d\n", cfg.name, after, roomAfter);
    if (after > roomAfter) {
        int excess = after - roomAfter;
        // Take from the Latin-1 extras first, then from ASCII.
        int fromHigh = std::min(excess, sum(160, 255) - 96 * 4);
        if (fromHigh > 0 && !Tighten(widths, rendered, cfg, 160, 255, fromHigh)) return false;
        excess -= std::max(0, fromHigh);
        if (excess > 0 && !Tighten(widths, rendered, cfg, 65, 126, excess)) {
            std::fprintf(stderr, "fontgen: %s: cannot fit codes 65..255\n", cfg.name);
            return false;
        }
    }
    int left = cfg.totalColumns - cfg.offsetOfA - sum(65, 126) - sum(160, 255);
    std::vector<int> high = Spread(left, 33);
    for (int c = 127; c < 160; ++c) widths[c] = high[c - 127];

    out.cfg = cfg;
    out.glyphs.assign(256, Glyph());
    for (int c = 0; c < 256; ++c) {
        out.glyphs[c] = IsControl(c) ? ControlBox(widths[c], cfg) : Place(rendered[c], widths[c], cfg);
    }
    for (const HandGlyph& h : cfg.hand) {
        Glyph& g = out.glyphs[h.code];
        for (auto& row : g.ink) std::fill(row.begin(), row.end(), 0);
        for (size_t y = 0; y < h.rows.size(); ++y) {
            for (int x = 0; x < g.width && h.rows[y][x]; ++x) {
                g.ink[h.top + y][x] = h.rows[y][x] == '#';
            }
        }
    }

    out.offsets.assign(257, 0);
    for (int c = 0; c < 256; ++c) out.offsets[c + 1] = out.offsets[c] + widths[c];
    if (out.offsets[256] != cfg.totalColumns || out.offsets['A'] != cfg.offsetOfA) {
        std::fprintf(stderr, "fontgen: %s: metrics do not hold (%d, %d)\n", cfg.name,
                     out.offsets[256], out.offsets['A']);
        return false;
    }
    out.data.assign(static_cast<size_t>(cfg.height * cfg.bytesPerLine), 0);
    for (int c = 0; c < 256; ++c) {
        const Glyph& g = out.glyphs[c];
        for (int y = 0; y < cfg.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                if (!g.ink[y][x]) continue;
                int col = out.offsets[c] + x;
                out.data[y * cfg.bytesPerLine + col / 8] |= static_cast<unsigned char>(0x80 >> (col % 8));
            }
        }
    }
    return true;
}

void WriteSource(FILE* f, const std::vector<Built>& fonts)
{
    std::fprintf(f,
        "// Built-in strip fonts SysFont and MenuFont: 1 bit per pixel, codes 0-255.\n"
        "// Generated by tools/fontgen from DejaVu faces; do not edit by hand.\n"
        "// Regenerate with:\n"
        "//   build/tools/fontgen/fontgen screendrv/KexSysFonts.cpp build/fontgen_sheet.png\n"
        "#include \"screendrv/KexSysFonts.h\"\n\nnamespace {\n\n");
    for (const Built& b : fonts) {
        std::fprintf(f, "const KEXUSHORT k%sOffsets[257] = {", b.cfg.name);
        for (int i = 0; i < 257; ++i) {
            std::fprintf(f, "%s%d,", i % 16 == 0 ? "\n    " : " ", b.offsets[i]);
        }
        std::fprintf(f, "\n};\n\n");
        std::fprintf(f, "const KEXUBYTE k%sData[%d * %d] = {", b.cfg.name, b.cfg.height, b.cfg.bytesPerLine);
        for (size_t i = 0; i < b.data.size(); ++i) {
            std::fprintf(f, "%s0x%02x,", i % 16 == 0 ? "\n    " : " ", b.data[i]);
        }
        std::fprintf(f, "\n};\n\n");
    }
    std::fprintf(f, "}  // namespace\n\n");
    std::fprintf(f,
        "// The records are writable like every other font page; the glyph strips\n"
        "// and offsets they point at are constant.\n");
    for (const Built& b : fonts) {
        std::fprintf(f,
            "KexFont %s = {\n"
            "    FONT_BITMAPPED, %d, %d, %d, 0, 0, %d, %d, 0, 255,\n"
            "    const_cast<KEXUSHORT*>(k%sOffsets), nullptr,\n"
            "    const_cast<KEXUBYTE*>(k%sData),\n"
            "};\n\n",
            b.cfg.name, b.cfg.ascent, b.cfg.descent, b.cfg.height, b.cfg.height,
            b.cfg.bytesPerLine, b.cfg.name, b.cfg.name);
    }
}

// Sample sheet: for each font, the 256 glyphs on a 16 x 16 grid, then a
// few lines of text, all scaled up 3 times, black on white.
bool WriteSheet(const char* path, const std::vector<Built>& fonts)
{
    const int scale = 3;
    const std::vector<std::string> lines = {
        "The quick brown fox jumps over the lazy dog.",
        "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG!",
        "0123456789 +-*/=<>()[]{} @#$%&?!,.;:'\"_~^|\\",
        "Tic-tac-toe  Connect Four  Tilt maze  OK Cancel",
        "\xc0\xc1\xc4\xc5\xc7\xc9\xd1\xd6\xdc\xdf \xe0\xe1\xe4\xe7\xe8\xe9\xea\xed\xf1\xf3\xf6\xfa\xfc \xa9\xb0\xb1\xbf\xa1",
    };
    int cellW = 20, width = 16 * cellW;
    for (const Built& b : fonts)
        for (const std::string& s : lines) {
            int w = 0;
            for (unsigned char c : s) w += b.glyphs[c].width;
            width = std::max(width, w + 8);
        }
    int height = 0;
    for (const Built& b : fonts) height += 16 * (b.cfg.height + 4) + static_cast<int>(lines.size()) * (b.cfg.height + 2) + 16;
    std::vector<unsigned char> px(static_cast<size_t>(width) * height, 255);
    auto draw = [&](const Glyph& g, int x0, int y0, const Built& b) {
        for (int y = 0; y < b.cfg.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.ink[y][x] && x0 + x < width && y0 + y < height) px[(y0 + y) * width + x0 + x] = 0;
    };
    int y = 4;
    for (const Built& b : fonts) {
        for (int c = 0; c < 256; ++c) {
            int gx = 4 + (c % 16) * cellW, gy = y + (c / 16) * (b.cfg.height + 4);
            // A faint baseline guide under each cell.
            for (int x = 0; x < b.glyphs[c].width; ++x) px[(gy + b.cfg.height) * width + gx + x] = 200;
            draw(b.glyphs[c], gx, gy, b);
        }
        y += 16 * (b.cfg.height + 4) + 8;
        for (const std::string& s : lines) {
            int x = 4;
            for (unsigned char c : s) {
                draw(b.glyphs[c], x, y, b);
                x += b.glyphs[c].width;
            }
            y += b.cfg.height + 2;
        }
        y += 8;
    }
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width * scale, height * scale, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<size_t>(width) * scale);
    for (int yy = 0; yy < height; ++yy) {
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < scale; ++k) row[x * scale + k] = px[yy * width + x];
        for (int k = 0; k < scale; ++k) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir = "/usr/share/fonts/truetype/dejavu";
    bool stats = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dejavu") == 0 && i + 1 < argc) {
            dir = argv[++i];
        } else if (std::strcmp(argv[i], "--stats") == 0) {
            stats = true;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: fontgen [--dejavu DIR] [--stats] OUT.cpp SHEET.png\n");
        return 2;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) return 1;
    std::vector<Built> fonts;
    for (const FontConfig& cfg : Configs()) {
        Built b;
        if (!Build(lib, dir, cfg, b, stats)) return 1;
        fonts.push_back(b);
    }
    FT_Done_FreeType(lib);
    FILE* f = std::fopen(files[0], "w");
    if (!f) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", files[0]);
        return 1;
    }
    WriteSource(f, fonts);
    std::fclose(f);
    if (!WriteSheet(files[1], fonts)) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}

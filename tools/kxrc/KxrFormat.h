// The runtime resource file as kxrc builds it: an in-memory model and its
// serialisation in either byte order.
#ifndef KEX_TOOLS_KXRC_KXRFORMAT_H
#define KEX_TOOLS_KXRC_KXRFORMAT_H

#include <stdint.h>
#include <string>
#include <vector>

namespace kxr {

// One frame of an image: the bitmap header and its pixel data as the board
// holds it in memory (32-bit words little-endian; 16-bit units in the
// board's order too, the writer reverses them for a big-endian file).
struct Frame {
    uint8_t  Flags = 0;
    uint8_t  BitsPix = 32;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint32_t TransColor = 0;
    std::vector<uint8_t> Pixels;
};

struct Image {
    uint32_t Id = 0;
    bool     Zipped = false;
    std::vector<Frame> Frames;
};

// One font page. Type without FONT_COMPRESSED; Zipped adds it in the file.
struct FontPage {
    uint8_t  Type = 0;
    uint8_t  Ascent = 0, Descent = 0, CharHeight = 0, PreSpace = 0, PostSpace = 0, LineHeight = 0;
    uint16_t BytesPerLine = 0;
    uint16_t FirstChar = 0;
    uint16_t LastChar = 0;
    std::vector<uint16_t> Offsets;   // LastChar - FirstChar + 2 column offsets
    std::vector<uint8_t>  Data;      // CharHeight rows of BytesPerLine bytes
    bool Zipped = false;
};

struct Font {
    std::string Name;
    std::vector<FontPage> Pages;
};

struct Color {
    uint32_t Id = 0;
    uint32_t Value = 0;
};

struct Theme {
    std::vector<Image> Images;
    std::vector<Font>  Fonts;
    std::vector<Color> Colors;        // one colour module when not empty
    std::vector<uint8_t> Palette;     // empty, or 768 bytes
};

struct Language {
    std::string Name;
    std::vector<std::u16string> Texts;  // by id from 100; empty = no text
};

struct ResourceFile {
    bool BigEndian = false;
    bool HasStrings = false;
    std::string UserString;
    uint16_t NumStringIds = 0;
    std::vector<Language> Languages;
    std::vector<Theme> Themes;
};

// The bytes of the file. Throws std::runtime_error when something does not
// fit its field (the manifest reader checks first and names the entry).
std::vector<uint8_t> Serialize(const ResourceFile& File);

// zlib stream (zlib header, 15-bit window) of the data, best compression.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& Data);

bool HostIsBigEndian();

}  // namespace kxr

#endif  // KEX_TOOLS_KXRC_KXRFORMAT_H

// Serialisation of the runtime resource file.
#include "tools/kxrc/KxrFormat.h"

#include <stdexcept>
#include <string.h>
#include <zlib.h>

namespace kxr {

namespace {

// Written in front of every block and every image frame the writer emits, including the file
// header itself.
const uint16_t kTag = 0xBEEF;
const uint8_t kFontCompressed = 0x08;

// Collects the file's bytes in one growing buffer and builds every multi-byte field from single
// bytes in the order chosen at construction, so the output does not depend on the host's own byte
// order.
class Out {
public:
    explicit Out(bool BigEndian) : mBig(BigEndian) {}

    void U8(uint8_t v) { mBytes.push_back(v); }
    void U16(uint16_t v)
    {
        // Example: 0x1234 goes out as 12 34 when big-endian and as 34 12 otherwise.
        if (mBig) { U8(uint8_t(v >> 8)); U8(uint8_t(v)); }
        else { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    }
    void U32(uint32_t v)
    {
        // The value is split into halves written through U16, so 0x11223344 becomes 11 22 33 44
        // big-endian and 44 33 22 11 little-endian.
        if (mBig) { U16(uint16_t(v >> 16)); U16(uint16_t(v)); }
        else { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
    }
    void Bytes(const std::vector<uint8_t>& v) { mBytes.insert(mBytes.end(), v.begin(), v.end()); }
    // A zero-padded text field of Size bytes; the text must leave room for
    // its terminator.
    void Text(const std::string& s, size_t Size, const char* What)
    {
        // Size counts the terminator: with Size 40 a 39-byte text fits and a 40-byte one throws,
        // and every byte after the text is zero, so the field always ends in at least one zero.
        if (s.size() >= Size) {
            throw std::runtime_error(std::string(What) + " is longer than " +
                                     std::to_string(Size - 1) + " bytes");
        }
        for (size_t i = 0; i < Size; i++) {
            U8(i < s.size() ? uint8_t(s[i]) : 0);
        }
    }
    // Serialize moves out of this reference, which leaves the writer's buffer empty afterwards.
    std::vector<uint8_t>& Result() { return mBytes; }

private:
    bool mBig;
    std::vector<uint8_t> mBytes;
};

// Guards every 32-bit length field; where size_t is itself 32 bits the test can never be true.
uint32_t Checked32(size_t v, const char* What)
{
    if (v > 0xFFFFFFFFu) {
        throw std::runtime_error(std::string(What) + " does not fit 32 bits");
    }
    return uint32_t(v);
}

// Writes the strings header, then one block per language holding NumStringIds zero-terminated
// UTF-16 texts back to back, slot n holding id 100 + n.
void WriteStrings(Out& o, const ResourceFile& File)
{
    o.U16(kTag);
    o.U16(1);
    // Serialize has already refused more than 0xFFFF languages, so this cast cannot cut the count.
    o.U16(uint16_t(File.Languages.size()));
    o.U16(File.NumStringIds);
    o.Text(File.UserString, 120, "user_string");
    for (size_t L = 0; L < File.Languages.size(); L++) {
        const Language& Lang = File.Languages[L];
        std::vector<uint16_t> Chars;
        // Slots past the end of Lang.Texts, and empty texts, still get their terminator, so every
        // language has exactly NumStringIds entries; ids 100 and 101 with texts "Hi" and "" give
        // the units H, i, 0, 0.
        for (size_t n = 0; n < File.NumStringIds; n++) {
            if (n < Lang.Texts.size()) {
                for (char16_t c : Lang.Texts[n]) {
                    // Zero is the terminator between texts, so a zero inside a text is refused
                    // rather than written.
                    if (c == 0) {
                        throw std::runtime_error("a text holds the character U+0000");
                    }
                    Chars.push_back(uint16_t(c));
                }
            }
            Chars.push_back(0);
        }
        o.U16(kTag);
        o.U16(2);
        o.Text(Lang.Name, 40, "language name");
        o.U16(uint16_t(L));
        // The length is in bytes, two per unit, so the four units of the example above give 8.
        o.U32(Checked32(Chars.size() * 2, "string data"));
        for (uint16_t c : Chars) {
            o.U16(c);
        }
    }
}

// Writes an image block (frame count, id, zipped flag) followed by one block per frame, whose
// header gives the stored size (0 when not deflated), the raw size, the bitmap header fields and
// then the stored bytes.
void WriteImage(Out& o, const Image& Img, bool BigEndian)
{
    o.U16(kTag);
    o.U16(3);
    o.U16(16);
    o.U16(uint16_t(Img.Frames.size()));
    o.U32(Img.Id);
    o.U32(Img.Zipped ? 1 : 0);
    for (const Frame& f : Img.Frames) {
        // A copy, so the swap and compression leave the caller's frame as it was.
        std::vector<uint8_t> Pixels = f.Pixels;
        if (f.BitsPix == 16 && BigEndian) {
            // Only 16-bit frames have their byte pairs swapped; 32-bit words stay little-endian in
            // either file order.
            for (size_t i = 0; i + 1 < Pixels.size(); i += 2) {
                std::swap(Pixels[i], Pixels[i + 1]);
            }
        }
        // The raw size written below is that of Pixels after any swap, which has the same length
        // as before it.
        std::vector<uint8_t> Stored = Img.Zipped ? Deflate(Pixels) : Pixels;
        o.U16(kTag);
        o.U32(Img.Zipped ? Checked32(Stored.size(), "compressed pixels") : 0);
        o.U32(Checked32(Pixels.size(), "pixel data"));
        o.U8(f.Flags);
        o.U8(f.BitsPix);
        o.U16(f.Width);
        o.U16(f.Height);
        o.U32(f.TransColor);
        o.U32(0);
        o.Bytes(Stored);
    }
}

// Writes the font block header (page count, id, whether any page is deflated, name), then for each
// page its metrics, column offsets and glyph bytes.
void WriteFont(Out& o, const Font& F, uint32_t FontId)
{
    bool AnyZipped = false;
    for (const FontPage& p : F.Pages) {
        // One deflated page is enough to set the font-level flag; each page still carries its own
        // bit in its type byte.
        AnyZipped = AnyZipped || p.Zipped;
    }
    o.U16(kTag);
    o.U16(4);
    o.U16(uint16_t(F.Pages.size()));
    o.U32(FontId);
    o.U16(AnyZipped ? 1 : 0);
    o.Text(F.Name, 40, "font name");
    for (const FontPage& p : F.Pages) {
        // LastChar below FirstChar is refused first, so the subtraction cannot wrap; FirstChar 32
        // and LastChar 126 need 96 offsets, one more than the 95 characters.
        if (p.LastChar < p.FirstChar || p.Offsets.size() != size_t(p.LastChar - p.FirstChar) + 2) {
            throw std::runtime_error("font page offsets do not match its character range");
        }
        // Data must be exactly CharHeight rows of BytesPerLine bytes, e.g. 16 rows of 10 bytes
        // make 160.
        if (p.Data.size() != size_t(p.BytesPerLine) * p.CharHeight) {
            throw std::runtime_error("font page data does not match its size");
        }
        o.U8(uint8_t(p.Type | (p.Zipped ? kFontCompressed : 0)));
        o.U8(p.Ascent);
        o.U8(p.Descent);
        o.U8(p.CharHeight);
        o.U8(p.PreSpace);
        o.U8(p.PostSpace);
        o.U8(p.LineHeight);
        o.U16(p.BytesPerLine);
        o.U16(p.FirstChar);
        o.U16(p.LastChar);
        o.U32(0);
        o.U32(0);
        o.U32(0);
        o.U16(uint16_t(p.Offsets.size()));
        for (uint16_t v : p.Offsets) {
            o.U16(v);
        }
        // Each page is deflated on its own, and its length field then gives the compressed size,
        // not the raw one.
        if (p.Zipped) {
            std::vector<uint8_t> Z = Deflate(p.Data);
            o.U32(Checked32(Z.size(), "compressed glyphs"));
            o.Bytes(Z);
        } else {
            o.U32(Checked32(p.Data.size(), "glyph data"));
            o.Bytes(p.Data);
        }
    }
}

}  // namespace

// Reads the first byte in memory of 0x0102: a big-endian host stores 0x01 there, a little-endian
// one 0x02.
bool HostIsBigEndian()
{
    const uint16_t v = 0x0102;
    uint8_t b;
    memcpy(&b, &v, 1);
    return b == 0x01;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& Data)
{
    // compressBound gives the largest output compress2 can produce, so the buffer is sized before
    // the call; Size comes back as the real length and the buffer is cut to it.
    uLongf Size = compressBound(uLong(Data.size()));
    std::vector<uint8_t> Out(Size);
    if (compress2(Out.data(), &Size, Data.data(), uLong(Data.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib could not compress the data");
    }
    Out.resize(Size);
    return Out;
}

std::vector<uint8_t> Serialize(const ResourceFile& File)
{
    // Both counts go into 16-bit fields below.
    if (File.Themes.size() > 0xFFFF || File.Languages.size() > 0xFFFF) {
        throw std::runtime_error("too many themes or languages");
    }
    Out o(File.BigEndian);
    o.U16(kTag);
    o.U16(0x0201);
    o.U16(uint16_t(File.Themes.size()));
    o.U32(File.HasStrings ? 1 : 0);
    o.U16(0x1234);
    if (File.HasStrings) {
        WriteStrings(o, File);
    }
    // Each theme block carries its index and is followed by its images, its fonts, an optional
    // colour block and an optional palette block, in that order.
    for (size_t t = 0; t < File.Themes.size(); t++) {
        const Theme& Th = File.Themes[t];
        o.U16(kTag);
        o.U16(6);
        o.U16(uint16_t(t));
        for (const Image& Img : Th.Images) {
            if (Img.Frames.size() > 0xFFFF) {
                throw std::runtime_error("too many frames");
            }
            WriteImage(o, Img, File.BigEndian);
        }
        for (size_t f = 0; f < Th.Fonts.size(); f++) {
            // Font ids restart at 32 in every theme and follow the fonts' order in Th.Fonts.
            WriteFont(o, Th.Fonts[f], uint32_t(32 + f));
        }
        if (!Th.Colors.empty()) {
            if (Th.Colors.size() > 0xFFFF) {
                throw std::runtime_error("too many colours");
            }
            o.U16(kTag);
            o.U16(5);
            o.U16(uint16_t(Th.Colors.size()));
            for (const Color& c : Th.Colors) {
                o.U32(c.Id);
                o.U32(c.Value);
            }
        }
        if (!Th.Palette.empty()) {
            // 768 bytes are 256 entries of three bytes, the size ReadTheme always builds.
            if (Th.Palette.size() != 768) {
                throw std::runtime_error("a palette has 768 bytes");
            }
            o.U16(kTag);
            o.U16(7);
            o.Bytes(Th.Palette);
        }
    }
    // Moving the buffer out avoids copying the whole file.
    return std::move(o.Result());
}

}  // namespace kxr

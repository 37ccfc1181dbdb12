// Resource files made in memory for the sequence fuzzer of the thing tree
// and the lifetime tests: strings in several languages, and themes with a
// font (a copy of the built-in system font), a bitmap and colours, loaded
// through a KexFile over the bytes.
#ifndef KEX_FUZZ_THINGS_KEXTHINGSFILES_H
#define KEX_FUZZ_THINGS_KEXTHINGSFILES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz/resources/KexFuzzUse.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexSysFonts.h"

namespace kexthings {

// Little-endian bytes of the records of a resource file.
struct FileBytes {
    std::vector<uint8_t> b;

    FileBytes& U8(uint32_t v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    FileBytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    FileBytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    FileBytes& Zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }

    FileBytes& Header(uint32_t Themes, bool Strings)
    {
        return U16(0xBEEF).U16(0x0201).U16(Themes).U32(Strings ? 1 : 0).U16(0x1234);
    }
    // Texts[language][id - FIRST_RES_SID]; an empty text has no entry.
    FileBytes& Strings(const std::vector<std::vector<std::u16string>>& Texts)
    {
        size_t Ids = 0;
        for (const auto& l : Texts) Ids = l.size() > Ids ? l.size() : Ids;
        U16(0xBEEF).U16(1).U16((uint32_t)Texts.size()).U16((uint32_t)Ids).Zeros(120);
        for (size_t L = 0; L < Texts.size(); L++) {
            std::vector<uint16_t> Chars;
            for (const std::u16string& t : Texts[L]) {
                for (char16_t c : t) Chars.push_back(uint16_t(c));
                Chars.push_back(0);
            }
            U16(0xBEEF).U16(2);
            std::string Name = "Language " + std::to_string(L);
            Name.resize(40, '\0');
            for (char c : Name) U8(uint8_t(c));
            U16(0).U32(uint32_t(Chars.size() * 2));
            for (uint16_t c : Chars) U16(c);
        }
        return *this;
    }
    FileBytes& Theme(uint32_t Index) { return U16(0xBEEF).U16(6).U16(Index); }
    // A font module of one page: a copy of the built-in system font.
    FileBytes& Font()
    {
        const KexFont& f = SysFont;
        U16(0xBEEF).U16(4).U16(1).U32(0).U16(0).Zeros(40);
        U8(f.Type).U8(f.Ascent).U8(f.Descent).U8(f.CharHeight).U8(f.PreSpace).U8(f.PostSpace);
        U8(f.LineHeight).U16(f.BytesPerLine).U16(f.FirstChar).U16(f.LastChar);
        U32(0).U32(0).U32(0);
        const uint32_t Offsets = uint32_t(f.LastChar - f.FirstChar + 2);
        U16(Offsets);
        for (uint32_t i = 0; i < Offsets; i++) U16(f.pOffsets[i]);
        const uint32_t Size = uint32_t(f.BytesPerLine) * f.CharHeight;
        U32(Size);
        b.insert(b.end(), f.pData, f.pData + Size);
        return *this;
    }
    // A 32-bit bitmap of one colour.
    FileBytes& Bitmap(uint32_t Id, uint16_t W, uint16_t H, uint32_t Colour)
    {
        U16(0xBEEF).U16(3).U16(16).U16(1).U32(Id).U32(0);
        U16(0xBEEF).U32(0).U32(uint32_t(W) * H * 4);
        U8(0).U8(32).U16(W).U16(H).U32(0).U32(0);
        for (uint32_t i = 0; i < uint32_t(W) * H; i++) U32(Colour);
        return *this;
    }
    FileBytes& Colours(const std::vector<std::pair<uint32_t, uint32_t>>& IdColour)
    {
        U16(0xBEEF).U16(5).U16(uint32_t(IdColour.size()));
        for (const auto& p : IdColour) U32(p.first).U32(p.second);
        return *this;
    }
};

// Loads the bytes as the resource file; true when the loader took them.
inline bool LoadFile(const std::vector<uint8_t>& Bytes, bool DelOldStrs)
{
    kexfuzz::MemoryFile File(Bytes.data(), Bytes.size());
    return KexResourceManager::LoadResourceFile(&File, DelOldStrs ? TRUE : FALSE) != FALSE;
}

// A file of strings only.
inline std::vector<uint8_t> StringFile(const std::vector<std::vector<std::u16string>>& Texts)
{
    FileBytes f;
    f.Header(0, true).Strings(Texts);
    return f.b;
}

// A file with strings and Themes themes, each with a font, a bitmap of id
// 64 and colours for the window client and the text.
inline std::vector<uint8_t> ThemeFile(const std::vector<std::vector<std::u16string>>& Texts,
                                      uint32_t Themes)
{
    FileBytes f;
    f.Header(Themes, true).Strings(Texts);
    for (uint32_t t = 0; t < Themes; t++) {
        f.Theme(t).Font().Bitmap(64, 12, 10, 0xFF000000u | (0x305070u * (t + 1)));
        f.Colours({{CID_CLIENT, 0xFFE0E0E0u - 0x101010u * t}, {CID_NORMAL_TEXT, 0xFF000040u + t}});
    }
    return f.b;
}

}  // namespace kexthings

#endif  // KEX_FUZZ_THINGS_KEXTHINGSFILES_H

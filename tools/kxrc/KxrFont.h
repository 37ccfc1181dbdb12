// Rendering font pages from TrueType/OpenType faces with FreeType.
#ifndef KEX_TOOLS_KXRC_KXRFONT_H
#define KEX_TOOLS_KXRC_KXRFONT_H

#include "tools/kxrc/KxrFormat.h"

#include <string>
#include <vector>

namespace kxr {

enum class GlyphType { Mono, Outline, Aa4 };

struct PageSpec {
    uint32_t  First = 0;
    uint32_t  Last = 0;
    GlyphType Type = GlyphType::Aa4;
};

struct FontSpec {
    std::string Name;
    std::string Source;
    uint32_t    PixelSize = 0;
    bool        Compress = false;
    std::vector<PageSpec> Pages;
};

// Renders every page. Glyph widths are FreeType's advances at the size
// (two more for outline pages); characters without a glyph are 0 wide.
// Throws std::runtime_error naming what is wrong.
Font RenderFont(const FontSpec& Spec);

}  // namespace kxr

#endif  // KEX_TOOLS_KXRC_KXRFONT_H

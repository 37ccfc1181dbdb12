// Turning an RGBA picture into a bitmap frame of the resource file.
#ifndef KEX_TOOLS_KXRC_KXRIMAGE_H
#define KEX_TOOLS_KXRC_KXRIMAGE_H

#include "tools/common/KexImageIo.h"
#include "tools/kxrc/KxrFormat.h"

namespace kxr {

enum class Encoding { Native, Rle, Alpha8 };
enum class Transparency { Opaque, Color, Alpha };

struct ImageOptions {
    Encoding     Enc = Encoding::Native;
    Transparency Trans = Transparency::Opaque;
    uint32_t     TransColor = 0xFFFF00FFu;  // with Transparency::Color
};

// The 32-bit pixel words of the picture under the options (not used for
// Alpha8).
std::vector<uint32_t> ToPixelWords(const kexhost::RgbaImage& Image, const ImageOptions& Options);

// Run-length stream (little-endian words) of W x H pixel words.
std::vector<uint8_t> RleEncode(const std::vector<uint32_t>& Pixels, uint32_t Width, uint32_t Height);

// A whole frame. Throws std::runtime_error naming what is wrong.
Frame EncodeFrame(const kexhost::RgbaImage& Image, const ImageOptions& Options);

}  // namespace kxr

#endif  // KEX_TOOLS_KXRC_KXRIMAGE_H

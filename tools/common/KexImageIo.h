// Host image helpers of the tools: PNG in and out (libpng), SVG rendered by
// rsvg-convert, SHA-256, and the decoding of a loaded bitmap into the pixels
// the renderer would put on the screen.
#ifndef KEX_TOOLS_COMMON_KEXIMAGEIO_H
#define KEX_TOOLS_COMMON_KEXIMAGEIO_H

#include <stdint.h>
#include <string>
#include <vector>

struct KexBitmap;

namespace kexhost {

// Straight (not premultiplied) RGBA, 4 bytes a pixel, rows top to bottom.
struct RgbaImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Rgba;
};

// Throws std::runtime_error with the file name and the reason.
RgbaImage ReadPng(const std::string& Path);
// Renders an SVG at exactly Width x Height with rsvg-convert.
RgbaImage RenderSvg(const std::string& Path, uint32_t Width, uint32_t Height);
// Writes 0xAARRGGBB words as an RGBA PNG.
void WritePng(const std::string& Path, uint32_t Width, uint32_t Height,
              const std::vector<uint32_t>& Argb);

std::string Sha256Hex(const uint8_t* pData, size_t Size);

// The bitmap's pixels as 0xAARRGGBB words, W x H, as stored: run-length
// streams expanded, 8-bit alpha maps as white with the map in the alpha byte.
// The bitmap must be well formed (the loader refuses others).
std::vector<uint32_t> DecodeBitmap(const KexBitmap& Map);
// What the renderer draws onto opaque black: transparent-colour pixels leave
// black, alpha pixels are blended, alpha maps are drawn in white.
std::vector<uint32_t> ComposeOnBlack(const KexBitmap& Map);

}  // namespace kexhost

#endif  // KEX_TOOLS_COMMON_KEXIMAGEIO_H

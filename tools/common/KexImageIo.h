// Host image helpers of the tools: PNG in and out (libpng), SVG rendered by
// rsvg-convert, SHA-256, and the decoding of a loaded bitmap into the pixels
// the renderer would put on the screen.
#ifndef KEX_TOOLS_COMMON_KEXIMAGEIO_H
#define KEX_TOOLS_COMMON_KEXIMAGEIO_H

#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <stdexcept>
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

// The most pixels an image may have, and the longest side, checked before a
// picture is decoded or rendered.
struct ImageLimits {
    uint64_t MaxPixels;
    uint32_t MaxSide;
};

// Throws std::runtime_error with the file name and the reason. With pLimits,
// a PNG whose header declares more is refused before it is decoded.
RgbaImage ReadPng(const std::string& Path, const ImageLimits* pLimits = nullptr);
// The same for a PNG held in memory; Name stands for it in errors.
RgbaImage ReadPngBytes(const std::string& Name, const std::vector<uint8_t>& Bytes,
                       const ImageLimits* pLimits = nullptr);
// Throws unless Width x Height lies within the limits; What names the image.
void CheckImageSize(const std::string& What, uint64_t Width, uint64_t Height,
                    const ImageLimits& Limits);

// The renderer of an SVG took longer than it was given.
struct RenderTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Renders an SVG at exactly Width x Height with rsvg-convert, which gets
// TimeoutMs milliseconds (0: no limit) before it is stopped and the SVG
// refused. No named temporary file is made: the renderer writes into
// anonymous files, and it is killed with kxrc should kxrc itself end.
RgbaImage RenderSvg(const std::string& Path, uint32_t Width, uint32_t Height,
                    uint32_t TimeoutMs = 30000);
// Writes 0xAARRGGBB words as an RGBA PNG.
void WritePng(const std::string& Path, uint32_t Width, uint32_t Height,
              const std::vector<uint32_t>& Argb);
// Writes an RGBA PNG to an open file one row at a time: Row(y, pRow) fills
// row y with Width 0xAARRGGBB words. Memory is one row, whatever the size.
// Width and Height must be at least 1. Name stands for the file in errors.
void WritePngRows(FILE* pFile, const std::string& Name, uint32_t Width, uint32_t Height,
                  const std::function<void(uint32_t y, uint32_t* pRow)>& Row);

// SHA-256 of data given in pieces.
class Sha256 {
public:
    Sha256();
    void Add(const uint8_t* pData, size_t Size);
    // The digest in hex; the object is spent after it.
    std::string Hex();

private:
    uint32_t mH[8];
    uint8_t mBlock[64];
    size_t mFill = 0;
    uint64_t mTotal = 0;
};
std::string Sha256Hex(const uint8_t* pData, size_t Size);

// The pixels of a well-formed bitmap (the loader refuses others) as stored,
// row after row: run-length streams expanded, 8-bit alpha maps as white with
// the map in the alpha byte.
class BitmapRows {
public:
    explicit BitmapRows(const KexBitmap& Map);
    // The next row, Width 0xAARRGGBB words (valid until the next call).
    const uint32_t* Next();

private:
    const KexBitmap& mMap;
    std::vector<uint32_t> mRow;
    size_t mWord = 0;  // run-length streams: the next control word
    uint32_t mY = 0;
};
// What the renderer draws onto opaque black for one stored pixel:
// transparent-colour pixels leave black, alpha pixels are blended, alpha maps
// are drawn in white.
uint32_t OnBlack(const KexBitmap& Map, uint32_t Pixel);

// The whole bitmap, W x H words, through BitmapRows and OnBlack.
std::vector<uint32_t> DecodeBitmap(const KexBitmap& Map);
std::vector<uint32_t> ComposeOnBlack(const KexBitmap& Map);

}  // namespace kexhost

#endif  // KEX_TOOLS_COMMON_KEXIMAGEIO_H

// Pixel encodings: native 32-bit words, run-length 32-bit, 8-bit alpha map.
#include "tools/kxrc/KxrImage.h"

#include "screendrv/KexBitmap.h"

#include <stdexcept>

namespace kxr {

namespace {

const uint32_t kMaxRepeat = KEX_RLE_MAX_REPEAT;
// Literal packets hold the count minus one under KEX_RLE_COUNT_MASK, so this many pixels is the
// most one literal packet can carry.
const uint32_t kMaxLiteral = KEX_RLE_COUNT_MASK + 1;  // 32768

void PutWord(std::vector<uint8_t>& Out, uint32_t v)
{
    Out.push_back(uint8_t(v));
    Out.push_back(uint8_t(v >> 8));
    Out.push_back(uint8_t(v >> 16));
    Out.push_back(uint8_t(v >> 24));
}

}  // namespace

// Each RGBA quad becomes one word with alpha in the top byte, then red, green and blue.
std::vector<uint32_t> ToPixelWords(const kexhost::RgbaImage& Image, const ImageOptions& Options)
{
    const size_t Count = size_t(Image.Width) * Image.Height;
    std::vector<uint32_t> Out(Count);
    for (size_t i = 0; i < Count; i++) {
        const uint8_t* p = &Image.Rgba[i * 4];
        const uint32_t a = p[3];
        const uint32_t Rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        switch (Options.Trans) {
            case Transparency::Opaque: {
                // Partly transparent pixels are blended onto black.
                uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
                Out[i] = 0xFF000000u | r << 16 | g << 8 | b;
                break;
            }
            case Transparency::Color:
                // Mostly transparent pixels, and pixels painted in the key
                // colour, become the key colour: they are not drawn.
                Out[i] = a < 128 ? Options.TransColor : (0xFF000000u | Rgb);
                break;
            case Transparency::Alpha:
                // Fully clear pixels all become 0 whatever their colour; any other alpha is kept
                // as it is.
                Out[i] = a == 0 ? 0 : (a << 24 | Rgb);
                break;
        }
    }
    return Out;
}

// Rows are encoded one at a time, so no packet crosses a row end; run packets hold count minus one
// then the word, literal packets KEX_RLE_LITERAL with count minus one, then the words. The row A A
// A A B C D D D gives 3,A; LITERAL|1,B,C; 2,D.
std::vector<uint8_t> RleEncode(const std::vector<uint32_t>& Pixels, uint32_t Width, uint32_t Height)
{
    std::vector<uint8_t> Out;
    for (uint32_t y = 0; y < Height; y++) {
        const uint32_t* Row = &Pixels[size_t(y) * Width];
        uint32_t x = 0;
        while (x < Width) {
            uint32_t Run = 1;
            while (x + Run < Width && Run < kMaxRepeat && Row[x + Run] == Row[x]) {
                Run++;
            }
            // A run packet always costs two words, so only runs of three or more are stored as
            // runs; shorter ones go into literals.
            if (Run >= 3) {
                PutWord(Out, Run - 1);
                PutWord(Out, Row[x]);
                x += Run;
                continue;
            }
            // A literal run up to the next stretch of three equal pixels.
            uint32_t End = x;
            // A literal stops before a stretch of three equal pixels, at the row end, or at
            // kMaxLiteral pixels so that its count minus one fits the mask.
            while (End < Width && End - x < kMaxLiteral) {
                if (End + 2 < Width && Row[End] == Row[End + 1] && Row[End] == Row[End + 2]) {
                    break;
                }
                End++;
            }
            PutWord(Out, KEX_RLE_LITERAL | (End - x - 1));
            for (uint32_t i = x; i < End; i++) {
                PutWord(Out, Row[i]);
            }
            x = End;
        }
    }
    return Out;
}

Frame EncodeFrame(const kexhost::RgbaImage& Image, const ImageOptions& Options)
{
    // Width and height go into 16-bit fields of the frame.
    if (Image.Width < 1 || Image.Height < 1 || Image.Width > 0xFFFF || Image.Height > 0xFFFF) {
        throw std::runtime_error("image size must be 1 to 65535 pixels each way");
    }
    Frame f;
    f.Width = uint16_t(Image.Width);
    f.Height = uint16_t(Image.Height);
    const size_t Count = size_t(Image.Width) * Image.Height;

    if (Options.Enc == Encoding::Alpha8) {
        f.Flags = BITMAP_ALPHA;
        f.BitsPix = 8;
        bool Opaque = true;
        for (size_t i = 0; i < Count; i++) {
            // The picture counts as opaque only when every alpha is 255.
            Opaque = Opaque && Image.Rgba[i * 4 + 3] == 255;
        }
        f.Pixels.resize(Count);
        for (size_t i = 0; i < Count; i++) {
            const uint8_t* p = &Image.Rgba[i * 4];
            // For an opaque picture the map is its brightness, weighted 299/587/114 and rounded,
            // so pure red (255,0,0) gives (76245 + 500) / 1000 = 76; otherwise the alpha is copied
            // and the colour ignored.
            f.Pixels[i] = Opaque ? uint8_t((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000) : p[3];
        }
        return f;
    }

    std::vector<uint32_t> Words = ToPixelWords(Image, Options);
    f.BitsPix = 32;
    f.Flags = Options.Trans == Transparency::Color ? BITMAP_TRANSPARENT
            : Options.Trans == Transparency::Alpha ? BITMAP_ALPHA : 0;
    f.TransColor = Options.Trans == Transparency::Color ? Options.TransColor : 0;
    if (Options.Enc == Encoding::Rle) {
        // The RLE flag is added on top of whichever transparency flag was set.
        f.Flags |= BITMAP_RLE;
        f.Pixels = RleEncode(Words, Image.Width, Image.Height);
    } else {
        for (uint32_t w : Words) {
            // Native frames store every word little-endian, four bytes per pixel.
            PutWord(f.Pixels, w);
        }
    }
    return f;
}

}  // namespace kxr

// PNG, SVG, SHA-256 and bitmap decoding for the host tools.
#include "tools/common/KexImageIo.h"

#include "screendrv/KexBitmap.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

extern char** environ;

namespace kexhost {

RgbaImage ReadPng(const std::string& Path)
{
    png_image Image;
    memset(&Image, 0, sizeof(Image));
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Image, Path.c_str())) {
        throw std::runtime_error(Path + ": not a readable PNG (" + Image.message + ")");
    }
    Image.format = PNG_FORMAT_RGBA;
    RgbaImage Out;
    Out.Width = Image.width;
    Out.Height = Image.height;
    Out.Rgba.resize(size_t(PNG_IMAGE_SIZE(Image)));
    if (!png_image_finish_read(&Image, nullptr, Out.Rgba.data(), 0, nullptr)) {
        std::string Message = Image.message;
        png_image_free(&Image);
        throw std::runtime_error(Path + ": PNG cannot be decoded (" + Message + ")");
    }
    return Out;
}

void WritePng(const std::string& Path, uint32_t Width, uint32_t Height,
              const std::vector<uint32_t>& Argb)
{
    std::vector<uint8_t> Rgba(size_t(Width) * Height * 4);
    for (size_t i = 0; i < size_t(Width) * Height; i++) {
        Rgba[i * 4 + 0] = uint8_t(Argb[i] >> 16);
        Rgba[i * 4 + 1] = uint8_t(Argb[i] >> 8);
        Rgba[i * 4 + 2] = uint8_t(Argb[i]);
        Rgba[i * 4 + 3] = uint8_t(Argb[i] >> 24);
    }
    png_image Image;
    memset(&Image, 0, sizeof(Image));
    Image.version = PNG_IMAGE_VERSION;
    Image.width = Width;
    Image.height = Height;
    Image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&Image, Path.c_str(), 0, Rgba.data(), 0, nullptr)) {
        throw std::runtime_error(Path + ": cannot write the PNG (" + Image.message + ")");
    }
}

RgbaImage RenderSvg(const std::string& Path, uint32_t Width, uint32_t Height)
{
    const char* pTmpDir = getenv("TMPDIR");
    std::string Template = std::string(pTmpDir && *pTmpDir ? pTmpDir : "/tmp") + "/kxrc-XXXXXX.png";
    std::vector<char> Name(Template.begin(), Template.end());
    Name.push_back(0);
    int Fd = mkstemps(Name.data(), 4);
    if (Fd < 0) {
        throw std::runtime_error(Path + ": no temporary file for rendering the SVG");
    }
    close(Fd);
    const std::string Out(Name.data());
    // The renderer's own messages go to a file and into our error text, so
    // that they come after the caller's line, not before it.
    const std::string Messages = Out + ".err";
    const std::string W = std::to_string(Width), H = std::to_string(Height);
    // An argument vector, no shell: file names are passed as they are.
    const char* Argv[] = {"rsvg-convert", "-w", W.c_str(), "-h", H.c_str(), "-f", "png",
                          "-o", Out.c_str(), "--", Path.c_str(), nullptr};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 2, Messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t Child;
    int Status = 0;
    int Err = posix_spawnp(&Child, "rsvg-convert", &Actions, nullptr,
                           const_cast<char* const*>(Argv), environ);
    posix_spawn_file_actions_destroy(&Actions);
    const bool Failed = Err != 0 || waitpid(Child, &Status, 0) < 0 || !WIFEXITED(Status) ||
                        WEXITSTATUS(Status) != 0;
    std::string Said;
    if (FILE* f = fopen(Messages.c_str(), "r")) {
        char Buf[512];
        size_t n = fread(Buf, 1, sizeof(Buf) - 1, f);
        fclose(f);
        Said.assign(Buf, n);
        while (!Said.empty() && (Said.back() == '\n' || Said.back() == '\r' || Said.back() == ' ')) {
            Said.pop_back();
        }
        for (char& c : Said) {
            if (c == '\n') c = ' ';
        }
    }
    unlink(Messages.c_str());
    if (Failed) {
        unlink(Out.c_str());
        throw std::runtime_error(Path + ": rsvg-convert could not render the SVG" +
                                 std::string(Err ? " (rsvg-convert not found)" : "") +
                                 (Said.empty() ? std::string() : " (it said: " + Said + ")"));
    }
    RgbaImage Image;
    try {
        Image = ReadPng(Out);
    } catch (...) {
        unlink(Out.c_str());
        throw;
    }
    unlink(Out.c_str());
    if (Image.Width != Width || Image.Height != Height) {
        throw std::runtime_error(Path + ": rsvg-convert gave " + std::to_string(Image.Width) + "x" +
                                 std::to_string(Image.Height) + " instead of " + W + "x" + H);
    }
    return Image;
}

// ---------------------------------------------------------------------------
// SHA-256 (FIPS 180-4).

namespace {

const uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Block(uint32_t H[8], const uint8_t* p)
{
    uint32_t W[64];
    for (int i = 0; i < 16; i++) {
        W[i] = uint32_t(p[i * 4]) << 24 | uint32_t(p[i * 4 + 1]) << 16 |
               uint32_t(p[i * 4 + 2]) << 8 | p[i * 4 + 3];
    }
    for (int i = 16; i < 64; i++) {
        uint32_t s0 = Rotr(W[i - 15], 7) ^ Rotr(W[i - 15], 18) ^ (W[i - 15] >> 3);
        uint32_t s1 = Rotr(W[i - 2], 17) ^ Rotr(W[i - 2], 19) ^ (W[i - 2] >> 10);
        W[i] = W[i - 16] + s0 + W[i - 7] + s1;
    }
    uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4], f = H[5], g = H[6], h = H[7];
    for (int i = 0; i < 64; i++) {
        uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + W[i];
        uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    H[0] += a; H[1] += b; H[2] += c; H[3] += d; H[4] += e; H[5] += f; H[6] += g; H[7] += h;
}

}  // namespace

std::string Sha256Hex(const uint8_t* pData, size_t Size)
{
    uint32_t H[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    size_t Full = Size / 64 * 64;
    for (size_t i = 0; i < Full; i += 64) {
        Block(H, pData + i);
    }
    uint8_t Tail[128] = {};
    size_t Rest = Size - Full;
    if (Rest) {
        memcpy(Tail, pData + Full, Rest);
    }
    Tail[Rest] = 0x80;
    size_t TailLen = Rest + 1 + 8 <= 64 ? 64 : 128;
    uint64_t Bits = uint64_t(Size) * 8;
    for (int i = 0; i < 8; i++) {
        Tail[TailLen - 1 - i] = uint8_t(Bits >> (8 * i));
    }
    for (size_t i = 0; i < TailLen; i += 64) {
        Block(H, Tail + i);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string Out;
    for (uint32_t v : H) {
        for (int s = 28; s >= 0; s -= 4) {
            Out.push_back(kHex[(v >> s) & 15]);
        }
    }
    return Out;
}

// ---------------------------------------------------------------------------
// Bitmaps

std::vector<uint32_t> DecodeBitmap(const KexBitmap& Map)
{
    const size_t Count = size_t(Map.Width) * Map.Height;
    std::vector<uint32_t> Out(Count, 0);
    const uint8_t* p = Map.pStart;
    if (Count == 0) {
        return Out;
    }
    if (Map.Flags & BITMAP_RLE) {
        size_t Pos = 0, Word = 0;
        auto Next = [&]() { uint32_t v; memcpy(&v, p + Word * 4, 4); Word++; return v; };
        for (uint32_t Row = 0; Row < Map.Height; Row++) {
            uint32_t x = 0;
            while (x < Map.Width) {
                uint32_t C = Next();
                if (C & KEX_RLE_LITERAL) {
                    uint32_t N = (C & KEX_RLE_COUNT_MASK) + 1;
                    for (uint32_t i = 0; i < N; i++) {
                        Out[Pos++] = Next();
                    }
                    x += N;
                } else {
                    uint32_t N = C + 1, P = Next();
                    for (uint32_t i = 0; i < N; i++) {
                        Out[Pos++] = P;
                    }
                    x += N;
                }
            }
        }
    } else if ((Map.Flags & BITMAP_ALPHA) && Map.BitsPix == 8) {
        for (size_t i = 0; i < Count; i++) {
            Out[i] = uint32_t(p[i]) << 24 | 0x00FFFFFFu;
        }
    } else {
        memcpy(Out.data(), p, Count * 4);
    }
    return Out;
}

static uint32_t TrueAlias(uint32_t Under, uint32_t Over, uint32_t Alpha)
{
    if (Over == 0 || Alpha == 0) {
        return Under;
    }
    if (Alpha == 255) {
        return Over;
    }
    uint32_t Out = Under & 0xFF000000u;
    for (int Shift = 0; Shift <= 16; Shift += 8) {
        uint32_t u = (Under >> Shift) & 0xFF, o = (Over >> Shift) & 0xFF;
        Out |= ((u * (256 - Alpha) + o * Alpha) >> 8) << Shift;
    }
    return Out;
}

std::vector<uint32_t> ComposeOnBlack(const KexBitmap& Map)
{
    const uint32_t Black = 0xFF000000u;
    std::vector<uint32_t> Px = DecodeBitmap(Map);
    const bool AlphaMap = (Map.Flags & BITMAP_ALPHA) && Map.BitsPix == 8 && !(Map.Flags & BITMAP_RLE);
    for (uint32_t& P : Px) {
        if (AlphaMap) {
            P = TrueAlias(Black, 0xFFFFFFFFu, P >> 24);
        } else if (Map.Flags & BITMAP_TRANSPARENT) {
            P = P == Map.TransColor ? Black : P;
        } else if (Map.Flags & BITMAP_ALPHA) {
            P = TrueAlias(Black, P, P >> 24);
        }
    }
    return Px;
}

}  // namespace kexhost

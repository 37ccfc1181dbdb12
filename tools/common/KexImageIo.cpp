// PNG, SVG, SHA-256 and bitmap decoding for the host tools.
#include "tools/common/KexImageIo.h"

#include "screendrv/KexBitmap.h"

#include <errno.h>
#include <png.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace kexhost {

// The || stops at the first side over MaxSide, so the product is formed only when both sides fit
// in 32 bits and it cannot overflow 64. For example, 5000x5000 with MaxSide 4096 is refused on its
// side before the pixel count is checked.
void CheckImageSize(const std::string& What, uint64_t Width, uint64_t Height, const ImageLimits& Limits)
{
    if (Width > Limits.MaxSide || Height > Limits.MaxSide || Width * Height > Limits.MaxPixels) {
        throw std::runtime_error(What + " is " + std::to_string(Width) + "x" + std::to_string(Height) +
                                 " pixels; an image may have at most " + std::to_string(Limits.MaxPixels) +
                                 " pixels and " + std::to_string(Limits.MaxSide) + " on a side");
    }
}

namespace {

// Finishes reading a PNG whose header is in Image; checks the declared size
// first, so that nothing is allocated for a size that is refused.
RgbaImage FinishPng(const std::string& Name, png_image& Image, const ImageLimits* pLimits)
{
    // On refusal, libpng's read state is released here because the caller never sees Image again.
    if (pLimits) {
        try {
            CheckImageSize(Name + ": the PNG", Image.width, Image.height, *pLimits);
        } catch (...) {
            png_image_free(&Image);
            throw;
        }
    }
    // Asking for RGBA makes libpng convert any colour type to 4 bytes a pixel, so PNG_IMAGE_SIZE
    // is width*height*4; for example, 24x16 gives 1536 bytes.
    Image.format = PNG_FORMAT_RGBA;
    RgbaImage Out;
    Out.Width = Image.width;
    Out.Height = Image.height;
    Out.Rgba.resize(size_t(PNG_IMAGE_SIZE(Image)));
    // A row stride of 0 means packed rows; there is no background colour, because RGBA keeps the
    // alpha.
    if (!png_image_finish_read(&Image, nullptr, Out.Rgba.data(), 0, nullptr)) {
        // The message is copied out before the image state is released.
        std::string Message = Image.message;
        png_image_free(&Image);
        throw std::runtime_error(Name + ": PNG cannot be decoded (" + Message + ")");
    }
    return Out;
}

}  // namespace

RgbaImage ReadPng(const std::string& Path, const ImageLimits* pLimits)
{
    png_image Image;
    // The simplified libpng API needs a zeroed png_image with its version set before begin_read;
    // on failure the reason is in Image.message.
    memset(&Image, 0, sizeof(Image));
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Image, Path.c_str())) {
        throw std::runtime_error(Path + ": not a readable PNG (" + Image.message + ")");
    }
    return FinishPng(Path, Image, pLimits);
}

RgbaImage ReadPngBytes(const std::string& Name, const std::vector<uint8_t>& Bytes, const ImageLimits* pLimits)
{
    png_image Image;
    memset(&Image, 0, sizeof(Image));
    Image.version = PNG_IMAGE_VERSION;
    // Empty input is refused without asking libpng and is reported as "no data".
    if (Bytes.empty() || !png_image_begin_read_from_memory(&Image, Bytes.data(), Bytes.size())) {
        throw std::runtime_error(Name + ": not a readable PNG (" +
                                 (Bytes.empty() ? std::string("no data") : std::string(Image.message)) + ")");
    }
    return FinishPng(Name, Image, pLimits);
}

// Argb must hold at least Width*Height words. Each 0xAARRGGBB word is split into R, G, B, A bytes;
// for example, 0xFF3366CC becomes 33 66 CC FF.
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
    // A stride of 0 means the rows are packed, as Rgba is built above.
    if (!png_image_write_to_file(&Image, Path.c_str(), 0, Rgba.data(), 0, nullptr)) {
        throw std::runtime_error(Path + ": cannot write the PNG (" + Image.message + ")");
    }
}

namespace {

// Lives on the caller's stack; PngError reaches it through libpng's error pointer to store the
// message.
struct PngWriteState {
    png_structp pPng = nullptr;
    png_infop pInfo = nullptr;
    char Message[128] = {};
};

// Never returns: it stores the message and then jumps back to the setjmp in WriteRows.
void PngError(png_structp pPng, png_const_charp pMessage)
{
    PngWriteState* pState = static_cast<PngWriteState*>(png_get_error_ptr(pPng));
    snprintf(pState->Message, sizeof(pState->Message), "%s", pMessage);
    png_longjmp(pPng, 1);
}

// Warnings are ignored, so only errors stop a write.
void PngWarning(png_structp, png_const_charp) {}

// The libpng calls of one write, between setjmp and the end: only libpng's
// own state and plain buffers live here, so that a longjmp skips nothing
// that needs destroying. False with State.Message on failure.
bool WriteRows(PngWriteState& State, FILE* pFile, uint32_t Width, uint32_t Height,
               const std::function<void(uint32_t, uint32_t*)>& Row, uint32_t* pArgb, uint8_t* pRgba)
{
    // setjmp returns nonzero when PngError jumps back, so control resumes here with the write
    // abandoned.
    if (setjmp(png_jmpbuf(State.pPng))) {
        return false;
    }
    png_init_io(State.pPng, pFile);
    png_set_IHDR(State.pPng, State.pInfo, Width, Height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(State.pPng, State.pInfo);
    // For each row, the callback fills pArgb, the words are reordered into RGBA bytes in pRgba,
    // and the row is written, so memory stays at one row whatever Height is.
    for (uint32_t y = 0; y < Height; y++) {
        Row(y, pArgb);
        for (uint32_t x = 0; x < Width; x++) {
            pRgba[x * 4 + 0] = uint8_t(pArgb[x] >> 16);
            pRgba[x * 4 + 1] = uint8_t(pArgb[x] >> 8);
            pRgba[x * 4 + 2] = uint8_t(pArgb[x]);
            pRgba[x * 4 + 3] = uint8_t(pArgb[x] >> 24);
        }
        png_write_row(State.pPng, pRgba);
    }
    png_write_end(State.pPng, State.pInfo);
    return true;
}

}  // namespace

void WritePngRows(FILE* pFile, const std::string& Name, uint32_t Width, uint32_t Height,
                  const std::function<void(uint32_t y, uint32_t* pRow)>& Row)
{
    // A zero side is refused before any libpng state is created.
    if (Width == 0 || Height == 0) {
        throw std::runtime_error(Name + ": a PNG cannot have " + std::to_string(Width) + "x" +
                                 std::to_string(Height) + " pixels");
    }
    // The row buffers are made here, outside WriteRows, so that a longjmp inside it skips no
    // vector destructor.
    std::vector<uint32_t> Argb(Width);
    std::vector<uint8_t> Rgba(size_t(Width) * 4);
    PngWriteState State;
    State.pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &State, PngError, PngWarning);
    // If either create fails, Ok stays false and Message stays empty, so errno is reported
    // instead.
    State.pInfo = State.pPng ? png_create_info_struct(State.pPng) : nullptr;
    const bool Ok = State.pInfo && WriteRows(State, pFile, Width, Height, Row, Argb.data(), Rgba.data());
    // The write state is destroyed on every path, success or failure, before any throw.
    png_destroy_write_struct(&State.pPng, &State.pInfo);
    // stdio buffers what libpng writes, so a full disk may show only at fflush or in ferror.
    if (!Ok || fflush(pFile) != 0 || ferror(pFile)) {
        throw std::runtime_error(Name + ": cannot write the PNG" +
                                 (State.Message[0] ? std::string(" (") + State.Message + ")"
                                                   : std::string(" (") + strerror(errno) + ")"));
    }
}

namespace {

// An anonymous file: it has no name, so nothing is left behind whatever
// way the program ends.
int AnonymousFile(const char* pWhat)
{
    // This is a Linux-only call. With MFD_CLOEXEC the originals close at exec, and only the copies
    // that dup2 puts on descriptors 1 and 2 reach the renderer.
    const int Fd = memfd_create(pWhat, MFD_CLOEXEC);
    if (Fd < 0) {
        throw std::runtime_error(std::string("cannot make a file in memory: ") + strerror(errno));
    }
    return Fd;
}

std::vector<uint8_t> ReadWhole(int Fd)
{
    std::vector<uint8_t> Out;
    // Parent and child share the file offset, which the child's writes leave at the end, so it is
    // rewound first; if the rewind fails, the result is empty.
    if (lseek(Fd, 0, SEEK_SET) != 0) {
        return Out;
    }
    uint8_t Buf[65536];
    for (;;) {
        // A read error is treated like the end of the file.
        const ssize_t n = read(Fd, Buf, sizeof(Buf));
        if (n <= 0) {
            break;
        }
        Out.insert(Out.end(), Buf, Buf + n);
    }
    return Out;
}

// The clock is monotonic, so changes to the wall clock do not move the deadline.
int64_t NowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Closes its descriptor on every way out of RenderSvg, throws included.
struct FdCloser {
    int Fd;
    ~FdCloser() { close(Fd); }
};

}  // namespace

RgbaImage RenderSvg(const std::string& Path, uint32_t Width, uint32_t Height, uint32_t TimeoutMs)
{
    // The PNG comes on the renderer's standard output and its messages on
    // its error output, both into anonymous files; they come after the
    // caller's line, not before it.
    const int Out = AnonymousFile("kxrc-svg-png");
    FdCloser CloseOut{Out};
    const int Said = AnonymousFile("kxrc-svg-messages");
    FdCloser CloseSaid{Said};
    const std::string W = std::to_string(Width), H = std::to_string(Height);
    // An argument vector, no shell: file names are passed as they are.
    const char* Argv[] = {"rsvg-convert", "-w", W.c_str(), "-h", H.c_str(), "-f", "png", "--", Path.c_str(),
                          nullptr};
    // The pid is taken before fork so the child can tell whether its parent died before prctl took
    // effect.
    const pid_t Parent = getpid();
    const pid_t Child = fork();
    if (Child < 0) {
        throw std::runtime_error(Path + ": cannot start rsvg-convert: " + strerror(errno));
    }
    if (Child == 0) {
        // The renderer ends with its parent, however the parent ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent is already gone, getppid no longer matches and the child exits with 126
        // without running anything.
        if (getppid() != Parent || dup2(Out, 1) < 0 || dup2(Said, 2) < 0) {
            _exit(126);
        }
        // execvp searches PATH; if it returns, the exit code 127 is later reported as the renderer
        // not being found.
        execvp(Argv[0], const_cast<char* const*>(Argv));
        _exit(127);
    }
    int Status = 0;
    bool TimedOut = false;
    const int64_t Deadline = NowMs() + TimeoutMs;
    for (int64_t Wait = 1;;) {
        // With no timeout the wait blocks; otherwise WNOHANG returns 0 while the child runs.
        const pid_t Done = waitpid(Child, &Status, TimeoutMs ? WNOHANG : 0);
        // Any error other than an interrupted call, such as having no such child, ends the wait.
        if (Done == Child || (Done < 0 && errno != EINTR)) {
            break;
        }
        if (TimeoutMs && NowMs() >= Deadline) {
            kill(Child, SIGKILL);
            // The killed child is reaped, retrying on EINTR, so no zombie is left.
            while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
            }
            TimedOut = true;
            break;
        }
        // The naps grow 1, 2, 4, 8, 16, then 20 ms, and stay at 20.
        const timespec Nap = {0, long(Wait) * 1000000L};
        nanosleep(&Nap, nullptr);
        Wait = Wait < 20 ? Wait * 2 : 20;
    }
    if (TimedOut) {
        char Limit[32];
        // For example, 30000 prints "30 s" and 1500 prints "1.5 s".
        snprintf(Limit, sizeof(Limit), "%g s", TimeoutMs / 1000.0);
        throw RenderTimeout(Path + ": rsvg-convert did not finish rendering within " + Limit +
                            " and was stopped");
    }
    const std::vector<uint8_t> SaidBytes = ReadWhole(Said);
    // At most 511 bytes of the renderer's messages are kept; trailing newlines and spaces are
    // trimmed, and inner newlines become spaces, so the text fits on one error line.
    std::string Text(SaidBytes.begin(), SaidBytes.begin() + std::min<size_t>(SaidBytes.size(), 511));
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' ')) {
        Text.pop_back();
    }
    for (char& c : Text) {
        if (c == '\n') c = ' ';
    }
    // 127 also comes from the child's own _exit after a failed execvp.
    const bool NotFound = WIFEXITED(Status) && WEXITSTATUS(Status) == 127;
    // A child ended by a signal is not WIFEXITED, so it is refused here too.
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        throw std::runtime_error(Path + ": rsvg-convert could not render the SVG" +
                                 std::string(NotFound ? " (rsvg-convert not found)" : "") +
                                 (Text.empty() ? std::string() : " (it said: " + Text + ")"));
    }
    // An empty output is refused as "no data" by ReadPngBytes; no limits are applied, because the
    // size was fixed by the request.
    RgbaImage Image = ReadPngBytes(Path + ": rsvg-convert's output", ReadWhole(Out));
    // The size is checked because the caller asked for exactly Width x Height.
    if (Image.Width != Width || Image.Height != Height) {
        throw std::runtime_error(Path + ": rsvg-convert gave " + std::to_string(Image.Width) + "x" +
                                 std::to_string(Image.Height) + " instead of " + W + "x" + H);
    }
    return Image;
}

// ---------------------------------------------------------------------------
// SHA-256 (FIPS 180-4).

namespace {

// The round constants, indexed by round number in Block.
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

// Every call here uses n from 2 to 25, so the shift by 32-n stays below 32.
uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Compresses one 64-byte chunk: it reads 16 big-endian words, extends them to 64, runs 64 rounds,
// and adds the result into H.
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

// Starts from the standard initial hash words; mFill and mTotal start at 0.
Sha256::Sha256() : mH{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{
}

// Bytes gather in mBlock, and each time it fills, the 64 bytes are compressed and mFill resets.
// For example, 100 bytes into an empty block compress 64 and leave 36 waiting. mTotal counts every
// byte for the length field.
void Sha256::Add(const uint8_t* pData, size_t Size)
{
    mTotal += Size;
    while (Size) {
        const size_t Part = std::min(Size, sizeof(mBlock) - mFill);
        memcpy(mBlock + mFill, pData, Part);
        mFill += Part;
        pData += Part;
        Size -= Part;
        if (mFill == sizeof(mBlock)) {
            Block(mH, mBlock);
            mFill = 0;
        }
    }
}

// Bits is taken before padding because the padding's own Add calls raise mTotal. Then 0x80 and
// zeros follow until 56 bytes sit in the block, possibly wrapping into a new block, and the 8-byte
// big-endian length fills it to 64 and compresses it. For example, empty input gives 0x80, 55
// zeros and 8 length bytes.
std::string Sha256::Hex()
{
    const uint64_t Bits = mTotal * 8;
    const uint8_t One = 0x80, Zero = 0;
    Add(&One, 1);
    while (mFill != 56) {
        Add(&Zero, 1);
    }
    uint8_t Length[8];
    for (int i = 0; i < 8; i++) {
        Length[7 - i] = uint8_t(Bits >> (8 * i));
    }
    Add(Length, 8);
    static const char kHex[] = "0123456789abcdef";
    std::string Out;
    for (uint32_t v : mH) {
        // High nibble first gives 8 hex digits a word, 64 in all.
        for (int s = 28; s >= 0; s -= 4) {
            Out.push_back(kHex[(v >> s) & 15]);
        }
    }
    return Out;
}

// Hashes one buffer in a single call.
std::string Sha256Hex(const uint8_t* pData, size_t Size)
{
    Sha256 Hash;
    Hash.Add(pData, Size);
    return Hash.Hex();
}

// ---------------------------------------------------------------------------
// Bitmaps

BitmapRows::BitmapRows(const KexBitmap& Map) : mMap(Map), mRow(Map.Width) {}

// A run-length stream runs on across rows through mWord, and mY is not used for it. A control word
// with the literal flag is followed by count+1 pixel words; otherwise the one following word
// repeats count+1 times, so a count of 3 gives 4 pixels. An 8-bit alpha map has one byte a pixel,
// which goes into the alpha byte over white, so 0x80 becomes 0x80FFFFFF. Anything else is 4 bytes
// a pixel as stored. memcpy reads words whatever their alignment.
const uint32_t* BitmapRows::Next()
{
    const uint8_t* p = mMap.pStart;
    const uint32_t W = mMap.Width;
    if (mMap.Flags & BITMAP_RLE) {
        auto Word = [&]() { uint32_t v; memcpy(&v, p + mWord * 4, 4); mWord++; return v; };
        for (uint32_t x = 0; x < W;) {
            const uint32_t C = Word();
            if (C & KEX_RLE_LITERAL) {
                for (uint32_t n = (C & KEX_RLE_COUNT_MASK) + 1; n; n--) {
                    mRow[x++] = Word();
                }
            } else {
                const uint32_t P = Word();
                for (uint32_t n = C + 1; n; n--) {
                    mRow[x++] = P;
                }
            }
        }
    } else if ((mMap.Flags & BITMAP_ALPHA) && mMap.BitsPix == 8) {
        for (uint32_t x = 0; x < W; x++) {
            mRow[x] = uint32_t(p[size_t(mY) * W + x]) << 24 | 0x00FFFFFFu;
        }
    } else if (W) {
        memcpy(mRow.data(), p + size_t(mY) * W * 4, size_t(W) * 4);
    }
    mY++;
    return mRow.data();
}

// Calls Next once per row, for Height rows of Width words.
std::vector<uint32_t> DecodeBitmap(const KexBitmap& Map)
{
    std::vector<uint32_t> Out;
    Out.reserve(size_t(Map.Width) * Map.Height);
    BitmapRows Rows(Map);
    for (uint32_t y = 0; y < Map.Height; y++) {
        const uint32_t* pRow = Rows.Next();
        Out.insert(Out.end(), pRow, pRow + Map.Width);
    }
    return Out;
}

// Over 0 or Alpha 0 keeps Under, and Alpha 255 takes Over. Otherwise each colour channel is
// (u*(256-a)+o*a)>>8, and Under's alpha byte is kept. For example, u 0, o 255 and a 128 give 127.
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

// An uncompressed 8-bit alpha map draws white over black by its alpha byte, so 0x80FFFFFF gives
// 0xFF7F7F7F. The transparent colour is tested before alpha, so a bitmap with both flags uses only
// the transparent colour, and it needs an exact match.
uint32_t OnBlack(const KexBitmap& Map, uint32_t P)
{
    const uint32_t Black = 0xFF000000u;
    if ((Map.Flags & BITMAP_ALPHA) && Map.BitsPix == 8 && !(Map.Flags & BITMAP_RLE)) {
        return TrueAlias(Black, 0xFFFFFFFFu, P >> 24);
    }
    if (Map.Flags & BITMAP_TRANSPARENT) {
        return P == Map.TransColor ? Black : P;
    }
    if (Map.Flags & BITMAP_ALPHA) {
        return TrueAlias(Black, P, P >> 24);
    }
    return P;
}

// Decodes the whole bitmap first, then replaces each pixel with OnBlack's result.
std::vector<uint32_t> ComposeOnBlack(const KexBitmap& Map)
{
    std::vector<uint32_t> Px = DecodeBitmap(Map);
    for (uint32_t& P : Px) {
        P = OnBlack(Map, P);
    }
    return Px;
}

}  // namespace kexhost

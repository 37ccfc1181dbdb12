// PNG screenshots of the Cortex-M4 board: 8-bit RGB rows compressed with
// zlib's deflate, written to a host file through semihosting.
#include <zlib.h>

#include <cstdio>

#include "board/frontend/png_file.h"

namespace kexsim {

namespace {
// Appends v most significant byte first, the big-endian order PNG uses for lengths, sizes and
// CRCs; 300 gives 00 00 01 2C.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The length counts the data alone, and the CRC covers the type and data but not the length, so
// start is taken after the length is written. type must point at four characters.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<uint32_t>(crc));
}
}  // namespace

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error) {
  // The pixel vector must hold exactly width*height entries: a 4x3 image needs 12.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
    *error = path + ": no image to write";
    return false;
  }
  // Rows of filter type 0 (none) and RGB triples.
  std::vector<uint8_t> raw;
  // Each row is one filter byte plus three bytes a pixel, so a width of 4 gives 13 bytes a row.
  raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      // Pixels are row-major with red in bits 16-23, green in 8-15 and blue in 0-7; the top byte
      // is not written.
      uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  // compressBound gives zlib's worst-case size, so compress2 cannot run out of room; it then sets
  // packed_size to the real length, used to trim the buffer.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 1) != Z_OK) {
    *error = path + ": zlib could not compress the image";
    return false;
  }
  packed.resize(packed_size);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(width));
  Put32(ihdr, static_cast<uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filters, no interlace
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = path + ": cannot create the file";
    return false;
  }
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose runs even when fwrite failed, so the file is always closed, and either failure gives
  // the same error.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) *error = path + ": cannot write the file";
  return ok;
}

}  // namespace kexsim

/*
 * Writes and reads whole images held as rows of 0xAARRGGBB pixels, through libpng. WritePng makes
 * any missing parent folders, then stores the pixels as 8-bit RGB with alpha dropped. ReadPng
 * decodes a PNG with libpng's simplified API and returns it fully opaque. Both return false with a
 * message in the error string when they fail; ReadPng sets its outputs only on success.
 */
#include "board/frontend/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace kexsim {

namespace {
// Lets the unique_ptr close the file, so each early return in WritePng closes it too.
struct FileCloser {
  void operator()(FILE* f) const { if (f) std::fclose(f); }
};
}  // namespace

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error) {
  // The vector must hold exactly width times height pixels, for example 480 × 272 = 130560.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
    *error = "bad image size";
    return false;
  }
  // The screenshot folder (and any sub-folder a shot names) is made on demand.
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // The error code keeps a failed folder creation from throwing; fopen then fails and reports it.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    *error = "libpng cannot start";
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // libpng reports errors by jumping back here; the file is still closed by the unique_ptr on
  // return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "libpng failed writing " + path;
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = &pixels[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      // Red, green and blue come from bits 23..16, 15..8 and 7..0; the alpha byte is dropped.
      row[x * 3 + 0] = static_cast<uint8_t>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing checks that the buffered bytes reached the file, because the result of the later
  // fclose is not looked at.
  if (std::fflush(f.get()) != 0) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, std::vector<uint32_t>* pixels, int* width, int* height,
             std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = "cannot read " + path + ": " + image.message;
    return false;
  }
  // The format is chosen after begin_read, so finish_read converts whatever layout the file has
  // into four bytes per pixel.
  image.format = PNG_FORMAT_BGRA;  // bytes B G R A = little-endian 0xAARRGGBB
  // PNG_IMAGE_SIZE counts bytes for the chosen format, so dividing by four gives the number of
  // pixels.
  std::vector<uint32_t> buf(PNG_IMAGE_SIZE(image) / 4);
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) {
    *error = "cannot decode " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  for (auto& p : buf) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
    // Reading the bytes one by one builds ARGB the same way on any host byte order; the file's
    // alpha is discarded and every pixel becomes opaque.
    p = 0xFF000000u | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  pixels->swap(buf);
  return true;
}

}  // namespace kexsim

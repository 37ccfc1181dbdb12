// PNG files of 0xAARRGGBB pixels. Each board writes them its own way (the
// host with libpng, sim/frontend/png.cpp; the emulated board with zlib through
// semihosting, qemu/png.cpp; the browser board hands the picture to the page,
// which keeps its pixels and saves it as PNG, web/shots.cpp).
#ifndef KEX_BOARD_FRONTEND_PNG_FILE_H
#define KEX_BOARD_FRONTEND_PNG_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace kexsim {

// Writes an RGB image (alpha dropped); false with a reason on failure.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error);
// Reads any PNG as 0xFFRRGGBB pixels (for tests and tools).
bool ReadPng(const std::string& path, std::vector<uint32_t>* pixels, int* width, int* height,
             std::string* error);

}  // namespace kexsim

#endif  // KEX_BOARD_FRONTEND_PNG_FILE_H

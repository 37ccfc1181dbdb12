// Screenshots of the browser board: the picture goes to the page, which
// keeps its pixels (for tests: window.Kex.shots()) and offers it as a PNG
// file (the browser encodes it). The board itself reads no PNG files.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/frontend/png_file.h"
#include "web/board.h"

// Hands the RGBA picture at rgba (width x height) to the page under name;
// 0 when the page keeps no screenshots.
EM_JS(int, kexweb_shot, (const char* name, const uint8_t* rgba, int width, int height), {
  if (typeof Module["kexShot"] !== "function") return 0;
  var bytes = new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4));
  Module["kexShot"](UTF8ToString(name), bytes, width, height);
  return 1;
});

namespace kexweb {

void ToRgba(const std::vector<uint32_t>& pixels, uint8_t* rgba) {
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    rgba[4 * i] = static_cast<uint8_t>(p >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(p >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(p);
    rgba[4 * i + 3] = 0xFF;  // the panel shows no transparency
  }
}

}  // namespace kexweb

namespace kexsim {

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string* error) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
    *error = path + ": no image to write";
    return false;
  }
  std::vector<uint8_t> rgba(pixels.size() * 4);
  kexweb::ToRgba(pixels, rgba.data());
  if (!kexweb_shot(path.c_str(), rgba.data(), width, height)) {
    *error = path + ": the page keeps no screenshots";
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, std::vector<uint32_t>*, int*, int*, std::string* error) {
  *error = path + ": the browser board reads no PNG files";
  return false;
}

}  // namespace kexsim

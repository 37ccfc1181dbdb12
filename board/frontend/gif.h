// Animated GIF recordings of the panel (kexsim --gif FILE): one frame per
// screen update, each shown for the virtual time until the next update.
// The host board writes them (sim/frontend/gif.cpp); a board that cannot
// says so (gif_none.cpp).
#ifndef KEX_BOARD_FRONTEND_GIF_H
#define KEX_BOARD_FRONTEND_GIF_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kexsim {

// The palette (0xRRGGBB) and the index of each pixel of one frame: a frame
// of at most 256 colours gets exactly its colours; a frame of more gets 256
// colours chosen from its own (median cut, weighted by pixels), each pixel
// the nearest, without dithering.
void QuantizeFrame(const std::vector<uint32_t>& pixels, std::vector<uint32_t>* palette,
                   uint8_t* index);

class GifRecorder {
 public:
  GifRecorder();
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // Creates the file; false with a reason on failure.
  bool Open(const std::string& path, int width, int height, std::string* error);
  // The frame (0xAARRGGBB, rows of width) shown from virtual time t_us on.
  // A frame equal to the one before only lengthens it.
  void Add(const std::vector<uint32_t>& frame, uint64_t t_us);
  // Writes the last frame, shown until end_us, and closes the file; false
  // with a reason when anything could not be written.
  bool Close(uint64_t end_us, std::string* error);
  // Frames written so far.
  size_t Frames() const { return frames_; }

 private:
  bool WritePending(uint64_t until_us);
  struct File;
  std::unique_ptr<File> file_;
  int w_ = 0, h_ = 0;
  std::vector<uint32_t> pending_;  // the frame not yet written
  uint64_t pending_us_ = 0;
  bool have_pending_ = false;
  std::vector<uint32_t> canvas_;   // what the written frames show
  bool canvas_valid_ = false;
  uint64_t written_cs_ = 0;        // centiseconds of delays written so far
  uint64_t start_us_ = 0;
  size_t frames_ = 0;
  std::string error_;
};

}  // namespace kexsim

#endif  // KEX_BOARD_FRONTEND_GIF_H

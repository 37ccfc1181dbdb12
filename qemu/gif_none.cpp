// The emulated board writes no GIF recordings: a --gif run says so and the
// session ends with the recording's failure status.
#include "board/frontend/gif.h"

namespace kexsim {

struct GifRecorder::File {};

GifRecorder::GifRecorder() = default;
GifRecorder::~GifRecorder() = default;

bool GifRecorder::Open(const std::string&, int, int, std::string* error) {
  *error = "GIF recordings are made by kexsim on the host, not on the emulated board";
  return false;
}
void GifRecorder::Add(const std::vector<uint32_t>&, uint64_t) {}
bool GifRecorder::Close(uint64_t, std::string* error) {
  *error = "no recording";
  return false;
}
bool GifRecorder::WritePending(uint64_t) { return false; }

}  // namespace kexsim

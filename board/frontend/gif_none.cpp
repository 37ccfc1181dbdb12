// A board that writes no GIF recordings (only the host's kexsim does): a
// --gif run says so and the session ends with the recording's failure status.
#include <string>

#include "board/frontend/gif.h"
#include "board/port.h"

namespace kexsim {

struct GifRecorder::File {};

GifRecorder::GifRecorder() = default;
GifRecorder::~GifRecorder() = default;

bool GifRecorder::Open(const std::string&, int, int, std::string* error) {
  *error = std::string("GIF recordings are made by kexsim on the host, not by ") +
           port::ProgramName();
  return false;
}
void GifRecorder::Add(const std::vector<uint32_t>&, uint64_t) {}
bool GifRecorder::Close(uint64_t, std::string* error) {
  *error = "no recording";
  return false;
}
bool GifRecorder::WritePending(uint64_t) { return false; }

}  // namespace kexsim

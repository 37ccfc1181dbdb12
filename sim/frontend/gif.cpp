#include "board/frontend/gif.h"

#include <gif_lib.h>

#include <algorithm>

namespace kexsim {

struct GifRecorder::File {
  GifFileType* gif = nullptr;
};

GifRecorder::GifRecorder() : file_(new File) {}

GifRecorder::~GifRecorder() {
  if (file_->gif) {
    int err = 0;
    EGifCloseFile(file_->gif, &err);
  }
}

bool GifRecorder::Open(const std::string& path, int width, int height, std::string* error) {
  int err = 0;
  file_->gif = EGifOpenFileName(path.c_str(), false, &err);
  if (!file_->gif) {
    *error = "cannot write " + path + " (" + GifErrorString(err) + ")";
    return false;
  }
  w_ = width;
  h_ = height;
  EGifSetGifVersion(file_->gif, true);
  bool ok = EGifPutScreenDesc(file_->gif, w_, h_, 8, 0, nullptr) == GIF_OK;
  // Played once: a recording ends where the run ended.
  static const GifByteType kApp[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 1, 0};
  ok = ok && EGifPutExtensionLeader(file_->gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(file_->gif, sizeof kApp, kApp) == GIF_OK &&
       EGifPutExtensionBlock(file_->gif, sizeof kLoop, kLoop) == GIF_OK &&
       EGifPutExtensionTrailer(file_->gif) == GIF_OK;
  if (!ok) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

void GifRecorder::Add(const std::vector<uint32_t>& frame, uint64_t t_us) {
  if (!file_->gif || frame.size() != static_cast<size_t>(w_) * h_) return;
  if (have_pending_ && frame == pending_) return;
  if (have_pending_) {
    WritePending(t_us);
  } else {
    start_us_ = t_us;
  }
  pending_ = frame;
  pending_us_ = t_us;
  have_pending_ = true;
}

bool GifRecorder::WritePending(uint64_t until_us) {
  // Delays are whole centiseconds; they are rounded so that the sum of the
  // delays written stays within one of the virtual time that passed.
  uint64_t until_cs = (until_us - start_us_ + 5000) / 10000;
  uint64_t delay = until_cs > written_cs_ ? until_cs - written_cs_ : 0;
  if (delay == 0) delay = 1;
  if (delay > 65535) delay = 65535;
  written_cs_ += delay;

  // Only the part that changed since the frame before is stored.
  int l = 0, t = 0, r = w_ - 1, b = h_ - 1;
  if (canvas_valid_) {
    l = w_, t = h_, r = -1, b = -1;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (pending_[static_cast<size_t>(y) * w_ + x] != canvas_[static_cast<size_t>(y) * w_ + x]) {
          l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        }
    if (r < 0) l = t = r = b = 0;  // unchanged: one pixel carries the delay
  }
  int cw = r - l + 1, ch = b - t + 1;
  size_t n = static_cast<size_t>(cw) * ch;
  std::vector<GifByteType> red(n), green(n), blue(n), index(n);
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      uint32_t p = pending_[static_cast<size_t>(t + y) * w_ + (l + x)];
      size_t i = static_cast<size_t>(y) * cw + x;
      red[i] = static_cast<GifByteType>(p >> 16);
      green[i] = static_cast<GifByteType>(p >> 8);
      blue[i] = static_cast<GifByteType>(p);
    }
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  int colours = 256;
  bool ok = map && GifQuantizeBuffer(static_cast<unsigned>(cw), static_cast<unsigned>(ch), &colours,
                                     red.data(), green.data(), blue.data(), index.data(),
                                     map->Colors) == GIF_OK;
  GraphicsControlBlock gcb;
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = static_cast<int>(delay);
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  size_t len = EGifGCBToExtension(&gcb, ext);
  ok = ok && EGifPutExtension(file_->gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_OK &&
       EGifPutImageDesc(file_->gif, l, t, cw, ch, false, map) == GIF_OK;
  for (int y = 0; ok && y < ch; ++y)
    ok = EGifPutLine(file_->gif, index.data() + static_cast<size_t>(y) * cw, cw) == GIF_OK;
  if (map) GifFreeMapObject(map);
  if (!ok && error_.empty()) error_ = "cannot write a frame of the recording";
  canvas_ = pending_;
  canvas_valid_ = true;
  ++frames_;
  return ok;
}

bool GifRecorder::Close(uint64_t end_us, std::string* error) {
  if (!file_->gif) {
    *error = "no recording open";
    return false;
  }
  if (have_pending_) WritePending(std::max(end_us, pending_us_));
  have_pending_ = false;
  int err = 0;
  bool ok = EGifCloseFile(file_->gif, &err) == GIF_OK;
  file_->gif = nullptr;
  if (!ok && error_.empty()) error_ = std::string("cannot finish the recording (") + GifErrorString(err) + ")";
  if (!error_.empty()) {
    *error = error_;
    return false;
  }
  return true;
}

}  // namespace kexsim

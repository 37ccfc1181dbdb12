#include "board/frontend/gif.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <array>
#include <unordered_map>

namespace kexsim {

struct GifRecorder::File {
  GifFileType* gif = nullptr;
};

namespace {

// A box of the median cut: the colours [first, last) of the histogram,
// ordered along the channel it was last split on.
struct Box {
  size_t first, last;
  uint64_t weight;  // pixels of these colours
  int lo[3], hi[3];
};

int Channel(uint32_t c, int ch) { return static_cast<int>((c >> (16 - 8 * ch)) & 0xFF); }

void Measure(const std::vector<std::pair<uint32_t, uint32_t>>& h, Box* b) {
  b->weight = 0;
  for (int ch = 0; ch < 3; ++ch) b->lo[ch] = 255, b->hi[ch] = 0;
  for (size_t i = b->first; i < b->last; ++i) {
    b->weight += h[i].second;
    for (int ch = 0; ch < 3; ++ch) {
      int v = Channel(h[i].first, ch);
      b->lo[ch] = std::min(b->lo[ch], v);
      b->hi[ch] = std::max(b->hi[ch], v);
    }
  }
}

// The entry of the palette nearest to c (squared distance in RGB).
uint8_t Nearest(const std::vector<uint32_t>& palette, uint32_t c) {
  int best = 0;
  long best_d = -1;
  for (size_t e = 0; e < palette.size(); ++e) {
    long d = 0;
    for (int ch = 0; ch < 3; ++ch) {
      long v = Channel(c, ch) - Channel(palette[e], ch);
      d += v * v;
    }
    if (best_d < 0 || d < best_d) best_d = d, best = static_cast<int>(e);
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

void QuantizeFrame(const std::vector<uint32_t>& pixels, std::vector<uint32_t>* palette,
                   uint8_t* index) {
  // The frame's own colours, with the number of pixels of each.
  std::unordered_map<uint32_t, uint32_t> counts;
  for (uint32_t p : pixels) ++counts[p & 0xFFFFFFu];
  palette->clear();
  if (counts.size() <= 256) {
    // Few enough colours: each gets its own entry, the frame is exact.
    std::unordered_map<uint32_t, uint8_t> slot;
    for (const auto& c : counts) {
      slot[c.first] = static_cast<uint8_t>(palette->size());
      palette->push_back(c.first);
    }
    for (size_t i = 0; i < pixels.size(); ++i) index[i] = slot[pixels[i] & 0xFFFFFFu];
    return;
  }
  // Median cut over the frame's colours, weighted by their pixels: the box
  // with the most pixels times its widest channel range is split at the
  // weighted median of that channel, until there are 256 boxes. Each entry is
  // the mean of its box; each pixel takes the nearest entry (no dithering).
  std::vector<std::pair<uint32_t, uint32_t>> h(counts.begin(), counts.end());
  std::vector<Box> boxes(1);
  boxes[0].first = 0;
  boxes[0].last = h.size();
  Measure(h, &boxes[0]);
  while (boxes.size() < 256) {
    size_t pick = boxes.size();
    double best = 0;
    int axis = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].last - boxes[b].first < 2) continue;
      for (int ch = 0; ch < 3; ++ch) {
        // The first half of the entries go where the pixels are, the rest
        // to the widest boxes, so that no colour is left far from an entry.
        double range = boxes[b].hi[ch] - boxes[b].lo[ch];
        double score = boxes.size() < 128 ? range * std::sqrt(static_cast<double>(boxes[b].weight))
                                          : range;
        if (score > best) best = score, pick = b, axis = ch;
      }
    }
    if (pick == boxes.size()) break;  // every box holds one colour
    Box& b = boxes[pick];
    std::sort(h.begin() + static_cast<long>(b.first), h.begin() + static_cast<long>(b.last),
              [axis](const std::pair<uint32_t, uint32_t>& x, const std::pair<uint32_t, uint32_t>& y) {
                return Channel(x.first, axis) < Channel(y.first, axis);
              });
    uint64_t half = b.weight / 2, seen = 0;
    size_t cut = b.first + 1;
    for (size_t i = b.first; i < b.last - 1; ++i) {
      seen += h[i].second;
      cut = i + 1;
      if (seen >= half) break;
    }
    Box upper = b;
    b.last = cut;
    upper.first = cut;
    Measure(h, &b);
    Measure(h, &upper);
    boxes.push_back(upper);
  }
  for (const Box& b : boxes) {
    uint64_t sum[3] = {0, 0, 0};
    for (size_t i = b.first; i < b.last; ++i)
      for (int ch = 0; ch < 3; ++ch) sum[ch] += static_cast<uint64_t>(Channel(h[i].first, ch)) * h[i].second;
    uint32_t c = 0;
    for (int ch = 0; ch < 3; ++ch)
      c |= static_cast<uint32_t>((sum[ch] + b.weight / 2) / b.weight) << (16 - 8 * ch);
    palette->push_back(c);
  }
  // A few rounds of refinement: each colour goes to its nearest entry, each
  // entry moves to the mean of its colours.
  std::vector<uint8_t> near(h.size());
  for (int round = 0; round < 4; ++round) {
    std::vector<std::array<uint64_t, 4>> sums(palette->size(), std::array<uint64_t, 4>{});
    for (size_t i = 0; i < h.size(); ++i) {
      near[i] = Nearest(*palette, h[i].first);
      for (int ch = 0; ch < 3; ++ch) sums[near[i]][ch] += static_cast<uint64_t>(Channel(h[i].first, ch)) * h[i].second;
      sums[near[i]][3] += h[i].second;
    }
    for (size_t e = 0; e < palette->size(); ++e) {
      if (!sums[e][3]) continue;
      uint32_t c = 0;
      for (int ch = 0; ch < 3; ++ch)
        c |= static_cast<uint32_t>((sums[e][ch] + sums[e][3] / 2) / sums[e][3]) << (16 - 8 * ch);
      (*palette)[e] = c;
    }
  }
  std::unordered_map<uint32_t, uint8_t> nearest;
  for (const auto& c : h) nearest[c.first] = Nearest(*palette, c.first);
  for (size_t i = 0; i < pixels.size(); ++i) index[i] = nearest[pixels[i] & 0xFFFFFFu];
}

GifRecorder::GifRecorder() : file_(new File) {}

GifRecorder::~GifRecorder() {
  if (file_->gif) {
    int err = 0;
    EGifCloseFile(file_->gif, &err);
  }
}

bool GifRecorder::Open(const std::string& path, int width, int height, std::string* error) {
  int err = 0;
  // Opened here with the usual mode (the user's umask applies, as to the
  // screenshots beside it); giflib's own open makes files only its owner
  // may read.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = "cannot write " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  file_->gif = EGifOpenFileHandle(fd, &err);  // closing the recording closes fd
  if (!file_->gif) {
    close(fd);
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
  std::vector<uint32_t> pixels(n);
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x)
      pixels[static_cast<size_t>(y) * cw + x] = pending_[static_cast<size_t>(t + y) * w_ + (l + x)] & 0xFFFFFFu;
  std::vector<uint32_t> palette;
  std::vector<GifByteType> index(n);
  QuantizeFrame(pixels, &palette, index.data());
  int entries = 2;
  while (entries < static_cast<int>(palette.size())) entries *= 2;
  ColorMapObject* map = GifMakeMapObject(entries, nullptr);
  bool ok = map != nullptr;
  for (int i = 0; ok && i < entries; ++i) {
    uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : 0;
    map->Colors[i].Red = static_cast<GifByteType>(c >> 16);
    map->Colors[i].Green = static_cast<GifByteType>(c >> 8);
    map->Colors[i].Blue = static_cast<GifByteType>(c);
  }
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

// Register block, LCD controller, I2C bus and its two devices, SD card slot.
#include "board/devices.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace kexsim {

// ---------------------------------------------------------------------------
// Display

uint64_t Display::Frames() const {
  // Each getter takes mu_, the lock under which Latch, Start and WriteStart update latched_,
  // last_us_, frame_, running_ and frames_.
  BoardLock lk(mu_);
  return frames_;
}
uint64_t Display::Scans() const {
  BoardLock lk(mu_);
  return scans_;
}
uint64_t Display::LastPresentUs() const {
  BoardLock lk(mu_);
  return last_us_;
}
uintptr_t Display::ShownAddress() const {
  BoardLock lk(mu_);
  return latched_;
}
bool Display::Running() const {
  BoardLock lk(mu_);
  return running_;
}
// Returns a copy made under the lock, so a later Latch cannot change what the caller holds.
std::vector<uint32_t> Display::Frame() const {
  BoardLock lk(mu_);
  return frame_;
}

namespace {

// The number of 32-bit words in one frame buffer; every copy and compare below covers kPixels * 4
// bytes.
constexpr size_t kPixels = static_cast<size_t>(Display::kWidth) * Display::kHeight;

// Addresses in the first page cannot be frame buffers.
const uint32_t* Pixels(uintptr_t address) {
  // Record skips addresses below 0x10000, and Latch shows a black frame for them.
  return address >= 0x10000 ? reinterpret_cast<const uint32_t*>(address) : nullptr;
}

}  // namespace

// Snapshots each usable buffer into cpu (what the processor has written) and memory (what the
// cache has written back). Both start equal, so no buffer starts out unflushed. A second call
// drops the earlier buffers and logs.
void Display::Record(const std::vector<uintptr_t>& buffers) {
  buffers_.clear();
  log_.clear();
  faults_.clear();
  for (uintptr_t a : buffers) {
    const uint32_t* p = Pixels(a);
    if (!p) continue;
    Buffer b;
    b.address = a;
    b.cpu.assign(p, p + kPixels);
    b.memory = b.cpu;
    buffers_.push_back(std::move(b));
  }
}

// A linear search. It returns -1 for an address Record never took, and log lines then show index
// -1.
int Display::Index(uintptr_t address) const {
  for (size_t i = 0; i < buffers_.size(); ++i)
    if (buffers_[i].address == address) return static_cast<int>(i);
  return -1;
}

// Compares live pixels with the cpu copy row by row and copies the span from the first to the last
// changed row. If rows 10 and 12 changed, rows 10-12 are copied and "write 0 rows 10-12" is logged
// for buffer 0.
void Display::Look() {
  const size_t kRow = static_cast<size_t>(kWidth);
  for (size_t i = 0; i < buffers_.size(); ++i) {
    Buffer& b = buffers_[i];
    const uint32_t* now = Pixels(b.address);
    int first = -1, last = -1;
    for (int y = 0; y < kHeight; ++y) {
      if (std::memcmp(now + y * kRow, b.cpu.data() + y * kRow, kRow * 4) != 0) {
        if (first < 0) first = y;
        last = y;
      }
    }
    // An unchanged buffer adds no log line and keeps its unflushed flag.
    if (first < 0) continue;
    std::memcpy(b.cpu.data() + first * kRow, now + first * kRow, (last - first + 1) * kRow * 4);
    // Compares the whole buffer, so a write that restores the written-back contents clears the
    // flag again.
    b.unflushed = std::memcmp(b.cpu.data(), b.memory.data(), kPixels * 4) != 0;
    const std::string what =
        "write " + std::to_string(i) + " rows " + std::to_string(first) + "-" + std::to_string(last);
    log_.push_back(what);
    // A write faults while running if the buffer is being scanned out, or if its address is
    // waiting in start_ for the next frame.
    const bool scanned = running_ && b.address == latched_;
    const bool handed = running_ && b.address == start_ && start_ != latched_;
    if (scanned || handed)
      faults_.push_back(what + (scanned ? " while the buffer is scanned out (frame "
                                        : " after it was handed to the controller (frame ") +
                        std::to_string(scans_) + ")");
  }
}

// One frame start. It counts the scan and sets the begin-of-frame bit, which ReadStatus clears.
// Only a pending start address is latched, and only then does frame_ change and true come back.
bool Display::Latch(uint64_t at_us) {
  ++scans_;
  status_ |= kBeginOfFrame;
  const int i = Index(start_);
  if (!buffers_.empty()) {
    log_.push_back("frame " + std::to_string(i));
    if (i >= 0 && buffers_[i].unflushed)
      faults_.push_back("frame " + std::to_string(scans_) + " scans out buffer " + std::to_string(i) +
                        " with an area the cache has not written back");
  }
  if (!pending_) return false;
  pending_ = false;
  fresh_ = true;
  // A recorded buffer is shown from memory, not cpu, so rows the cache has not written back do not
  // reach the panel.
  const uint32_t* p = i >= 0 ? buffers_[i].memory.data() : Pixels(start_);
  BoardLock lk(mu_);
  latched_ = start_;
  last_us_ = at_us;
  if (p)
    std::memcpy(frame_.data(), p, kPixels * 4);
  else
    std::fill(frame_.begin(), frame_.end(), 0u);
  return true;
}

// Look runs even while the panel is stopped, so writes are still logged.
bool Display::Advance(uint64_t now_us) {
  if (!buffers_.empty()) Look();
  if (!running_) return false;
  bool took = false;
  // Catches up every frame time up to now_us: if next_frame_us_ is 100 and now_us is 100 + 2 *
  // kFrameUs, three frames latch.
  while (next_frame_us_ <= now_us) {
    // Latch comes first so that || never skips it.
    took = Latch(next_frame_us_) || took;
    next_frame_us_ += kFrameUs;
  }
  return took;
}

// Advance runs first so that frames due before the change follow the old running state.
void Display::Start(bool on, uint64_t now_us) {
  Advance(now_us);
  // Turning on a panel that is already on keeps the existing frame schedule.
  if (on && !running_) next_frame_us_ = now_us;  // the first frame starts at once
  {
    BoardLock lk(mu_);
    running_ = on;
  }
}

// frames_ counts start-address writes, not scans. Two writes before one frame start leave only the
// second to be latched.
void Display::WriteStart(uintptr_t address, uint64_t now_us) {
  Advance(now_us);
  {
    BoardLock lk(mu_);
    ++frames_;
  }
  start_ = address;
  pending_ = true;
  if (buffers_.empty()) return;
  const int i = Index(address);
  log_.push_back("lssar " + std::to_string(i));
  if (i >= 0 && buffers_[i].unflushed)
    faults_.push_back("buffer " + std::to_string(i) +
                      " handed to the controller with an area the cache has not written back");
}

// Writes back every recorded buffer at once, clearing unflushed on all of them.
void Display::WriteBack(uint64_t now_us) {
  Advance(now_us);
  if (buffers_.empty()) return;
  for (Buffer& b : buffers_) {
    b.memory = b.cpu;
    b.unflushed = false;
  }
  log_.push_back("writeback");
}

// Read-to-clear. Advance first sets the begin-of-frame bit for any frame due by now_us.
uint32_t Display::ReadStatus(uint64_t now_us) {
  Advance(now_us);
  const uint32_t v = status_;
  status_ = 0;
  return v;
}

// ---------------------------------------------------------------------------
// RegisterBus

RegisterBus::RegisterBus() {
  // Every other register reads 0 until it is written.
  regs_[reg::MPU_CESR] = 0x1;  // memory protection on after reset
}

// Only word-aligned addresses are known: the listed system registers, the whole LCDC range, and
// the first 32 pin registers of six ports spaced 0x1000 apart. PORTA_PCR0 + 0x1000 + 0x7C is
// known; + 0x80 is not.
bool RegisterBus::Known(uint32_t addr) const {
  if (addr & 3) return false;
  switch (addr) {
    case reg::SIM_SCGC3: case reg::SIM_SCGC4: case reg::SIM_SCGC5: case reg::SIM_MCR:
    case reg::MPU_CESR: case reg::LMEM_PSCCR:
      return true;
    default:
      break;
  }
  if (addr >= reg::LCDC_BASE && addr <= reg::LCDC_LAST) return true;
  if (addr >= reg::PORTA_PCR0 && addr < reg::PORTA_PCR0 + 6 * 0x1000 &&
      (addr & 0xFFF) < 32 * 4)
    return true;
  return false;
}

// Every unknown access is kept in unknown_, but stderr gets only the first one per address.
void RegisterBus::ReportUnknown(const std::string& what, uint32_t addr) {
  unknown_.push_back(what);
  if (reported_.insert(addr).second) std::fprintf(stderr, "kexsim: unknown register: %s\n", what.c_str());
}

// Unknown reads return 0 and have no side effects.
uintptr_t RegisterBus::Read(uint32_t addr) {
  if (!Known(addr)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "read 0x%08x", static_cast<unsigned>(addr));
    ReportUnknown(buf, addr);
    return 0;
  }
  if (addr == reg::LCDC_LISR) {
    const uint32_t status = display_.ReadStatus(BoardNowUs());
    // ReadStatus has already advanced the display. This call reports a latched frame and schedules
    // the next one.
    AdvanceDisplay();
    return status;
  }
  if (addr == reg::LMEM_PSCCR || (addr >= reg::LCDC_BASE && addr <= reg::LCDC_LAST)) AdvanceDisplay();
  return Peek(addr);
}

// After a frame latches, the board is told through BoardPresented.
void RegisterBus::AdvanceDisplay() {
  display_.Advance(BoardNowUs());
  if (display_.TakeFresh())
    BoardPresented();
  // A new start address waits for the next frame start; an event takes it
  // then, so that the panel changes in time even when no register is touched.
  const uint64_t next = display_.NextFrameUs();
  // display_event_us_ keeps repeated calls from adding several events for the same frame time. The
  // event resets it before advancing so it can schedule again. Nothing is scheduled while
  // NextFrameUs is 0.
  if (next != 0 && display_.Pending() && display_event_us_ != next) {
    display_event_us_ = next;
    BoardAddEvent(next, [this] {
      display_event_us_ = 0;
      AdvanceDisplay();
    });
  }
}

// Unlike Read, this has no display side effects and does not check Known. Unwritten registers give
// 0.
uintptr_t RegisterBus::Peek(uint32_t addr) const {
  auto it = regs_.find(addr);
  return it == regs_.end() ? 0 : it->second;
}

// Counts known writes only. LISR writes are counted even though they are not stored.
uint64_t RegisterBus::WriteCount(uint32_t addr) const {
  auto it = writes_.find(addr);
  return it == writes_.end() ? 0 : it->second;
}

// Unknown writes are reported and dropped.
void RegisterBus::Write(uint32_t addr, uintptr_t value) {
  if (!Known(addr)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "write 0x%08x = 0x%llx", static_cast<unsigned>(addr),
                  static_cast<unsigned long long>(value));
    ReportUnknown(buf, addr);
    return;
  }
  ++writes_[addr];
  // For example, a value of 0x1234567890 is kept as 0x34567890 in any register but LSSAR.
  if (addr != reg::LCDC_LSSAR) value &= 0xFFFFFFFFu;  // only LSSAR holds a host address
  switch (addr) {
    case reg::LMEM_PSCCR:
      // The write-back completes at once: the go bit (31) reads 0 again.
      if (value & 0x80000000u) {
        ++writebacks_;
        display_.WriteBack(BoardNowUs());
      }
      value &= ~static_cast<uintptr_t>(0x80000000u);
      break;
    case reg::SIM_MCR:
      // Bit 16 of SIM_MCR switches scan-out on or off.
      display_.Start((value & 0x10000u) != 0, BoardNowUs());
      break;
    case reg::LCDC_LSSAR:
      display_.WriteStart(value, BoardNowUs());
      break;
    case reg::LCDC_LISR:
      return;  // status flags are cleared by reading them
    default:
      break;
  }
  // The register is stored before AdvanceDisplay so that it reads back the new value.
  regs_[addr] = value;
  if (addr == reg::LMEM_PSCCR || addr == reg::SIM_MCR ||
      (addr >= reg::LCDC_BASE && addr <= reg::LCDC_LAST))
    AdvanceDisplay();
}

// ---------------------------------------------------------------------------
// I2C devices

void I2cDevice::WriteBytes(const uint8_t* data, size_t n) {
  // The first byte sets the register pointer and the rest go to consecutive registers. A one-byte
  // write only moves the pointer for a following ReadBytes.
  if (n == 0) return;
  pointer_ = data[0];
  for (size_t i = 1; i < n; ++i) WriteReg(pointer_++, data[i]);
}

void I2cDevice::ReadBytes(uint8_t* out, size_t n) {
  // Reads consecutive registers from the pointer and leaves the pointer after the last one.
  for (size_t i = 0; i < n; ++i) out[i] = ReadReg(pointer_++);
}

void TouchPanel::SetMap(const Map& map) {
  map_ = map;
  // Reseeding makes the same map give the same noise sequence.
  rng_.Seed(map.seed);
}

namespace {
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
}

// Clamps the point to the screen, optionally mirrors it, applies offset + gain and clamps to 12
// bits. For example, x 100 with offset 200 and gain 7.5 gives raw 950.
void TouchPanel::RawFor(int x, int y, uint16_t* raw_x, uint16_t* raw_y) const {
  x = Clamp(x, 0, Display::kWidth - 1);
  y = Clamp(y, 0, Display::kHeight - 1);
  double px = map_.invert_x ? Display::kWidth - 1 - x : x;
  double py = map_.invert_y ? Display::kHeight - 1 - y : y;
  *raw_x = static_cast<uint16_t>(Clamp(static_cast<int>(std::lround(map_.offset_x + map_.gain_x * px)), 0, 4095));
  *raw_y = static_cast<uint16_t>(Clamp(static_cast<int>(std::lround(map_.offset_y + map_.gain_y * py)), 0, 4095));
}

void TouchPanel::PenDown(int x, int y) {
  touched_ = true;
  pen_ = true;
  // A new press must be read and confirmed again before a held press can be let go.
  position_read_ = false;
  confirmed_ = false;
  x_ = x;
  y_ = y;
}
void TouchPanel::PenMove(int x, int y) {
  x_ = x;
  y_ = y;
}
void TouchPanel::PenUp() {
  pen_ = false;
  lifted_us_ = BoardNowUs();
  // A press whose position the firmware has not read yet stays latched.
  if (!map_.hold_press || position_read_) touched_ = false;
}

// Registers 3-6 hand out the latched X and Y high byte first. Reading register 6 marks the
// position read. Other registers come from regs_.
uint8_t TouchPanel::ReadReg(uint8_t r) {
  switch (r) {
    case 1:
      // A held press is let go at the first status read after it has been
      // sampled (a position read, then a status read that confirmed it).
      if (touched_ && !pen_ && position_read_) {
        // The first status read after the position read confirms; the second clears the press.
        if (confirmed_ && !pen_) {
          touched_ = false;
        } else {
          confirmed_ = true;
        }
      }
      // A held press also expires kHoldUs after the lift, read or not.
      if (touched_ && !pen_ && BoardNowUs() - lifted_us_ >= kHoldUs) touched_ = false;
      // Each status read starts a conversion while the pen is down; the
      // coordinate registers keep the last conversion after the pen lifts.
      if (touched_) {
        RawFor(x_, y_, &latched_x_, &latched_y_);
        if (map_.noise > 0) {
          latched_x_ = static_cast<uint16_t>(Clamp(latched_x_ + rng_.Uniform(map_.noise), 0, 4095));
          latched_y_ = static_cast<uint16_t>(Clamp(latched_y_ + rng_.Uniform(map_.noise), 0, 4095));
        }
      }
      // Bit 7 of the status reports the press.
      return touched_ ? 0x80 : 0x00;
    case 3: return static_cast<uint8_t>(latched_x_ >> 8);
    case 4: return static_cast<uint8_t>(latched_x_ & 0xFF);
    case 5: return static_cast<uint8_t>(latched_y_ >> 8);
    case 6:
      if (touched_) position_read_ = true;
      return static_cast<uint8_t>(latched_y_ & 0xFF);
    default: return regs_[r];
  }
}

namespace {

// 90 degrees in thousandths: every tilt is clamped to within this.
constexpr int32_t kRightAngleMdeg = 90000;

// The sine of 0 ... 90 degrees given in thousandths, in units of 2^-30, from
// integer arithmetic alone (a maths library's sine differs in its last bits
// from board to board): the angle in radians, then the odd powers of its
// series up to the 19th, each term rounded to 2^-30. Within 3e-9 of the sine.
int64_t SineQ30(int32_t mdeg) {
  const int64_t kPiQ40 = 3454217652357LL;  // pi in units of 2^-40
  // Converts thousandths of a degree to radians in units of 2^-40, then rounds to units of 2^-30
  // by adding 512 before the shift.
  int64_t x = (static_cast<int64_t>(mdeg) * kPiQ40 / 180000 + 512) >> 10;
  int64_t x2 = (x * x + (1LL << 29)) >> 30;
  int64_t term = x, sum = x;
  for (int64_t k = 1; k <= 9; ++k) {
    // Each term is the previous one times -x^2 / ((2k)(2k+1)). For k = 1 that divides x^3 by 6,
    // giving the -x^3/3! term.
    term = -((term * x2 + (1LL << 29)) >> 30) / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

// SineQ30 only takes 0 ... 90000, so SinQ30 uses sin(-a) = -sin(a). CosQ30 uses cos(a) = sin(90
// degrees - |a|).
int64_t SinQ30(int32_t mdeg) { return mdeg < 0 ? -SineQ30(-mdeg) : SineQ30(mdeg); }
int64_t CosQ30(int32_t mdeg) { return SineQ30(kRightAngleMdeg - (mdeg < 0 ? -mdeg : mdeg)); }

// The output word of an acceleration of v g in units of 2^-shift: 4096
// counts a g (14 bits at +-2 g, halves away from zero), shifted left by two.
int16_t Counts(int64_t v, int shift) {
  // Adds half a count to the magnitude before the shift, so the rounding is away from zero. At 1 g
  // with shift 30, (2^30 + 2^17) >> 18 gives 4096, and the word is 16384. The clamp bounds the
  // word to -32768 ... 32764.
  uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);
  int64_t c = static_cast<int64_t>((m + (1ull << (shift - 13))) >> (shift - 12));
  if (v < 0) c = -c;
  c = c < -8192 ? -8192 : c > 8191 ? 8191 : c;
  return static_cast<int16_t>(c * 4);
}

}  // namespace

int32_t Accelerometer::MilliDegrees(double deg) {
  // NaN fails every comparison and maps to 0, i.e. flat. Anything at or below -90 maps to -90000.
  // For example, 12.3456 gives 12346.
  if (!(deg > -90.0)) return deg == deg ? -kRightAngleMdeg : 0;  // NaN: flat
  if (deg >= 90.0) return kRightAngleMdeg;
  return static_cast<int32_t>(std::lround(deg * 1000.0));
}

void Accelerometer::Tilt(double x_deg, double y_deg) {
  TiltMilli(MilliDegrees(x_deg), MilliDegrees(y_deg));
}

void Accelerometer::TiltMilli(int32_t x_mdeg, int32_t y_mdeg) {
  auto clamp = [](int32_t v) {
    return v < -kRightAngleMdeg ? -kRightAngleMdeg : v > kRightAngleMdeg ? kRightAngleMdeg : v;
  };
  tilt_x_ = clamp(x_mdeg);
  tilt_y_ = clamp(y_mdeg);
  out_[0] = Counts(SinQ30(tilt_x_), 30);
  out_[1] = Counts(SinQ30(tilt_y_), 30);
  // Z is the product of two values in units of 2^-30, hence shift 60. A 30 degree X tilt gives sin
  // 0.5, 2048 counts, word 8192.
  out_[2] = Counts(CosQ30(tilt_x_) * CosQ30(tilt_y_), 60);
  Sample();
}

// The tilt fields keep their old values, so PL_STATUS orientation still follows the previous tilt.
void Accelerometer::SetRaw(int16_t x, int16_t y, int16_t z) {
  out_[0] = x;
  out_[1] = y;
  out_[2] = z;
  Sample();
}

void Accelerometer::SetNoise(int counts, uint32_t seed) {
  // A negative count means no noise. The fresh seed makes the noise sequence repeatable.
  noise_ = counts < 0 ? 0 : counts;
  rng_.Seed(seed);
  Sample();
}

void Accelerometer::Sample() {
  for (int i = 0; i < 3; ++i) {
    // 14-bit counts: the noise moves the word in steps of 4.
    long v = out_[i] + 4L * rng_.Uniform(noise_);
    // The upper bound 32764 keeps the two low bits of the word zero.
    v = v < -32768 ? -32768 : v > 32764 ? 32764 : v;
    // With no noise, each sample equals its noiseless word exactly.
    sample_[i] = static_cast<int16_t>(noise_ ? v : out_[i]);
  }
}

uint8_t Accelerometer::ReadReg(uint8_t r) {
  // Registers 1-6 are X, Y and Z, high byte first. An odd register gives the high byte, for
  // example register 3 is the high byte of Y.
  if (r >= 0x01 && r <= 0x06) {
    if (!Active()) return 0;
    if (r == 0x01 && noise_) Sample();  // a new conversion for each burst
    uint16_t w = static_cast<uint16_t>(sample_[(r - 1) / 2]);
    return (r & 1) ? static_cast<uint8_t>(w >> 8) : static_cast<uint8_t>(w & 0xFF);
  }
  switch (r) {
    case 0x00: return Active() ? 0x0F : 0x00;  // STATUS: new data on X, Y, Z
    case 0x0D: return 0x1A;                     // WHO_AM_I
    case 0x10: {                                // PL_STATUS
      // Orientation needs bit 6 of register 0x11 and an active device. The larger tilt axis picks
      // the orientation, and a negative Z sets the back bit. For example, tilt_x -40000 with
      // tilt_y 10000 and a positive Z gives 0x86.
      if (!(regs_[0x11] & 0x40) || !Active()) return 0;
      uint8_t lapo;
      if (std::fabs(tilt_x_) >= std::fabs(tilt_y_))
        lapo = tilt_x_ >= 0 ? 2 : 3;
      else
        lapo = tilt_y_ >= 0 ? 0 : 1;
      uint8_t bafro = out_[2] < 0 ? 1 : 0;
      return static_cast<uint8_t>(0x80 | (lapo << 1) | bafro);
    }
    default: return regs_[r];
  }
}

// Stores any register as written. Reads of registers 0x00-0x06, 0x0D and 0x10 do not return these
// values.
void Accelerometer::WriteReg(uint8_t r, uint8_t v) { regs_[r] = v; }

// ---------------------------------------------------------------------------
// I2cBus

I2cBus::I2cBus(TouchPanel& touch, Accelerometer& accel) : touch_(touch), accel_(accel) {}

I2cDevice* I2cBus::Find(uint8_t address) {
  // Every other address has no device, and the result is null.
  if (address == TouchPanel::kAddress) return &touch_;
  if (address == Accelerometer::kAddress) return &accel_;
  return nullptr;
}

void I2cBus::Phase(const char* what, bool starts, bool stops) {
  const void* task = BoardTaskKey();
  // A caller outside any task is keyed by the bus itself and named "board".
  const void* who = task ? task : static_cast<const void*>(this);
  std::string name = task ? BoardTaskName() : "board";
  if (recording_) phases_.push_back(name + " " + what);
  // Any phase from another caller while a transaction is open is recorded as a collision.
  if (owner_ && owner_ != who) {
    collisions_.push_back("task \"" + name + "\" did \"" + what + "\" inside the transaction of task \"" +
                          owner_name_ + "\"");
  }
  // A start while a transaction is open neither takes ownership nor counts as a transaction. Only
  // the owner's stop closes it.
  if (starts && !owner_) {
    owner_ = who;
    owner_name_ = name;
    ++transactions_;
  }
  if (stops && owner_ == who) owner_ = nullptr;
}

// ---------------------------------------------------------------------------
// SdCard

void SdCard::Insert(const std::string& folder) {
  folder_ = folder;
  // The generation grows only when a card goes in after being out. Inserting again while inserted
  // just switches the folder.
  if (!inserted_) ++generation_;
  inserted_ = true;
}

// The folder is kept for a later Insert to replace.
void SdCard::Remove() { inserted_ = false; }

}  // namespace kexsim

// ---------------------------------------------------------------------------
// Register access of the firmware

extern "C" uintptr_t KexRegRead(uint32_t addr) {
  // Each firmware register read runs inside a KernelScope on the current board's devices.
  kexsim::KernelScope scope;
  return kexsim::BoardDevices().regs.Read(addr);
}

extern "C" void KexRegWrite(uint32_t addr, uintptr_t value) {
  kexsim::KernelScope scope;
  kexsim::BoardDevices().regs.Write(addr, value);
}

// Register block, LCD controller, I2C bus and its two devices, SD card slot.
#include "sim/devices.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace kexsim {

// ---------------------------------------------------------------------------
// Display

uint64_t Display::Frames() const {
  BoardLock lk(mu_);
  return frames_;
}
uint64_t Display::LastPresentUs() const {
  BoardLock lk(mu_);
  return last_us_;
}
uintptr_t Display::ShownAddress() const {
  BoardLock lk(mu_);
  return shown_;
}
bool Display::Running() const {
  BoardLock lk(mu_);
  return running_;
}
// Frame copies the whole buffer while holding mu_, so later Present calls never change a vector
// already returned.
std::vector<uint32_t> Display::Frame() const {
  BoardLock lk(mu_);
  return frame_;
}

// Every write to LSSAR counts as a frame, including one that repeats the address already shown,
// and the time and address stay readable after the copy.
void Display::Present(uintptr_t address, uint64_t now_us) {
  BoardLock lk(mu_);
  ++frames_;
  last_us_ = now_us;
  shown_ = address;
  // The controller scans the buffer at LSSAR; the firmware never writes the
  // shown buffer, so a copy taken now is what the panel shows until the next
  // switch. Addresses in the first page cannot be frame buffers.
  if (address >= 0x10000)
    std::memcpy(frame_.data(), reinterpret_cast<const void*>(address), frame_.size() * 4);
  else
    std::fill(frame_.begin(), frame_.end(), 0u);
}

// ---------------------------------------------------------------------------
// RegisterBus

RegisterBus::RegisterBus() {
  regs_[reg::MPU_CESR] = 0x1;  // memory protection on after reset
}

// Only word-aligned addresses are known: the six listed registers, every address from LCDC_BASE
// through LCDC_LAST inclusive, and, in the six 0x1000-byte blocks from PORTA_PCR0, addresses whose
// low 12 bits are below 0x80 (32 pin registers each).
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

// Every unknown access is kept in unknown_, but reported_ lets only the first access to a given
// address reach stderr, so a loop over a bad address prints once.
void RegisterBus::ReportUnknown(const std::string& what, uint32_t addr) {
  unknown_.push_back(what);
  if (reported_.insert(addr).second) std::fprintf(stderr, "kexsim: unknown register: %s\n", what.c_str());
}

// An unknown read yields 0 and is not stored; a known one reads the stored value.
uintptr_t RegisterBus::Read(uint32_t addr) {
  if (!Known(addr)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "read 0x%08x", static_cast<unsigned>(addr));
    ReportUnknown(buf, addr);
    return 0;
  }
  return Peek(addr);
}

// Peek neither checks nor reports: a register never written reads 0, except MPU_CESR, which the
// constructor sets.
uintptr_t RegisterBus::Peek(uint32_t addr) const {
  auto it = regs_.find(addr);
  return it == regs_.end() ? 0 : it->second;
}

uint64_t RegisterBus::WriteCount(uint32_t addr) const {
  auto it = writes_.find(addr);
  return it == writes_.end() ? 0 : it->second;
}

// An unknown write is reported and dropped: it is neither stored nor counted in writes_.
void RegisterBus::Write(uint32_t addr, uintptr_t value) {
  if (!Known(addr)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "write 0x%08x = 0x%llx", static_cast<unsigned>(addr),
                  static_cast<unsigned long long>(value));
    ReportUnknown(buf, addr);
    return;
  }
  // The count rises for each known write, also when it stores the value already held.
  ++writes_[addr];
  // On a 64-bit host a write of 0x100000001 to any register but LSSAR stores 1.
  if (addr != reg::LCDC_LSSAR) value &= 0xFFFFFFFFu;  // only LSSAR holds a host address
  switch (addr) {
    case reg::LMEM_PSCCR:
      // The write-back completes at once: the go bit (31) reads 0 again.
      if (value & 0x80000000u) ++writebacks_;
      value &= ~static_cast<uintptr_t>(0x80000000u);
      break;
    // Only bit 16 of SIM_MCR drives the display's running flag, set under the display's own lock;
    // the register still keeps the whole written value.
    case reg::SIM_MCR: {
      BoardLock lk(display_.mu_);
      display_.running_ = (value & 0x10000u) != 0;
      break;
    }
    default:
      break;
  }
  regs_[addr] = value;
  // The value is stored before Present, so Peek of LSSAR already gives the new address when the
  // frame is taken.
  if (addr == reg::LCDC_LSSAR) {
    display_.Present(value, BoardNowUs());
    BoardPresented();
  }
}

// ---------------------------------------------------------------------------
// I2C devices

void I2cDevice::WriteBytes(const uint8_t* data, size_t n) {
  // The first byte sets the register pointer and each later byte goes to the next register: {0x11,
  // 0x40, 0x01} writes 0x40 to 0x11 and 0x01 to 0x12, leaving the pointer at 0x13. A one-byte
  // write only moves the pointer for a following read.
  if (n == 0) return;
  pointer_ = data[0];
  for (size_t i = 1; i < n; ++i) WriteReg(pointer_++, data[i]);
}

// Reads go on from the pointer: from 3, four bytes give x high, x low, y high, y low.
void I2cDevice::ReadBytes(uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = ReadReg(pointer_++);
}

// Reseeding here makes the noise sequence start over for a given seed.
void TouchPanel::SetMap(const Map& map) {
  map_ = map;
  rng_.seed(map.seed);
}

namespace {
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
}

// The point is clamped to the panel, mirrored if inverted, then mapped as offset plus gain times
// position, rounded and held to 12 bits: offset 100, gain 8, x 10 gives 180.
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
  x_ = x;
  y_ = y;
}
void TouchPanel::PenMove(int x, int y) {
  x_ = x;
  y_ = y;
}
void TouchPanel::PenUp() { touched_ = false; }

uint8_t TouchPanel::ReadReg(uint8_t r) {
  switch (r) {
    case 1:
      // Each status read starts a conversion while the pen is down; the
      // coordinate registers keep the last conversion after the pen lifts.
      if (touched_) {
        RawFor(x_, y_, &latched_x_, &latched_y_);
        if (map_.noise > 0) {
          // Noise is drawn uniformly from -noise to +noise, separately for each axis, and the
          // result is clamped to 0..4095 again.
          std::uniform_int_distribution<int> d(-map_.noise, map_.noise);
          latched_x_ = static_cast<uint16_t>(Clamp(latched_x_ + d(rng_), 0, 4095));
          latched_y_ = static_cast<uint16_t>(Clamp(latched_y_ + d(rng_), 0, 4095));
        }
      }
      return touched_ ? 0x80 : 0x00;
    case 3: return static_cast<uint8_t>(latched_x_ >> 8);
    case 4: return static_cast<uint8_t>(latched_x_ & 0xFF);
    case 5: return static_cast<uint8_t>(latched_y_ >> 8);
    case 6: return static_cast<uint8_t>(latched_y_ & 0xFF);
    default: return regs_[r];
  }
}

// x and y are the sines of their angles and z the product of the cosines, so a level board reads
// (0, 0, 1 g); 30 degrees on x gives 0.5 g, 2048 counts, stored as 8192.
void Accelerometer::Tilt(double x_deg, double y_deg) {
  tilt_x_ = x_deg;
  tilt_y_ = y_deg;
  const double kPi = 3.14159265358979323846;
  double gx = std::sin(x_deg * kPi / 180.0);
  double gy = std::sin(y_deg * kPi / 180.0);
  double gz = std::cos(x_deg * kPi / 180.0) * std::cos(y_deg * kPi / 180.0);
  auto counts = [](double g) {
    long c = std::lround(g * 4096.0);  // 14 bits, 4096 counts per g at +-2 g
    c = c < -8192 ? -8192 : c > 8191 ? 8191 : c;
    // Multiplying by 4 left-justifies the 14-bit count in 16 bits; the limits map to -32768 and
    // 32764, which both fit.
    return static_cast<int16_t>(c * 4);
  };
  out_[0] = counts(gx);
  out_[1] = counts(gy);
  out_[2] = counts(gz);
}

void Accelerometer::SetRaw(int16_t x, int16_t y, int16_t z) {
  out_[0] = x;
  out_[1] = y;
  out_[2] = z;
}

// Registers 1 to 6 hold the three axes high byte first: register 3 is the high byte of out_[1],
// register 4 its low byte.
uint8_t Accelerometer::ReadReg(uint8_t r) {
  if (r >= 0x01 && r <= 0x06) {
    if (!Active()) return 0;
    uint16_t w = static_cast<uint16_t>(out_[(r - 1) / 2]);
    return (r & 1) ? static_cast<uint8_t>(w >> 8) : static_cast<uint8_t>(w & 0xFF);
  }
  switch (r) {
    case 0x00: return Active() ? 0x0F : 0x00;  // STATUS: new data on X, Y, Z
    case 0x0D: return 0x1A;                     // WHO_AM_I
    // The status reads 0 unless bit 6 of register 0x11 is set; otherwise the larger tilt picks the
    // orientation (a tie goes to x), and the low bit marks a negative z.
    case 0x10: {                                // PL_STATUS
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

void Accelerometer::WriteReg(uint8_t r, uint8_t v) { regs_[r] = v; }

// ---------------------------------------------------------------------------
// I2cBus

I2cBus::I2cBus(TouchPanel& touch, Accelerometer& accel) : touch_(touch), accel_(accel) {}

// Only the two device addresses answer; any other gets nullptr.
I2cDevice* I2cBus::Find(uint8_t address) {
  if (address == TouchPanel::kAddress) return &touch_;
  if (address == Accelerometer::kAddress) return &accel_;
  return nullptr;
}

// A caller is its task, or the bus itself outside tasks. A start claims the bus only when it is
// free, a phase by anyone else while it is owned is recorded as a collision without taking it
// over, and only the owner's stop frees it.
void I2cBus::Phase(const char* what, bool starts, bool stops) {
  const void* task = BoardTaskKey();
  const void* who = task ? task : static_cast<const void*>(this);
  std::string name = task ? BoardTaskName() : "board";
  if (recording_) phases_.push_back(name + " " + what);
  if (owner_ && owner_ != who) {
    collisions_.push_back("task \"" + name + "\" did \"" + what + "\" inside the transaction of task \"" +
                          owner_name_ + "\"");
  }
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
  // The generation rises only when a card goes in after a removal; inserting again while a card is
  // in just changes the folder.
  folder_ = folder;
  if (!inserted_) ++generation_;
  inserted_ = true;
}

void SdCard::Remove() { inserted_ = false; }

}  // namespace kexsim

// ---------------------------------------------------------------------------
// Register access of the firmware

extern "C" uintptr_t KexRegRead(uint32_t addr) {
  kexsim::KernelScope scope;
  return kexsim::BoardDevices().regs.Read(addr);
}

extern "C" void KexRegWrite(uint32_t addr, uintptr_t value) {
  kexsim::KernelScope scope;
  kexsim::BoardDevices().regs.Write(addr, value);
}

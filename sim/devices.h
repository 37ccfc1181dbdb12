// Device models of the host board: the K70 register block (LCD controller,
// clock gates, pin multiplexers, memory protection unit, system-bus cache),
// the I2C bus "i2c0:" with the touch controller (0x49) and the MMA8451Q
// accelerometer (0x1D), lightweight GPIO, and the SD card stack.
//
// The models are driven by the running task (one at a time) and by kernel
// events (pen, tilt, card) while no task runs, so they need no locks of their
// own; only the presented frame, which a window may read from another thread,
// has one.
#ifndef KEX_SIM_DEVICES_H
#define KEX_SIM_DEVICES_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/kex_platform.h"
#include "sim/board.h"

namespace kexsim {

// ---- Registers and the LCD controller ---------------------------------------

namespace reg {
constexpr uint32_t SIM_SCGC3 = 0x40048030;
constexpr uint32_t SIM_SCGC4 = 0x40048034;
constexpr uint32_t SIM_SCGC5 = 0x40048038;
constexpr uint32_t SIM_MCR = 0x4004806C;
constexpr uint32_t MPU_CESR = 0x4000D000;
constexpr uint32_t PORTA_PCR0 = 0x40049000;  // ports A..F, 0x1000 apart, 32 pins
constexpr uint32_t LCDC_BASE = 0x400B6000;
constexpr uint32_t LCDC_LSSAR = 0x400B6000;
constexpr uint32_t LCDC_LAST = 0x400B6068;   // LGWDCR
constexpr uint32_t LMEM_PSCCR = 0xE0082800;
}  // namespace reg

class Display {
 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 272;

  uint64_t Frames() const;             // LSSAR writes so far
  uint64_t LastPresentUs() const;      // virtual time of the last one
  uintptr_t ShownAddress() const;      // what LSSAR holds
  bool Running() const;                // SIM_MCR bit 16 set
  // The 480 x 272 image (0xAARRGGBB, rows of 480) shown by the last present;
  // black before the first one.
  std::vector<uint32_t> Frame() const;

 private:
  friend class RegisterBus;
  void Present(uintptr_t address, uint64_t now_us);
  mutable BoardMutex mu_;
  std::vector<uint32_t> frame_ = std::vector<uint32_t>(kWidth * kHeight, 0u);
  uint64_t frames_ = 0;
  uint64_t last_us_ = 0;
  uintptr_t shown_ = 0;
  bool running_ = false;
};

class RegisterBus {
 public:
  RegisterBus();
  uintptr_t Read(uint32_t addr);
  void Write(uint32_t addr, uintptr_t value);
  // Value of a register without side effects (0 for unknown ones).
  uintptr_t Peek(uint32_t addr) const;
  uint64_t WriteCount(uint32_t addr) const;
  // Accesses to addresses the model does not know, "read 0x..." / "write 0x... = 0x...".
  const std::vector<std::string>& Unknown() const { return unknown_; }
  uint64_t CacheWriteBacks() const { return writebacks_; }
  Display& display() { return display_; }

 private:
  bool Known(uint32_t addr) const;
  void ReportUnknown(const std::string& what, uint32_t addr);
  std::map<uint32_t, uintptr_t> regs_;
  std::map<uint32_t, uint64_t> writes_;
  std::vector<std::string> unknown_;
  std::set<uint32_t> reported_;
  uint64_t writebacks_ = 0;
  Display display_;
};

// ---- I2C -----------------------------------------------------------------------

class I2cDevice {
 public:
  virtual ~I2cDevice() = default;
  // A write transfer: the first byte sets the register pointer, the others are
  // stored from there on (the pointer advances).
  void WriteBytes(const uint8_t* data, size_t n);
  // A read transfer from the register pointer on (the pointer advances).
  void ReadBytes(uint8_t* out, size_t n);
  uint8_t Register(uint8_t r) { return ReadReg(r); }

 protected:
  virtual uint8_t ReadReg(uint8_t r) = 0;
  virtual void WriteReg(uint8_t r, uint8_t v) = 0;
  uint8_t pointer_ = 0;
};

// The LCD board's touch controller. Screen pixels become raw readings:
// raw = offset + gain * (inverted ? size - 1 - p : p) on each axis, plus an
// optional uniform noise of +-noise from a seeded generator, clamped to 0..4095.
class TouchPanel : public I2cDevice {
 public:
  static constexpr uint8_t kAddress = 0x49;
  struct Map {
    double offset_x = 447, gain_x = 7.0;
    bool invert_x = true;
    double offset_y = 398, gain_y = 12.0;
    bool invert_y = true;
    int noise = 0;
    uint32_t seed = 1;
  };
  TouchPanel() { SetMap(Map()); }
  void SetMap(const Map& map);
  const Map& map() const { return map_; }
  // Raw readings (without noise) for the screen point (x, y).
  void RawFor(int x, int y, uint16_t* raw_x, uint16_t* raw_y) const;

  void PenDown(int x, int y);
  void PenMove(int x, int y);
  void PenUp();
  bool Touched() const { return touched_; }
  int X() const { return x_; }
  int Y() const { return y_; }

 protected:
  uint8_t ReadReg(uint8_t r) override;
  void WriteReg(uint8_t r, uint8_t v) override { regs_[r] = v; }

 private:
  Map map_;
  std::mt19937 rng_;
  bool touched_ = false;
  int x_ = 0, y_ = 0;
  uint16_t latched_x_ = 0, latched_y_ = 0;
  uint8_t regs_[256] = {};
};

// The MMA8451Q three-axis accelerometer (+-2 g, 14-bit results shifted left by
// two: 1 g reads 16384). Tilt in degrees: positive X tilts the board right,
// positive Y tilts it up; flat reads about 0, 0, +16384. The outputs read 0
// until CTRL_REG1 (0x2A) has its active bit.
class Accelerometer : public I2cDevice {
 public:
  static constexpr uint8_t kAddress = 0x1D;
  void Tilt(double x_deg, double y_deg);
  // Sets the three 16-bit output words directly.
  void SetRaw(int16_t x, int16_t y, int16_t z);
  double TiltX() const { return tilt_x_; }
  double TiltY() const { return tilt_y_; }
  bool Active() const { return (regs_[0x2A] & 1) != 0; }
  uint8_t Stored(uint8_t r) const { return regs_[r]; }

 protected:
  uint8_t ReadReg(uint8_t r) override;
  void WriteReg(uint8_t r, uint8_t v) override;

 private:
  int16_t out_[3] = {0, 0, 16384};
  double tilt_x_ = 0, tilt_y_ = 0;
  uint8_t regs_[256] = {};
};

// The bus: routes transfers to devices by address and checks that the phases
// of one transaction (address ... stop) are not interleaved with another
// task's.
class I2cBus {
 public:
  I2cBus(TouchPanel& touch, Accelerometer& accel);
  I2cDevice* Find(uint8_t address);
  // One line per bus phase: "<task> <phase>"; only when recording.
  void Record(bool on) { recording_ = on; }
  const std::vector<std::string>& Phases() const { return phases_; }
  // Interleavings seen: "task B used the bus inside task A's transaction".
  const std::vector<std::string>& Collisions() const { return collisions_; }
  uint64_t Transactions() const { return transactions_; }

  void Phase(const char* what, bool starts, bool stops);

 private:
  TouchPanel& touch_;
  Accelerometer& accel_;
  bool recording_ = false;
  std::vector<std::string> phases_;
  std::vector<std::string> collisions_;
  const void* owner_ = nullptr;
  std::string owner_name_;
  uint64_t transactions_ = 0;
};

// ---- GPIO and SD card -----------------------------------------------------------

// The SD card in its slot: a host folder is the card's FAT volume. A folder
// that does not exist reads as a card without a file system.
class SdCard {
 public:
  void Insert(const std::string& folder);
  void Insert() { Insert(folder_); }
  void Remove();
  bool Inserted() const { return inserted_; }
  const std::string& Folder() const { return folder_; }
  void SetFolder(const std::string& folder) { folder_ = folder; }
  // A card with a partition table mounts through partition 1; without, over
  // the whole device.
  void SetPartitioned(bool on) { partitioned_ = on; }
  bool Partitioned() const { return partitioned_; }
  uint64_t Generation() const { return generation_; }  // +1 per insertion

 private:
  std::string folder_;
  bool inserted_ = false;
  bool partitioned_ = true;
  uint64_t generation_ = 0;
};

// Everything of the board, owned by one kernel.
class Devices {
 public:
  Devices();
  ~Devices();
  RegisterBus regs;
  TouchPanel touch;
  Accelerometer accel;
  I2cBus i2c;
  SdCard card;
  // I/O layer state (io.cpp).
  struct Io;
  std::unique_ptr<Io> io;
};

}  // namespace kexsim

#endif  // KEX_SIM_DEVICES_H

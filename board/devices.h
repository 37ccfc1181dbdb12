// Device models of every board: the K70 register block (LCD controller,
// clock gates, pin multiplexers, memory protection unit, system-bus cache),
// the I2C bus "i2c0:" with the touch controller (0x49) and the MMA8451Q
// accelerometer (0x1D), lightweight GPIO, and the SD card stack.
//
// The models are driven by the running task (one at a time) and by kernel
// events (pen, tilt, card) while no task runs, so they need no locks of their
// own; only the presented frame, which a window may read from another thread,
// has one.
#ifndef KEX_BOARD_DEVICES_H
#define KEX_BOARD_DEVICES_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/kex_platform.h"
#include "board/services.h"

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
constexpr uint32_t LCDC_LISR = 0x400B6040;
constexpr uint32_t LCDC_LAST = 0x400B6068;   // LGWDCR
constexpr uint32_t LMEM_PSCCR = 0xE0082800;
}  // namespace reg

// The LCD controller and its panel. The panel refreshes every kFrameUs of
// virtual time from the moment the controller is started (SIM_MCR bit 16).
// At the start of each frame the controller latches the screen start address
// (LSSAR), sets the beginning-of-frame flag (LISR bit 0, cleared by a read of
// LISR) and scans the latched buffer out of memory for the whole frame: an
// LSSAR write takes effect at the next frame start, and the buffer on the
// panel is the one latched last. The controller reads memory, not the
// processor's system-bus cache: pixels reach it through a cache write-back.
//
// With Record the model also keeps, for the frame buffers named, the
// processor's view and the memory's view of each, and logs in order the
// cache write-backs, LSSAR writes, frame starts and the writes it finds in
// each buffer (it compares the buffers at every controller access). Faults
// lists every write that lands in a buffer while it is scanned out and every
// buffer handed to the controller, or scanned out, with an area the cache
// has not written back.
class Display {
 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 272;
  static constexpr uint64_t kFrameUs = 16667;  // 60 Hz
  static constexpr uint32_t kBeginOfFrame = 1;  // LISR bit 0

  uint64_t Frames() const;             // LSSAR writes so far
  uint64_t Scans() const;              // frame starts so far
  uint64_t LastPresentUs() const;      // virtual time the panel last took a new buffer
  uintptr_t ShownAddress() const;      // the buffer the panel scans out
  bool Running() const;                // SIM_MCR bit 16 set
  // The 480 x 272 image (0xAARRGGBB, rows of 480) on the panel: the buffer
  // latched at the latest frame start; black before the first one.
  std::vector<uint32_t> Frame() const;

  // Starts the hand-over record for the frame buffers at these addresses.
  void Record(const std::vector<uintptr_t>& buffers);
  // "writeback", "lssar <n>", "frame <n>", "write <n> rows <a>-<b>", with <n>
  // the buffer's index in Record's list (-1 for another address).
  const std::vector<std::string>& Log() const { return log_; }
  const std::vector<std::string>& Faults() const { return faults_; }

  // ---- driven by the register bus, in virtual time ----
  // Processes the frame starts up to now; true when the panel took a new buffer.
  bool Advance(uint64_t now_us);
  void Start(bool on, uint64_t now_us);  // SIM_MCR bit 16
  void WriteStart(uintptr_t address, uint64_t now_us);
  void WriteBack(uint64_t now_us);
  uint32_t ReadStatus(uint64_t now_us);  // LISR, cleared by the read
  // The next frame start after now (0 when the controller is stopped).
  uint64_t NextFrameUs() const { return running_ ? next_frame_us_ : 0; }
  // An LSSAR write that no frame start has taken yet.
  bool Pending() const { return pending_; }
  // True once after the panel took a new buffer.
  bool TakeFresh() {
    const bool fresh = fresh_;
    fresh_ = false;
    return fresh;
  }

 private:
  struct Buffer {
    uintptr_t address;
    std::vector<uint32_t> cpu;     // what the processor had written, as last seen
    std::vector<uint32_t> memory;  // what the controller reads
    bool unflushed = false;        // cpu differs from memory
  };
  int Index(uintptr_t address) const;
  // Finds the writes into the recorded buffers since the last look.
  void Look();
  // A frame start: latches LSSAR; true when the panel takes a new buffer.
  bool Latch(uint64_t at_us);
  mutable BoardMutex mu_;
  std::vector<uint32_t> frame_ = std::vector<uint32_t>(kWidth * kHeight, 0u);
  uint64_t frames_ = 0;
  uint64_t scans_ = 0;
  uint64_t last_us_ = 0;
  uintptr_t start_ = 0;    // LSSAR
  uintptr_t latched_ = 0;  // the buffer scanned out in the current frame
  bool pending_ = false;   // LSSAR written since the last frame start
  bool fresh_ = false;     // a buffer taken since TakeFresh was last asked
  uint32_t status_ = 0;    // LISR
  uint64_t next_frame_us_ = 0;
  bool running_ = false;
  std::vector<Buffer> buffers_;
  std::vector<std::string> log_;
  std::vector<std::string> faults_;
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
  // Brings the display to the current virtual time, and makes sure that an
  // event takes the next frame start in time when a switch is pending.
  void AdvanceDisplay();
  void ReportUnknown(const std::string& what, uint32_t addr);
  std::map<uint32_t, uintptr_t> regs_;
  std::map<uint32_t, uint64_t> writes_;
  std::vector<std::string> unknown_;
  std::set<uint32_t> reported_;
  uint64_t writebacks_ = 0;
  uint64_t display_event_us_ = 0;  // time of the frame-start event scheduled, 0: none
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

// A small seeded generator for the models' noise (xorshift32): the same
// seed gives the same numbers on every platform and compiler.
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed = 1) { Seed(seed); }
  void Seed(uint32_t seed) { state_ = seed ? seed : 0x9E3779B9u; }
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in -amplitude ... +amplitude (0 when amplitude is 0 or less).
  int Uniform(int amplitude) {
    if (amplitude <= 0) return 0;
    uint32_t span = static_cast<uint32_t>(2 * amplitude + 1);
    return static_cast<int>(Next() % span) - amplitude;
  }

 private:
  uint32_t state_ = 1;
};

// The LCD board's touch controller. Screen pixels become raw readings:
// raw = offset + gain * (inverted ? size - 1 - p : p) on each axis, plus an
// optional uniform noise of +-noise from a seeded generator, clamped to 0..4095.
// Like a controller with a pen-down latch, it holds a press until the
// firmware has sampled it: a pen lifted before its position was read (a
// quick click) still reads as down until the status has been read once
// after a position read, or until kHoldUs have passed since the lift (a
// press that nobody samples is let go, so that a wait for the lift that
// reads only the status ends). Map::hold_press = false models a panel
// without the latch.
class TouchPanel : public I2cDevice {
 public:
  static constexpr uint8_t kAddress = 0x49;
  // Longest a lifted press is held for a firmware that does not read it.
  static constexpr uint64_t kHoldUs = 500000;
  struct Map {
    double offset_x = 447, gain_x = 7.0;
    bool invert_x = true;
    double offset_y = 398, gain_y = 12.0;
    bool invert_y = true;
    int noise = 0;
    uint32_t seed = 1;
    bool hold_press = true;  // the pen-down latch
  };
  TouchPanel() { SetMap(Map()); }
  void SetMap(const Map& map);
  const Map& map() const { return map_; }
  // Raw readings (without noise) for the screen point (x, y).
  void RawFor(int x, int y, uint16_t* raw_x, uint16_t* raw_y) const;

  void PenDown(int x, int y);
  void PenMove(int x, int y);
  void PenUp();
  // The pen is down, or its press is held for the firmware.
  bool Touched() const { return touched_; }
  // The pen itself (without the held press).
  bool PenIsDown() const { return pen_; }
  int X() const { return x_; }
  int Y() const { return y_; }

 protected:
  uint8_t ReadReg(uint8_t r) override;
  void WriteReg(uint8_t r, uint8_t v) override { regs_[r] = v; }

 private:
  Map map_;
  NoiseSource rng_;
  bool touched_ = false;     // what the status register reports
  bool pen_ = false;         // the pen itself
  bool position_read_ = false;  // the position was read since the press
  bool confirmed_ = false;      // ... and the status after it
  uint64_t lifted_us_ = 0;      // when the pen lifted
  int x_ = 0, y_ = 0;
  uint16_t latched_x_ = 0, latched_y_ = 0;
  uint8_t regs_[256] = {};
};

// The MMA8451Q three-axis accelerometer (+-2 g, 14-bit results shifted left by
// two: 1 g reads 16384). Tilt in degrees: positive X tilts the board right,
// positive Y tilts it up; flat reads about 0, 0, +16384. The outputs read 0
// until CTRL_REG1 (0x2A) has its active bit. Like a real sensor, each
// sample may carry a seeded noise of a few counts (14-bit counts; off unless
// set), drawn afresh whenever a read starts at OUT_X_MSB.
class Accelerometer : public I2cDevice {
 public:
  static constexpr uint8_t kAddress = 0x1D;
  // Noise of +-counts on each axis from the seeded generator.
  void SetNoise(int counts, uint32_t seed);
  int Noise() const { return noise_; }
  // The board tilted by x_deg (positive: to the right) and y_deg (positive:
  // up) degrees, each from -90 to 90, to the nearest thousandth of a degree
  // (MilliDegrees): the output words come from integer arithmetic only, so
  // every board gives the same words for the same tilt.
  void Tilt(double x_deg, double y_deg);
  void TiltMilli(int32_t x_mdeg, int32_t y_mdeg);
  // Sets the three 16-bit output words directly.
  void SetRaw(int16_t x, int16_t y, int16_t z);
  // The tilt last given, in thousandths of a degree.
  int32_t TiltX() const { return tilt_x_; }
  int32_t TiltY() const { return tilt_y_; }
  // Degrees to the nearest thousandth of a degree (halves away from zero),
  // clamped to -90 ... 90 degrees.
  static int32_t MilliDegrees(double deg);
  bool Active() const { return (regs_[0x2A] & 1) != 0; }
  uint8_t Stored(uint8_t r) const { return regs_[r]; }

 protected:
  uint8_t ReadReg(uint8_t r) override;
  void WriteReg(uint8_t r, uint8_t v) override;

 private:
  void Sample();
  int16_t out_[3] = {0, 0, 16384};
  int16_t sample_[3] = {0, 0, 16384};  // the outputs as last read, with noise
  int noise_ = 0;
  NoiseSource rng_;
  int32_t tilt_x_ = 0, tilt_y_ = 0;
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

#endif  // KEX_BOARD_DEVICES_H

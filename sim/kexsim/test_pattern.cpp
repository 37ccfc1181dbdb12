// The board test pattern: the task list kexpattern runs instead of an
// application. One task
// that drives the board the way the firmware does — two frame buffers shown
// alternately through the LCD controller's registers, the touch controller and
// the accelerometer over "i2c0:", the card-detect pin — and draws a test
// pattern: colour bars, a bar that moves every frame, a cross where the pen
// is, a dot that follows the tilt, and a card indicator.
#include <stdint.h>

#include "platform/kex_platform.h"

namespace {

const int kW = 480, kH = 272;
const uint32_t LCDC_LSSAR = 0x400B6000, SIM_SCGC3 = 0x40048030, SIM_MCR = 0x4004806C,
               LMEM_PSCCR = 0xE0082800;

MQX_FILE_PTR gI2c;

uint8_t ReadReg(int dev, uint8_t reg, uint8_t* out, int n) {
  _io_ioctl(gI2c, IO_IOCTL_I2C_SET_DESTINATION_ADDRESS, &dev);
  _io_write(gI2c, &reg, 1);
  _io_fflush(gI2c);
  _io_ioctl(gI2c, IO_IOCTL_I2C_REPEATED_START, nullptr);
  _io_ioctl(gI2c, IO_IOCTL_I2C_SET_RX_REQUEST, &n);
  _io_read(gI2c, out, n);
  _io_fflush(gI2c);
  _io_ioctl(gI2c, IO_IOCTL_I2C_STOP, nullptr);
  return out[0];
}

void WriteReg(int dev, uint8_t reg, uint8_t value) {
  uint8_t b[2] = {reg, value};
  _io_ioctl(gI2c, IO_IOCTL_I2C_SET_DESTINATION_ADDRESS, &dev);
  _io_write(gI2c, b, 2);
  _io_fflush(gI2c);
  _io_ioctl(gI2c, IO_IOCTL_I2C_STOP, nullptr);
}

void Fill(uint32_t* fb, int l, int t, int r, int b, uint32_t c) {
  if (l < 0) l = 0;
  if (t < 0) t = 0;
  if (r > kW - 1) r = kW - 1;
  if (b > kH - 1) b = kH - 1;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) fb[y * kW + x] = c;
}

void Draw(uint32_t* fb, int frame, bool touched, int px, int py, int ax, int ay, bool card) {
  static const uint32_t bars[8] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                   0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
  for (int i = 0; i < 8; ++i) Fill(fb, i * 60, 0, i * 60 + 59, 179, bars[i]);
  for (int x = 0; x < kW; ++x) {
    uint32_t g = static_cast<uint32_t>(x * 255 / (kW - 1));
    Fill(fb, x, 180, x, 229, 0xFF000000u | g << 16 | g << 8 | g);
  }
  Fill(fb, 0, 230, kW - 1, kH - 1, 0xFF202040);
  int bx = (frame * 8) % kW;
  Fill(fb, bx, 230, bx + 15, 250, 0xFFFF8000);
  Fill(fb, kW - 30, 240, kW - 10, 265, card ? 0xFF00C000 : 0xFF800000);
  // Tilt: 16384 counts per g move the dot 100 pixels from the middle.
  int dx = kW / 2 + ax * 100 / 16384, dy = 250 - ay * 20 / 16384;
  Fill(fb, dx - 4, dy - 4, dx + 4, dy + 4, 0xFF00FFFF);
  if (touched) {
    Fill(fb, px - 12, py - 1, px + 12, py + 1, 0xFFFF0000);
    Fill(fb, px - 1, py - 12, px + 1, py + 12, 0xFFFF0000);
  }
}

void PatternTask(uint_32) {
  _io_printf("kexsim: no application linked; showing the board test pattern\n");
  uint8_t* mem = static_cast<uint8_t*>(_mem_alloc(0xFF000 + 4));
  uint32_t* a = reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(mem) + 3) & ~uintptr_t(3));
  uint32_t* b = a + kW * kH;
  KexRegSetBits(SIM_SCGC3, 0x00404000);
  KexRegWrite(LCDC_LSSAR, reinterpret_cast<uintptr_t>(a));
  KexRegSetBits(SIM_MCR, 0x10000);
  gI2c = _io_fopen("i2c0:", nullptr);
  WriteReg(0x1D, 0x2A, 0x01);
  LWGPIO_STRUCT detect;
  lwgpio_init(&detect, BSP_SDCARD_DETECT_PIN, LWGPIO_DIR_INPUT, LWGPIO_VALUE_NOCHANGE);
  lwgpio_set_attribute(&detect, LWGPIO_ATTR_PULL_UP, LWGPIO_AVAL_ENABLE);
  for (int frame = 0;; ++frame) {
    uint8_t v[6] = {0, 0, 0, 0, 0, 0};
    bool touched = (ReadReg(0x49, 1, v, 1) & 0x80) != 0;
    int px = 0, py = 0;
    if (touched) {
      uint8_t hi, lo;
      ReadReg(0x49, 3, &hi, 1);
      ReadReg(0x49, 4, &lo, 1);
      int rx = hi * 256 + lo;
      ReadReg(0x49, 5, &hi, 1);
      ReadReg(0x49, 6, &lo, 1);
      int ry = hi * 256 + lo;
      // A rough two-point calibration of the panel: good enough for a pattern.
      px = (3800 - rx) * (kW - 1) / (3800 - 447);
      py = (3650 - ry) * (kH - 1) / (3650 - 398);
    }
    ReadReg(0x1D, 0x01, v, 6);
    int ax = static_cast<int16_t>(v[0] << 8 | v[1]), ay = static_cast<int16_t>(v[2] << 8 | v[3]);
    bool card = lwgpio_get_value(&detect) == LWGPIO_VALUE_LOW;
    uint32_t* back = KexRegRead(LCDC_LSSAR) == reinterpret_cast<uintptr_t>(a) ? b : a;
    Draw(back, frame, touched, px, py, ax, ay, card);
    KexRegWrite(LCDC_LSSAR, reinterpret_cast<uintptr_t>(back));
    KexRegSetBits(LMEM_PSCCR, 0x8A000000);
    _time_delay(50);
  }
}

}  // namespace

TASK_TEMPLATE_STRUCT MQX_template_list[] = {
    {1, PatternTask, 8192, 9, "Pattern", MQX_AUTO_START_TASK, 0, 0},
    {0, nullptr, 0, 0, nullptr, 0, 0, 0},
};

// The test pattern has nothing for the monkey to aim at.
namespace kexsim {
struct ProgramProbe;
}
const kexsim::ProgramProbe* DemoProbe() { return nullptr; }

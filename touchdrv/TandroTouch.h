// The touch controller of the LCD board on the K70's first I2C bus (7-bit
// address 0x49). TandroTouch holds what the board family shares: single
// raw readings and their inversion against 4000 so that the calibration's
// scaling runs in the screen's direction. Tandro_K70_Touch binds it to this
// board's clock gates and registers.
#ifndef KEX_TOUCHDRV_TANDROTOUCH_H
#define KEX_TOUCHDRV_TANDROTOUCH_H

#include "touchdrv/KexTouchDevice.h"

// I2C address and registers of the touch controller.
const KEXINT   TANDRO_TOUCH_ADDRESS = 0x49;
const KEXINT   TANDRO_REG_STATUS = 1;   // bit 7 set while the panel is touched
const KEXINT   TANDRO_REG_X_HIGH = 3;
const KEXINT   TANDRO_REG_X_LOW = 4;
const KEXINT   TANDRO_REG_Y_HIGH = 5;
const KEXINT   TANDRO_REG_Y_LOW = 6;
const KEXUBYTE TANDRO_STATUS_TOUCHED = 0x80;

// Raw readings are inverted against this value.
const KEXINT TANDRO_RAW_FLIP = 4000;

// Clock gates written by the K70 driver.
const uint32_t K70_SIM_SCGC4 = 0x40048034;
const uint32_t K70_SIM_SCGC5 = 0x40048038;
const uint32_t K70_SCGC4_I2C0 = 0x40;
const uint32_t K70_SCGC5_PORTS_A_TO_E = 0x3E00;

class TandroTouch : public KexTouchDevice {
public:
    TandroTouch() {}
    ~TandroTouch() override {}

    // One reading, inverted against 4000; the status of GetPositionRaw.
    KEXBOOL AverageSample(KEXINT& PutX, KEXINT& PutY) override;
    // One reading as the controller gives it; the status of GetPositionRaw.
    KEXBOOL OneTouchSample(KEXINT& xRaw, KEXINT& yRaw) override;

    // 1 and the raw position while touched; 0 (outputs untouched) otherwise.
    virtual KEXINT GetPositionRaw(KEXUSHORT* PosX, KEXUSHORT* PosY) = 0;
};

class Tandro_K70_Touch : public TandroTouch {
public:
    // Enables the clock gates of the GPIO ports and of I2C0, opens "i2c0:".
    Tandro_K70_Touch();
    ~Tandro_K70_Touch() override {}

    KEXBOOL Initialize() override { return TRUE; }
    KEXBOOL DetectTouch() override;
    KEXINT  GetPositionRaw(KEXUSHORT* PosX, KEXUSHORT* PosY) override;
};

#endif  // KEX_TOUCHDRV_TANDROTOUCH_H

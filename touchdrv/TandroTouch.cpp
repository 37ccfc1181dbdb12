// The LCD board's touch controller over I2C: the status register says
// whether the pen is down; each axis is a high and a low register, read in
// separate transactions (low byte first) so that the accelerometer task may
// use the bus in between.
#include "touchdrv/TandroTouch.h"

#include "platform/kex_platform.h"
#include "touchdrv/KexI2c.h"

KexTouchDevice* CreateKexTouchDevice()
{
    return new Tandro_K70_Touch;
}

KEXBOOL TandroTouch::AverageSample(KEXINT& PutX, KEXINT& PutY)
{
    KEXUSHORT x = 0;
    KEXUSHORT y = 0;
    KEXINT Status = GetPositionRaw(&x, &y);
    PutX = TANDRO_RAW_FLIP - x;
    PutY = TANDRO_RAW_FLIP - y;
    return Status;
}

KEXBOOL TandroTouch::OneTouchSample(KEXINT& xRaw, KEXINT& yRaw)
{
    KEXUSHORT x = 0;
    KEXUSHORT y = 0;
    KEXINT Status = GetPositionRaw(&x, &y);
    if (Status) {
        xRaw = x;
        yRaw = y;
    }
    return Status;
}

Tandro_K70_Touch::Tandro_K70_Touch()
{
    // Other drivers (the LCD's pins on port F) gate clocks in the same
    // register: add the ports' gates rather than overwrite the register.
    KexRegSetBits(K70_SIM_SCGC5, K70_SCGC5_PORTS_A_TO_E);
    KexRegSetBits(K70_SIM_SCGC4, K70_SCGC4_I2C0);
    KexI2c_Initialize("i2c0:");
}

KEXBOOL Tandro_K70_Touch::DetectTouch()
{
    return (KexI2c_ReadByte(TANDRO_TOUCH_ADDRESS, TANDRO_REG_STATUS) & TANDRO_STATUS_TOUCHED) != 0;
}

KEXINT Tandro_K70_Touch::GetPositionRaw(KEXUSHORT* PosX, KEXUSHORT* PosY)
{
    if (!DetectTouch()) {
        return 0;
    }
    KEXUBYTE lsb = KexI2c_ReadByte(TANDRO_TOUCH_ADDRESS, TANDRO_REG_X_LOW);
    KEXUBYTE msb = KexI2c_ReadByte(TANDRO_TOUCH_ADDRESS, TANDRO_REG_X_HIGH);
    *PosX = (KEXUSHORT)(msb * 256 + lsb);
    lsb = KexI2c_ReadByte(TANDRO_TOUCH_ADDRESS, TANDRO_REG_Y_LOW);
    msb = KexI2c_ReadByte(TANDRO_TOUCH_ADDRESS, TANDRO_REG_Y_HIGH);
    *PosY = (KEXUSHORT)(msb * 256 + lsb);
    return 1;
}

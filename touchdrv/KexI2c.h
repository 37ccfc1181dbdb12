// The I2C transaction layer over the RTOS I2C master channel ("i2c0:"),
// shared by the touch device and the accelerometer task. One lightweight
// semaphore makes every transaction (address ... stop) atomic between tasks.
#ifndef KEX_TOUCHDRV_KEXI2C_H
#define KEX_TOUCHDRV_KEXI2C_H

#include "core/KexTypes.h"

// Opens the channel dev at 100 kHz in master mode and creates the bus lock.
// Must run before any other task starts a transaction.
void KexI2c_Initialize(const char* dev);

// Writes Value to register RegAdd of the device at 7-bit address DevAdd.
void KexI2c_WriteByte(KEXINT DevAdd, KEXUBYTE RegAdd, KEXUBYTE Value);

// Reads register RegAdd of the device at DevAdd; 0 when the read fails.
KEXUBYTE KexI2c_ReadByte(KEXINT DevAdd, KEXINT RegAdd);

// Reads Length consecutive registers from RegAdd on into Value. A failed
// read leaves Value unchanged.
void KexI2c_Read(KEXINT DevAdd, KEXUBYTE RegAdd, unsigned char* Value, KEXINT Length);

#endif  // KEX_TOUCHDRV_KEXI2C_H

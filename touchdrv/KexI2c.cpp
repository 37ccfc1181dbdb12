// I2C transactions on the board's first I2C channel. Each write is address,
// register and value, stop; each read is address, register, repeated start,
// receive, stop. The bus lock is held for the whole transaction, so the
// touch task and the accelerometer task never mix their phases.
#include "touchdrv/KexI2c.h"

#include "platform/kex_platform.h"

namespace {

MQX_FILE_PTR mpFd;
LWSEM_STRUCT mSem;
uint_32      i2c_baud;

// Address, register number, repeated start, receive, stop: one read.
void ReadTransaction(KEXINT DevAdd, KEXUBYTE RegAdd, unsigned char* pBuf, KEXINT n)
{
    _lwsem_wait(&mSem);
    _io_ioctl(mpFd, IO_IOCTL_I2C_SET_DESTINATION_ADDRESS, &DevAdd);
    _io_write(mpFd, &RegAdd, 1);
    _io_fflush(mpFd);
    _io_ioctl(mpFd, IO_IOCTL_I2C_REPEATED_START, NULL);
    _io_ioctl(mpFd, IO_IOCTL_I2C_SET_RX_REQUEST, &n);
    _io_read(mpFd, pBuf, n);
    _io_fflush(mpFd);
    _io_ioctl(mpFd, IO_IOCTL_I2C_STOP, NULL);
    _lwsem_post(&mSem);
}

}  // namespace

void KexI2c_Initialize(const char* dev)
{
    i2c_baud = 100000;
    _lwsem_create(&mSem, 1);
    mpFd = _io_fopen(dev, NULL);
    _io_ioctl(mpFd, IO_IOCTL_I2C_SET_BAUD, &i2c_baud);
    _io_ioctl(mpFd, IO_IOCTL_I2C_SET_MASTER_MODE, NULL);
}

void KexI2c_WriteByte(KEXINT DevAdd, KEXUBYTE RegAdd, KEXUBYTE Value)
{
    unsigned char Bytes[2] = {RegAdd, Value};
    _lwsem_wait(&mSem);
    _io_ioctl(mpFd, IO_IOCTL_I2C_SET_DESTINATION_ADDRESS, &DevAdd);
    _io_write(mpFd, Bytes, 2);
    _io_fflush(mpFd);
    _io_ioctl(mpFd, IO_IOCTL_I2C_STOP, NULL);
    _lwsem_post(&mSem);
}

KEXUBYTE KexI2c_ReadByte(KEXINT DevAdd, KEXINT RegAdd)
{
    unsigned char Value = 0;
    ReadTransaction(DevAdd, (KEXUBYTE)RegAdd, &Value, 1);
    return Value;
}

void KexI2c_Read(KEXINT DevAdd, KEXUBYTE RegAdd, unsigned char* Value, KEXINT Length)
{
    ReadTransaction(DevAdd, RegAdd, Value, Length);
}

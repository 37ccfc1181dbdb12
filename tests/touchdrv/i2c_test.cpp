// The I2C transaction layer on the host board's "i2c0:" channel: the bus
// phases of a write and of a read, reads from the accelerometer model, and
// a read from an address where no device answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/devices.h"
#include "board/kernel.h"
#include "touchdrv/KexI2c.h"

namespace {

kexsim::Options Quiet()
{
    kexsim::Options o;
    o.echo_console = false;
    return o;
}

TEST(I2c, TransactionsRunTheirPhasesInOrder)
{
    kexsim::Kernel k(Quiet());
    KEXUBYTE stored = 0;
    unsigned char sample[6] = {0, 0, 0, 0, 0, 0};
    auto r = k.RunTask([&] {
        KexI2c_Initialize("i2c0:");
        k.Accel().SetRaw(0x1234, -2, 0x4000);
        k.I2c().Record(true);
        KexI2c_WriteByte(0x1D, 0x2A, 0x01);
        stored = KexI2c_ReadByte(0x1D, 0x2A);
        KexI2c_Read(0x1D, 0x01, sample, 6);
        k.I2c().Record(false);
    });
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(k.I2c().Phases(),
              (std::vector<std::string>{
                  "main address 0x1d", "main send 2 to 0x1d", "main stop",
                  "main address 0x1d", "main send 1 to 0x1d", "main repeated start",
                  "main receive 1 from 0x1d", "main stop",
                  "main address 0x1d", "main send 1 to 0x1d", "main repeated start",
                  "main receive 6 from 0x1d", "main stop"}));
    EXPECT_EQ(0x01, stored);
    EXPECT_TRUE(k.Accel().Active());
    const unsigned char expected[6] = {0x12, 0x34, 0xFF, 0xFE, 0x40, 0x00};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(expected[i], sample[i]) << "byte " << i;
    }
    EXPECT_TRUE(k.I2c().Collisions().empty());
}

TEST(I2c, NoDeviceAtTheAddressReadsZeroAndLeavesTheBufferAlone)
{
    kexsim::Kernel k(Quiet());
    KEXUBYTE single = 0xEE;
    unsigned char block[3] = {0xAA, 0xAA, 0xAA};
    auto r = k.RunTask([&] {
        KexI2c_Initialize("i2c0:");
        single = KexI2c_ReadByte(0x22, 1);
        KexI2c_Read(0x22, 1, block, 3);
        // The bus lock was given back both times.
        KexI2c_WriteByte(0x1D, 0x2A, 0x01);
    });
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(0, single);
    EXPECT_EQ(0xAA, block[0]);
    EXPECT_EQ(0xAA, block[2]);
    EXPECT_TRUE(k.Accel().Active());
}

}  // namespace

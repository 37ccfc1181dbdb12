// The accelerometer task: configures the MMA8451Q on the shared I2C bus and
// samples it every 300 ms into Sensor for the tilt maze.
#include "gui_files/kex_app.h"

#include "gui_files/sensor_data.h"
#include "touchdrv/KexI2c.h"

unsigned char recv_buffer[8];
char print_accel;

namespace {
const uint_32 ACCEL_PERIOD_MS = 300;
const uint_32 ACCEL_I2C_WAIT_MS = 2000;

// The big-endian pair (MSB, LSB) as a signed 16-bit value.
int16_t Word(const unsigned char* p)
{
    return (int16_t)(uint16_t)(((unsigned)p[0] << 8) + p[1]);
}
}  // namespace

void InitializeI2C()
{
    // The touch task opens and configures the shared channel meanwhile.
    _time_delay(ACCEL_I2C_WAIT_MS);
}

void InitializeMMA8451Q()
{
    write_I2C(MMA8451Q_ADDRESS, MMA8451Q_PL_CFG, 0xC0);    // orientation detection on
    write_I2C(MMA8451Q_ADDRESS, MMA8451Q_CTRL_REG1, 0x01); // active, 800 Hz, 14 bits
}

void write_I2C(int i2c_device_address, unsigned char reg, unsigned char value)
{
    KexI2c_WriteByte(i2c_device_address, reg, value);
}

void read_I2C(int i2c_device_address, int sensor, int length)
{
    KexI2c_Read(i2c_device_address, (KEXUBYTE)sensor, recv_buffer, length);
}

void print_accelerometer_data()
{
    SENSOR_DATA Sample = Sensor.Read();
    _io_printf("%d   %d   %d\n", Sample.accel_x, Sample.accel_y, Sample.accel_z);
}

void Accel_ReadSample()
{
    SENSOR_DATA Sample;
    read_I2C(MMA8451Q_ADDRESS, MMA8451Q_OUT_X_MSB, 6);
    Sample.accel_x = Word(&recv_buffer[0]);
    Sample.accel_y = Word(&recv_buffer[2]);
    Sample.accel_z = Word(&recv_buffer[4]);
    read_I2C(MMA8451Q_ADDRESS, MMA8451Q_PL_STATUS, 3);
    Sample.accel_status = recv_buffer[0];
    Sensor.Write(Sample);
}

void Accel_Task(uint_32 temp)
{
    _io_printf("Starting Accelerometer Task\n");
    print_accel = 0;

    InitializeI2C();
    InitializeMMA8451Q();

    for (;;) {
        Accel_ReadSample();
        if (print_accel) {
            print_accelerometer_data();
        }
        _time_delay(ACCEL_PERIOD_MS);
    }
}

// The accelerometer sample shared between the accelerometer task (writer)
// and the tilt maze in the GUI task (reader).
#ifndef KEX_GUI_FILES_SENSOR_DATA_H
#define KEX_GUI_FILES_SENSOR_DATA_H

#include "core/KexTypes.h"

// One raw sample: 14-bit results shifted left by two (1 g reads 16384).
struct SENSOR_DATA {
    int16_t accel_x;
    int16_t accel_y;
    int16_t accel_z;
    uint8_t accel_status;
};

// Hands the latest sample over whole: the writer fills the slot that readers
// do not look at and then publishes it by switching the index, so a reader
// never sees the axes of two different samples. The writer (priority 12)
// never runs while the reader (the GUI task, priority 9) is copying; the
// reader may interrupt the writer at any point and then reads the previous,
// complete sample.
class SensorBox {
public:
    SensorBox();
    void        Write(const SENSOR_DATA& Sample);
    SENSOR_DATA Read() const;

private:
    volatile SENSOR_DATA mSlot[2];
    volatile KEXUINT     mIndex;
};

// Latest raw sample of the accelerometer.
extern SensorBox Sensor;

// Raw sample taken as zero when the maze starts (at GO).
extern KEXINT ACC_Offset_X;
extern KEXINT ACC_Offset_Y;
extern KEXINT ACC_Offset_Z;
// (raw - offset) / 256 of the latest sample, updated on every maze step.
extern float ACC_Value_X;
extern float ACC_Value_Y;
extern float ACC_Value_Z;

#endif  // KEX_GUI_FILES_SENSOR_DATA_H

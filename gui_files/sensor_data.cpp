// The shared accelerometer sample and the tilt maze's converted values.
#include "gui_files/sensor_data.h"

// Both slots start at zero, so a Read before any Write returns an all-zero sample.
SensorBox Sensor;

KEXINT ACC_Offset_X;
KEXINT ACC_Offset_Y;
KEXINT ACC_Offset_Z;
float ACC_Value_X;
float ACC_Value_Y;
float ACC_Value_Z;

SensorBox::SensorBox() : mIndex(0)
{
    for (int i = 0; i < 2; i++) {
        mSlot[i].accel_x = 0;
        mSlot[i].accel_y = 0;
        mSlot[i].accel_z = 0;
        mSlot[i].accel_status = 0;
    }
}

void SensorBox::Write(const SENSOR_DATA& Sample)
{
    // Fills the slot readers are not on, then publishes it by storing the flipped index (0, 1, 0
    // ...) last; storing the index first would let a reader copy half-written axes.
    KEXUINT Next = mIndex ^ 1u;
    mSlot[Next].accel_x = Sample.accel_x;
    mSlot[Next].accel_y = Sample.accel_y;
    mSlot[Next].accel_z = Sample.accel_z;
    mSlot[Next].accel_status = Sample.accel_status;
    mIndex = Next;
}

SENSOR_DATA SensorBox::Read() const
{
    // The index is read once, so all four fields come from the same slot even if Write flips it
    // during the copy.
    KEXUINT Current = mIndex;
    SENSOR_DATA Out;
    Out.accel_x = mSlot[Current].accel_x;
    Out.accel_y = mSlot[Current].accel_y;
    Out.accel_z = mSlot[Current].accel_z;
    Out.accel_status = mSlot[Current].accel_status;
    return Out;
}

// The application's tasks and its start-up hook: the task template list the
// operating system boots, the SD card task and the accelerometer task. The
// GUI task itself (KexTaskMain) belongs to the GUI library.
#ifndef KEX_GUI_FILES_KEX_APP_H
#define KEX_GUI_FILES_KEX_APP_H

#include "core/KexTypes.h"
#include "platform/kex_platform.h"
#include "resources/KexLoadReport.h"

class KexPresentationManager;
class KexWindow;

// Template indexes, priorities and stacks of the application's tasks.
enum {
    MAIN_TASK = 1,
    SDCARD_TASK = 2,
    ACCEL_TASK = 3
};

// Mounts the FAT file system "a:" of the SD card when a card is in the slot
// and unmounts it when the card is pulled; never returns.
void sdcard_task(uint_32 temp);

// Samples the MMA8451Q accelerometer every 300 ms into Sensor; never returns.
void Accel_Task(uint_32 temp);

// Start-up hook of the GUI task: waits for the card, loads resources.kxr,
// waits for the touch calibration and shows the title screen.
void KexAppInitialize(KexPresentationManager* pPresentation);

// ---- start-up from the SD card (shared with the widget gallery) ---------------

// Name of the resource file in the root of the card.
extern const char KEX_RESOURCE_FILE[];

// Waits until the SD card task has mounted a file system, polling every
// 100 ms; for ever when MaxMs is 0. FALSE when MaxMs passed without one.
KEXBOOL KexWaitForCard(KEXUINT MaxMs);

// Loads resources.kxr from the mounted card and installs its tables; the
// file is closed as soon as it has been read. FALSE, with the reason on the
// console, when it could not be loaded.
KEXBOOL KexLoadResources();
// The same for any resource file in the root of the card.
KEXBOOL KexLoadResourceFile(const char* pName);

// Says on the console why the resource file pName could not be loaded, in
// the loader's words (pReport: it could not be opened, with the file
// system's reason, or where and why the loader refused it).
void KexReportResourceFailure(const char* pName, const KexLoadReport* pReport);
// That reason of the last failed load, as one line ("" before any).
const char* KexLastResourceFailure();
// Whether the last failed load failed for want of memory (the file may be
// sound: another card would not help).
KEXBOOL KexLastResourceFailureWasMemory();

// ---- language ---------------------------------------------------------------

// The language to choose once a resource file is loaded, by its name in
// the file ("Deutsch") or a two-letter code ("de"); the board front end
// (kexsim --language) sets it before the system starts. Null: the file's
// first language.
void KexSetStartLanguage(const char* pName);
// The index of the language of the loaded file that pName names (as
// above), or -1.
KEXINT KexFindLanguage(const char* pName);
// Switches to the next language of the loaded file (after the last, the
// first); the screens follow at once.
void KexNextLanguage();

// A full-screen window that shows Text (8-bit) in the built-in font, for
// start-up notices that must be seen without any resource file.
KexWindow* KexNoticeWindow(const char* pText);

// The demo's start-up without a loadable resources.kxr: says on the screen
// (and the console) why, and what the player can do, and waits until a card
// that holds the file is put in; then loads it. Returns once it is loaded.
void KexWaitForResources(KexPresentationManager* pPresentation);

// ---- accelerometer task parts ------------------------------------------------

// 7-bit I2C address of the MMA8451Q and the registers the task uses.
const int MMA8451Q_ADDRESS = 0x1D;
const unsigned char MMA8451Q_OUT_X_MSB = 0x01;
const unsigned char MMA8451Q_PL_STATUS = 0x10;
const unsigned char MMA8451Q_PL_CFG = 0x11;
const unsigned char MMA8451Q_CTRL_REG1 = 0x2A;

// Receive buffer of every read.
extern unsigned char recv_buffer[8];
// Debug switch: when non-zero every sample is printed. Cleared at task start.
extern char print_accel;

void InitializeI2C();
void InitializeMMA8451Q();
void write_I2C(int i2c_device_address, unsigned char reg, unsigned char value);
void read_I2C(int i2c_device_address, int sensor, int length);
void print_accelerometer_data();
// One sample: the three axes and the orientation status, published to Sensor.
void Accel_ReadSample();

#endif  // KEX_GUI_FILES_KEX_APP_H

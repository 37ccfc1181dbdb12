// libFuzzer target: any bytes as a resource file, loaded through a KexFile
// over a memory block, installed and drawn the way the firmware uses it
// (KexFuzzUse.h), so a loader that lets through what the renderer cannot
// use safely shows up as a finding under the address sanitizer.
#include "fuzz/resources/KexFuzzUse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static kexfuzz::Screen* pScreen = new kexfuzz::Screen;
    KexResourceManager::Initialize();
    kexfuzz::LoadAndUse(*pScreen, Data, Size);
    KexResourceManager::destroyall();
    return 0;
}

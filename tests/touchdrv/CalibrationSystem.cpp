#include "CalibrationSystem.h"

#include <cstdio>

#include "resources/KexFile.h"

namespace {

// The loader reads through IsOpen, Read and Seek only; this file serves
// them from the host's disk.
class HostFile : public KexFile {
public:
    explicit HostFile(const char* pPath) : mpHost(std::fopen(pPath, "rb")) {}
    ~HostFile() override { Close(); }
    void Close() override
    {
        if (mpHost) {
            std::fclose(mpHost);
            mpHost = nullptr;
        }
    }
    KEXBOOL IsOpen() override { return mpHost != nullptr; }
    KEXUINT Read(void* pBuffer, KEXUINT Size) override
    {
        return static_cast<KEXUINT>(std::fread(pBuffer, 1, Size, mpHost));
    }
    KEXBOOL Seek(KEXINT Offset, KEXUINT Start) override
    {
        int Origin = (Start & KEX_SEEK_CURRENT) ? SEEK_CUR : (Start & KEX_SEEK_END) ? SEEK_END : SEEK_SET;
        return std::fseek(mpHost, Offset, Origin) == 0;
    }

private:
    std::FILE* mpHost;
};

kextouch::Session* gRun = nullptr;

TASK_TEMPLATE_STRUCT gTasks[] = {
    {1, KexTaskMain, 8192, 9, "KexTask", MQX_AUTO_START_TASK, 0, 0},
    {0, nullptr, 0, 0, nullptr, 0, 0, 0},
};

}  // namespace

// The application hook: loads the resources as the demo does, waits while
// the touch task calibrates, then takes the pointer messages off the queue
// until the expected taps are in and ends the system.
void KexAppInitialize(KexPresentationManager* pPresentation)
{
    HostFile File(KEX_RESOURCE_FILE);
    if (File.IsOpen() && KexResourceManager::LoadResourceFile(&File, FALSE)) {
        KexResourceManager::InstallResourcesFromTable(KexResourceManager::GetResourceTable(0), FALSE);
        gRun->loaded = true;
    }
    gRun->client = KexResourceManager::GetColor(CID_CLIENT) & 0xFFFFFFu;
    gRun->blue = KexResourceManager::GetColor(CID_LIGHTBLUE) & 0xFFFFFFu;
    gRun->white = KexResourceManager::GetColor(CID_WHITE) & 0xFFFFFFu;
    KexInputDevice::ReadyInputDevices();
    gRun->state = static_cast<KexTouchDevice*>(KexThing::TouchDevice())->State();
    int ups = 0;
    while (ups < gRun->taps) {
        KexMessage m;
        KexThing::MessageQueue()->Pop(&m);
        if (m.Type == PM_LBUTTONDOWN || m.Type == PM_POINTER_MOVE || m.Type == PM_LBUTTONUP) {
            gRun->sent.push_back({m.Type, m.Point.x, m.Point.y});
            ups += m.Type == PM_LBUTTONUP;
        }
    }
    KexMessage Exit(pPresentation, PM_EXIT);
    Exit.pSource = reinterpret_cast<KexThing*>(gRun);  // anyone but the manager
    Exit.Param = 0;
    KexThing::MessageQueue()->Push(&Exit);
}

namespace kextouch {

kexsim::RunResult RunSystem(kexsim::Kernel& k, Session& session)
{
    gRun = &session;
    KexThing::SetTouchDevice(nullptr);  // the device of an earlier run
    kexsim::RunResult r = k.Run(gTasks);
    gRun = nullptr;
    return r;
}

kexsim::Options Quiet()
{
    kexsim::Options o;
    o.echo_console = false;
    o.time_limit_ms = 120000;
    return o;
}

bool Calibrated()
{
    KexInputDevice* p = KexThing::TouchDevice();
    return p && static_cast<KexTouchDevice*>(p)->IsCalibrated();
}

void WhenCalibrated(kexsim::Kernel& k, std::function<void()> then)
{
    k.At(k.NowMs() + 50, [&k, then] {
        if (Calibrated()) {
            then();
        } else {
            WhenCalibrated(k, then);
        }
    });
}

}  // namespace kextouch

#include "CalibrationSystem.h"

#include <cstdio>

#include "tests/support/HostFile.h"

namespace {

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
    kextest::HostFile File(KEX_RESOURCE_FILE);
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

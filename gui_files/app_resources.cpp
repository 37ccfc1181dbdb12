// Start-up from the SD card, shared by the demo, the widget gallery and the
// example application:
// waiting for the SD card task to mount the card and loading resources.kxr
// from it.
#include "gui_files/kex_app.h"

#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"

const char KEX_RESOURCE_FILE[] = "resources.kxr";

namespace {
const uint_32 CARD_POLL_MS = 100;
}

KEXBOOL KexWaitForCard(KEXUINT MaxMs)
{
    KEXUINT Waited = 0;
    while (_io_get_first_valid_fs() == 0) {
        if (MaxMs && Waited >= MaxMs) {
            return FALSE;
        }
        _time_delay(CARD_POLL_MS);
        Waited += CARD_POLL_MS;
    }
    return TRUE;
}

void KexReportResourceFailure(const char* pName, const KexLoadReport* pReport)
{
    char Line[192];
    KexFormatLoadReport(pReport, pName, Line, sizeof(Line));
    _io_printf("%s; the screens come up without its images and texts\n", Line);
}

KEXBOOL KexLoadResources()
{
    return KexLoadResourceFile(KEX_RESOURCE_FILE);
}

KEXBOOL KexLoadResourceFile(const char* pName)
{
    KexFile File;
    KexLoadReport Report;
    KexClearLoadReport(&Report);
    if (!File.Open(pName, KEX_FILE_READ | KEX_FILE_BINARY, 3)) {
        KexSetLoadReportCannotOpen(&Report, MFS_Error_text((uint_32)_io_ferror(NULL)));
        KexReportResourceFailure(pName, &Report);
        return FALSE;
    }
    KEXBOOL Loaded = KexResourceManager::LoadResourceFile(&File, 0, &Report);
    // Everything is in memory now: the card may be pulled from here on.
    File.Close();
    KexResourceTable* pTable = KexResourceManager::GetResourceTable(0);
    if (pTable) {
        KexResourceManager::InstallResourcesFromTable(pTable, 0);
    }
    if (!Loaded || !pTable) {
        KexReportResourceFailure(pName, &Report);
        return FALSE;
    }
    return TRUE;
}

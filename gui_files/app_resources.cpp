// Start-up from the SD card, shared by the demo, the widget gallery and the
// example application:
// waiting for the SD card task to mount the card and loading resources.kxr
// from it.
#include "gui_files/kex_app.h"

#include <stdio.h>

#include "core/KexPresentationManager.h"
#include "resources/KexFile.h"
#include "resources/KexResourceManager.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexWindow.h"

const char KEX_RESOURCE_FILE[] = "resources.kxr";

namespace {
const uint_32 CARD_POLL_MS = 100;
// The reason of the last failed load, for the screen.
char LastFailure[160];
KEXINT LastFault = KEX_LOAD_OK;
// How long the demo waits at power-up for a card in the slot to be mounted
// before it says that none is there (it settles 200 ms, then mounts).
const KEXUINT APP_CARD_WAIT_MS = 1000;
// Longest notice text.
const KEXINT NOTICE_MAX = 400;
}

namespace {

// Two-letter codes of the languages, by the name a resource file gives
// them in their own language.
const struct {
    const char* Code;
    const char* Name;
} kLanguageCodes[] = {
    {"en", "English"}, {"de", "Deutsch"},  {"fr", "Fran\xe7" "ais"}, {"es", "Espa\xf1ol"},
    {"it", "Italiano"}, {"nl", "Nederlands"},
};

const char* StartLanguage = NULL;

KEXBOOL SameText(const char* a, const char* b)
{
    for (; *a && *b; a++, b++) {
        char ca = *a >= 'A' && *a <= 'Z' ? (char)(*a - 'A' + 'a') : *a;
        char cb = *b >= 'A' && *b <= 'Z' ? (char)(*b - 'A' + 'a') : *b;
        if (ca != cb) {
            return FALSE;
        }
    }
    return *a == *b;
}

void ChooseStartLanguage(const char* pFile)
{
    if (!StartLanguage) {
        return;
    }
    KEXINT Index = KexFindLanguage(StartLanguage);
    if (Index < 0) {
        _io_printf("%s has no language \"%s\"; it shows its first\n", pFile, StartLanguage);
        return;
    }
    KexResourceManager::SetCurrentLanguage((KEXUINT)Index);
}

}  // namespace

void KexSetStartLanguage(const char* pName)
{
    StartLanguage = pName;
}

KEXINT KexFindLanguage(const char* pName)
{
    if (!pName) {
        return -1;
    }
    const char* pWanted = pName;
    for (const auto& l : kLanguageCodes) {
        if (SameText(pName, l.Code)) {
            pWanted = l.Name;
        }
    }
    for (KEXUINT i = 0; i < KexResourceManager::GetNumLanguages(); i++) {
        const char* pHas = KexResourceManager::GetLanguageName(i);
        if (pHas && SameText(pHas, pWanted)) {
            return (KEXINT)i;
        }
    }
    return -1;
}

void KexNextLanguage()
{
    KEXUINT Count = KexResourceManager::GetNumLanguages();
    if (Count > 1) {
        KexResourceManager::SetCurrentLanguage((KexResourceManager::GetCurrentLanguage() + 1) % Count);
    }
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
    KexFormatLoadReport(pReport, pName, LastFailure, sizeof(LastFailure));
    LastFault = pReport ? pReport->Fault : (KEXINT)KEX_LOAD_OK;
    _io_printf("%s\n", LastFailure);
}

const char* KexLastResourceFailure()
{
    return LastFailure;
}

KEXBOOL KexLastResourceFailureWasMemory()
{
    return LastFault == KEX_LOAD_NO_MEMORY;
}

KexWindow* KexNoticeWindow(const char* pText)
{
    KexWindow* pWin = new KexWindow(KexRect(0, 0, 479, 271), FRAME_NONE);
    pWin->RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);
    KexTextBox* pBox = new KexTextBox(KexRect(40, 80, 439, 191), 0, 0,
                                      FRAME_RAISED | STYLE_COPY_TEXT | TB_WORD_WRAP |
                                          JUSTIFY_CENTER,
                                      0);
    KEXCHAR Text[NOTICE_MAX + 1];
    KEXINT i = 0;
    for (; pText[i] && i < NOTICE_MAX; i++) {
        Text[i] = (KEXCHAR)(unsigned char)pText[i];
    }
    Text[i] = 0;
    pBox->DataSet(Text);
    pWin->Add(pBox, TRUE);
    return pWin;
}

void KexWaitForResources(KexPresentationManager* pPresentation)
{
    if (KexWaitForCard(APP_CARD_WAIT_MS) && KexLoadResources()) {
        return;
    }
    // Nothing to show the screens with: the notice says why and what to do,
    // and the demo starts once a card that holds the file is put in.
    KexWindow* pNotice = NULL;
    KEXBOOL Mounted = FALSE;
    for (;;) {
        KEXBOOL Now = _io_get_first_valid_fs() != 0;
        if (Now && !Mounted && pNotice && KexLoadResources()) {
            break;
        }
        if (!pNotice || Now != Mounted) {
            char Text[NOTICE_MAX];
            if (Now && KexLastResourceFailureWasMemory()) {
                snprintf(Text, sizeof(Text),
                         "The demo could not load resources.kxr: there is not enough memory "
                         "for it (%s). The card is not at fault; the demo needs more free "
                         "memory.",
                         KexLastResourceFailure());
            } else if (Now) {
                snprintf(Text, sizeof(Text),
                         "The demo needs the file resources.kxr on the SD card, and could not "
                         "load it (%s). Put in a card that holds resources.kxr: the demo starts "
                         "as soon as it is in.",
                         KexLastResourceFailure());
            } else {
                snprintf(Text, sizeof(Text),
                         "No SD card is in the slot. The demo needs a card that holds the file "
                         "resources.kxr: put one in, and the demo starts as soon as it is in.");
            }
            if (pNotice) {
                pPresentation->Destroy(pNotice);
            } else if (!Now) {
                _io_printf("no SD card in the slot; the demo waits for a card with %s\n",
                           KEX_RESOURCE_FILE);
            }
            pNotice = KexNoticeWindow(Text);
            pPresentation->Add(pNotice, TRUE);
        }
        Mounted = Now;
        pPresentation->DrawInvalid();
        _time_delay(CARD_POLL_MS);
    }
    if (pNotice) {
        pPresentation->Destroy(pNotice);
    }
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
        ChooseStartLanguage(pName);
    }
    if (!Loaded || !pTable) {
        KexReportResourceFailure(pName, &Report);
        return FALSE;
    }
    return TRUE;
}

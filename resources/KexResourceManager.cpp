// Resource tables by id, string pages, languages and teardown.
#include "resources/KexResourceManager.h"
#include "screendrv/KexSysFonts.h"

#include <new>
#include <string.h>

// The id-indexed tables of bitmaps, colours and fonts each pair an array with its size. An id at
// or beyond the size has no entry. Each table starts empty and grows only through GrowTable.
const KexBitmap**   KexResourceManager::mpSystemBitmapTable = nullptr;
KEXUINT             KexResourceManager::mBitmapTableSize = 0;
KEXCOLOR*           KexResourceManager::mpSystemColorTable = nullptr;
KEXUINT             KexResourceManager::mColorTableSize = 0;
KexFont**           KexResourceManager::mpSystemFontTable = nullptr;
KEXUINT             KexResourceManager::mFontTableSize = 0;
KexStringTablePage* KexResourceManager::mpStringTable = nullptr;
KEXUINT             KexResourceManager::mCurrentLanguage = 0;
// Starts at 1, not 0, and destroyall sets it back to 1 after SetNumLanguages(0) has zeroed it.
KEXUINT             KexResourceManager::mNumLanguages = 1;
char**              KexResourceManager::mpLanguageNames = nullptr;
KexGradientStruct*  KexResourceManager::mpGradientCache = nullptr;
KEXUINT             KexResourceManager::mGradientCacheSize = 0;
KexResourceTable**  KexResourceManager::mpLoadedResTables = nullptr;
KEXINT              KexResourceManager::mNumLoadedThemes = 0;
KEXINT              KexResourceManager::mLoadedLanguages = 0;
KexResourceManager::LoadedStrings* KexResourceManager::mpLoadedStrings = nullptr;
// Incremented by string-page installs and language changes, so a holder that cached text looked up
// by id can compare generations and look it up again.
KEXUINT             KexResourceManager::mStringsGeneration = 0;
KexResourceTable**  KexResourceManager::mpRetainedTables = nullptr;
KEXINT              KexResourceManager::mNumRetainedTables = 0;

static const KEXUINT kGrowStep = 16;
// Used as the fill for colour slots that growth creates and as GetColor's answer for ids without a
// slot.
static const KEXCOLOR kOpaqueBlack = 0xFF000000u;

// Grows an id-indexed table until Id fits: the new size is the old one plus
// as many steps of 16 as needed, reached in one allocation. Ids above
// KEX_MAX_RESOURCE_ID are refused (a stray id from a file must not claim
// gigabytes), as is growth the heap cannot hold; the table is then unchanged.
template <typename T>
static bool GrowTable(T*& pTable, KEXUINT& Size, KEXUINT Id, T Fill)
{
    if (Id > KEX_MAX_RESOURCE_ID) {
        return false;
    }
    // An id that already fits needs no growth, so the table and its entries stay as they are.
    if (Id < Size) {
        return true;
    }
    // Example: Size 16, Id 40 gives Steps (40 - 16) / 16 + 1 = 2 and NewSize 48. Id equal to Size
    // 16 gives Steps 1 and NewSize 32, so the id always lands inside the new size.
    const KEXUINT Steps = (Id - Size) / kGrowStep + 1;
    const KEXUINT NewSize = Size + Steps * kGrowStep;
    T* pNew = new (std::nothrow) T[NewSize];
    if (!pNew) {
        return false;
    }
    for (KEXUINT i = 0; i < Size; i++) {
        pNew[i] = pTable[i];
    }
    for (KEXUINT i = Size; i < NewSize; i++) {
        pNew[i] = Fill;
    }
    // The old array is released only after its entries are copied. On the first growth pTable is
    // null, and delete[] of null does nothing.
    delete[] pTable;
    pTable = pNew;
    Size = NewSize;
    return true;
}

KEXBOOL KexResourceManager::IsBuiltInFont(const KexFont* pFont)
{
    // Matches by address against the two static fonts from KexSysFonts.h, so a copy of either font
    // is not counted as built-in.
    return pFont == &SysFont || pFont == &MenuFont;
}

void KexResourceManager::FreeBitmap(const KexBitmap* pMap)
{
    // A null bitmap is ignored. Otherwise the pixel buffer goes first, with delete[], and then the
    // descriptor, so both must come from new.
    if (pMap) {
        delete[] pMap->pStart;
        delete pMap;
    }
}

void KexResourceManager::AddResource(const KexStringTablePage* pRomPage, KEXBOOL DeleteOld)
{
    // Copies only the page header: pTable still points at the caller's strings. pNext is cleared
    // so the copy joins the list on its own.
    KexStringTablePage* pNew = new KexStringTablePage(*pRomPage);
    pNew->pNext = nullptr;
    mStringsGeneration++;

    if (DeleteOld && mpStringTable) {
        KexStringTablePage* pPrev = nullptr;
        for (KexStringTablePage* p = mpStringTable; p; pPrev = p, p = p->pNext) {
            // Pages are matched by FirstSID alone, and only the first match is removed.
            if (p->FirstSID == pNew->FirstSID) {
                if (pPrev) {
                    pPrev->pNext = p->pNext;
                } else {
                    mpStringTable = p->pNext;
                }
                // Deletes the manager's copy of the page, never the strings it points to.
                delete p;
                break;
            }
        }
    }
    // New pages go at the tail. LookupString takes the first page whose range holds an id, so when
    // DeleteOld is false an older page with an overlapping range keeps answering.
    if (!mpStringTable) {
        mpStringTable = pNew;
        return;
    }
    KexStringTablePage* pLast = mpStringTable;
    while (pLast->pNext) {
        pLast = pLast->pNext;
    }
    pLast->pNext = pNew;
}

void KexResourceManager::AddResource(KEXUINT BitmapId, const KexBitmap* pMap, KEXUINT Flags,
                                     KEXBOOL DeleteOld)
{
    // An id that is too high, or growth the heap refuses, stores nothing, and pMap is not freed
    // here.
    if (!GrowTable<const KexBitmap*>(mpSystemBitmapTable, mBitmapTableSize, BitmapId, nullptr)) {
        return;
    }
    // Storing the bitmap an entry already holds replaces nothing.
    if (DeleteOld && mpSystemBitmapTable[BitmapId] && mpSystemBitmapTable[BitmapId] != pMap) {
        // DestroyBitmap also drops the old bitmap from any loaded or retained theme table before
        // freeing it.
        DestroyBitmap(BitmapId);
    }
    mpSystemBitmapTable[BitmapId] = pMap;
}

void KexResourceManager::AddResource(KEXUINT ColorId, KEXCOLOR Color)
{
    // Colours own no memory, so a new value simply overwrites the slot. Example: table size 16 and
    // ColorId 20 grow the table to 32; slots 16..31 read back as kOpaqueBlack except slot 20.
    if (!GrowTable<KEXCOLOR>(mpSystemColorTable, mColorTableSize, ColorId, kOpaqueBlack)) {
        return;
    }
    mpSystemColorTable[ColorId] = Color;
}

void KexResourceManager::AddResource(KEXUINT FontId, KexFont* pFont, KEXUINT Flags,
                                     KEXBOOL DeleteOld)
{
    if (!GrowTable<KexFont*>(mpSystemFontTable, mFontTableSize, FontId, nullptr)) {
        return;
    }
    // There is no null test here: DestroyFont(FontId) itself skips empty slots and built-in fonts,
    // and clears the slot before the new font is stored.
    if (DeleteOld && mpSystemFontTable[FontId] != pFont) {
        DestroyFont(FontId);
    }
    mpSystemFontTable[FontId] = pFont;
}

// A bitmap or font that is freed while a loaded theme table (or a table
// kept from an earlier load) still lists it leaves that table, so that the
// table's own teardown does not free it again.
void KexResourceManager::ForgetLoaded(const void* pThing)
{
    // Both lists are searched, because a bitmap or font may still be listed by the current load's
    // tables or by those kept from an earlier load.
    ForgetLoadedIn(mpLoadedResTables, mNumLoadedThemes, pThing);
    ForgetLoadedIn(mpRetainedTables, mNumRetainedTables, pThing);
}

void KexResourceManager::ForgetLoadedIn(KexResourceTable** pTables, KEXINT Count,
                                        const void* pThing)
{
    for (KEXINT t = 0; t < Count; t++) {
        KexResourceTable* pTable = pTables[t];
        // Compacts the null-terminated list in place. Example: A, X, B, end with pThing X becomes
        // A, B, end. The slot after the new end keeps its old contents. A table without a bitmap
        // list is skipped.
        if (KexBitmapTableEntry* p = const_cast<KexBitmapTableEntry*>(pTable->pBitmapTable)) {
            KexBitmapTableEntry* pOut = p;
            for (; p->pBitmap; p++) {
                if (p->pBitmap != pThing) {
                    *pOut++ = *p;
                }
            }
            *pOut = *p;
        }
        // Fonts are compacted the same way, comparing against the first page of each font.
        if (KexFontTableEntry* p = const_cast<KexFontTableEntry*>(pTable->pFontTable)) {
            KexFontTableEntry* pOut = p;
            for (; p->pFont; p++) {
                if (p->pFont != pThing) {
                    *pOut++ = *p;
                }
            }
            *pOut = *p;
        }
    }
}

void KexResourceManager::DestroyBitmap(KEXUINT BitmapId)
{
    // The order matters: leave the loaded tables first, then free, then clear the slot. Ids
    // outside the table, or empty slots, do nothing.
    KexBitmap* pMap = GetBitmap(BitmapId);
    if (pMap) {
        ForgetLoaded(pMap);
        FreeBitmap(pMap);
        mpSystemBitmapTable[BitmapId] = nullptr;
    }
}

void KexResourceManager::DestroyFont(KexFont* pFont)
{
    // When the first page is a built-in font, nothing in its chain is freed.
    if (IsBuiltInFont(pFont)) {
        return;  // static data
    }
    // Walks the chain of pages through pNext, reading pNext before each page is deleted. A null
    // font ends at once. Loaded tables are not searched here.
    while (pFont) {
        KexFont* pNext = pFont->pNext;
        delete[] pFont->pOffsets;
        delete[] pFont->pData;
        delete pFont;
        pFont = pNext;
    }
}

void KexResourceManager::DestroyFont(KEXUINT FontId)
{
    KexFont* pFont = GetFont(FontId);
    // Built-in fonts are not freed, but their slot is cleared below like any other.
    if (pFont && !IsBuiltInFont(pFont)) {
        ForgetLoaded(pFont);
        DestroyFont(pFont);
    }
    // An id beyond the table has no slot to clear.
    if (FontId < mFontTableSize) {
        mpSystemFontTable[FontId] = nullptr;
    }
}

KexBitmap* KexResourceManager::GetBitmap(KEXUINT BitmapId)
{
    if (BitmapId < mBitmapTableSize) {
        return const_cast<KexBitmap*>(mpSystemBitmapTable[BitmapId]);
    }
    return nullptr;
}

KEXSHORT KexResourceManager::GetBitmapWidth(KEXUINT BitmapId)
{
    const KexBitmap* pMap = GetBitmap(BitmapId);
    // Width is narrowed to KEXSHORT while height stays unsigned. A missing bitmap answers 0 for
    // both.
    return pMap ? (KEXSHORT)pMap->Width : 0;
}

KEXUSHORT KexResourceManager::GetBitmapHeight(KEXUINT BitmapId)
{
    const KexBitmap* pMap = GetBitmap(BitmapId);
    return pMap ? pMap->Height : 0;
}

void KexResourceManager::GetBitmapWidthHeight(KEXUINT BitmapId, KEXSHORT& Width, KEXSHORT& Height)
{
    const KexBitmap* pMap = GetBitmap(BitmapId);
    Width = pMap ? (KEXSHORT)pMap->Width : 0;
    Height = pMap ? (KEXSHORT)pMap->Height : 0;
}

KEXCOLOR KexResourceManager::GetColor(KEXUINT ColorId)
{
    if (ColorId < mColorTableSize) {
        return mpSystemColorTable[ColorId];
    }
    return kOpaqueBlack;
}

KexFont* KexResourceManager::GetFont(KEXUINT FontId)
{
    if (FontId < mFontTableSize) {
        return mpSystemFontTable[FontId];
    }
    return nullptr;
}

static bool Lists(const KexFontTableEntry* p, const KexFont* pFont)
{
    // Scans up to the null terminator. A null list answers false, and so does a null pFont, since
    // only non-null entries are compared.
    for (; p && p->pFont; p++) {
        if (p->pFont == pFont) {
            return true;
        }
    }
    return false;
}

static bool Lists(const KexBitmapTableEntry* p, const KexBitmap* pMap)
{
    for (; p && p->pBitmap; p++) {
        if (p->pBitmap == pMap) {
            return true;
        }
    }
    return false;
}

void KexResourceManager::InstallResourcesFromTable(const KexResourceTable* pTable,
                                                   KEXBOOL DeleteOld)
{
    if (!pTable) {
        return;
    }
    // Strings are installed before fonts and bitmaps, and this bumps the strings generation.
    if (pTable->pStringTable) {
        AddResource(pTable->pStringTable, DeleteOld);
    }
    // DeleteOld frees what an entry replaces, except what this table itself
    // lists (an earlier frame of the same id, or the table's own entry when
    // it is installed again): that is not replaced but installed from here,
    // and the table keeps owning it.
    for (const KexFontTableEntry* p = pTable->pFontTable; p && p->pFont; p++) {
        const KexFont* pOld = GetFont(p->FontId);
        // pOld is read before this entry is stored. Example: two entries for font id 40 in one
        // table. The second finds the first as pOld, which this table lists, so it is replaced
        // without being freed.
        const KEXBOOL Free = DeleteOld && !Lists(pTable->pFontTable, pOld);
        AddResource(p->FontId, p->pFont, p->Flags, Free);
    }
    for (const KexBitmapTableEntry* p = pTable->pBitmapTable; p && p->pBitmap; p++) {
        const KexBitmap* pOld = GetBitmap(p->BitmapId);
        const KEXBOOL Free = DeleteOld && !Lists(pTable->pBitmapTable, pOld);
        AddResource(p->BitmapId, p->pBitmap, p->Flags, Free);
    }
    // A colour id of 0 ends the list, so id 0 can never be installed from a table.
    for (const KexColorTableEntry* p = pTable->pColorTable; p && p->ColorId; p++) {
        AddResource(p->ColorId, p->Color);
    }
    // One change message is posted after the whole table, not one per entry.
    PostChange(PM_RESOURCE_CHANGE);
}

const KEXCHAR* KexResourceManager::LookupString(KEXUINT Id)
{
    // Id 0 never has text.
    if (Id == 0) {
        return nullptr;
    }
    for (const KexStringTablePage* p = mpStringTable; p; p = p->pNext) {
        if (p->FirstSID <= Id && Id <= p->LastSID) {
            // A page with fewer languages falls back to language 0. Example: page 100..199 with
            // two languages, current language 3, Id 105 gives pTable[0][5].
            KEXUINT Language = mCurrentLanguage < p->NumLanguages ? mCurrentLanguage : 0;
            if (!p->pTable || !p->pTable[Language]) {
                return nullptr;
            }
            // A loaded language holds only the entries its data had.
            if (mpLoadedStrings && (const void*)p->pTable == (const void*)mpLoadedStrings->pTable &&
                Id - p->FirstSID >= mpLoadedStrings->pCounts[Language]) {
                return nullptr;
            }
            return p->pTable[Language][Id - p->FirstSID];
        }
    }
    return nullptr;
}

const KEXCHAR* KexResourceManager::HoldString(KEXUINT Id, const void** ppHold)
{
    *ppHold = nullptr;
    const KEXCHAR* pText = LookupString(Id);
    // Ids below FIRST_RES_SID, and ids without text, get no hold.
    if (!pText || Id < FIRST_RES_SID) {
        return pText;
    }
    for (const KexStringTablePage* p = mpStringTable; p; p = p->pNext) {
        if (p->FirstSID <= Id && Id <= p->LastSID) {
            // The hold is counted on the loaded set whose table the page uses. Pages that do not
            // come from a load leave *ppHold null.
            for (LoadedStrings* pSet = mpLoadedStrings; pSet; pSet = pSet->pNext) {
                if ((const void*)pSet->pTable == (const void*)p->pTable) {
                    pSet->Holds++;
                    *ppHold = pSet;
                    break;
                }
            }
            break;
        }
    }
    return pText;
}

void KexResourceManager::ReleaseStrings(const void* pHold)
{
    if (!pHold) {
        return;
    }
    // Sets freed by destroyall are not in the list any more: nothing to do.
    for (LoadedStrings** pp = &mpLoadedStrings; *pp; pp = &(*pp)->pNext) {
        if (*pp == pHold) {
            // The count never goes below zero, even when one hold is released twice.
            if ((*pp)->Holds > 0) {
                (*pp)->Holds--;
            }
            // A retired set is freed by the release that drops its last hold.
            if ((*pp)->Retired && (*pp)->Holds == 0) {
                RetireStrings(pp);
            }
            return;
        }
    }
}

void KexResourceManager::RetireStrings(LoadedStrings** ppSet)
{
    LoadedStrings* pSet = *ppSet;
    // While texts still hold the set it is only marked. The later ReleaseStrings that brings Holds
    // to zero frees it.
    if (pSet->Holds > 0) {
        pSet->Retired = TRUE;
        return;
    }
    *ppSet = pSet->pNext;
    FreeLoadedStrings(pSet);
    delete pSet;
}

void KexResourceManager::SetCurrentLanguage(KEXUINT Language)
{
    // Choosing the current language again neither bumps the generation nor posts a message.
    if (Language == mCurrentLanguage) {
        return;
    }
    // There is no range check: LookupString falls back to language 0 on each page that lacks this
    // language.
    mCurrentLanguage = Language;
    mStringsGeneration++;
    PostChange(PM_LANGUAGE_CHANGE);
}

void KexResourceManager::SetNumLanguages(KEXUINT NumLanguages)
{
    if (mpLanguageNames) {
        // The old names are freed using the old count, which is why mNumLanguages is updated only
        // at the end.
        for (KEXUINT i = 0; i < mNumLanguages; i++) {
            delete[] mpLanguageNames[i];
        }
        delete[] mpLanguageNames;
        mpLanguageNames = nullptr;
    }
    // With zero there is no names array at all, and GetLanguageName then answers null for every
    // language.
    if (NumLanguages) {
        mpLanguageNames = new char*[NumLanguages];
        for (KEXUINT i = 0; i < NumLanguages; i++) {
            mpLanguageNames[i] = nullptr;
        }
    }
    mNumLanguages = NumLanguages;
}

KEXBOOL KexResourceManager::SetLanguageName(KEXUINT Language, char* pName)
{
    if (!mpLanguageNames || Language >= mNumLanguages || !pName) {
        return FALSE;
    }
    // The name is copied, so the caller keeps ownership of pName. An earlier name for the same
    // language is freed once the copy is in place.
    size_t Len = strlen(pName);
    char* pCopy = new char[Len + 1];
    memcpy(pCopy, pName, Len + 1);
    delete[] mpLanguageNames[Language];
    mpLanguageNames[Language] = pCopy;
    return TRUE;
}

const char* KexResourceManager::GetLanguageName(KEXUINT Language)
{
    if (!mpLanguageNames || Language >= mNumLanguages) {
        return nullptr;
    }
    return mpLanguageNames[Language];
}

KEXINT KexResourceManager::GetResStringCount()
{
    for (const KexStringTablePage* p = mpStringTable; p; p = p->pNext) {
        if (p->FirstSID == FIRST_RES_SID) {
            // Example: page 100..149 gives 50. Only the first page starting at FIRST_RES_SID
            // counts.
            return (KEXINT)(p->LastSID - p->FirstSID + 1);
        }
    }
    return 0;
}

KEXUINT KexResourceManager::GetResStringCount(KEXUINT Language)
{
    for (const KexStringTablePage* p = mpStringTable; p; p = p->pNext) {
        if (p->FirstSID != FIRST_RES_SID) {
            continue;
        }
        if (Language >= p->NumLanguages || !p->pTable || !p->pTable[Language]) {
            return 0;
        }
        const KEXUINT Ids = p->LastSID - p->FirstSID + 1;
        // Answers the smaller of the page's id count and the count the newest load holds for that
        // language.
        if (mpLoadedStrings && (const void*)p->pTable == (const void*)mpLoadedStrings->pTable &&
            mpLoadedStrings->pCounts[Language] < Ids) {
            return mpLoadedStrings->pCounts[Language];
        }
        return Ids;
    }
    return 0;
}

KEXUINT KexResourceManager::GetFirstAvailableBitmapId()
{
    // Ids below MAX_BIDS are never offered. The first empty slot at or above it is answered.
    for (KEXUINT Id = MAX_BIDS; Id < mBitmapTableSize; Id++) {
        if (!mpSystemBitmapTable[Id]) {
            return Id;
        }
    }
    // With no empty slot, the answer is just past the table (or MAX_BIDS if the table is shorter),
    // an id AddResource grows the table to take.
    return mBitmapTableSize > (KEXUINT)MAX_BIDS ? mBitmapTableSize : (KEXUINT)MAX_BIDS;
}

KEXUINT KexResourceManager::GetFirstAvailableFontId()
{
    for (KEXUINT Id = MAX_FIDS; Id < mFontTableSize; Id++) {
        if (!mpSystemFontTable[Id]) {
            return Id;
        }
    }
    return mFontTableSize > (KEXUINT)MAX_FIDS ? mFontTableSize : (KEXUINT)MAX_FIDS;
}

// Frees theme tables of a load with everything they hold.
void KexResourceManager::FreeLoadedTables(KexResourceTable** pTables, KEXINT Count)
{
    if (!pTables) {
        return;
    }
    for (KEXINT i = 0; i < Count; i++) {
        KexResourceTable* pTable = pTables[i];
        if (!pTable) {
            continue;
        }
        for (const KexFontTableEntry* p = pTable->pFontTable; p && p->pFont; p++) {
            // DestroyFont by pointer frees the whole page chain but leaves built-in fonts alone.
            DestroyFont(p->pFont);
        }
        for (const KexBitmapTableEntry* p = pTable->pBitmapTable; p && p->pBitmap; p++) {
            FreeBitmap(p->pBitmap);
        }
        // The entry arrays are freed with delete[], so the loader must allocate them with new[].
        // The string page a table points to is not freed here.
        delete[] pTable->pFontTable;
        delete[] pTable->pBitmapTable;
        delete[] pTable->pColorTable;
        delete[] pTable->pThemePalette;
        delete pTable;
    }
    delete[] pTables;
}

void KexResourceManager::destroyall()
{
    // Only the id arrays are released here. The bitmaps and fonts they pointed to are freed below,
    // through the loaded and retained tables that own them.
    delete[] mpSystemColorTable;
    mpSystemColorTable = nullptr;
    mColorTableSize = 0;
    delete[] mpSystemFontTable;
    mpSystemFontTable = nullptr;
    mFontTableSize = 0;

    SetNumLanguages(0);
    // The count is set back to its starting value of 1 after SetNumLanguages(0) has zeroed it.
    mNumLanguages = 1;

    delete[] mpSystemBitmapTable;
    mpSystemBitmapTable = nullptr;
    mBitmapTableSize = 0;

    // Deletes the manager's page copies. The strings they point to are freed with the loaded sets
    // that follow.
    while (mpStringTable) {
        KexStringTablePage* pPage = mpStringTable;
        mpStringTable = pPage->pNext;
        delete pPage;
    }
    // The strings of every load, kept or current.
    while (mpLoadedStrings) {
        LoadedStrings* pSet = mpLoadedStrings;
        mpLoadedStrings = pSet->pNext;
        FreeLoadedStrings(pSet);
        delete pSet;
    }
    mLoadedLanguages = 0;
    mCurrentLanguage = 0;

    ReleaseGradientCache();

    // Each list pointer and count is cleared after its tables are freed, so a second destroyall
    // finds nothing to free.
    FreeLoadedTables(mpLoadedResTables, mNumLoadedThemes);
    mpLoadedResTables = nullptr;
    mNumLoadedThemes = 0;
    FreeLoadedTables(mpRetainedTables, mNumRetainedTables);
    mpRetainedTables = nullptr;
    mNumRetainedTables = 0;
}

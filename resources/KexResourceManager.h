// The resource manager: the one registry through which the GUI reaches
// bitmaps, fonts, colours and strings by numeric id, the gradient cache, and
// the loader of the runtime resource file (resources.kxr).
#ifndef KEX_RESOURCES_KEXRESOURCEMANAGER_H
#define KEX_RESOURCES_KEXRESOURCEMANAGER_H

#include "core/KexTypes.h"
#include "resources/KexLoadReport.h"
#include "resources/KexResourceIds.h"
#include "screendrv/KexBitmap.h"
#include "screendrv/KexFont.h"
#include "screendrv/KexGradient.h"

class KexFile;
class KexResourceReader;

#define GRADIENT_CACHE_MAX 32
#define FIRST_RES_SID      100  // strings of a resource file: ids 100, 101, ...
#define FIRST_RES_FID      32   // fonts of a theme: ids 32, 33, ...
// Highest bitmap, colour and font id the tables take; AddResource ignores
// higher ones (their lookups answer as for any id without an entry).
#define KEX_MAX_RESOURCE_ID 0xFFFFu

// One page of strings: ids FirstSID..LastSID in NumLanguages languages.
// pTable[language][id - FirstSID] is the text, or null.
struct KexStringTablePage
{
    KEXUINT               FirstSID;
    KEXUINT               LastSID;
    KEXUINT               NumLanguages;
    const KEXCHAR* const* const* pTable;
    KexStringTablePage*   pNext;
};

struct KexFontTableEntry
{
    KexFont*  pFont;   // first page; null ends the table
    KEXUINT   FontId;
    KEXUBYTE  Flags;   // carried, not interpreted
};

struct KexBitmapTableEntry
{
    const KexBitmap* pBitmap;  // null ends the table
    KEXUINT          BitmapId;
    KEXUBYTE         Flags;    // carried, not interpreted
};

struct KexColorTableEntry
{
    KEXCOLOR Color;
    KEXUINT  ColorId;  // 0 ends the table
};

// A set of resources handed to the manager in one piece.
struct KexResourceTable
{
    const KexStringTablePage*  pStringTable;
    const KexFontTableEntry*   pFontTable;
    const KexBitmapTableEntry* pBitmapTable;
    const KexColorTableEntry*  pColorTable;
    const KEXUBYTE*            pThemePalette;  // 768 bytes; carried, not installed
    void*                      pSpare;
};

class KexResourceManager
{
public:
    static void Initialize();
    static void destroyall();

    static void AddResource(const KexStringTablePage* pRomPage, KEXBOOL DeleteOld);
    static void AddResource(KEXUINT BitmapId, const KexBitmap* pMap, KEXUINT Flags,
                            KEXBOOL DeleteOld);
    static void AddResource(KEXUINT ColorId, KEXCOLOR Color);
    static void AddResource(KEXUINT FontId, KexFont* pFont, KEXUINT Flags, KEXBOOL DeleteOld);

    static void DestroyBitmap(KEXUINT BitmapId);
    static void DestroyFont(KEXUINT FontId);
    static void DestroyFont(KexFont* pFont);

    static KexBitmap* GetBitmap(KEXUINT BitmapId);
    static KEXSHORT   GetBitmapWidth(KEXUINT BitmapId);
    static KEXUSHORT  GetBitmapHeight(KEXUINT BitmapId);
    static void       GetBitmapWidthHeight(KEXUINT BitmapId, KEXSHORT& Width, KEXSHORT& Height);
    static KEXCOLOR   GetColor(KEXUINT ColorId);
    static KexFont*   GetFont(KEXUINT FontId);
    static KexBitmap* GetGradient(const KexGradientStruct& Grad);

    static void InstallResourcesFromTable(const KexResourceTable* pTable, KEXBOOL DeleteOld);
    static const KEXCHAR* LookupString(KEXUINT Id);
    // LookupString for a holder that keeps the pointer: the strings it
    // belongs to are not freed (by a reload with DelOldStrs) before
    // ReleaseStrings(*ppHold). *ppHold is NULL for strings that are never
    // freed while the manager lives.
    static const KEXCHAR* HoldString(KEXUINT Id, const void** ppHold);
    static void ReleaseStrings(const void* pHold);
    // Changes whenever a text looked up by id may have changed: a string
    // table installed, or another language chosen.
    static KEXUINT StringsGeneration() { return mStringsGeneration; }

    static void    SetNumLanguages(KEXUINT NumLanguages);
    static KEXBOOL SetLanguageName(KEXUINT Language, char* pName);
    // Chooses the language of LookupString; a change is announced with
    // PM_LANGUAGE_CHANGE, which reaches every text even when the queue is
    // full.
    static void    SetCurrentLanguage(KEXUINT Language);
    static KEXUINT GetCurrentLanguage() { return mCurrentLanguage; }
    static const char* GetLanguageName(KEXUINT Language);
    static KEXUINT GetNumLanguages() { return mNumLanguages; }
    static KEXINT  GetResStringCount();
    // Ids of that page (from FIRST_RES_SID) that the data of one language
    // holds; the ids beyond them have no text in that language.
    static KEXUINT GetResStringCount(KEXUINT Language);
    static KEXINT  GetResThemeCount() { return mNumLoadedThemes; }
    static KEXUINT GetFirstAvailableBitmapId();
    static KEXUINT GetFirstAvailableFontId();

    // Runtime resource file. With pReport, a failed load says there why it
    // failed (KexFormatLoadReport makes a line of it); a load that succeeds
    // leaves it KEX_LOAD_OK.
    static KEXBOOL LoadResourceFile(KexFile* pFile, KEXBOOL DelOldStrs,
                                    KexLoadReport* pReport = nullptr);
    static KexResourceTable* GetResourceTable(KEXINT Index);

    // Sizes of the id tables (for inspection).
    static KEXUINT BitmapTableSize() { return mBitmapTableSize; }
    static KEXUINT ColorTableSize() { return mColorTableSize; }
    static KEXUINT FontTableSize() { return mFontTableSize; }
    static const KexStringTablePage* StringPages() { return mpStringTable; }
    static KEXUINT GradientCacheSize() { return mGradientCacheSize; }

    // Frees a bitmap made by the loader or handed in by AddResource.
    static void FreeBitmap(const KexBitmap* pMap);
    // Whether a font is one of the built-in fonts (static, never freed).
    static KEXBOOL IsBuiltInFont(const KexFont* pFont);

private:
    // Loader: a load builds everything aside and changes the manager only
    // once the whole file has been read.
    //
    // The strings of one load: language L holds pCounts[L] entries (ids
    // FIRST_RES_SID up); ids beyond them have no text in that language.
    struct LoadedStrings
    {
        KEXUINT        NumLanguages;
        KEXUINT        NumStringIds;
        KEXCHAR***     pTable;   // [language][id - FIRST_RES_SID], a language may be null
        KEXUINT*       pCounts;  // [language]
        char**         pNames;   // [language], only while loading
        LoadedStrings* pNext;    // older loads whose strings were kept
        KEXUINT        Holds;    // texts that point into them (HoldString)
        KEXBOOL        Retired;  // to be freed once nothing holds them
    };
    static KEXBOOL LoadOpenFile(KexResourceReader& In, KEXBOOL DelOldStrs);
    static KEXBOOL LoadStringTable(KexResourceReader& In, LoadedStrings* pStrings);
    static void    InstallLoadedStrings(LoadedStrings* pStrings, KEXBOOL DelOldStrs);
    static void    FreeLoadedStrings(LoadedStrings* pStrings);
    // The strings of an earlier load are not needed any more: freed now,
    // or when the last text that holds them lets go. *ppSet is unlinked
    // from the list when they are freed.
    static void    RetireStrings(LoadedStrings** ppSet);
    static void    RetireLoadedTables();
    static KEXBOOL LoadResTheme(KexResourceReader& In, KexResourceTable* pTable);
    static KEXBOOL ReadImage(KexResourceReader& In, KexResourceTable* pTable);
    static KEXBOOL ReadFont(KexResourceReader& In, KexResourceTable* pTable);
    static KEXBOOL ReadColors(KexResourceReader& In, KexResourceTable* pTable);
    static KEXBOOL ReadPalette(KexResourceReader& In, KexResourceTable* pTable);

    // Posts a change message (PM_LANGUAGE_CHANGE, PM_RESOURCE_CHANGE) to the
    // presentation manager through the message queue.
    static void PostChange(KEXUSHORT Type);
    // Releases every cached gradient bitmap and node.
    static void ReleaseGradientCache();
    static void ForgetLoaded(const void* pThing);
    static void ForgetLoadedIn(KexResourceTable** pTables, KEXINT Count, const void* pThing);
    static void FreeLoadedTables(KexResourceTable** pTables, KEXINT Count);

    static const KexBitmap**  mpSystemBitmapTable;
    static KEXUINT            mBitmapTableSize;
    static KEXCOLOR*          mpSystemColorTable;
    static KEXUINT            mColorTableSize;
    static KexFont**          mpSystemFontTable;
    static KEXUINT            mFontTableSize;
    static KexStringTablePage* mpStringTable;
    static KEXUINT            mCurrentLanguage;
    static KEXUINT            mNumLanguages;
    static char**             mpLanguageNames;
    static KexGradientStruct* mpGradientCache;
    static KEXUINT            mGradientCacheSize;
    static KexResourceTable** mpLoadedResTables;
    static KEXINT             mNumLoadedThemes;
    static KEXINT             mLoadedLanguages;
    // Strings of the last load first, then those of earlier loads that
    // were retired without freeing them; all are freed by destroyall.
    static LoadedStrings*     mpLoadedStrings;
    static KEXUINT            mStringsGeneration;
    // Bitmaps and fonts of earlier loads that were installed when a new load
    // dropped their tables: freed by destroyall unless replaced before.
    static KexResourceTable** mpRetainedTables;
    static KEXINT             mNumRetainedTables;
};

// Inflates one zlib stream (15-bit window, zlib header). With pDest, inflates
// into it with room *pDestLen; without, only measures the inflated size.
// 0 and the size produced in *pDestLen on success, else a zlib error code
// (-5 when the destination was too small).
KEXINT KexUnzip(unsigned char* pDest, KEXULONG* pDestLen, const KEXUBYTE* pSource,
                KEXULONG sourceLen);

// Exchanges the two bytes of every complete 16-bit unit; an odd last byte stays.
void SWAP_BUFFER(unsigned char* pBuf, KEXINT Len);

#endif  // KEX_RESOURCES_KEXRESOURCEMANAGER_H

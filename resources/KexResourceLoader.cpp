// Loader of the runtime resource file: header, string table, themes of
// images, fonts, colours and palettes, in either byte order, optionally
// compressed.
//
// The file is outside data. Every size in it is checked against what the
// file actually holds before memory is committed to it, every field must be
// read in full, compressed data must inflate to exactly its stated size,
// run-length bitmaps and font pages must be well formed, and a load that
// fails anywhere frees what it built and leaves the manager as it was.
#include "resources/KexResourceManager.h"
#include "resources/KexFile.h"
#include "resources/KexLoadReport.h"

#include <new>
#include <string.h>

#define RES_TAG           0xBEEF
#define RES_VERSION       0x0201
#define RES_BYTE_ORDER    0x1234
#define RES_STRING_TABLE  1
#define RES_LANGUAGE      2
#define RES_IMAGE         3
#define RES_FONT          4
#define RES_COLORS        5
#define RES_THEME         6
#define RES_PALETTE       7

#define RES_NAME_BYTES     40
#define RES_USER_BYTES     120
#define RES_PALETTE_BYTES  768

// Bulk reads grow their buffer as the data arrives, starting from this size,
// so a size field can never commit more memory than the file holds.
static const KEXUINT kFirstChunk = 64u * 1024u;
// A deflate stream inflates at most about 1032 times its size.
static const uint64_t kMaxInflateRatio = 1032;

static KEXBOOL gSwapBytes = FALSE;

// Where the load stands, for the report of a failure: the file offset, the
// record being read and the theme and resource it belongs to.
static KexLoadReport* gpReport = nullptr;
static KEXULONG gOffset = 0;
static KEXULONG gRecordOffset = 0;
static KEXINT   gRecordType = -1;
static KEXINT   gTheme = -1;
static KEXLONG  gResourceId = -1;

// A record begins at the current offset.
static void EnterRecord(KEXINT Type, KEXLONG ResourceId = -1)
{
    gRecordOffset = gOffset;
    gRecordType = Type;
    gResourceId = ResourceId;
}

// Notes why the load fails (the first reason found counts) and answers false.
static bool Refuse(KEXINT Fault, KEXINT Detail = 0, bool AtBoundary = false)
{
    if (gpReport && gpReport->Fault == KEX_LOAD_OK) {
        gpReport->Fault = Fault;
        gpReport->Offset = gOffset;
        gpReport->RecordOffset = gRecordOffset;
        gpReport->RecordType = gRecordType;
        gpReport->Theme = gTheme;
        gpReport->ResourceId = gResourceId;
        gpReport->Detail = Detail;
        gpReport->AtBoundary = AtBoundary ? TRUE : FALSE;
    }
    return false;
}

void SWAP_BUFFER(unsigned char* pBuf, KEXINT Len)
{
    for (KEXINT i = 0; i + 1 < Len; i += 2) {
        unsigned char t = pBuf[i];
        pBuf[i] = pBuf[i + 1];
        pBuf[i + 1] = t;
    }
}

static KEXUSHORT Swap16(KEXUSHORT v)
{
    return gSwapBytes ? (KEXUSHORT)((v >> 8) | (v << 8)) : v;
}

static KEXULONG Swap32(KEXULONG v)
{
    if (!gSwapBytes) {
        return v;
    }
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Reads exactly Size bytes; anything less is a failure.
static bool ReadAll(KexFile* pFile, void* pBuf, KEXUINT Size)
{
    const KEXUINT Got = pFile->Read(pBuf, Size);
    const bool AtRecordStart = gOffset == gRecordOffset;
    gOffset += Got < Size ? Got : Size;
    if (Got != Size) {
        return Refuse(KEX_LOAD_SHORT_READ, 0, Got == 0 && AtRecordStart);
    }
    return true;
}

static bool Read8(KexFile* pFile, KEXUBYTE& v)
{
    return ReadAll(pFile, &v, 1);
}

static bool Read16(KexFile* pFile, KEXUSHORT& v)
{
    if (!ReadAll(pFile, &v, 2)) {
        return false;
    }
    v = Swap16(v);
    return true;
}

static bool Read32(KexFile* pFile, KEXULONG& v)
{
    if (!ReadAll(pFile, &v, 4)) {
        return false;
    }
    v = Swap32(v);
    return true;
}

static bool Skip(KexFile* pFile, KEXUINT Size)
{
    KEXUBYTE Scratch[RES_USER_BYTES];
    while (Size) {
        KEXUINT Part = Size < sizeof(Scratch) ? Size : (KEXUINT)sizeof(Scratch);
        if (!ReadAll(pFile, Scratch, Part)) {
            return false;
        }
        Size -= Part;
    }
    return true;
}

static KEXUBYTE* NewBytes(uint64_t Size)
{
    if (Size > 0x7FFFFFFFu) {
        Refuse(KEX_LOAD_TOO_LARGE);
        return nullptr;
    }
    KEXUBYTE* pBytes = new (std::nothrow) KEXUBYTE[Size ? (size_t)Size : 1];
    if (!pBytes) {
        Refuse(KEX_LOAD_NO_MEMORY);
    }
    return pBytes;
}

// Reads Size bytes into a new buffer of at least MinSize bytes (the rest is
// zero). The buffer grows only as data arrives, so a size that the file
// cannot hold fails at the end of the file instead of allocating it.
static KEXUBYTE* ReadBulk(KexFile* pFile, KEXULONG Size, KEXULONG MinSize = 0)
{
    uint64_t Final = Size > MinSize ? Size : MinSize;
    uint64_t Cap = Size < kFirstChunk ? Size : kFirstChunk;
    if (Final > 0x7FFFFFFFu) {
        Refuse(KEX_LOAD_TOO_LARGE);
        return nullptr;
    }
    if (Cap == Size) {
        Cap = Final;
    }
    KEXUBYTE* pBuf = NewBytes(Cap);
    if (!pBuf) {
        return nullptr;
    }
    uint64_t Got = 0;
    while (Got < Size) {
        if (Got == Cap) {
            uint64_t NewCap = Cap * 2 < Size ? Cap * 2 : Size;
            if (NewCap == Size) {
                NewCap = Final;
            }
            KEXUBYTE* pNew = NewBytes(NewCap);
            if (!pNew) {
                delete[] pBuf;
                return nullptr;
            }
            memcpy(pNew, pBuf, (size_t)Got);
            delete[] pBuf;
            pBuf = pNew;
            Cap = NewCap;
        }
        uint64_t Want = (Cap < Size ? Cap : Size) - Got;
        if (!ReadAll(pFile, pBuf + Got, (KEXUINT)Want)) {
            delete[] pBuf;
            return nullptr;
        }
        Got += Want;
    }
    if (Final > Size) {
        memset(pBuf + Size, 0, (size_t)(Final - Size));
    }
    return pBuf;
}

// Reads a zlib stream of ZipSize bytes and inflates it into a new buffer of
// exactly UnzipSize bytes (at least MinSize, zero beyond). Null unless the
// stream inflates to exactly UnzipSize bytes.
static KEXUBYTE* ReadZipped(KexFile* pFile, KEXULONG ZipSize, KEXULONG UnzipSize,
                            KEXULONG MinSize = 0)
{
    KEXUBYTE* pZip = ReadBulk(pFile, ZipSize);
    if (!pZip) {
        return nullptr;
    }
    uint64_t Final = UnzipSize > MinSize ? UnzipSize : MinSize;
    KEXUBYTE* pOut = nullptr;
    if ((uint64_t)UnzipSize <= (uint64_t)ZipSize * kMaxInflateRatio + 64) {
        pOut = NewBytes(Final);
    } else {
        Refuse(KEX_LOAD_SIZE_MISMATCH);  // no stream that short inflates that far
    }
    if (pOut) {
        KEXULONG Len = UnzipSize;
        const KEXINT Result = KexUnzip(pOut, &Len, pZip, ZipSize);
        if (Result != 0 || Len != UnzipSize) {
            // A whole stream of another length is a size mismatch; anything
            // else is damaged compressed data.
            KEXULONG Whole = 0;
            const KEXINT Measured = Result == 0 ? 0 : KexUnzip(nullptr, &Whole, pZip, ZipSize);
            if (Measured == 0) {
                Refuse(KEX_LOAD_SIZE_MISMATCH);
            } else {
                Refuse(KEX_LOAD_INFLATE_ERROR, Measured);
            }
            delete[] pOut;
            pOut = nullptr;
        } else if (Final > UnzipSize) {
            memset(pOut + UnzipSize, 0, (size_t)(Final - UnzipSize));
        }
    }
    delete[] pZip;
    return pOut;
}

// ---------------------------------------------------------------------------
// String table

void KexResourceManager::FreeLoadedStrings(LoadedStrings* pStrings)
{
    if (pStrings->pTable) {
        for (KEXUINT L = 0; L < pStrings->NumLanguages; L++) {
            KEXCHAR** pIds = pStrings->pTable[L];
            if (!pIds) {
                continue;
            }
            for (KEXUINT i = 0; i < pStrings->pCounts[L]; i++) {
                delete[] pIds[i];
            }
            delete[] pIds;
        }
        delete[] pStrings->pTable;
        pStrings->pTable = nullptr;
    }
    if (pStrings->pNames) {
        for (KEXUINT L = 0; L < pStrings->NumLanguages; L++) {
            delete[] pStrings->pNames[L];
        }
        delete[] pStrings->pNames;
        pStrings->pNames = nullptr;
    }
    delete[] pStrings->pCounts;
    pStrings->pCounts = nullptr;
    pStrings->NumLanguages = 0;
}

// Number of entries of one language's string data, at most NumStringIds: a
// lone zero is an entry without text, a string ends at its zero. A string
// without its terminator is malformed: -1.
static KEXINT CountStrings(const KEXUBYTE* pData, KEXUINT NumChars, KEXUINT NumStringIds)
{
    KEXUINT Pos = 0, n = 0;
    while (n < NumStringIds && Pos < NumChars) {
        KEXCHAR c;
        do {
            if (Pos == NumChars) {
                return -1;
            }
            memcpy(&c, pData + Pos * 2, 2);
            Pos++;
        } while (c != 0);
        n++;
    }
    return (KEXINT)n;
}

// Copies the Count entries of one language's string data into pIds: null
// for an entry without text, else a heap string with its terminator.
static bool SplitStrings(const KEXUBYTE* pData, KEXCHAR** pIds, KEXUINT Count)
{
    KEXUINT Pos = 0;
    for (KEXUINT n = 0; n < Count; n++) {
        pIds[n] = nullptr;
    }
    for (KEXUINT n = 0; n < Count; n++) {
        KEXUINT End = Pos;
        KEXCHAR c;
        do {
            memcpy(&c, pData + End * 2, 2);
            End++;
        } while (c != 0);
        if (End - Pos > 1) {
            KEXCHAR* pCopy = new (std::nothrow) KEXCHAR[End - Pos];
            if (!pCopy) {
                return Refuse(KEX_LOAD_NO_MEMORY);
            }
            memcpy(pCopy, pData + Pos * 2, (End - Pos) * sizeof(KEXCHAR));
            pIds[n] = pCopy;
        }
        Pos = End;
    }
    return true;
}

// Grows an array of the languages (or themes) read so far to Capacity
// entries; the new ones are null.
template <typename T>
static bool GrowArray(T*& pArray, KEXUINT Count, KEXUINT Capacity)
{
    T* pNew = new (std::nothrow) T[Capacity]();
    if (!pNew) {
        return Refuse(KEX_LOAD_NO_MEMORY);
    }
    for (KEXUINT i = 0; i < Count; i++) {
        pNew[i] = pArray[i];
    }
    delete[] pArray;
    pArray = pNew;
    return true;
}

// Reads the string table section. Memory follows the data that arrives: the
// language arrays grow as language blocks are read, and each language keeps
// only the entries its string data holds (pCounts); ids beyond them have no
// text in that language.
KEXBOOL KexResourceManager::LoadStringTable(KexFile* pFile, LoadedStrings* pStrings)
{
    EnterRecord(KEX_RECORD_STRING_TABLE);
    KEXUSHORT Tag, Type, NumLanguages, NumStringIds;
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, NumLanguages) ||
        !Read16(pFile, NumStringIds) || !Skip(pFile, RES_USER_BYTES)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_STRING_TABLE) {
        return Refuse(KEX_LOAD_BAD_TAG);
    }

    pStrings->NumStringIds = NumStringIds;
    KEXUINT Capacity = 0;
    for (KEXUINT L = 0; L < NumLanguages; L++) {
        EnterRecord(KEX_RECORD_LANGUAGE, (KEXLONG)L);
        KEXUSHORT BlockTag, BlockType, LanguageIndex;
        KEXULONG  DataSize;
        char      Name[RES_NAME_BYTES];
        if (!Read16(pFile, BlockTag) || !Read16(pFile, BlockType) ||
            !ReadAll(pFile, Name, RES_NAME_BYTES) || !Read16(pFile, LanguageIndex) ||
            !Read32(pFile, DataSize)) {
            return FALSE;
        }
        if (BlockTag != RES_TAG || BlockType != RES_LANGUAGE) {
            return Refuse(KEX_LOAD_BAD_TAG);
        }
        if (L == Capacity) {
            KEXUINT NewCapacity = Capacity ? Capacity * 2 : 4;
            if (NewCapacity > NumLanguages) {
                NewCapacity = NumLanguages;
            }
            if (!GrowArray(pStrings->pTable, L, NewCapacity) ||
                !GrowArray(pStrings->pNames, L, NewCapacity) ||
                !GrowArray(pStrings->pCounts, L, NewCapacity)) {
                return FALSE;
            }
            Capacity = NewCapacity;
        }
        pStrings->NumLanguages = L + 1;

        // The name must end inside its field.
        Name[RES_NAME_BYTES - 1] = 0;
        size_t NameLen = strlen(Name);
        pStrings->pNames[L] = new (std::nothrow) char[NameLen + 1];
        if (!pStrings->pNames[L]) {
            return Refuse(KEX_LOAD_NO_MEMORY);
        }
        memcpy(pStrings->pNames[L], Name, NameLen + 1);

        KEXUBYTE* pData = ReadBulk(pFile, DataSize);
        if (!pData) {
            return FALSE;
        }
        if (gSwapBytes) {
            SWAP_BUFFER(pData, (KEXINT)DataSize);
        }
        bool Ok = true;
        const KEXINT Count = CountStrings(pData, DataSize / 2, NumStringIds);
        if (Count < 0) {
            Ok = Refuse(KEX_LOAD_BAD_STRINGS);
        } else if (Count > 0) {
            KEXCHAR** pIds = new (std::nothrow) KEXCHAR*[Count];
            Ok = pIds ? true : Refuse(KEX_LOAD_NO_MEMORY);
            if (Ok) {
                pStrings->pTable[L] = pIds;
                pStrings->pCounts[L] = (KEXUINT)Count;
                Ok = SplitStrings(pData, pIds, (KEXUINT)Count);
            }
        }
        delete[] pData;
        if (!Ok) {
            return FALSE;
        }
    }
    return TRUE;
}

void KexResourceManager::InstallLoadedStrings(LoadedStrings* pStrings, KEXBOOL DelOldStrs)
{
    SetNumLanguages(pStrings->NumLanguages);
    for (KEXUINT L = 0; L < pStrings->NumLanguages; L++) {
        SetLanguageName(L, pStrings->pNames[L]);
        delete[] pStrings->pNames[L];
    }
    delete[] pStrings->pNames;
    pStrings->pNames = nullptr;
    mLoadedLanguages = (KEXINT)pStrings->NumLanguages;

    // Retire every page after the first (the system page). The strings of
    // a page an earlier load built are freed with DelOldStrs once no text
    // holds them any more, else kept (someone may still point at them)
    // until the manager is torn down.
    if (mpStringTable) {
        KexStringTablePage* pPage = mpStringTable->pNext;
        mpStringTable->pNext = nullptr;
        while (pPage) {
            KexStringTablePage* pNext = pPage->pNext;
            if (DelOldStrs && pPage->FirstSID >= FIRST_RES_SID) {
                for (LoadedStrings** pp = &mpLoadedStrings; *pp; pp = &(*pp)->pNext) {
                    if ((const void*)(*pp)->pTable == (const void*)pPage->pTable) {
                        RetireStrings(pp);
                        break;
                    }
                }
            }
            delete pPage;
            pPage = pNext;
        }
    }

    // The set of this load goes first: its counts bound the lookups.
    LoadedStrings* pSet = new LoadedStrings(*pStrings);
    pSet->pNext = mpLoadedStrings;
    mpLoadedStrings = pSet;
    pStrings->pTable = nullptr;  // now owned by the set
    pStrings->pCounts = nullptr;
    pStrings->NumLanguages = 0;

    KexStringTablePage Page;
    Page.FirstSID = FIRST_RES_SID;
    Page.LastSID = FIRST_RES_SID - 1 + pSet->NumStringIds;
    Page.NumLanguages = pSet->NumLanguages;
    Page.pTable = pSet->pTable;
    Page.pNext = nullptr;
    AddResource(&Page, FALSE);

    mStringsGeneration++;
    PostChange(PM_LANGUAGE_CHANGE);
}

// ---------------------------------------------------------------------------
// Themes

static bool IsEnd(const KexBitmapTableEntry& e) { return e.pBitmap == nullptr; }
static bool IsEnd(const KexFontTableEntry& e) { return e.pFont == nullptr; }

// Appends one entry before the terminator of an entry table.
template <typename Entry>
static bool AppendEntry(const Entry*& pTable, const Entry& New)
{
    KEXUINT Count = 0;
    while (pTable && !IsEnd(pTable[Count])) {
        Count++;
    }
    Entry* pNew = new (std::nothrow) Entry[Count + 2];
    if (!pNew) {
        return false;
    }
    for (KEXUINT i = 0; i < Count; i++) {
        pNew[i] = pTable[i];
    }
    pNew[Count] = New;
    memset(&pNew[Count + 1], 0, sizeof(Entry));
    delete[] pTable;
    pTable = pNew;
    return true;
}

static KEXUINT CountEntries(const KexFontTableEntry* pTable)
{
    KEXUINT Count = 0;
    while (pTable && pTable[Count].pFont) {
        Count++;
    }
    return Count;
}

// Whether a run-length stream of Size bytes holds exactly Height rows of
// Width pixels: every control word has its upper 16 bits clear, no run
// crosses a row end, repeat runs are at most 1000 pixels, and every run's
// pixel words lie inside the data.
static bool RleStreamValid(const KEXUBYTE* pData, KEXULONG Size, KEXUINT Width, KEXUINT Height)
{
    if (Size % 4) {
        return false;
    }
    const KEXULONG Words = Size / 4;
    KEXULONG Pos = 0;
    for (KEXUINT Row = 0; Row < Height; Row++) {
        KEXUINT Count = 0;
        while (Count < Width) {
            if (Pos >= Words) {
                return false;
            }
            KEXULONG C;
            memcpy(&C, pData + Pos * 4, 4);
            Pos++;
            if (C & 0xFFFF0000u) {
                return false;
            }
            KEXUINT N;
            KEXULONG Need;
            if (C & KEX_RLE_LITERAL) {
                N = (C & KEX_RLE_COUNT_MASK) + 1;
                Need = N;
            } else {
                N = C + 1;
                Need = 1;
                if (N > KEX_RLE_MAX_REPEAT) {
                    return false;
                }
            }
            if (Count + N > Width || Words - Pos < Need) {
                return false;
            }
            Count += N;
            Pos += Need;
        }
    }
    return true;
}

// Reads one frame (frame header, bitmap header, pixels) into a new bitmap.
static KexBitmap* ReadFrame(KexFile* pFile, KEXULONG Zipped)
{
    KEXUSHORT Tag;
    KEXULONG  ZipSize, UnzipSize, DataSlot;
    if (!Read16(pFile, Tag) || !Read32(pFile, ZipSize) || !Read32(pFile, UnzipSize)) {
        return nullptr;
    }
    if (Tag != RES_TAG) {
        Refuse(KEX_LOAD_BAD_TAG);
        return nullptr;
    }
    KexBitmap Header;
    if (!Read8(pFile, Header.Flags) || !Read8(pFile, Header.BitsPix) ||
        !Read16(pFile, Header.Width) || !Read16(pFile, Header.Height) ||
        !Read32(pFile, Header.TransColor) || !ReadAll(pFile, &DataSlot, 4)) {
        return nullptr;
    }
    Header.pStart = nullptr;

    // The renderer reads an 8-bit alpha map as Width x Height bytes and
    // every other plain bitmap as Width x Height 32-bit words, whatever
    // BitsPix says; data shorter than that is refused.
    const bool Rle = (Header.Flags & BITMAP_RLE) != 0;
    if (!Rle) {
        const uint64_t Need = (uint64_t)Header.Width * Header.Height * (KexIsAlphaMap(&Header) ? 1 : 4);
        if (UnzipSize < Need) {
            Refuse(KEX_LOAD_SIZE_MISMATCH);
            return nullptr;
        }
    }

    KEXUBYTE* pPixels = Zipped ? ReadZipped(pFile, ZipSize, UnzipSize)
                               : ReadBulk(pFile, UnzipSize);
    if (!pPixels) {
        return nullptr;
    }
    if (gSwapBytes && Header.BitsPix == 16) {
        SWAP_BUFFER(pPixels, (KEXINT)UnzipSize);
    }
    if (Rle && !RleStreamValid(pPixels, UnzipSize, Header.Width, Header.Height)) {
        Refuse(KEX_LOAD_BAD_RLE);
        delete[] pPixels;
        return nullptr;
    }
    KexBitmap* pMap = new (std::nothrow) KexBitmap(Header);
    if (!pMap) {
        Refuse(KEX_LOAD_NO_MEMORY);
        delete[] pPixels;
        return nullptr;
    }
    pMap->pStart = pPixels;
    return pMap;
}

KEXBOOL KexResourceManager::ReadImage(KexFile* pFile, KexResourceTable* pTable)
{
    KEXUSHORT Tag, Type, SizeOf, NumFrames;
    KEXULONG  ImageId, Zipped;
    EnterRecord(KEX_RECORD_IMAGE);
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, SizeOf) ||
        !Read16(pFile, NumFrames) || !Read32(pFile, ImageId) || !Read32(pFile, Zipped)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_IMAGE) {
        return Refuse(KEX_LOAD_BAD_TAG);
    }
    gResourceId = (KEXLONG)ImageId;
    for (KEXUINT Frame = 0; Frame < NumFrames; Frame++) {
        KexBitmap* pMap = ReadFrame(pFile, Zipped);
        if (!pMap) {
            return FALSE;
        }
        KexBitmapTableEntry Entry = {pMap, ImageId, 0};
        if (!AppendEntry(pTable->pBitmapTable, Entry)) {
            FreeBitmap(pMap);
            return Refuse(KEX_LOAD_NO_MEMORY);
        }
    }
    return TRUE;
}

static KEXUINT BitsPerGlyphPixel(KEXUBYTE Type)
{
    if (Type & FONT_OUTLINE) {
        return 2;
    }
    return (Type & FONT_ALIASED) ? 4 : 1;
}

// Reads one font page into a new record, or null. Depth is the number of
// bits per pixel the renderer will use for this page (that of the font's
// first page); the offsets must stay inside the strip at that depth.
static KexFont* ReadFontPage(KexFile* pFile, KEXUINT* pDepth)
{
    KexFont Page;
    KEXULONG Slot;
    KEXUSHORT FileOffsets;
    memset(&Page, 0, sizeof(Page));
    if (!Read8(pFile, Page.Type) || !Read8(pFile, Page.Ascent) || !Read8(pFile, Page.Descent) ||
        !Read8(pFile, Page.CharHeight) || !Read8(pFile, Page.PreSpace) ||
        !Read8(pFile, Page.PostSpace) || !Read8(pFile, Page.LineHeight) ||
        !Read16(pFile, Page.BytesPerLine) || !Read16(pFile, Page.FirstChar) ||
        !Read16(pFile, Page.LastChar) || !ReadAll(pFile, &Slot, 4) ||
        !ReadAll(pFile, &Slot, 4) || !ReadAll(pFile, &Slot, 4) || !Read16(pFile, FileOffsets)) {
        return nullptr;
    }
    // The range must be in order and its offset count must fit the field.
    if (Page.LastChar < Page.FirstChar ||
        (KEXUINT)FileOffsets != (KEXUINT)(Page.LastChar - Page.FirstChar) + 2) {
        Refuse(KEX_LOAD_BAD_FONT_PAGE);
        return nullptr;
    }
    KEXUBYTE* pRaw = ReadBulk(pFile, (KEXULONG)FileOffsets * 2);
    if (!pRaw) {
        return nullptr;
    }
    KEXUSHORT* pOffsets = new (std::nothrow) KEXUSHORT[FileOffsets];
    if (!pOffsets) {
        Refuse(KEX_LOAD_NO_MEMORY);
        delete[] pRaw;
        return nullptr;
    }
    memcpy(pOffsets, pRaw, (size_t)FileOffsets * 2);
    delete[] pRaw;

    KEXUINT Depth = BitsPerGlyphPixel(Page.Type);
    if (*pDepth == 0) {
        *pDepth = Depth;
    }
    const KEXUINT UseDepth = Depth > *pDepth ? Depth : *pDepth;
    const KEXUINT StripColumns = (KEXUINT)Page.BytesPerLine * 8 / UseDepth;
    for (KEXUINT i = 0; i < FileOffsets; i++) {
        pOffsets[i] = Swap16(pOffsets[i]);
        if (pOffsets[i] > StripColumns || (i && pOffsets[i] < pOffsets[i - 1])) {
            Refuse(KEX_LOAD_BAD_FONT_PAGE);
            delete[] pOffsets;
            return nullptr;
        }
    }

    const KEXULONG DataBytes = (KEXULONG)Page.BytesPerLine * Page.CharHeight;
    KEXULONG Size;
    KEXUBYTE* pData = nullptr;
    if (Read32(pFile, Size)) {
        if (Page.Type & FONT_COMPRESSED) {
            pData = ReadZipped(pFile, Size, DataBytes);
            Page.Type &= (KEXUBYTE)~FONT_COMPRESSED;
        } else if (Size == DataBytes) {
            pData = ReadBulk(pFile, Size);
        } else {
            Refuse(KEX_LOAD_SIZE_MISMATCH);
        }
    }
    if (!pData) {
        delete[] pOffsets;
        return nullptr;
    }
    KexFont* pFont = new (std::nothrow) KexFont(Page);
    if (!pFont) {
        Refuse(KEX_LOAD_NO_MEMORY);
        delete[] pOffsets;
        delete[] pData;
        return nullptr;
    }
    pFont->pOffsets = pOffsets;
    pFont->pData = pData;
    pFont->pNext = nullptr;
    return pFont;
}

KEXBOOL KexResourceManager::ReadFont(KexFile* pFile, KexResourceTable* pTable)
{
    KEXUSHORT Tag, Type, NumPages, Zipped;
    KEXULONG  FontId;
    char      FontName[RES_NAME_BYTES];
    EnterRecord(KEX_RECORD_FONT, (KEXLONG)(FIRST_RES_FID + CountEntries(pTable->pFontTable)));
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, NumPages) ||
        !Read32(pFile, FontId) || !ReadAll(pFile, &Zipped, 2) ||
        !ReadAll(pFile, FontName, RES_NAME_BYTES)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_FONT) {
        return Refuse(KEX_LOAD_BAD_TAG);
    }
    if (NumPages == 0) {
        return TRUE;
    }
    KexFont* pFirst = nullptr;
    KexFont* pLast = nullptr;
    KEXUINT Depth = 0;
    for (KEXUINT i = 0; i < NumPages; i++) {
        KexFont* pPage = ReadFontPage(pFile, &Depth);
        if (!pPage) {
            DestroyFont(pFirst);
            return FALSE;
        }
        if (pLast) {
            pLast->pNext = pPage;
        } else {
            pFirst = pPage;
        }
        pLast = pPage;
    }
    KexFontTableEntry Entry = {pFirst, FIRST_RES_FID + CountEntries(pTable->pFontTable), 0};
    if (!AppendEntry(pTable->pFontTable, Entry)) {
        DestroyFont(pFirst);
        return Refuse(KEX_LOAD_NO_MEMORY);
    }
    return TRUE;
}

KEXBOOL KexResourceManager::ReadColors(KexFile* pFile, KexResourceTable* pTable)
{
    KEXUSHORT Tag, Type, NumColors;
    EnterRecord(KEX_RECORD_COLORS);
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, NumColors)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_COLORS) {
        return Refuse(KEX_LOAD_BAD_TAG);
    }
    KEXUBYTE* pPairs = ReadBulk(pFile, (KEXULONG)NumColors * 8);
    if (!pPairs) {
        return FALSE;
    }
    KexColorTableEntry* pColors = new (std::nothrow) KexColorTableEntry[NumColors + 1];
    if (!pColors) {
        delete[] pPairs;
        return Refuse(KEX_LOAD_NO_MEMORY);
    }
    for (KEXUINT i = 0; i < NumColors; i++) {
        KEXULONG Id, Color;
        memcpy(&Id, pPairs + i * 8, 4);
        memcpy(&Color, pPairs + i * 8 + 4, 4);
        pColors[i].ColorId = Swap32(Id);
        pColors[i].Color = Swap32(Color);
    }
    pColors[NumColors].ColorId = 0;
    pColors[NumColors].Color = 0;
    delete[] pPairs;
    delete[] pTable->pColorTable;
    pTable->pColorTable = pColors;
    return TRUE;
}

KEXBOOL KexResourceManager::ReadPalette(KexFile* pFile, KexResourceTable* pTable)
{
    KEXUSHORT Tag, Type;
    EnterRecord(KEX_RECORD_PALETTE);
    if (!Read16(pFile, Tag) || !Read16(pFile, Type)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_PALETTE) {
        return Refuse(KEX_LOAD_BAD_TAG);
    }
    KEXUBYTE* pPalette = ReadBulk(pFile, RES_PALETTE_BYTES);
    if (!pPalette) {
        return FALSE;
    }
    delete[] pTable->pThemePalette;
    pTable->pThemePalette = pPalette;
    return TRUE;
}

KEXBOOL KexResourceManager::LoadResTheme(KexFile* pFile, KexResourceTable* pTable)
{
    pTable->pStringTable = nullptr;
    pTable->pFontTable = nullptr;
    pTable->pBitmapTable = nullptr;
    pTable->pColorTable = nullptr;
    pTable->pThemePalette = nullptr;

    KEXUSHORT Tag, Type, ThemeIndex;
    EnterRecord(KEX_RECORD_THEME);
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, ThemeIndex)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_THEME) {
        return Refuse(KEX_LOAD_BAD_TAG);
    }
    for (;;) {
        KEXUSHORT Next[2];
        EnterRecord(-1);
        KEXUINT Got = pFile->Read(Next, sizeof(Next));
        if (Got == 0) {
            return TRUE;  // end of the file
        }
        // A record cut short, or a position that cannot be restored, is a
        // damaged file.
        gOffset += Got < sizeof(Next) ? Got : (KEXUINT)sizeof(Next);
        if (Got != sizeof(Next) || !pFile->Seek(-(KEXINT)sizeof(Next), KEX_SEEK_CURRENT)) {
            return Refuse(KEX_LOAD_SHORT_READ);
        }
        gOffset -= sizeof(Next);
        if (Swap16(Next[0]) != RES_TAG) {
            return Refuse(KEX_LOAD_BAD_TAG);
        }
        KEXBOOL Ok;
        switch (Swap16(Next[1])) {
            case RES_IMAGE:   Ok = ReadImage(pFile, pTable); break;
            case RES_FONT:    Ok = ReadFont(pFile, pTable); break;
            case RES_COLORS:  Ok = ReadColors(pFile, pTable); break;
            case RES_PALETTE: Ok = ReadPalette(pFile, pTable); break;
            case RES_THEME:   return TRUE;  // the next theme begins
            default:
                EnterRecord((KEXINT)Swap16(Next[1]));
                return Refuse(KEX_LOAD_UNKNOWN_MODULE);
        }
        if (!Ok) {
            return FALSE;
        }
    }
}

// ---------------------------------------------------------------------------

KEXBOOL KexResourceManager::LoadResourceFile(KexFile* pFile, KEXBOOL DelOldStrs,
                                             KexLoadReport* pReport)
{
    gpReport = pReport;
    gOffset = 0;
    gTheme = -1;
    EnterRecord(KEX_RECORD_FILE_HEADER);
    if (pReport) {
        KexClearLoadReport(pReport);
    }
    if (!pFile || !pFile->IsOpen()) {
        if (pReport) {
            KexSetLoadReportCannotOpen(pReport, "the file is not open");
        }
        gpReport = nullptr;
        return FALSE;
    }
    const KEXBOOL Ok = LoadOpenFile(pFile, DelOldStrs);
    gpReport = nullptr;
    return Ok;
}

KEXBOOL KexResourceManager::LoadOpenFile(KexFile* pFile, KEXBOOL DelOldStrs)
{
    KEXUSHORT Tag, FormatVersion, NumThemes, Crc;
    KEXULONG  HasStringTable;
    gSwapBytes = FALSE;
    if (!ReadAll(pFile, &Tag, 2) || !ReadAll(pFile, &FormatVersion, 2) ||
        !ReadAll(pFile, &NumThemes, 2) || !ReadAll(pFile, &HasStringTable, 4) ||
        !ReadAll(pFile, &Crc, 2)) {
        return FALSE;
    }
    gSwapBytes = Crc != RES_BYTE_ORDER;
    Tag = Swap16(Tag);
    FormatVersion = Swap16(FormatVersion);
    NumThemes = Swap16(NumThemes);
    if (Tag != RES_TAG || FormatVersion != RES_VERSION) {
        return Refuse(KEX_LOAD_BAD_HEADER);
    }

    LoadedStrings Strings = {};
    KexResourceTable** pTables = nullptr;
    KEXUINT Count = 0;  // theme tables made so far
    bool Ok = true;
    if (HasStringTable) {
        Ok = LoadStringTable(pFile, &Strings);
    }
    // The array of themes grows as themes arrive.
    for (KEXUINT Capacity = 0; Ok && Count < NumThemes;) {
        gTheme = (KEXINT)Count;
        if (Count == Capacity) {
            KEXUINT NewCapacity = Capacity ? Capacity * 2 : 4;
            NewCapacity = NewCapacity < NumThemes ? NewCapacity : NumThemes;
            Ok = GrowArray(pTables, Count, NewCapacity);
            if (!Ok) {
                break;
            }
            Capacity = NewCapacity;
        }
        KexResourceTable* pTable = new (std::nothrow) KexResourceTable();
        if (!pTable) {
            Ok = Refuse(KEX_LOAD_NO_MEMORY);
            break;
        }
        pTables[Count++] = pTable;
        Ok = LoadResTheme(pFile, pTable);
    }
    gTheme = -1;
    if (!Ok) {
        FreeLoadedStrings(&Strings);
        FreeLoadedTables(pTables, (KEXINT)Count);
        return FALSE;
    }

    // The load succeeded: only now are the tables of the earlier load
    // dropped (a failed load leaves them as they were). What of them is
    // installed in the manager's tables stays where it is; the rest is freed.
    RetireLoadedTables();
    if (HasStringTable) {
        InstallLoadedStrings(&Strings, DelOldStrs);
        FreeLoadedStrings(&Strings);
    }
    if (NumThemes) {
        mpLoadedResTables = pTables;
        mNumLoadedThemes = NumThemes;
    }
    return TRUE;
}

// Drops the tables of the previous load. What of them is installed in the
// manager's tables stays in use: those bitmaps and fonts move to a table
// that is kept until destroyall (or until they are replaced); the rest is
// freed now.
static const void* Resource(const KexBitmapTableEntry& e) { return e.pBitmap; }
static const void* Resource(const KexFontTableEntry& e) { return e.pFont; }

// Keeps the entries of a loaded table whose resource is installed in
// pSystem[0 .. Size - 1] and frees the others; the count kept.
template <typename Entry, typename Res, typename FreeOp>
static KEXUINT KeepInstalled(const Entry* pTable, Res* const* pSystem, KEXUINT Size, FreeOp Free)
{
    Entry* p = const_cast<Entry*>(pTable);
    if (!p) {
        return 0;
    }
    KEXUINT Kept = 0;
    Entry* pOut = p;
    for (; !IsEnd(*p); p++) {
        bool Installed = false;
        for (KEXUINT Id = 0; Id < Size && !Installed; Id++) {
            Installed = pSystem[Id] == Resource(*p);
        }
        if (Installed) {
            *pOut++ = *p;
            Kept++;
        } else {
            Free(*p);
        }
    }
    *pOut = *p;
    return Kept;
}

void KexResourceManager::RetireLoadedTables()
{
    for (KEXINT t = 0; t < mNumLoadedThemes; t++) {
        KexResourceTable* pTable = mpLoadedResTables[t];
        KEXUINT Kept = KeepInstalled(pTable->pFontTable, mpSystemFontTable, mFontTableSize,
                                     [](const KexFontTableEntry& e) { DestroyFont(e.pFont); });
        Kept += KeepInstalled(pTable->pBitmapTable, mpSystemBitmapTable, mBitmapTableSize,
                              [](const KexBitmapTableEntry& e) { FreeBitmap(e.pBitmap); });
        // Colours are copied when installed; palettes are carried, not
        // installed.
        delete[] pTable->pColorTable;
        pTable->pColorTable = nullptr;
        delete[] pTable->pThemePalette;
        pTable->pThemePalette = nullptr;
        if (Kept == 0) {
            delete[] pTable->pFontTable;
            delete[] pTable->pBitmapTable;
            delete pTable;
            continue;
        }
        KexResourceTable** pMore = new KexResourceTable*[mNumRetainedTables + 1];
        for (KEXINT i = 0; i < mNumRetainedTables; i++) {
            pMore[i] = mpRetainedTables[i];
        }
        pMore[mNumRetainedTables] = pTable;
        delete[] mpRetainedTables;
        mpRetainedTables = pMore;
        mNumRetainedTables++;
    }
    delete[] mpLoadedResTables;
    mpLoadedResTables = nullptr;
    mNumLoadedThemes = 0;
}

KexResourceTable* KexResourceManager::GetResourceTable(KEXINT Index)
{
    if (Index < 0 || Index >= mNumLoadedThemes) {
        return nullptr;
    }
    return mpLoadedResTables[Index];
}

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
#include "screendrv/KexRle.h"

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

// Reads one resource file: the file, its byte order, and where the load
// stands for the report of a failure (the file offset, the record being read
// and the theme and resource it belongs to).
class KexResourceReader
{
public:
    KexResourceReader(KexFile* pFile, KexLoadReport* pReport) : mpFile(pFile), mpReport(pReport) {}

    // A record begins at the current offset.
    void EnterRecord(KEXINT Type, KEXLONG ResourceId = -1);
    // Notes why the load fails (the first reason found counts) and answers false.
    bool Refuse(KEXINT Fault, KEXINT Detail = 0, bool AtBoundary = false);

    // Header fields in the file's byte order.
    KEXUSHORT Swap16(KEXUSHORT v) const;
    KEXULONG  Swap32(KEXULONG v) const;

    // Reads exactly Size bytes; anything less is a failure.
    bool ReadAll(void* pBuf, KEXUINT Size);
    bool Read8(KEXUBYTE& v) { return ReadAll(&v, 1); }
    bool Read16(KEXUSHORT& v);
    bool Read32(KEXULONG& v);
    bool Skip(KEXUINT Size);
    // The type of the next record, its tag and type read ahead and the file
    // put back; false at the end of the file (Got 0) or when that fails.
    bool PeekRecord(KEXUSHORT Next[2], KEXUINT& Got);
    KEXUBYTE* NewBytes(uint64_t Size);
    KEXUBYTE* ReadBulk(KEXULONG Size, KEXULONG MinSize = 0);
    KEXUBYTE* ReadZipped(KEXULONG ZipSize, KEXULONG UnzipSize, KEXULONG MinSize = 0);

    KEXBOOL mSwapBytes = FALSE;     // the file was written in the other byte order
    KEXINT  mTheme = -1;            // theme being read, -1 outside the themes
    KEXLONG mResourceId = -1;       // image id, font id or language index, -1 when none

private:
    KexFile*       mpFile;
    KexLoadReport* mpReport;
    KEXULONG       mOffset = 0;
    KEXULONG       mRecordOffset = 0;
    KEXINT         mRecordType = KEX_RECORD_FILE_HEADER;
};

void KexResourceReader::EnterRecord(KEXINT Type, KEXLONG ResourceId)
{
    mRecordOffset = mOffset;
    mRecordType = Type;
    mResourceId = ResourceId;
}

bool KexResourceReader::Refuse(KEXINT Fault, KEXINT Detail, bool AtBoundary)
{
    if (mpReport && mpReport->Fault == KEX_LOAD_OK) {
        mpReport->Fault = Fault;
        mpReport->Offset = mOffset;
        mpReport->RecordOffset = mRecordOffset;
        mpReport->RecordType = mRecordType;
        mpReport->Theme = mTheme;
        mpReport->ResourceId = mResourceId;
        mpReport->Detail = Detail;
        mpReport->AtBoundary = AtBoundary ? TRUE : FALSE;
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

KEXUSHORT KexResourceReader::Swap16(KEXUSHORT v) const
{
    return mSwapBytes ? (KEXUSHORT)((v >> 8) | (v << 8)) : v;
}

KEXULONG KexResourceReader::Swap32(KEXULONG v) const
{
    if (!mSwapBytes) {
        return v;
    }
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

bool KexResourceReader::ReadAll(void* pBuf, KEXUINT Size)
{
    const KEXUINT Got = mpFile->Read(pBuf, Size);
    const bool AtRecordStart = mOffset == mRecordOffset;
    mOffset += Got < Size ? Got : Size;
    if (Got != Size) {
        return Refuse(KEX_LOAD_SHORT_READ, 0, Got == 0 && AtRecordStart);
    }
    return true;
}

bool KexResourceReader::Read16(KEXUSHORT& v)
{
    if (!ReadAll(&v, 2)) {
        return false;
    }
    v = Swap16(v);
    return true;
}

bool KexResourceReader::Read32(KEXULONG& v)
{
    if (!ReadAll(&v, 4)) {
        return false;
    }
    v = Swap32(v);
    return true;
}

bool KexResourceReader::Skip(KEXUINT Size)
{
    KEXUBYTE Scratch[RES_USER_BYTES];
    while (Size) {
        KEXUINT Part = Size < sizeof(Scratch) ? Size : (KEXUINT)sizeof(Scratch);
        if (!ReadAll(Scratch, Part)) {
            return false;
        }
        Size -= Part;
    }
    return true;
}

bool KexResourceReader::PeekRecord(KEXUSHORT Next[2], KEXUINT& Got)
{
    EnterRecord(-1);
    Got = mpFile->Read(Next, 2 * sizeof(KEXUSHORT));
    if (Got == 0) {
        return false;  // end of the file
    }
    // A record cut short, or a position that cannot be restored, is a
    // damaged file.
    mOffset += Got < 2 * sizeof(KEXUSHORT) ? Got : (KEXUINT)(2 * sizeof(KEXUSHORT));
    if (Got != 2 * sizeof(KEXUSHORT) || !mpFile->Seek(-(KEXINT)(2 * sizeof(KEXUSHORT)), KEX_SEEK_CURRENT)) {
        return Refuse(KEX_LOAD_SHORT_READ);
    }
    mOffset -= 2 * sizeof(KEXUSHORT);
    Next[0] = Swap16(Next[0]);
    Next[1] = Swap16(Next[1]);
    return true;
}

KEXUBYTE* KexResourceReader::NewBytes(uint64_t Size)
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
KEXUBYTE* KexResourceReader::ReadBulk(KEXULONG Size, KEXULONG MinSize)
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
        if (!ReadAll(pBuf + Got, (KEXUINT)Want)) {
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
KEXUBYTE* KexResourceReader::ReadZipped(KEXULONG ZipSize, KEXULONG UnzipSize, KEXULONG MinSize)
{
    KEXUBYTE* pZip = ReadBulk(ZipSize);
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
static bool SplitStrings(KexResourceReader& In, const KEXUBYTE* pData, KEXCHAR** pIds, KEXUINT Count)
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
                return In.Refuse(KEX_LOAD_NO_MEMORY);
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
static bool GrowArray(KexResourceReader& In, T*& pArray, KEXUINT Count, KEXUINT Capacity)
{
    T* pNew = new (std::nothrow) T[Capacity]();
    if (!pNew) {
        return In.Refuse(KEX_LOAD_NO_MEMORY);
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
KEXBOOL KexResourceManager::LoadStringTable(KexResourceReader& In, LoadedStrings* pStrings)
{
    In.EnterRecord(KEX_RECORD_STRING_TABLE);
    KEXUSHORT Tag, Type, NumLanguages, NumStringIds;
    if (!In.Read16(Tag) || !In.Read16(Type) || !In.Read16(NumLanguages) ||
        !In.Read16(NumStringIds) || !In.Skip(RES_USER_BYTES)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_STRING_TABLE) {
        return In.Refuse(KEX_LOAD_BAD_TAG);
    }

    pStrings->NumStringIds = NumStringIds;
    KEXUINT Capacity = 0;
    for (KEXUINT L = 0; L < NumLanguages; L++) {
        In.EnterRecord(KEX_RECORD_LANGUAGE, (KEXLONG)L);
        KEXUSHORT BlockTag, BlockType, LanguageIndex;
        KEXULONG  DataSize;
        char      Name[RES_NAME_BYTES];
        if (!In.Read16(BlockTag) || !In.Read16(BlockType) ||
            !In.ReadAll(Name, RES_NAME_BYTES) || !In.Read16(LanguageIndex) ||
            !In.Read32(DataSize)) {
            return FALSE;
        }
        if (BlockTag != RES_TAG || BlockType != RES_LANGUAGE) {
            return In.Refuse(KEX_LOAD_BAD_TAG);
        }
        if (L == Capacity) {
            KEXUINT NewCapacity = Capacity ? Capacity * 2 : 4;
            if (NewCapacity > NumLanguages) {
                NewCapacity = NumLanguages;
            }
            if (!GrowArray(In, pStrings->pTable, L, NewCapacity) ||
                !GrowArray(In, pStrings->pNames, L, NewCapacity) ||
                !GrowArray(In, pStrings->pCounts, L, NewCapacity)) {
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
            return In.Refuse(KEX_LOAD_NO_MEMORY);
        }
        memcpy(pStrings->pNames[L], Name, NameLen + 1);

        KEXUBYTE* pData = In.ReadBulk(DataSize);
        if (!pData) {
            return FALSE;
        }
        if (In.mSwapBytes) {
            SWAP_BUFFER(pData, (KEXINT)DataSize);
        }
        bool Ok = true;
        const KEXINT Count = CountStrings(pData, DataSize / 2, NumStringIds);
        if (Count < 0) {
            Ok = In.Refuse(KEX_LOAD_BAD_STRINGS);
        } else if (Count > 0) {
            KEXCHAR** pIds = new (std::nothrow) KEXCHAR*[Count];
            Ok = pIds ? true : In.Refuse(KEX_LOAD_NO_MEMORY);
            if (Ok) {
                pStrings->pTable[L] = pIds;
                pStrings->pCounts[L] = (KEXUINT)Count;
                Ok = SplitStrings(In, pData, pIds, (KEXUINT)Count);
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

// Whether a run-length stream of Size bytes holds exactly the bitmap's rows:
// whole 32-bit words, and runs that KexRleStreamWords finds well formed and
// inside the data. A bitmap without pixels takes no words.
static bool RleStreamValid(const KexBitmap& Header, KEXUBYTE* pPixels, KEXULONG Size)
{
    if (Size % 4) {
        return false;
    }
    if (Header.Width == 0 || Header.Height == 0) {
        return true;
    }
    KexBitmap Map = Header;
    Map.pStart = pPixels;
    return KexRleStreamWords(&Map, Size / 4) != 0;
}

// Reads one frame (frame header, bitmap header, pixels) into a new bitmap.
static KexBitmap* ReadFrame(KexResourceReader& In, KEXULONG Zipped)
{
    KEXUSHORT Tag;
    KEXULONG  ZipSize, UnzipSize, DataSlot;
    if (!In.Read16(Tag) || !In.Read32(ZipSize) || !In.Read32(UnzipSize)) {
        return nullptr;
    }
    if (Tag != RES_TAG) {
        In.Refuse(KEX_LOAD_BAD_TAG);
        return nullptr;
    }
    KexBitmap Header;
    if (!In.Read8(Header.Flags) || !In.Read8(Header.BitsPix) ||
        !In.Read16(Header.Width) || !In.Read16(Header.Height) ||
        !In.Read32(Header.TransColor) || !In.ReadAll(&DataSlot, 4)) {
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
            In.Refuse(KEX_LOAD_SIZE_MISMATCH);
            return nullptr;
        }
    }

    KEXUBYTE* pPixels = Zipped ? In.ReadZipped(ZipSize, UnzipSize)
                               : In.ReadBulk(UnzipSize);
    if (!pPixels) {
        return nullptr;
    }
    if (In.mSwapBytes && Header.BitsPix == 16) {
        SWAP_BUFFER(pPixels, (KEXINT)UnzipSize);
    }
    if (Rle && !RleStreamValid(Header, pPixels, UnzipSize)) {
        In.Refuse(KEX_LOAD_BAD_RLE);
        delete[] pPixels;
        return nullptr;
    }
    KexBitmap* pMap = new (std::nothrow) KexBitmap(Header);
    if (!pMap) {
        In.Refuse(KEX_LOAD_NO_MEMORY);
        delete[] pPixels;
        return nullptr;
    }
    pMap->pStart = pPixels;
    return pMap;
}

KEXBOOL KexResourceManager::ReadImage(KexResourceReader& In, KexResourceTable* pTable)
{
    KEXUSHORT Tag, Type, SizeOf, NumFrames;
    KEXULONG  ImageId, Zipped;
    In.EnterRecord(KEX_RECORD_IMAGE);
    if (!In.Read16(Tag) || !In.Read16(Type) || !In.Read16(SizeOf) ||
        !In.Read16(NumFrames) || !In.Read32(ImageId) || !In.Read32(Zipped)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_IMAGE) {
        return In.Refuse(KEX_LOAD_BAD_TAG);
    }
    In.mResourceId = (KEXLONG)ImageId;
    for (KEXUINT Frame = 0; Frame < NumFrames; Frame++) {
        KexBitmap* pMap = ReadFrame(In, Zipped);
        if (!pMap) {
            return FALSE;
        }
        KexBitmapTableEntry Entry = {pMap, ImageId, 0};
        if (!AppendEntry(pTable->pBitmapTable, Entry)) {
            FreeBitmap(pMap);
            return In.Refuse(KEX_LOAD_NO_MEMORY);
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
static KexFont* ReadFontPage(KexResourceReader& In, KEXUINT* pDepth)
{
    KexFont Page;
    KEXULONG Slot;
    KEXUSHORT FileOffsets;
    memset(&Page, 0, sizeof(Page));
    if (!In.Read8(Page.Type) || !In.Read8(Page.Ascent) || !In.Read8(Page.Descent) ||
        !In.Read8(Page.CharHeight) || !In.Read8(Page.PreSpace) ||
        !In.Read8(Page.PostSpace) || !In.Read8(Page.LineHeight) ||
        !In.Read16(Page.BytesPerLine) || !In.Read16(Page.FirstChar) ||
        !In.Read16(Page.LastChar) || !In.ReadAll(&Slot, 4) ||
        !In.ReadAll(&Slot, 4) || !In.ReadAll(&Slot, 4) || !In.Read16(FileOffsets)) {
        return nullptr;
    }
    // The range must be in order and its offset count must fit the field.
    if (Page.LastChar < Page.FirstChar ||
        (KEXUINT)FileOffsets != (KEXUINT)(Page.LastChar - Page.FirstChar) + 2) {
        In.Refuse(KEX_LOAD_BAD_FONT_PAGE);
        return nullptr;
    }
    KEXUBYTE* pRaw = In.ReadBulk((KEXULONG)FileOffsets * 2);
    if (!pRaw) {
        return nullptr;
    }
    KEXUSHORT* pOffsets = new (std::nothrow) KEXUSHORT[FileOffsets];
    if (!pOffsets) {
        In.Refuse(KEX_LOAD_NO_MEMORY);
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
        pOffsets[i] = In.Swap16(pOffsets[i]);
        if (pOffsets[i] > StripColumns || (i && pOffsets[i] < pOffsets[i - 1])) {
            In.Refuse(KEX_LOAD_BAD_FONT_PAGE);
            delete[] pOffsets;
            return nullptr;
        }
    }

    const KEXULONG DataBytes = (KEXULONG)Page.BytesPerLine * Page.CharHeight;
    KEXULONG Size;
    KEXUBYTE* pData = nullptr;
    if (In.Read32(Size)) {
        if (Page.Type & FONT_COMPRESSED) {
            pData = In.ReadZipped(Size, DataBytes);
            Page.Type &= (KEXUBYTE)~FONT_COMPRESSED;
        } else if (Size == DataBytes) {
            pData = In.ReadBulk(Size);
        } else {
            In.Refuse(KEX_LOAD_SIZE_MISMATCH);
        }
    }
    if (!pData) {
        delete[] pOffsets;
        return nullptr;
    }
    KexFont* pFont = new (std::nothrow) KexFont(Page);
    if (!pFont) {
        In.Refuse(KEX_LOAD_NO_MEMORY);
        delete[] pOffsets;
        delete[] pData;
        return nullptr;
    }
    pFont->pOffsets = pOffsets;
    pFont->pData = pData;
    pFont->pNext = nullptr;
    return pFont;
}

KEXBOOL KexResourceManager::ReadFont(KexResourceReader& In, KexResourceTable* pTable)
{
    KEXUSHORT Tag, Type, NumPages, Zipped;
    KEXULONG  FontId;
    char      FontName[RES_NAME_BYTES];
    In.EnterRecord(KEX_RECORD_FONT, (KEXLONG)(FIRST_RES_FID + CountEntries(pTable->pFontTable)));
    if (!In.Read16(Tag) || !In.Read16(Type) || !In.Read16(NumPages) ||
        !In.Read32(FontId) || !In.ReadAll(&Zipped, 2) ||
        !In.ReadAll(FontName, RES_NAME_BYTES)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_FONT) {
        return In.Refuse(KEX_LOAD_BAD_TAG);
    }
    if (NumPages == 0) {
        return TRUE;
    }
    KexFont* pFirst = nullptr;
    KexFont* pLast = nullptr;
    KEXUINT Depth = 0;
    for (KEXUINT i = 0; i < NumPages; i++) {
        KexFont* pPage = ReadFontPage(In, &Depth);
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
        return In.Refuse(KEX_LOAD_NO_MEMORY);
    }
    return TRUE;
}

KEXBOOL KexResourceManager::ReadColors(KexResourceReader& In, KexResourceTable* pTable)
{
    KEXUSHORT Tag, Type, NumColors;
    In.EnterRecord(KEX_RECORD_COLORS);
    if (!In.Read16(Tag) || !In.Read16(Type) || !In.Read16(NumColors)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_COLORS) {
        return In.Refuse(KEX_LOAD_BAD_TAG);
    }
    KEXUBYTE* pPairs = In.ReadBulk((KEXULONG)NumColors * 8);
    if (!pPairs) {
        return FALSE;
    }
    KexColorTableEntry* pColors = new (std::nothrow) KexColorTableEntry[NumColors + 1];
    if (!pColors) {
        delete[] pPairs;
        return In.Refuse(KEX_LOAD_NO_MEMORY);
    }
    for (KEXUINT i = 0; i < NumColors; i++) {
        KEXULONG Id, Color;
        memcpy(&Id, pPairs + i * 8, 4);
        memcpy(&Color, pPairs + i * 8 + 4, 4);
        pColors[i].ColorId = In.Swap32(Id);
        pColors[i].Color = In.Swap32(Color);
    }
    pColors[NumColors].ColorId = 0;
    pColors[NumColors].Color = 0;
    delete[] pPairs;
    delete[] pTable->pColorTable;
    pTable->pColorTable = pColors;
    return TRUE;
}

KEXBOOL KexResourceManager::ReadPalette(KexResourceReader& In, KexResourceTable* pTable)
{
    KEXUSHORT Tag, Type;
    In.EnterRecord(KEX_RECORD_PALETTE);
    if (!In.Read16(Tag) || !In.Read16(Type)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_PALETTE) {
        return In.Refuse(KEX_LOAD_BAD_TAG);
    }
    KEXUBYTE* pPalette = In.ReadBulk(RES_PALETTE_BYTES);
    if (!pPalette) {
        return FALSE;
    }
    delete[] pTable->pThemePalette;
    pTable->pThemePalette = pPalette;
    return TRUE;
}

KEXBOOL KexResourceManager::LoadResTheme(KexResourceReader& In, KexResourceTable* pTable)
{
    pTable->pStringTable = nullptr;
    pTable->pFontTable = nullptr;
    pTable->pBitmapTable = nullptr;
    pTable->pColorTable = nullptr;
    pTable->pThemePalette = nullptr;

    KEXUSHORT Tag, Type, ThemeIndex;
    In.EnterRecord(KEX_RECORD_THEME);
    if (!In.Read16(Tag) || !In.Read16(Type) || !In.Read16(ThemeIndex)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_THEME) {
        return In.Refuse(KEX_LOAD_BAD_TAG);
    }
    for (;;) {
        KEXUSHORT Next[2];
        KEXUINT Got;
        if (!In.PeekRecord(Next, Got)) {
            return Got == 0 ? TRUE : FALSE;  // the end of the file ends the theme
        }
        if (Next[0] != RES_TAG) {
            return In.Refuse(KEX_LOAD_BAD_TAG);
        }
        KEXBOOL Ok;
        switch (Next[1]) {
            case RES_IMAGE:   Ok = ReadImage(In, pTable); break;
            case RES_FONT:    Ok = ReadFont(In, pTable); break;
            case RES_COLORS:  Ok = ReadColors(In, pTable); break;
            case RES_PALETTE: Ok = ReadPalette(In, pTable); break;
            case RES_THEME:   return TRUE;  // the next theme begins
            default:
                In.EnterRecord((KEXINT)Next[1]);
                return In.Refuse(KEX_LOAD_UNKNOWN_MODULE);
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
    if (pReport) {
        KexClearLoadReport(pReport);
    }
    if (!pFile || !pFile->IsOpen()) {
        if (pReport) {
            KexSetLoadReportCannotOpen(pReport, "the file is not open");
        }
        return FALSE;
    }
    KexResourceReader In(pFile, pReport);
    return LoadOpenFile(In, DelOldStrs);
}

KEXBOOL KexResourceManager::LoadOpenFile(KexResourceReader& In, KEXBOOL DelOldStrs)
{
    KEXUSHORT Tag, FormatVersion, NumThemes, Crc;
    KEXULONG  HasStringTable;
    In.mSwapBytes = FALSE;
    if (!In.ReadAll(&Tag, 2) || !In.ReadAll(&FormatVersion, 2) ||
        !In.ReadAll(&NumThemes, 2) || !In.ReadAll(&HasStringTable, 4) ||
        !In.ReadAll(&Crc, 2)) {
        return FALSE;
    }
    In.mSwapBytes = Crc != RES_BYTE_ORDER;
    Tag = In.Swap16(Tag);
    FormatVersion = In.Swap16(FormatVersion);
    NumThemes = In.Swap16(NumThemes);
    if (Tag != RES_TAG || FormatVersion != RES_VERSION) {
        return In.Refuse(KEX_LOAD_BAD_HEADER);
    }

    LoadedStrings Strings = {};
    KexResourceTable** pTables = nullptr;
    KEXUINT Count = 0;  // theme tables made so far
    bool Ok = true;
    if (HasStringTable) {
        Ok = LoadStringTable(In, &Strings);
    }
    // The array of themes grows as themes arrive.
    for (KEXUINT Capacity = 0; Ok && Count < NumThemes;) {
        In.mTheme = (KEXINT)Count;
        if (Count == Capacity) {
            KEXUINT NewCapacity = Capacity ? Capacity * 2 : 4;
            NewCapacity = NewCapacity < NumThemes ? NewCapacity : NumThemes;
            Ok = GrowArray(In, pTables, Count, NewCapacity);
            if (!Ok) {
                break;
            }
            Capacity = NewCapacity;
        }
        KexResourceTable* pTable = new (std::nothrow) KexResourceTable();
        if (!pTable) {
            Ok = In.Refuse(KEX_LOAD_NO_MEMORY);
            break;
        }
        pTables[Count++] = pTable;
        Ok = LoadResTheme(In, pTable);
    }
    In.mTheme = -1;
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

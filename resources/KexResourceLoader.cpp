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
    return pFile->Read(pBuf, Size) == Size;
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
        return nullptr;
    }
    return new (std::nothrow) KEXUBYTE[Size ? (size_t)Size : 1];
}

// Reads Size bytes into a new buffer of at least MinSize bytes (the rest is
// zero). The buffer grows only as data arrives, so a size that the file
// cannot hold fails at the end of the file instead of allocating it.
static KEXUBYTE* ReadBulk(KexFile* pFile, KEXULONG Size, KEXULONG MinSize = 0)
{
    uint64_t Final = Size > MinSize ? Size : MinSize;
    uint64_t Cap = Size < kFirstChunk ? Size : kFirstChunk;
    if (Final > 0x7FFFFFFFu) {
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
    }
    if (pOut) {
        KEXULONG Len = UnzipSize;
        if (KexUnzip(pOut, &Len, pZip, ZipSize) != 0 || Len != UnzipSize) {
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

struct KexResourceManager::LoadedStrings
{
    KEXUINT   NumLanguages;
    KEXUINT   NumStringIds;
    KEXCHAR*** pTable;   // [language][id - FIRST_RES_SID]
    char**    pNames;    // [language], zero-terminated
};

void KexResourceManager::FreeLoadedStrings(LoadedStrings* pStrings)
{
    if (pStrings->pTable) {
        for (KEXUINT L = 0; L < pStrings->NumLanguages; L++) {
            KEXCHAR** pIds = pStrings->pTable[L];
            if (!pIds) {
                continue;
            }
            for (KEXUINT i = 0; i < pStrings->NumStringIds; i++) {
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
}

// Splits one language's string data into NumStringIds heap strings. An entry
// that is a lone zero has no text; entries missing at the end of the data
// have none either. A string without its terminator is malformed.
static bool SplitStrings(const KEXCHAR* pChars, KEXUINT NumChars, KEXCHAR** pIds,
                         KEXUINT NumStringIds)
{
    KEXUINT Pos = 0;
    for (KEXUINT n = 0; n < NumStringIds; n++) {
        pIds[n] = nullptr;
    }
    for (KEXUINT n = 0; n < NumStringIds && Pos < NumChars; n++) {
        if (pChars[Pos] == 0) {
            Pos++;
            continue;
        }
        KEXUINT End = Pos;
        while (End < NumChars && pChars[End] != 0) {
            End++;
        }
        if (End == NumChars) {
            return false;
        }
        KEXCHAR* pCopy = new (std::nothrow) KEXCHAR[End - Pos + 1];
        if (!pCopy) {
            return false;
        }
        memcpy(pCopy, pChars + Pos, (End - Pos + 1) * sizeof(KEXCHAR));
        pIds[n] = pCopy;
        Pos = End + 1;
    }
    return true;
}

KEXBOOL KexResourceManager::LoadStringTable(KexFile* pFile, LoadedStrings* pStrings)
{
    KEXUSHORT Tag, Type, NumLanguages, NumStringIds;
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, NumLanguages) ||
        !Read16(pFile, NumStringIds) || !Skip(pFile, RES_USER_BYTES)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_STRING_TABLE) {
        return FALSE;
    }

    pStrings->NumLanguages = NumLanguages;
    pStrings->NumStringIds = NumStringIds;
    pStrings->pTable = new (std::nothrow) KEXCHAR**[NumLanguages ? NumLanguages : 1]();
    pStrings->pNames = new (std::nothrow) char*[NumLanguages ? NumLanguages : 1]();
    if (!pStrings->pTable || !pStrings->pNames) {
        return FALSE;
    }

    for (KEXUINT L = 0; L < NumLanguages; L++) {
        KEXUSHORT BlockTag, BlockType, LanguageIndex;
        KEXULONG  DataSize;
        char      Name[RES_NAME_BYTES];
        if (!Read16(pFile, BlockTag) || !Read16(pFile, BlockType) ||
            !ReadAll(pFile, Name, RES_NAME_BYTES) || !Read16(pFile, LanguageIndex) ||
            !Read32(pFile, DataSize)) {
            return FALSE;
        }
        if (BlockTag != RES_TAG || BlockType != RES_LANGUAGE) {
            return FALSE;
        }
        // The name must end inside its field.
        Name[RES_NAME_BYTES - 1] = 0;
        size_t NameLen = strlen(Name);
        pStrings->pNames[L] = new (std::nothrow) char[NameLen + 1];
        if (!pStrings->pNames[L]) {
            return FALSE;
        }
        memcpy(pStrings->pNames[L], Name, NameLen + 1);

        KEXUBYTE* pData = ReadBulk(pFile, DataSize);
        if (!pData) {
            return FALSE;
        }
        if (gSwapBytes) {
            SWAP_BUFFER(pData, (KEXINT)DataSize);
        }
        KEXCHAR** pIds = new (std::nothrow) KEXCHAR*[NumStringIds ? NumStringIds : 1];
        bool Ok = pIds != nullptr;
        if (Ok) {
            pStrings->pTable[L] = pIds;
            // The data is copied out character by character, so its
            // alignment does not matter.
            KEXUINT NumChars = DataSize / 2;
            KEXCHAR* pChars = new (std::nothrow) KEXCHAR[NumChars ? NumChars : 1];
            Ok = pChars != nullptr;
            if (Ok) {
                memcpy(pChars, pData, NumChars * sizeof(KEXCHAR));
                Ok = SplitStrings(pChars, NumChars, pIds, NumStringIds);
                delete[] pChars;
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
    }
    mLoadedLanguages = (KEXINT)pStrings->NumLanguages;

    // Retire every page after the first (the system page).
    if (mpStringTable) {
        KexStringTablePage* pPage = mpStringTable->pNext;
        mpStringTable->pNext = nullptr;
        while (pPage) {
            KexStringTablePage* pNext = pPage->pNext;
            if (DelOldStrs && pPage->FirstSID >= FIRST_RES_SID &&
                pPage->pTable == mpLoadedStringTable) {
                FreeStringPageStrings(pPage);
            }
            delete pPage;
            pPage = pNext;
        }
    }

    KexStringTablePage Page;
    Page.FirstSID = FIRST_RES_SID;
    Page.LastSID = FIRST_RES_SID - 1 + pStrings->NumStringIds;
    Page.NumLanguages = pStrings->NumLanguages;
    Page.pTable = pStrings->pTable;
    Page.pNext = nullptr;
    AddResource(&Page, FALSE);
    mpLoadedStringTable = pStrings->pTable;
    pStrings->pTable = nullptr;  // now owned by the page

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

// Bytes a bitmap's pixels need: ceil(Width * Height * BitsPix / 8); 0 for a
// depth the library does not know.
static uint64_t PixelBytes(const KexBitmap* pMap)
{
    switch (pMap->BitsPix) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32:
            break;
        default:
            return 0;
    }
    uint64_t Bits = (uint64_t)pMap->Width * pMap->Height * pMap->BitsPix;
    return (Bits + 7) / 8;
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
        return nullptr;
    }
    KexBitmap Header;
    if (!Read8(pFile, Header.Flags) || !Read8(pFile, Header.BitsPix) ||
        !Read16(pFile, Header.Width) || !Read16(pFile, Header.Height) ||
        !Read32(pFile, Header.TransColor) || !ReadAll(pFile, &DataSlot, 4)) {
        return nullptr;
    }
    Header.pStart = nullptr;

    // Native bitmaps are drawn as 32-bit words whatever their depth, so the
    // buffer always holds Width x Height words; 8-bit alpha maps hold bytes.
    const bool Rle = (Header.Flags & BITMAP_RLE) != 0;
    const bool AlphaMap = (Header.Flags & BITMAP_ALPHA) && Header.BitsPix == 8;
    uint64_t MinSize = 0;
    if (!Rle) {
        uint64_t Need = PixelBytes(&Header);
        if (Need == 0 && (Header.Width && Header.Height)) {
            return nullptr;
        }
        if (UnzipSize < Need) {
            return nullptr;
        }
        MinSize = AlphaMap ? Need : (uint64_t)Header.Width * Header.Height * 4;
        if (MinSize > 0x7FFFFFFFu) {
            return nullptr;
        }
    }

    KEXUBYTE* pPixels = Zipped ? ReadZipped(pFile, ZipSize, UnzipSize, (KEXULONG)MinSize)
                               : ReadBulk(pFile, UnzipSize, (KEXULONG)MinSize);
    if (!pPixels) {
        return nullptr;
    }
    if (gSwapBytes && Header.BitsPix == 16) {
        SWAP_BUFFER(pPixels, (KEXINT)UnzipSize);
    }
    if (Rle && !RleStreamValid(pPixels, UnzipSize, Header.Width, Header.Height)) {
        delete[] pPixels;
        return nullptr;
    }
    KexBitmap* pMap = new (std::nothrow) KexBitmap(Header);
    if (!pMap) {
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
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, SizeOf) ||
        !Read16(pFile, NumFrames) || !Read32(pFile, ImageId) || !Read32(pFile, Zipped)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_IMAGE) {
        return FALSE;
    }
    for (KEXUINT Frame = 0; Frame < NumFrames; Frame++) {
        KexBitmap* pMap = ReadFrame(pFile, Zipped);
        if (!pMap) {
            return FALSE;
        }
        KexBitmapTableEntry Entry = {pMap, ImageId, 0};
        if (!AppendEntry(pTable->pBitmapTable, Entry)) {
            FreeBitmap(pMap);
            return FALSE;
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
        return nullptr;
    }
    KEXUBYTE* pRaw = ReadBulk(pFile, (KEXULONG)FileOffsets * 2);
    if (!pRaw) {
        return nullptr;
    }
    KEXUSHORT* pOffsets = new (std::nothrow) KEXUSHORT[FileOffsets];
    if (!pOffsets) {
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
        }
    }
    if (!pData) {
        delete[] pOffsets;
        return nullptr;
    }
    KexFont* pFont = new (std::nothrow) KexFont(Page);
    if (!pFont) {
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
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, NumPages) ||
        !Read32(pFile, FontId) || !ReadAll(pFile, &Zipped, 2) ||
        !ReadAll(pFile, FontName, RES_NAME_BYTES)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_FONT) {
        return FALSE;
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
        return FALSE;
    }
    return TRUE;
}

KEXBOOL KexResourceManager::ReadColors(KexFile* pFile, KexResourceTable* pTable)
{
    KEXUSHORT Tag, Type, NumColors;
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, NumColors)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_COLORS) {
        return FALSE;
    }
    KEXUBYTE* pPairs = ReadBulk(pFile, (KEXULONG)NumColors * 8);
    if (!pPairs) {
        return FALSE;
    }
    KexColorTableEntry* pColors = new (std::nothrow) KexColorTableEntry[NumColors + 1];
    if (!pColors) {
        delete[] pPairs;
        return FALSE;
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
    if (!Read16(pFile, Tag) || !Read16(pFile, Type)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_PALETTE) {
        return FALSE;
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
    if (!Read16(pFile, Tag) || !Read16(pFile, Type) || !Read16(pFile, ThemeIndex)) {
        return FALSE;
    }
    if (Tag != RES_TAG || Type != RES_THEME) {
        return FALSE;
    }
    for (;;) {
        KEXUSHORT Next[2];
        KEXUINT Got = pFile->Read(Next, sizeof(Next));
        if (Got == 0) {
            return TRUE;  // end of the file
        }
        // A record cut short, or a position that cannot be restored, is a
        // damaged file.
        if (Got != sizeof(Next) || !pFile->Seek(-(KEXINT)sizeof(Next), KEX_SEEK_CURRENT)) {
            return FALSE;
        }
        if (Swap16(Next[0]) != RES_TAG) {
            return FALSE;
        }
        KEXBOOL Ok;
        switch (Swap16(Next[1])) {
            case RES_IMAGE:   Ok = ReadImage(pFile, pTable); break;
            case RES_FONT:    Ok = ReadFont(pFile, pTable); break;
            case RES_COLORS:  Ok = ReadColors(pFile, pTable); break;
            case RES_PALETTE: Ok = ReadPalette(pFile, pTable); break;
            case RES_THEME:   return TRUE;  // the next theme begins
            default:          return FALSE;
        }
        if (!Ok) {
            return FALSE;
        }
    }
}

// ---------------------------------------------------------------------------

KEXBOOL KexResourceManager::LoadResourceFile(KexFile* pFile, KEXBOOL DelOldStrs)
{
    if (!pFile || !pFile->IsOpen()) {
        return FALSE;
    }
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
        return FALSE;
    }

    // Tables of an earlier load are dropped. What of them is installed in
    // the manager's tables stays where it is; the rest is freed.
    RetireLoadedTables();

    LoadedStrings Strings = {0, 0, nullptr, nullptr};
    KexResourceTable** pTables = nullptr;
    bool Ok = true;
    if (HasStringTable) {
        Ok = LoadStringTable(pFile, &Strings);
    }
    if (Ok && NumThemes) {
        pTables = new (std::nothrow) KexResourceTable*[NumThemes]();
        Ok = pTables != nullptr;
        for (KEXUINT i = 0; Ok && i < NumThemes; i++) {
            pTables[i] = new (std::nothrow) KexResourceTable();
            Ok = pTables[i] && LoadResTheme(pFile, pTables[i]);
        }
    }
    if (!Ok) {
        FreeLoadedStrings(&Strings);
        FreeLoadedTables(pTables, NumThemes);
        return FALSE;
    }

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

void KexResourceManager::RetireLoadedTables()
{
    for (KEXINT t = 0; t < mNumLoadedThemes; t++) {
        KexResourceTable* pTable = mpLoadedResTables[t];
        for (const KexFontTableEntry* p = pTable->pFontTable; p && p->pFont; p++) {
            bool Installed = false;
            for (KEXUINT Id = 0; Id < mFontTableSize && !Installed; Id++) {
                Installed = mpSystemFontTable[Id] == p->pFont;
            }
            if (!Installed) {
                DestroyFont(p->pFont);
            }
        }
        for (const KexBitmapTableEntry* p = pTable->pBitmapTable; p && p->pBitmap; p++) {
            bool Installed = false;
            for (KEXUINT Id = 0; Id < mBitmapTableSize && !Installed; Id++) {
                Installed = mpSystemBitmapTable[Id] == p->pBitmap;
            }
            if (!Installed) {
                FreeBitmap(p->pBitmap);
            }
        }
        // Entries and colours are copied when installed; palettes are
        // carried, not installed.
        delete[] pTable->pFontTable;
        delete[] pTable->pBitmapTable;
        delete[] pTable->pColorTable;
        delete[] pTable->pThemePalette;
        delete pTable;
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

// The load report: clearing, filling for an open failure, and the one-line
// text. Formatted by hand, so the firmware needs no formatted-output library
// for it.
#include "resources/KexLoadReport.h"

namespace {

// A bounded line under construction; it always stays terminated.
class Line
{
public:
    // A zero Size leaves pBuf untouched, and every append then writes nothing.
    Line(char* pBuf, KEXUINT Size) : mpBuf(pBuf), mSize(Size), mLen(0)
    {
        if (mSize) {
            mpBuf[0] = 0;
        }
    }

    // Characters that do not fit are dropped while the loop runs on. For example, Size 5 with
    // "abcdef" keeps "abcd" and length 4.
    Line& operator<<(const char* pText)
    {
        for (; pText && *pText; pText++) {
            if (mLen + 1 < mSize) {
                mpBuf[mLen] = *pText;
                mpBuf[++mLen] = 0;
            }
        }
        return *this;
    }

    // Negation happens in unsigned arithmetic, so the most negative value works too. For example,
    // -305 gives digits "503", then '-', reversed to "-305". Twenty digits and a sign fit in 24.
    Line& operator<<(long long Value)
    {
        char Digits[24];
        int n = 0;
        const bool Negative = Value < 0;
        unsigned long long v = Negative ? 0ull - (unsigned long long)Value : (unsigned long long)Value;
        do {
            Digits[n++] = (char)('0' + v % 10);
            v /= 10;
        } while (v);
        if (Negative) {
            Digits[n++] = '-';
        }
        char Text[24];
        for (int i = 0; i < n; i++) {
            Text[i] = Digits[n - 1 - i];
        }
        Text[n] = 0;
        return *this << Text;
    }

    KEXUINT Length() const { return mLen; }

private:
    char*   mpBuf;
    KEXUINT mSize;
    KEXUINT mLen;
};

// Unknown types read as the generic word "record".
const char* RecordName(KEXINT Type)
{
    switch (Type) {
        case KEX_RECORD_FILE_HEADER:  return "file header";
        case KEX_RECORD_STRING_TABLE: return "string table";
        case KEX_RECORD_LANGUAGE:     return "language";
        case KEX_RECORD_IMAGE:        return "image";
        case KEX_RECORD_FONT:         return "font";
        case KEX_RECORD_COLORS:       return "colour module";
        case KEX_RECORD_THEME:        return "theme header";
        case KEX_RECORD_PALETTE:      return "palette";
        default:                      return "record";
    }
}

}  // namespace

// A -1 in RecordType, Theme or ResourceId tells the formatter to leave that part out.
void KexClearLoadReport(KexLoadReport* pReport)
{
    pReport->Fault = KEX_LOAD_OK;
    pReport->Offset = 0;
    pReport->RecordOffset = 0;
    pReport->RecordType = -1;
    pReport->Theme = -1;
    pReport->ResourceId = -1;
    pReport->Detail = 0;
    pReport->AtBoundary = FALSE;
    pReport->pReason = nullptr;
}

// Clearing first means no field from an earlier report survives.
void KexSetLoadReportCannotOpen(KexLoadReport* pReport, const char* pReason)
{
    KexClearLoadReport(pReport);
    pReport->Fault = KEX_LOAD_CANNOT_OPEN;
    pReport->pReason = pReason;
}

const char* KexLoadFaultText(KEXINT Fault)
{
    switch (Fault) {
        case KEX_LOAD_OK:             return "loaded";
        case KEX_LOAD_CANNOT_OPEN:    return "cannot open";
        case KEX_LOAD_SHORT_READ:     return "short read";
        case KEX_LOAD_BAD_HEADER:     return "not a resource file of version 0x0201";
        case KEX_LOAD_BAD_TAG:        return "bad tag or type";
        case KEX_LOAD_UNKNOWN_MODULE: return "unknown module";
        case KEX_LOAD_INFLATE_ERROR:  return "inflate error";
        case KEX_LOAD_SIZE_MISMATCH:  return "size mismatch";
        case KEX_LOAD_BAD_RLE:        return "bad run-length stream";
        case KEX_LOAD_BAD_FONT_PAGE:  return "bad font page";
        case KEX_LOAD_BAD_STRINGS:    return "unterminated string";
        case KEX_LOAD_TOO_LARGE:      return "too large";
        case KEX_LOAD_NO_MEMORY:      return "out of memory";
        default:                      return "unknown fault";
    }
}

// OK stops after "loaded" and CANNOT_OPEN after its reason, so neither shows an offset; other
// faults always add the offset. A short buffer truncates the line, and the length returned is what
// was stored.
KEXUINT KexFormatLoadReport(const KexLoadReport* pReport, const char* pName, char* pBuf,
                            KEXUINT Size)
{
    Line Out(pBuf, Size);
    if (pName && *pName) {
        Out << pName << ": ";
    }
    Out << KexLoadFaultText(pReport->Fault);
    if (pReport->Fault == KEX_LOAD_OK) {
        return Out.Length();
    }
    if (pReport->Fault == KEX_LOAD_CANNOT_OPEN) {
        if (pReport->pReason) {
            Out << ": " << pReport->pReason;
        }
        return Out.Length();
    }
    if (pReport->Fault == KEX_LOAD_INFLATE_ERROR) {
        Out << " (zlib " << (long long)pReport->Detail << ")";
    }
    Out << " at offset " << (long long)pReport->Offset;
    // The record part appears only when the type is known; the id and the theme each appear only
    // when they are not negative.
    if (pReport->RecordType >= 0) {
        Out << " in " << RecordName(pReport->RecordType);
        if (pReport->ResourceId >= 0) {
            Out << " " << (long long)pReport->ResourceId;
        }
        Out << " (record at " << (long long)pReport->RecordOffset;
        if (pReport->Theme >= 0) {
            Out << ", theme " << (long long)pReport->Theme;
        }
        Out << ")";
    }
    // The cut-between-records note is added only to short reads.
    if (pReport->Fault == KEX_LOAD_SHORT_READ && pReport->AtBoundary) {
        Out << "; the file ends between records";
    }
    return Out.Length();
}

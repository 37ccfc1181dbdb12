// Why a resource file did not load: filled by LoadResourceFile when the
// caller asks for it, and formatted as one line for a console or a tool.
#ifndef KEX_RESOURCES_KEXLOADREPORT_H
#define KEX_RESOURCES_KEXLOADREPORT_H

#include "core/KexTypes.h"

// What was wrong (KexLoadReport::Fault).
enum KexLoadFault
{
    KEX_LOAD_OK = 0,          // the file loaded
    KEX_LOAD_CANNOT_OPEN,     // the file could not be opened (pReason says why)
    KEX_LOAD_SHORT_READ,      // the file ends inside a record
    KEX_LOAD_BAD_HEADER,      // not a resource file, or a version this loader does not read
    KEX_LOAD_BAD_TAG,         // a record does not start with its tag, or has the wrong type
    KEX_LOAD_UNKNOWN_MODULE,  // a theme holds a record of a type it cannot hold
    KEX_LOAD_INFLATE_ERROR,   // compressed data is not a valid zlib stream (Detail: zlib code)
    KEX_LOAD_SIZE_MISMATCH,   // data is shorter or longer than its header says
    KEX_LOAD_BAD_RLE,         // a run-length stream does not cover the bitmap exactly
    KEX_LOAD_BAD_FONT_PAGE,   // a font page's range, offsets or type do not fit
    KEX_LOAD_BAD_STRINGS,     // string data holds a text without its terminator
    KEX_LOAD_TOO_LARGE,       // a size beyond what the loader can hold
    KEX_LOAD_NO_MEMORY        // the heap could not hold what the file needs
};

// Record types of the resource file (KexLoadReport::RecordType).
#define KEX_RECORD_FILE_HEADER   0
#define KEX_RECORD_STRING_TABLE  1
#define KEX_RECORD_LANGUAGE      2
#define KEX_RECORD_IMAGE         3
#define KEX_RECORD_FONT          4
#define KEX_RECORD_COLORS        5
#define KEX_RECORD_THEME         6
#define KEX_RECORD_PALETTE       7

// Room a formatted report line needs, terminator included.
#define KEX_LOAD_REPORT_LINE 200

struct KexLoadReport
{
    KEXINT      Fault;         // KEX_LOAD_*
    KEXULONG    Offset;        // file offset at which the fault was found
    KEXULONG    RecordOffset;  // file offset of the record being read
    KEXINT      RecordType;    // KEX_RECORD_* of that record, -1 when unknown
    KEXINT      Theme;         // theme index (from 0), -1 outside the themes
    KEXLONG     ResourceId;    // image id, font id or language index; -1 when none
    KEXINT      Detail;        // zlib code for KEX_LOAD_INFLATE_ERROR, else 0
    KEXBOOL     AtBoundary;    // a short read found no byte of the next record:
                               // the file was cut between records
    const char* pReason;       // KEX_LOAD_CANNOT_OPEN: the system's reason, or null
};

// Clears a report to "loaded" (KEX_LOAD_OK, nothing known).
void KexClearLoadReport(KexLoadReport* pReport);

// Fills a report for a file that could not be opened; pReason is the
// system's text (kept as a pointer, not copied).
void KexSetLoadReportCannotOpen(KexLoadReport* pReport, const char* pReason);

// Short text of a fault ("short read", "inflate error", ...).
const char* KexLoadFaultText(KEXINT Fault);

// Formats the report as one line without a line end, e.g.
// "resources.kxr: inflate error (zlib -3) at offset 1234 in image 70 (record
// at 1200, theme 0)". pName may be null. Writes at most Size bytes,
// terminator included; returns the length of the line.
KEXUINT KexFormatLoadReport(const KexLoadReport* pReport, const char* pName, char* pBuf,
                            KEXUINT Size);

#endif  // KEX_RESOURCES_KEXLOADREPORT_H

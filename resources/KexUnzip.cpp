// Inflating one zlib stream of the resource file.
#include "resources/KexResourceManager.h"

#include <new>
#include <string.h>
#include <zlib.h>

#define KEX_UNZIP_SCRATCH 8192

// With pDest, a single Z_FINISH call inflates into at most *pDestLen bytes. With pDest null, the
// output goes into an 8192-byte scratch buffer that each round overwrites, so only the inflated
// size comes back in *pDestLen.
KEXINT KexUnzip(unsigned char* pDest, KEXULONG* pDestLen, const KEXUBYTE* pSource,
                KEXULONG sourceLen)
{
    z_stream Stream;
    memset(&Stream, 0, sizeof(Stream));
    Stream.next_in = const_cast<Bytef*>(pSource);
    Stream.avail_in = sourceLen;

    unsigned char* pScratch = nullptr;
    if (pDest) {
        Stream.next_out = pDest;
        Stream.avail_out = *pDestLen;
    } else {
        pScratch = new (std::nothrow) unsigned char[KEX_UNZIP_SCRATCH];
        if (!pScratch) {
            return Z_MEM_ERROR;
        }
        Stream.next_out = pScratch;
        Stream.avail_out = KEX_UNZIP_SCRATCH;
    }

    // Window bits of 15 take a zlib-wrapped stream with a window of up to 32 KB.
    int Result = inflateInit2(&Stream, 15);
    if (Result != Z_OK) {
        delete[] pScratch;
        return Result;
    }

    if (pDest) {
        Result = inflate(&Stream, Z_FINISH);
    } else {
        do {
            Result = inflate(&Stream, Z_NO_FLUSH);
            Stream.next_out = pScratch;
            Stream.avail_out = KEX_UNZIP_SCRATCH;
        } while (Result == Z_OK);
    }
    delete[] pScratch;

    if (Result == Z_STREAM_END) {
        *pDestLen = (KEXULONG)Stream.total_out;
        return inflateEnd(&Stream);
    }
    inflateEnd(&Stream);
    // A Z_OK that survives Z_FINISH means the destination filled before the stream ended, so it is
    // reported as Z_BUF_ERROR.
    return Result == Z_OK ? Z_BUF_ERROR : Result;
}

// 16-bit string helpers of the GUI library.
#include "core/KexTypes.h"

KEXCHAR* KexStrCpy(KEXCHAR* pPut, const KEXCHAR* pGet)
{
    KEXCHAR* p = pPut;
    // Copies up to and including the terminating 0, so pPut needs room for KexStrLen(pGet) + 1
    // units; the start of pPut is returned.
    while ((*p++ = *pGet++) != 0) {
    }
    return pPut;
}

KEXCHAR* KexStrCpy(KEXCHAR* pPut, const KEXCT* pGet)
{
    AsciiToUnicode(pPut, pGet);
    return pPut;
}

KEXCT* KexStrCpy(KEXCT* pPut, const KEXCT* pGet)
{
    KEXCT* p = pPut;
    while ((*p++ = *pGet++) != 0) {
    }
    return pPut;
}

KEXCHAR* KexStrnCpy(KEXCHAR* pPut, const KEXCHAR* pGet, int iMax)
{
    int i = 0;
    // At most iMax units are copied; when the source has iMax or more units before its 0, no
    // terminator is written and pPut ends exactly at iMax units.
    for (; i < iMax && pGet[i] != 0; i++) {
        pPut[i] = pGet[i];
    }
    if (i < iMax) {
        pPut[i] = 0;  // the source ended before the maximum
    }
    return pPut;
}

int KexStrCmp(const KEXCHAR* pOne, const KEXCHAR* pTwo)
{
    for (;; pOne++, pTwo++) {
        if (*pOne != *pTwo) {
            // The first differing unit decides the sign, so the result is only ever -1, 0 or 1.
            return *pOne < *pTwo ? -1 : 1;
        }
        if (*pOne == 0) {
            return 0;
        }
    }
}

int KexStrLen(const KEXCHAR* pText)
{
    int n = 0;
    while (pText[n] != 0) {
        n++;
    }
    return n;
}

int KexStrLen(const KEXCT* pText)
{
    int n = 0;
    while (pText[n] != 0) {
        n++;
    }
    return n;
}

KEXCT* KexStrCat(KEXCT* pPut, const KEXCT* pGet)
{
    // Appends at pPut's terminating 0, so pPut must already hold a terminated string and have room
    // for both strings plus one terminator.
    KexStrCpy(pPut + KexStrLen(pPut), pGet);
    return pPut;
}

void AsciiToUnicode(KEXCHAR* pPut, const KEXCT* pGet)
{
    while (*pGet != 0) {
        *pPut++ = (KEXCHAR)(unsigned char)*pGet++;
    }
    *pPut = 0;
}

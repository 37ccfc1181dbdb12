// Run-length streams: the check of a whole stream, for loaders (the renderer
// itself trusts a stream to be as long as it claims).
#include "screendrv/KexRle.h"

KEXULONG KexRleStreamWords(const KexBitmap* pMap, KEXULONG MaxWords)
{
    if (pMap == nullptr || pMap->pStart == nullptr) {
        return 0;
    }
    const KEXULONG* pStart = (const KEXULONG*)pMap->pStart;
    const KEXULONG* pGet = pStart;
    for (KEXINT y = 0; y < pMap->Height; ++y) {
        KEXINT Done = 0;
        while (Done < pMap->Width) {
            if ((KEXULONG)(pGet - pStart) >= MaxWords) {
                return 0;
            }
            const KEXULONG C = *pGet++;
            const KEXINT N = KexRleRunLength(C);
            if (N <= 0 || N > pMap->Width - Done ||
                (!(C & KEX_RLE_LITERAL) && N > KEX_RLE_MAX_REPEAT)) {
                return 0;
            }
            const KEXULONG Words = (C & KEX_RLE_LITERAL) ? (KEXULONG)N : 1u;
            if ((KEXULONG)(pGet - pStart) + Words > MaxWords) {
                return 0;
            }
            pGet += Words;
            Done += N;
        }
    }
    return (KEXULONG)(pGet - pStart);
}

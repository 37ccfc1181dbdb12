// The resource manager's links into the GUI, for programs without one:
// change messages are recorded, cached gradient bitmaps freed directly.
#include "resources/KexResourceManager.h"
#include "tools/common/KexHostIo.h"

void KexResourceManager::PostChange(KEXUSHORT Type)
{
    KexHostPostedChanges().push_back(Type);
}

void KexResourceManager::ReleaseGradientCache()
{
    while (mpGradientCache) {
        KexGradientStruct* pNode = mpGradientCache;
        mpGradientCache = pNode->pNext;
        FreeBitmap(pNode->pBmp);
        delete pNode;
    }
    mGradientCacheSize = 0;
}

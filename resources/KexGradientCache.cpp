// The gradient cache: rendered gradient bitmaps by value, most recently used
// first, at most GRADIENT_CACHE_MAX of them.
#include "resources/KexResourceManager.h"

#include "core/KexThing.h"
#include "screendrv/KexScreen.h"

#include <new>

// Only the shape and the stops in use are compared; pBmp and pNext are ignored, so a cached node
// matches a request copied from it.
static bool SameGradient(const KexGradientStruct& a, const KexGradientStruct& b)
{
    if (a.Width != b.Width || a.Height != b.Height || a.Style != b.Style ||
        a.Radius != b.Radius || a.CenterY != b.CenterY || a.CenterX != b.CenterX ||
        a.NumColors != b.NumColors) {
        return false;
    }
    // Only the stops in use take part; the record holds at most
    // GRADIENT_MAX_COLORS of them.
    KEXINT Count = a.NumColors < GRADIENT_MAX_COLORS ? a.NumColors : GRADIENT_MAX_COLORS;
    for (KEXINT i = 0; i < Count; i++) {
        if (a.Colors[i].Color != b.Colors[i].Color || a.Colors[i].Pos != b.Colors[i].Pos) {
            return false;
        }
    }
    return true;
}

// Bitmaps go back through the screen when one exists, else to the resource manager.
static void ReleaseGradientBitmap(KexBitmap* pMap)
{
    if (!pMap) {
        return;
    }
    KexScreen* pScreen = KexThing::Screen();
    if (pScreen) {
        pScreen->DestroyBitmap(pMap);
    } else {
        KexResourceManager::FreeBitmap(pMap);
    }
}

KexBitmap* KexResourceManager::GetGradient(const KexGradientStruct& Grad)
{
    // A degenerate request returns null and caches nothing.
    if (Grad.Width < 1 || Grad.Height < 1 || Grad.NumColors < 1) {
        return nullptr;
    }
    KexGradientStruct* pPrev = nullptr;
    // A hit moves its node to the front, a hit at the front changes nothing, and the bitmap stays
    // owned by the cache.
    for (KexGradientStruct* p = mpGradientCache; p; pPrev = p, p = p->pNext) {
        if (SameGradient(*p, Grad)) {
            if (pPrev) {
                pPrev->pNext = p->pNext;
                p->pNext = mpGradientCache;
                mpGradientCache = p;
            }
            return p->pBmp;
        }
    }

    KexGradientStruct* pNode = new KexGradientStruct(Grad);
    // The renderer is large; it lives on the heap for the call only.
    KexGradient* pRenderer = new KexGradient();
    pRenderer->SetRadialProps(pNode->CenterX, pNode->CenterY, pNode->Radius);
    pNode->pBmp = pRenderer->GetGradient(*pNode);
    delete pRenderer;
    pNode->pNext = mpGradientCache;
    mpGradientCache = pNode;

    // The count is taken before the push, so at the limit the list briefly holds one extra node
    // and the tail, the least recently used, is dropped. With a limit of 4, the fifth node is cut
    // off the fourth; a pointer returned earlier for it dies with it.
    if (mGradientCacheSize >= GRADIENT_CACHE_MAX) {
        KexGradientStruct* pBeforeLast = mpGradientCache;
        while (pBeforeLast->pNext && pBeforeLast->pNext->pNext) {
            pBeforeLast = pBeforeLast->pNext;
        }
        KexGradientStruct* pLast = pBeforeLast->pNext;
        pBeforeLast->pNext = nullptr;
        ReleaseGradientBitmap(pLast->pBmp);
        delete pLast;
    } else {
        mGradientCacheSize++;
    }
    return mpGradientCache->pBmp;
}

// Every bitmap this cache has returned is released here.
void KexResourceManager::ReleaseGradientCache()
{
    while (mpGradientCache) {
        KexGradientStruct* pNode = mpGradientCache;
        mpGradientCache = pNode->pNext;
        ReleaseGradientBitmap(pNode->pBmp);
        delete pNode;
    }
    mGradientCacheSize = 0;
}

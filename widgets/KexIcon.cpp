// KexIcon: draws one bitmap; as the stand-in of a minimised window it puts
// the window back when the pointer is released on it.
#include "widgets/KexIcon.h"
#include "core/KexPresentationManager.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"

KexIcon::KexIcon(const KexRect& Where, KEXUINT BitmapId, KEXUSHORT Id, KEXULONG Style)
    : KexThing(Where, Id, Style)
{
    IconInit(BitmapId, Style, NULL, FALSE);
}

KexIcon::KexIcon(KEXUINT BitmapId, KEXUSHORT Id, KEXULONG Style) : KexThing(Id, Style)
{
    IconInit(BitmapId, Style, NULL, TRUE);
}

KexIcon::KexIcon(KexThing* pProxy, KEXUINT BitmapId, KEXUSHORT Id, KEXULONG Style)
    : KexThing(Id, Style)
{
    IconInit(BitmapId, Style, pProxy, TRUE);
}

KexIcon::~KexIcon()
{
    ClearWeakRefs();
    // A minimised window that was never restored lives only through its
    // icon; it goes with it.
    if (mpProxy && !mpProxy->Parent()) {
        KexThing* pProxy = mpProxy;
        mpProxy = NULL;
        Destroy(pProxy);
    }
}

void KexIcon::IconInit(KEXUINT BitmapId, KEXULONG Style, KexThing* pProxy, KEXBOOL SizeFromBitmap)
{
    mBitmapId = BitmapId;
    mpBitmap = NULL;
    mpProxy = pProxy;
    mType = OBJ_ICON;
    // The bitmap need not cover the icon: what lies under it is drawn first.
    mStyle |= STYLE_TRANSPARENT;
    mColorId[0] = CID_WIDGET_FILL;
    if (Style & STYLE_ENABLED) {
        mSignalMask = (KEXUSHORT)(1u << PSF_CLICKED);
    }
    if (SizeFromBitmap) {
        KEXSHORT Width = 0;
        KEXSHORT Height = 0;
        KexResourceManager::GetBitmapWidthHeight(BitmapId, Width, Height);
        mReal.Set(0, 0, Width - 1, Height - 1);
        mClient = mReal;
        mClip = mReal;
    } else {
        mClient = mReal;
    }
}

void KexIcon::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    KexPoint Where(mReal.Left, mReal.Top);
    if (mBitmapId) {
        Bitmap(Where, mBitmapId);
    } else if (mpBitmap) {
        Bitmap(Where, mpBitmap);
    } else {
        // Line width 0 and no fill: this outlines nothing.
        KexBrush Brush(KexResourceManager::GetColor(mColorId[0]), 0, 0, 0);
        Rectangle(mReal, Brush);
    }
    if (mpFirst) {
        DrawChildren(Invalid);
    }
    EndDraw();
}

KEXINT KexIcon::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_LBUTTONUP:
        if (mpProxy && mpParent) {
            KexThing* pProxy = mpProxy;
            mpProxy = NULL;
            mpParent->Add(pProxy, TRUE);
            Destroy(this);
            return 0;
        }
        return KexThing::Message(Mesg);
    case PM_LANGUAGE_CHANGE:
    case PM_RESOURCE_CHANGE:
        // The minimised window is out of the tree: it hears the change
        // through its icon.
        if (KexThing* pProxy = mpProxy) {
            pProxy->Message(Mesg);
        }
        KexThing::Message(Mesg);
        return 0;
    default:
        KexThing::Message(Mesg);
        return 0;
    }
}

void KexIcon::SetIcon(KEXUINT BitmapId)
{
    mBitmapId = BitmapId;
    Invalidate();
}

void KexIcon::SetIcon(KexBitmap* pBitmap)
{
    mpBitmap = pBitmap;
    Invalidate();
}

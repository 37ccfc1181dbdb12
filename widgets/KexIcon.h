// KexIcon: one bitmap at its position; also the stand-in of a minimised
// window, which comes back when the pointer is released on the icon.
#ifndef KEX_WIDGETS_KEXICON_H
#define KEX_WIDGETS_KEXICON_H

#include "core/KexThing.h"

class KexIcon : public KexThing {
public:
    KexIcon(const KexRect& Where, KEXUINT BitmapId, KEXUSHORT Id = 0, KEXULONG Style = 0);
    KexIcon(KEXUINT BitmapId, KEXUSHORT Id = 0, KEXULONG Style = 0);
    KexIcon(KexThing* pProxy, KEXUINT BitmapId, KEXUSHORT Id = 0, KEXULONG Style = 0);
    ~KexIcon() override;

    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;

    // Virtual slots added, in this order.
    virtual void SetIcon(KEXUINT BitmapId);
    virtual void SetIcon(KexBitmap* pBitmap);

    KEXUINT   GetIcon() const { return mBitmapId; }
    // The minimised window the icon stands for; NULL once it is deleted.
    KexThing* GetProxy() const { return mpProxy; }
    void      SetProxy(KexThing* pProxy) { mpProxy = pProxy; }

protected:
    KexWeak<KexThing> mpProxy;
    KexBitmap* mpBitmap;
    KEXUINT    mBitmapId;

private:
    void IconInit(KEXUINT BitmapId, KEXULONG Style, KexThing* pProxy, KEXBOOL SizeFromBitmap);
};

#endif  // KEX_WIDGETS_KEXICON_H

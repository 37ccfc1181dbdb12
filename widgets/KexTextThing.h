// KexTextThing: a thing that carries a 16-bit text and a font, by string id
// or given directly, optionally copied into a buffer of its own.
#ifndef KEX_WIDGETS_KEXTEXTTHING_H
#define KEX_WIDGETS_KEXTEXTTHING_H

#include "core/KexThing.h"

class KexTextThing : public KexThing {
public:
    KexTextThing(const KexRect& Rect, KEXUINT StringId, KEXUSHORT Id, KEXULONG Style,
                 KEXUINT FontIndex);
    KexTextThing(KEXUINT StringId, KEXUSHORT Id, KEXULONG Style, KEXUINT FontIndex);
    KexTextThing(const KEXCHAR* pText, KEXUSHORT Id, KEXULONG Style, KEXUINT FontIndex);
    explicit KexTextThing(KEXULONG Style);
    ~KexTextThing() override;

    KEXINT Message(const KexMessage& Mesg) override;

    // Virtual slots added, in this order.
    virtual void    DataSet(KEXUINT StringId);
    virtual void    DataSet(const KEXCHAR* pText);
    virtual KEXBOOL RangeCheck(KEXINT Value, KEXINT Min, KEXINT Max);
    virtual void    SetFont(KEXUINT FontIndex);

    void            TextThingInit(KEXULONG Style, KEXUINT StringId, const KEXCHAR* pText,
                                  KEXUINT FontIndex);
    const KEXCHAR*  DataGet() const { return mpText; }
    void            SetCopyMode(KEXBOOL Copy);
    // The font of the thing's font id, as installed now: a font replaced
    // under a shown text is never drawn with.
    const KexFont*  GetFont() const;
    KEXUINT         GetFontId() const { return mFontId; }
    KEXUINT         GetStringId() const { return mStringId; }
    KEXINT          StrLen() const { return mStrLen; }
    KEXINT          BufferLen() const { return mBufferLen; }

protected:
    // The font to measure and draw with (refreshes mpFont).
    const KexFont* Font();

    const KexFont* mpFont;
    KEXCHAR*       mpText;
    KEXUINT        mFontId;
    KEXINT         mStrLen;
    KEXINT         mBufferLen;
    KEXBOOL        mCopy;
    KEXUINT        mStringId;

private:
    void FreeBuffer();
    // Takes the text of a string id (held, when it is not copied).
    const KEXCHAR* TakeString(KEXUINT StringId, const void** ppHold);
    void LetGoOfString();
    // A text by id that was resolved before the strings or the language
    // changed is looked up again (a thing out of the tree hears no change).
    void CatchUpText();

    // The strings the text points into, held until it points elsewhere.
    const void* mpStringHold;
    // The strings generation the text by id was resolved in.
    KEXUINT     mTextGeneration;
};

#endif  // KEX_WIDGETS_KEXTEXTTHING_H

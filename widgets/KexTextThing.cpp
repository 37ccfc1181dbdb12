// KexTextThing: text by string id or given directly, with an optional own
// copy, and the font it is drawn in.
#include "widgets/KexTextThing.h"
#include "resources/KexResourceManager.h"

KexTextThing::KexTextThing(const KexRect& Rect, KEXUINT StringId, KEXUSHORT Id, KEXULONG Style,
                           KEXUINT FontIndex)
    : KexThing(Rect, Id, Style)
{
    TextThingInit(mStyle, StringId, NULL, FontIndex);
}

KexTextThing::KexTextThing(KEXUINT StringId, KEXUSHORT Id, KEXULONG Style, KEXUINT FontIndex)
    : KexThing(Id, Style)
{
    TextThingInit(mStyle, StringId, NULL, FontIndex);
}

KexTextThing::KexTextThing(const KEXCHAR* pText, KEXUSHORT Id, KEXULONG Style, KEXUINT FontIndex)
    : KexThing(Id, Style)
{
    TextThingInit(mStyle, 0, pText, FontIndex);
}

KexTextThing::KexTextThing(KEXULONG Style) : KexThing(0, Style)
{
    TextThingInit(mStyle, 0, NULL, 0);
}

KexTextThing::~KexTextThing()
{
    if (mCopy) {
        FreeBuffer();
    }
}

void KexTextThing::FreeBuffer()
{
    if (mCopy) {
        delete[] mpText;
    }
    mpText = NULL;
    mStrLen = 0;
    mBufferLen = 0;
}

void KexTextThing::TextThingInit(KEXULONG Style, KEXUINT StringId, const KEXCHAR* pText,
                                 KEXUINT FontIndex)
{
    mStrLen = 0;
    mBufferLen = 0;
    mpText = NULL;
    mStringId = StringId;
    if (StringId != 0) {
        pText = KexResourceManager::LookupString(StringId);
    }
    mFontId = FontIndex;
    mpFont = KexResourceManager::GetFont(FontIndex);
    mCopy = (Style & STYLE_COPY_TEXT) ? TRUE : FALSE;
    if (!pText || pText[0] == 0) {
        return;
    }
    mStrLen = KexStrLen(pText) + 1;
    if (mCopy) {
        mBufferLen = mStrLen + 16;
        mpText = new KEXCHAR[mBufferLen];
        KexStrCpy(mpText, pText);
    } else {
        mpText = const_cast<KEXCHAR*>(pText);
    }
}

void KexTextThing::DataSet(const KEXCHAR* pText)
{
    mStringId = 0;
    KEXBOOL Empty = !pText || pText[0] == 0;
    if (mCopy) {
        if (Empty) {
            FreeBuffer();
        } else {
            KEXINT Len = KexStrLen(pText) + 1;
            if (mBufferLen < Len) {
                // A new buffer first: pText may point into the old one.
                KEXINT NewLen = Len + 32;
                KEXCHAR* pNew = new KEXCHAR[NewLen];
                KexStrCpy(pNew, pText);
                delete[] mpText;
                mpText = pNew;
                mBufferLen = NewLen;
            } else if (pText != mpText) {
                KEXINT i = 0;
                for (; i < Len; i++) {  // overlapping copies move forward only
                    mpText[i] = pText[i];
                }
            }
            mStrLen = Len;
        }
    } else if (Empty) {
        mpText = NULL;
        mStrLen = 0;
    } else {
        mpText = const_cast<KEXCHAR*>(pText);
        mStrLen = KexStrLen(pText) + 1;
    }
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

void KexTextThing::DataSet(KEXUINT StringId)
{
    DataSet(KexResourceManager::LookupString(StringId));
    mStringId = StringId;
}

KEXBOOL KexTextThing::RangeCheck(KEXINT Value, KEXINT Min, KEXINT Max)
{
    return Value >= Min && Value <= Max;
}

void KexTextThing::SetCopyMode(KEXBOOL Copy)
{
    // Copy mode is chosen at construction; a later switch to copying takes
    // its own copy of the current text, a switch back is refused while an
    // owned buffer exists.
    if (Copy && !mCopy) {
        const KEXCHAR* pOld = mpText;
        mCopy = TRUE;
        mpText = NULL;
        mBufferLen = 0;
        mStrLen = 0;
        KEXUINT StringId = mStringId;
        DataSet(pOld);
        mStringId = StringId;
    }
}

void KexTextThing::SetFont(KEXUINT FontIndex)
{
    mpFont = KexResourceManager::GetFont(FontIndex);
    mFontId = FontIndex;
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

KEXINT KexTextThing::Message(const KexMessage& Mesg)
{
    if (Mesg.Type == PM_LANGUAGE_CHANGE) {
        if (mFontId != 0) {
            mpFont = KexResourceManager::GetFont(mFontId);
        }
        if (mStringId != 0) {
            DataSet(mStringId);
        }
    }
    return KexThing::Message(Mesg);
}

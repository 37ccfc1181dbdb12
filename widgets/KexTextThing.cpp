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
    LetGoOfString();
}

const KEXCHAR* KexTextThing::TakeString(KEXUINT StringId, const void** ppHold)
{
    *ppHold = NULL;
    mTextGeneration = KexResourceManager::StringsGeneration();
    if (mCopy) {
        return KexResourceManager::LookupString(StringId);
    }
    return KexResourceManager::HoldString(StringId, ppHold);
}

void KexTextThing::LetGoOfString()
{
    const void* pHold = mpStringHold;
    mpStringHold = NULL;
    KexResourceManager::ReleaseStrings(pHold);
}

void KexTextThing::CatchUpText()
{
    if (mStringId != 0 && mTextGeneration != KexResourceManager::StringsGeneration()) {
        DataSet(mStringId);
    }
}

const KexFont* KexTextThing::GetFont() const
{
    return KexResourceManager::GetFont(mFontId);
}

const KexFont* KexTextThing::Font()
{
    mpFont = KexResourceManager::GetFont(mFontId);
    return mpFont;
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
    mpStringHold = NULL;
    mTextGeneration = 0;
    mFontId = FontIndex;
    mpFont = KexResourceManager::GetFont(FontIndex);
    mCopy = (Style & STYLE_COPY_TEXT) ? TRUE : FALSE;
    const void* pHold = NULL;
    if (StringId != 0) {
        pText = TakeString(StringId, &pHold);
    }
    mpStringHold = pHold;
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
    // The text no longer comes from an id. The strings held for the old
    // text are let go only at the end: pText may point into them.
    mStringId = 0;
    const void* pOldHold = mpStringHold;
    mpStringHold = NULL;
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
    KexResourceManager::ReleaseStrings(pOldHold);
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

void KexTextThing::DataSet(KEXUINT StringId)
{
    const void* pHold = NULL;
    const KEXCHAR* pText = TakeString(StringId, &pHold);
    DataSet(pText);
    mpStringHold = pHold;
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
        KEXUINT Generation = mTextGeneration;
        DataSet(pOld);  // copies, then lets go of the strings it came from
        mStringId = StringId;
        mTextGeneration = Generation;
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
    switch (Mesg.Type) {
    case PM_LANGUAGE_CHANGE:
        Font();
        if (mStringId != 0) {
            DataSet(mStringId);
        }
        break;
    case PM_RESOURCE_CHANGE:
        // A font replaced under the thing: measured and drawn anew.
        if (KexResourceManager::GetFont(mFontId) != mpFont) {
            SetFont(mFontId);
        }
        break;
    case PM_SHOW:
        if (!StatusIs(STAT_HIDDEN)) {
            CatchUpText();
        }
        break;
    default:
        break;
    }
    return KexThing::Message(Mesg);
}

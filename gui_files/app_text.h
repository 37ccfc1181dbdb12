// Words drawn over the demo's pictures from the string table, so that they
// follow the language: a heading, a key's label, a result card's lines. The
// pictures hold no words; each caption is drawn in the style the words had
// in the pictures (bold DejaVu of the resource file, a fill that may run
// from one colour at the top of the letters to another at the bottom, an
// optional outline and a shadow below).
#ifndef KEX_GUI_FILES_APP_TEXT_H
#define KEX_GUI_FILES_APP_TEXT_H

#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"

struct app_caption {
    KEXUINT  StringId;     // the words; 0: the text given to the thing
    KEXUINT  FontId;
    KEXUINT  SmallFontId;  // used when the words are wider than MaxWidth in FontId
    KEXINT   x;            // middle of the words (or their left edge, Left)
    KEXINT   Baseline;     // both from the thing's top-left corner
    KEXINT   MaxWidth;
    KEXCOLOR Top;          // fill at the top of the letters
    KEXCOLOR Bottom;       // ... and at their bottom (Top again: one colour)
    KEXCOLOR Outline;      // 0: none
    KEXCOLOR Shadow;       // 0: none
    KEXINT   ShadowDy;     // the shadow's offset downwards
    KEXBOOL  Left;
};

// Draws Text (or the caption's string) inside an open draw bracket of
// pThing, moved down by dy.
void DrawCaption(KexThing* pThing, const KexRect& Invalid, const app_caption& Caption,
                 KEXINT dy, const KEXCHAR* pText = NULL);

// An icon with words over it; the words may depend on the picture shown
// (the turn indicator's words follow its picture).
class caption_icon : public KexIcon {
public:
    caption_icon(const KexRect& Where, KEXUINT BitmapId, KEXUSHORT Id, KEXULONG Style);

    // The caption drawn while the icon shows BitmapId (0: whatever it shows).
    void   AddCaption(KEXUINT BitmapId, const app_caption& Caption);
    // Changes the words of the captions shown over BitmapId.
    void   SetCaptionText(KEXUINT BitmapId, KEXUINT StringId);
    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;

private:
    enum { MAX_CAPTIONS = 6 };
    KEXUINT     mOver[MAX_CAPTIONS];
    app_caption mCaptions[MAX_CAPTIONS];
    KEXINT      mCount;
};

// A bitmap button with words over it: each caption belongs to one of the
// button's pictures (the pressed picture's words sit lower, as its face
// does).
class caption_button : public KexBitmapButton {
public:
    caption_button(const KexRect& Rect, KEXUINT NormalBmp, KEXUINT PressedBmp, KEXUSHORT Id,
                   KEXULONG Style);

    // The caption drawn over BitmapId, moved down by dy.
    void   AddCaption(KEXUINT BitmapId, const app_caption& Caption, KEXINT dy);
    // Words given by the program instead of a string id (the language's
    // name); null: the captions' strings.
    void   SetText(const KEXCHAR* pText);
    // The picture the button shows now.
    KEXUINT Shown() const;
    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;

private:
    enum { MAX_CAPTIONS = 6, MAX_TEXT = 24 };
    KEXUINT     mOver[MAX_CAPTIONS];
    KEXINT      mDy[MAX_CAPTIONS];
    app_caption mCaptions[MAX_CAPTIONS];
    KEXINT      mCount;
    KEXCHAR     mText[MAX_TEXT + 1];
};

// Words over a window's wallpaper (the about screen's heading, a result
// card's lines): a thing that draws nothing else and takes no tap.
class caption_label : public KexThing {
public:
    caption_label(const KexRect& Where, const app_caption& Caption);
    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;

private:
    app_caption mCaption;
};

#endif  // KEX_GUI_FILES_APP_TEXT_H

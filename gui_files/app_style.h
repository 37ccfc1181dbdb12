// The captions of the demo's screens: where the words sit on each picture
// and how they look, as they were drawn in the pictures before.
#ifndef KEX_GUI_FILES_APP_STYLE_H
#define KEX_GUI_FILES_APP_STYLE_H

#include "gui_files/app_text.h"

// A heading over the background: bold, white fading to gold downwards, a
// dark outline, a shadow three rows down. Size and place from the picture.
app_caption HeadingCaption(KEXUINT StringId, KEXUINT FontId, KEXUINT SmallFontId, KEXINT x,
                           KEXINT Baseline, KEXINT MaxWidth);
// White bold words with a shadow of Shadow (the face's colour darkened).
app_caption LabelCaption(KEXUINT StringId, KEXUINT FontId, KEXUINT SmallFontId, KEXINT x,
                         KEXINT Baseline, KEXINT MaxWidth, KEXCOLOR Shadow, KEXINT ShadowDy);
// Plain words in one colour, no shadow.
app_caption PlainCaption(KEXUINT StringId, KEXUINT FontId, KEXUINT SmallFontId, KEXINT x,
                         KEXINT Baseline, KEXINT MaxWidth, KEXCOLOR Colour);

// The heading of a screen as an icon that shows its (wordless) picture with
// the words over it.
// SmallFontId: the font for words too wide for the place in FontId.
caption_icon* NewHeading(const KexRect& Where, KEXUINT BitmapId, KEXUSHORT Id, KEXUINT StringId,
                         KEXUINT FontId, KEXUINT SmallFontId, KEXINT Baseline);

// The turn indicator of the game panels: its words follow its picture. In
// a game for one player, player 2's pill says COMPUTER.
caption_icon* NewTurnIndicator(const KexRect& Where, KEXUINT P1, KEXUINT P2, KEXUSHORT Id);

#endif  // KEX_GUI_FILES_APP_STYLE_H

// The application's images and texts in resources.kxr: their ids come from
// the names in assets/resources.json (kxrc writes assets/resources_ids.h
// into the build tree), and the application's own constants.
#ifndef KEX_GUI_FILES_RESOURCES_IDS_H
#define KEX_GUI_FILES_RESOURCES_IDS_H

#include "assets/resources_ids.h"
#include "core/KexTypes.h"

// Message type of the clicked signal of the child with the given id, usable
// as a case label.
constexpr KEXUSHORT AppClicked(KEXUSHORT Id)
{
    return (KEXUSHORT)(0x8000u + Id * 16u + PSF_CLICKED);
}

// Style words of the application's children.
const KEXULONG APP_STYLE_PLAIN = FRAME_NONE;                              // 0x00000001
const KEXULONG APP_STYLE_OVERLAY = STYLE_TRANSPARENT | FRAME_NONE;        // 0x40000001
// Bitmap and icon buttons: enabled, transparent, part of a group, centred,
// no frame, plus bit 0x100 which buttons do not read.
const KEXULONG APP_STYLE_BUTTON = 0xC0400181;
// Text buttons: enabled, part of a group, centred, frame kind 0.
const KEXULONG APP_STYLE_TEXT_BUTTON = STYLE_ENABLED | BTN_PART | JUSTIFY_CENTER;
// The about text: own copy of the text, word wrap, recessed frame.
const KEXULONG APP_STYLE_TEXT_BOX = STYLE_COPY_TEXT | TB_WORD_WRAP | FRAME_RECESSED;

#endif  // KEX_GUI_FILES_RESOURCES_IDS_H

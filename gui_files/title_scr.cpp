/*
 * Builds the title screen from a heading, a logo, three game keys described by kKeys and a
 * language key, and turns taps on them into a change of screen or of language. A game key's click
 * creates that game's screen, adds it to this screen's parent and destroys this one through
 * ReplaceWith. The language key shows the current language's name, which ShowLanguage sets when
 * the screen is built and again after each tap moves to the next language.
 */
#include "gui_files/title_scr.h"

#include "gui_files/c4_game.h"
#include "gui_files/resources_ids.h"
#include "gui_files/tilt_game.h"
#include "gui_files/ttt_game.h"
#include "gui_files/app_style.h"
#include "gui_files/kex_app.h"
#include "resources/KexResourceManager.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"

namespace {

// A game key of the title screen: the game's name and a line under it, in
// white over the key's face; pressed, the face and the words sit 4 rows
// lower.
struct GameKey {
    KEXINT   Left, Top;
    KEXUINT  Normal, Pressed;
    KEXUSHORT Id;
    KEXUINT  Name, Line;
    KEXCOLOR Shadow;  // black at 45 % over the face
    KEXCOLOR LineColour;  // white at 90 % over the face
};
// Left and Top are offsets from the screen's corner; each key is 203 by 64 pixels, so the tilt key
// spans 14..217 across and 70..134 down.
const GameKey kKeys[3] = {
    {14, 70, BID_GAME_SELECT_TILT, BID_GAME_SELECT_TILT_sel, title_scr::GOTO_TILT, SID_TILT_NAME,
     SID_TILT_LINE, 0xFF115F4C, 0xFFF4FBF9},
    {116, 134, BID_GAME_SELECT_C4, BID_GAME_SELECT_C4_sel, title_scr::GOTO_C4, SID_C4_NAME,
     SID_C4_LINE, 0xFF7B3029, 0xFFFCEEED},
    {214, 197, BID_GAME_SELECT_TTT, BID_GAME_SELECT_TTT_sel, title_scr::GOTO_TTT, SID_TTT_NAME,
     SID_TTT_LINE, 0xFF313B84, 0xFFEFF0FE},
};
const KEXINT KEY_PRESSED_DY = 4;
const KEXCOLOR LANGUAGE_SHADOW = 0xFF27316E;

}  // namespace

title_scr::title_scr(KEXINT L, KEXINT T)
    : app_screen(KexRect(L, T, L + 479, T + 271), FRAME_NONE)
{
    SetWallpaper(BID_BACKGROUND, 0);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);

    Add(NewHeading(KexRect(L + 21, T + 15, L + 361, T + 60), BID_KEX_TITLE, KEX_TITLE, SID_TITLE,
                   FID_BOLD_36, FID_BOLD_30, 35),
        TRUE);
    Add(new KexIcon(KexRect(L + 379, T + 17, L + 463, T + 116), BID_TORBA_LOGO, TORBA_LOGO,
                    APP_STYLE_PLAIN), TRUE);
    for (const GameKey& k : kKeys) {
        caption_button* pKey = new caption_button(
            KexRect(L + k.Left, T + k.Top, L + k.Left + 203, T + k.Top + 64), k.Normal, k.Pressed,
            k.Id, APP_STYLE_BUTTON);
        // Pass 0 puts the name and line on the normal face; pass 1 puts them on the pressed face,
        // KEY_PRESSED_DY rows lower, so the words sink with the face.
        for (KEXINT Pressed = 0; Pressed < 2; Pressed++) {
            KEXUINT Over = Pressed ? k.Pressed : k.Normal;
            KEXINT dy = Pressed ? KEY_PRESSED_DY : 0;
            pKey->AddCaption(Over, LabelCaption(k.Name, FID_BOLD_18, FID_BOLD_15, 126, 29, 140,
                                                k.Shadow, 2),
                             dy);
            pKey->AddCaption(Over, PlainCaption(k.Line, FID_SANS_11, 0, 126, 46, 0, k.LineColour),
                             dy);
        }
        Add(pKey, TRUE);
    }
    // The language key: the current language's name; a tap takes the next.
    mpLanguage = new caption_button(KexRect(L + 14, T + 228, L + 133, T + 261),
                                    BID_BUTTON_LANGUAGE, BID_BUTTON_LANGUAGE_sel, LANGUAGE_BUTTON,
                                    APP_STYLE_BUTTON);
    mpLanguage->AddCaption(BID_BUTTON_LANGUAGE,
                           LabelCaption(0, FID_BOLD_15, FID_BOLD_14, 70, 22, 84, LANGUAGE_SHADOW, 1),
                           0);
    // The pressed face's words sit 2 rows lower, where the game keys use 4.
    mpLanguage->AddCaption(BID_BUTTON_LANGUAGE_sel,
                           LabelCaption(0, FID_BOLD_15, FID_BOLD_14, 70, 22, 84, LANGUAGE_SHADOW, 1),
                           2);
    // Needs mpLanguage to exist, so it runs only after the key is created.
    ShowLanguage();
    Add(mpLanguage, TRUE);
}

void title_scr::ShowLanguage()
{
    KEXCHAR Name[24];
    const char* pName = KexResourceManager::GetLanguageName(KexResourceManager::GetCurrentLanguage());
    KEXINT i = 0;
    // Copies at most 23 characters, leaving room for the terminator; a 30-character name shows its
    // first 23, and a null name gives an empty text.
    for (; pName && pName[i] && i < 23; i++) {
        // Widening through unsigned char keeps bytes above 127 from turning negative.
        Name[i] = (KEXCHAR)(unsigned char)pName[i];
    }
    Name[i] = 0;
    mpLanguage->SetText(Name);
}

title_scr::~title_scr()
{
}

// [guide:replace-screen]
KEXINT title_scr::ReplaceWith(KexThing* pNext, KEXINT Id)
{
    // The parent is read while this screen still belongs to it; after Destroy, this screen must
    // not be used.
    Parent()->Add(pNext, TRUE);
    Destroy(this);
    return Id;
}
// [/guide:replace-screen]

KEXINT title_scr::Message(const KexMessage& Mesg)
{
    // A tap that EarlyTap takes reaches none of the keys below.
    if (EarlyTap(Mesg)) {
        return 0;
    }
    switch (Mesg.Type) {
    case AppClicked(GOTO_TILT):
        return ReplaceWith(new tilt_game(0, 0), GOTO_TILT);
    case AppClicked(GOTO_C4):
        return ReplaceWith(new c4_game(0, 0, 1), GOTO_C4);
    case AppClicked(GOTO_TTT):
        return ReplaceWith(new ttt_game(0, 0, 1), GOTO_TTT);
    case AppClicked(LANGUAGE_BUTTON):
        // The name is refreshed only after the switch, so the key shows the new language.
        KexNextLanguage();
        ShowLanguage();
        return 0;
    default:
        return KexWindow::Message(Mesg);
    }
}

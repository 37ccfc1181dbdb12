// The settings screen.
#include "settings_screen.h"

#include "preview_chip.h"
#include "widgets/KexDialog.h"
#include "widgets/KexListBox.h"
#include "widgets/KexSlider.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"

namespace {

const KexRect PREVIEW_HOME(16, 160, 63, 207);

// A label: a transparent, frameless text box that shows a string of the
// table (and follows the language), or a copy of a text given later.
KexTextBox* Label(const KexRect& Rect, KEXUINT StringId, KEXUSHORT Id)
{
    return new KexTextBox(Rect, StringId, Id, FRAME_NONE | STYLE_TRANSPARENT | STYLE_COPY_TEXT, 0);
}

}  // namespace

// [guide:settings-constructor]
settings_screen::settings_screen()
    : KexWindow(KexRect(0, 0, 479, 271), FRAME_NONE), pBRIGHTNESS_TEXT(NULL), pBRIGHTNESS(NULL),
      pPREVIEW(NULL), pSTART(NULL)
{
    SetColor(0, CID_SETTINGS_BACK);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);

    KexTextBox* pTitle = Label(KexRect(16, 4, 463, 37), SID_SETTINGS_TITLE, TITLE);
    pTitle->SetFont(FID_SETTINGS_TITLE);
    Add(pTitle, TRUE);

    // The language: one radio button per language of the resource file,
    // named as the file names it; the one in use is on.
    Add(Label(KexRect(16, 42, 229, 63), SID_SETTINGS_LANGUAGE, LANGUAGE), TRUE);
    for (KEXUINT i = 0; i < 2 && i < KexResourceManager::GetNumLanguages(); i++) {
        KEXCHAR Name[40];
        KexFormatText(Name, 40, KexResourceManager::GetLanguageName(i));
        KEXULONG On = i == KexResourceManager::GetCurrentLanguage() ? BTN_PRESSED : 0;
        KEXINT x = 16 + (KEXINT)i * 110;
        Add(new KexTextButton(KexRect(x, 64, x + 101, 91), Name, (KEXUSHORT)(ENGLISH + i),
                              STYLE_ENABLED | STYLE_COPY_TEXT | BTN_RADIO | On),
            TRUE);
    }

    // The brightness: a slider from 0 to 100 % in steps of 5, its value
    // above it and its shade in the preview below.
    pBRIGHTNESS_TEXT = Label(KexRect(16, 97, 229, 118), 0, BRIGHTNESS_TEXT);
    Add(pBRIGHTNESS_TEXT, TRUE);
    pBRIGHTNESS = new KexSlider(KexRect(16, 120, 227, 149), BRIGHTNESS, STYLE_ENABLED, 0, 100, 5);
    pBRIGHTNESS->SetTicks(25);
    pBRIGHTNESS->SetColor(0, CID_SETTINGS_BACK);  // behind its track: the screen's colour
    Add(pBRIGHTNESS, TRUE);
    pPREVIEW = new preview_chip(PREVIEW_HOME, PREVIEW);
    Add(pPREVIEW, TRUE);

    Add(new KexTextButton(KexRect(16, 222, 135, 257), SID_SETTINGS_RESET, RESET, STYLE_ENABLED), TRUE);

    // The start screen: a list of the string table's texts, some with
    // an icon of the system theme.
    Add(Label(KexRect(244, 42, 463, 63), SID_SETTINGS_START, START_TEXT), TRUE);
    pSTART = new KexListBox(KexRect(244, 64, 463, 257), START, FRAME_RECESSED | STYLE_ENABLED);
    static const struct {
        KEXUINT Text;
        KEXUINT Icon;
    } Screens[] = {
        {SID_START_HOME, BID_HOME},     {SID_START_CLOCK, 0},         {SID_START_CALENDAR, 0},
        {SID_START_WEATHER, 0},         {SID_START_NOTES, BID_FILESMALL}, {SID_START_MUSIC, 0},
        {SID_START_PHOTOS, 0},          {SID_START_FILES, BID_UP_DIR}, {SID_START_SEARCH, BID_FILTER},
        {SID_START_LAST, BID_REFRESH},
    };
    for (const auto& s : Screens) {
        pSTART->AddItem(s.Text, s.Icon);
    }
    Add(pSTART, TRUE);
    Reset();
}
// [/guide:settings-constructor]

KEXINT settings_screen::Brightness() const
{
    return pBRIGHTNESS->GetValue();
}

KEXINT settings_screen::StartScreen() const
{
    return pSTART->GetSelected();
}

// [guide:settings-message]
KEXINT settings_screen::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    // A radio button says PSF_DOT_ON when it is chosen (not PSF_CLICKED).
    // The new language reaches every text on the screen by itself:
    // SetCurrentLanguage posts PM_LANGUAGE_CHANGE.
    case KexSignalType(ENGLISH, PSF_DOT_ON):
    case KexSignalType(GERMAN, PSF_DOT_ON):
        KexResourceManager::SetCurrentLanguage(Mesg.Param - ENGLISH);
        return 0;
    case PM_LANGUAGE_CHANGE:
        // Texts given by string id follow on their own; a text put
        // together here is put together again.
        KexWindow::Message(Mesg);
        ShowBrightness();
        return 0;
    // The slider's signal carries the new value (and the one before).
    case KexSignalType(BRIGHTNESS, PSF_SLIDER_CHANGE):
        ShowBrightness();
        return 0;
    // The list's signal carries the chosen row; nothing else to do here.
    case KexSignalType(START, PSF_LIST_SELECT):
        return 0;
    case KexSignalType(RESET, PSF_CLICKED):
        AskToReset();
        return 0;
    // The dialog tells which of its buttons ended it.
    case PM_DIALOG_NOTIFY:
        if (Mesg.Param == IDB_OK) {
            Reset();
        }
        return 0;
    default:
        return KexWindow::Message(Mesg);
    }
}
// [/guide:settings-message]

// [guide:settings-format]
void settings_screen::ShowBrightness()
{
    // "Brightness: 60 %", in the language in use.
    KEXCHAR Text[48];
    KEXINT n = 0;
    const KEXCHAR* pWord = KexResourceManager::LookupString(SID_SETTINGS_BRIGHTNESS);
    for (; pWord && *pWord && n < 32; pWord++) {
        Text[n++] = *pWord;
    }
    n += KexFormatText(Text + n, 48 - n, " ");
    n += KexFormatInt(Text + n, 48 - n, pBRIGHTNESS->GetValue());
    KexFormatText(Text + n, 48 - n, " %");
    pBRIGHTNESS_TEXT->DataSet(Text);
    pPREVIEW->SetShade(pBRIGHTNESS->GetValue());
}
// [/guide:settings-format]

// [guide:settings-dialog]
void settings_screen::AskToReset()
{
    if (Find(CONFIRM, FALSE)) {
        return;  // already asking
    }
    // A dialog: a smaller window over this one, with a title bar. It tells
    // this screen which button ended it (PM_DIALOG_NOTIFY) and closes.
    KexDialog* pAsk = new KexDialog(SID_SETTINGS_RESET_TITLE, this, FRAME_THICK);
    pAsk->SetId(CONFIRM);
    pAsk->Resize(KexRect(110, 70, 369, 209));
    const KexRect& c = pAsk->GetClient();
    pAsk->Add(new KexTextBox(KexRect(c.Left + 8, c.Top + 8, c.Right - 8, c.Bottom - 46),
                             SID_SETTINGS_RESET_QUESTION, 0,
                             FRAME_NONE | STYLE_TRANSPARENT | TB_WORD_WRAP | JUSTIFY_CENTER, 0),
              TRUE);
    pAsk->Add(new KexTextButton(KexRect(c.Left + 10, c.Bottom - 38, c.Left + 114, c.Bottom - 10),
                                SID_SETTINGS_RESET_OK, IDB_OK, STYLE_ENABLED),
              TRUE);
    pAsk->Add(new KexTextButton(KexRect(c.Right - 114, c.Bottom - 38, c.Right - 10, c.Bottom - 10),
                                SID_SETTINGS_CANCEL, IDB_CANCEL, STYLE_ENABLED),
              TRUE);
    Add(pAsk, TRUE);
}
// [/guide:settings-dialog]

void settings_screen::Reset()
{
    pBRIGHTNESS->SetValue(START_BRIGHTNESS);
    pSTART->SetSelected(START_SCREEN);
    pPREVIEW->Resize(PREVIEW_HOME);
    ShowBrightness();
}

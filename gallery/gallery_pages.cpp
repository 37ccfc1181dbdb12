// The eight pages of the gallery. Each page is a window that builds its
// widgets in its constructor and answers their signals.
#include "gallery/gallery.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexDialog.h"
#include "widgets/KexIconButton.h"
#include "widgets/KexListBox.h"
#include "widgets/KexMenu.h"
#include "widgets/KexMenuButton.h"
#include "widgets/KexSlider.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"
#include "widgets/KexTitle.h"
#include "widgets/KexTransition.h"

namespace {

const KEXULONG ON = STYLE_ENABLED;

// A caption: a transparent, frameless text box.
KexTextBox* Caption(KexThing* pParent, const KexRect& Rect, const KEXCHAR* pText,
                    KEXULONG Style = 0)
{
    // Style is ORed onto the fixed caption flags. Callers pass TB_WORD_WRAP for wrapped captions
    // or JUSTIFY_CENTER for centred ones.
    KexTextBox* pBox = new KexTextBox(Rect, 0, 0, FRAME_NONE | STYLE_TRANSPARENT | STYLE_COPY_TEXT | Style, 0);
    pBox->DataSet(pText);
    pParent->Add(pBox, TRUE);
    return pBox;
}

KexTextButton* TextButton(KexThing* pParent, const KexRect& Rect, const KEXCHAR* pText,
                          KEXUSHORT Id, KEXULONG Style)
{
    KexTextButton* pButton = new KexTextButton(Rect, pText, Id, Style);
    pParent->Add(pButton, TRUE);
    return pButton;
}

// Writes Prefix followed by the decimal Value into Out (room for 64).
void Counted(KEXCHAR* Out, const KEXCHAR* Prefix, KEXINT Value)
{
    // The prefix is copied for at most 48 characters, so at least 16 of the 64 places remain for
    // the number. For example, "Clicks: " takes 8, and the number is written at Out + 8 with 56
    // places of room.
    KEXINT n = 0;
    while (Prefix[n] && n < 48) {
        Out[n] = Prefix[n];
        n++;
    }
    KexFormatInt(Out + n, 64 - n, Value);
}

// ---------------------------------------------------------------------------
// Buttons: push buttons in their four states, check boxes, a radio group,
// icon and bitmap buttons, and an auto-repeating button with its count.

class page_buttons : public KexWindow {
public:
    explicit page_buttons(const KexRect& Area) : KexWindow(Area, FRAME_NONE), mClicks(0)
    {
        mColorId[0] = CID_DIALOG;
        // Every rectangle on the page is offset by the area's top, so the page is laid out
        // correctly wherever its area starts.
        KEXINT t = Area.Top;
        Caption(this, KexRect(8, t + 2, 470, t + 21), GALLERY_TEXT("Push buttons: normal, pressed, focused, disabled"));
        // Buttons with id 0 are only for show; no page handles their signals.
        TextButton(this, KexRect(8, t + 24, 115, t + 53), GALLERY_TEXT("Normal"), 0, ON);
        TextButton(this, KexRect(126, t + 24, 233, t + 53), GALLERY_TEXT("Pressed"), 0, ON | BTN_PRESSED);
        TextButton(this, KexRect(244, t + 24, 351, t + 53), GALLERY_TEXT("Focused"), 0, ON | BTN_FOCUSED);
        // The disabled state comes from leaving STYLE_ENABLED out of the style.
        TextButton(this, KexRect(362, t + 24, 469, t + 53), GALLERY_TEXT("Disabled"), 0, 0);

        Caption(this, KexRect(8, t + 58, 470, t + 77), GALLERY_TEXT("Check boxes and a radio group"));
        TextButton(this, KexRect(8, t + 80, 91, t + 109), GALLERY_TEXT("Check"), 0, ON | BTN_CHECKBOX);
        TextButton(this, KexRect(100, t + 80, 183, t + 109), GALLERY_TEXT("Checked"), 0,
                   ON | BTN_CHECKBOX | BTN_PRESSED);
        // The three radio buttons form one group, and "One" starts pressed.
        TextButton(this, KexRect(200, t + 80, 283, t + 109), GALLERY_TEXT("One"), 0, ON | BTN_RADIO | BTN_PRESSED);
        TextButton(this, KexRect(292, t + 80, 375, t + 109), GALLERY_TEXT("Two"), 0, ON | BTN_RADIO);
        TextButton(this, KexRect(384, t + 80, 469, t + 109), GALLERY_TEXT("Three"), 0, ON | BTN_RADIO);

        Caption(this, KexRect(8, t + 114, 470, t + 133), GALLERY_TEXT("Icon buttons and bitmap buttons"));
        static const KEXUINT Arrows[4] = {BID_UP_ARROW, BID_DOWN_ARROW, BID_LEFT_ARROW, BID_RIGHT_ARROW};
        // The four styles show the four states in order: normal, pressed, focused and disabled
        // (style 0). Buttons sit 44 pixels apart, at x = 8, 52, 96 and 140.
        static const KEXULONG ArrowStyle[4] = {ON, ON | BTN_PRESSED, ON | BTN_FOCUSED, 0};
        for (KEXINT i = 0; i < 4; i++) {
            KEXINT x = 8 + 44 * i;
            Add(new KexIconButton(KexRect(x, t + 136, x + 35, t + 171), Arrows[i], 0, ArrowStyle[i]), TRUE);
        }
        static const KEXULONG BitmapStyle[3] = {ON, ON | BTN_PRESSED, 0};
        for (KEXINT i = 0; i < 3; i++) {
            KEXINT x = 200 + 44 * i;
            KexBitmapButton* pBitmap = new KexBitmapButton(KexRect(x, t + 136, x + 35, t + 171), BID_CHECK_OFF,
                                                           BID_CHECK_ON, BID_CHECK_OFF_FOC, 0, BitmapStyle[i]);
            // AssignBitmaps adds a fourth, disabled bitmap id beside the three the constructor
            // takes. The third bitmap button, with style 0, is the disabled one.
            pBitmap->AssignBitmaps(BID_CHECK_OFF, BID_CHECK_ON, BID_CHECK_OFF_FOC, BID_CHECK_OFF_DIS);
            Add(pBitmap, TRUE);
        }

        // BTN_SIGNAL_ON_DOWN together with BTN_AUTO_REPEAT let a held button send clicks that
        // Message counts.
        TextButton(this, KexRect(8, t + 186, 155, t + 225), GALLERY_TEXT("Hold to repeat"), ID_REPEAT,
                   ON | BTN_SIGNAL_ON_DOWN | BTN_AUTO_REPEAT);
        pCOUNT = Caption(this, KexRect(170, t + 196, 470, t + 215), GALLERY_TEXT("Clicks: 0"));
    }

    KEXINT Message(const KexMessage& Mesg) override
    {
        // mClicks is incremented before formatting, so the third click shows "Clicks: 3".
        if (Mesg.Type == KexSignalType(ID_REPEAT, PSF_CLICKED)) {
            KEXCHAR Text[64];
            Counted(Text, GALLERY_TEXT("Clicks: "), ++mClicks);
            pCOUNT->DataSet(Text);
            return 0;
        }
        return KexWindow::Message(Mesg);
    }

private:
    // The caption rewritten on each repeat click; it starts as "Clicks: 0" to match mClicks.
    KexTextBox* pCOUNT;
    KEXINT mClicks;
};

// ---------------------------------------------------------------------------
// Text: word wrap with three alignments, and a long text that scrolls.

const KEXCHAR* const Paragraph =
    GALLERY_TEXT("Kex breaks lines at spaces, commas and hyphens; a word wider than the box is cut.\n"
                 "New lines end a line.");

const KEXCHAR* const LongText = GALLERY_TEXT(
    "Line 1: the text box keeps a cache of line starts.\nLine 2: it covers 100 lines around "
    "the top line.\nLine 3: scrolling moves the drawn pixels.\nLine 4: only uncovered lines "
    "are drawn again.\nLine 5\nLine 6\nLine 7\nLine 8\nLine 9\nLine 10\nLine 11\nLine 12\nLine "
    "13\nLine 14\nLine 15\nLine 16\nLine 17\nLine 18\nLine 19\nLine 20: the end.");

class page_text : public KexWindow {
public:
    explicit page_text(const KexRect& Area) : KexWindow(Area, FRAME_NONE)
    {
        mColorId[0] = CID_DIALOG;
        KEXINT t = Area.Top;
        Caption(this, KexRect(8, t + 2, 470, t + 21), GALLERY_TEXT("Word wrap: left, centre, right"));
        // The three boxes sit 120 pixels apart, at x = 8, 128 and 248, each 113 pixels wide, and
        // all show the same paragraph.
        static const KEXULONG Justify[3] = {JUSTIFY_LEFT, JUSTIFY_CENTER, JUSTIFY_RIGHT};
        for (KEXINT i = 0; i < 3; i++) {
            KEXINT x = 8 + 120 * i;
            KexTextBox* pBox = new KexTextBox(KexRect(x, t + 24, x + 113, t + 227), 0, 0,
                                              FRAME_THIN | TB_WORD_WRAP | Justify[i], 0);
            pBox->DataSet(Paragraph);
            Add(pBox, TRUE);
        }
        // This box holds twenty lines of text, more than its height shows, so WSM_AUTOVSCROLL
        // gives it a vertical bar.
        pLONG = new KexTextBox(KexRect(368, t + 24, 471, t + 227), 0, 0, FRAME_RECESSED | TB_WORD_WRAP, 0);
        pLONG->SetScrollMode(WSM_AUTOVSCROLL);
        pLONG->DataSet(LongText);
        Add(pLONG, TRUE);
    }
    KexTextBox* pLONG;
};

// ---------------------------------------------------------------------------
// Scroll: a window whose buttons do not fit grows both scroll bars.

class page_scroll : public KexWindow {
public:
    explicit page_scroll(const KexRect& Area) : KexWindow(Area, FRAME_NONE)
    {
        mColorId[0] = CID_DIALOG;
        KEXINT t = Area.Top;
        Caption(this, KexRect(8, t + 2, 470, t + 21),
                GALLERY_TEXT("A window with automatic scroll bars (drag, page, step)"));
        // The buttons use the same coordinates as the view. The last column reaches 16 + 3 * 110 +
        // 99 = 445, past the view's right edge at 311. The last row ends at t + 32 + 5 * 56 + 45 =
        // t + 357, past its bottom at t + 227. That overflow is what makes both bars appear.
        KexWindow* pView = new KexWindow(KexRect(8, t + 24, 311, t + 227), FRAME_RECESSED);
        pView->SetScrollMode(WSM_AUTOVSCROLL | WSM_AUTOHSCROLL);
        static const KEXCHAR* const Names[4] = {GALLERY_TEXT("A"), GALLERY_TEXT("B"), GALLERY_TEXT("C"),
                                                GALLERY_TEXT("D")};
        for (KEXINT row = 0; row < 6; row++) {
            for (KEXINT col = 0; col < 4; col++) {
                KEXINT x = 16 + col * 110;
                KEXINT y = t + 32 + row * 56;
                KexTextButton* pCell =
                    new KexTextButton(KexRect(x, y, x + 99, y + 45), Names[col], 0, ON | BTN_PART);
                pView->Add(pCell, TRUE);
            }
        }
        Add(pView, TRUE);
        pVIEW = pView;
        Caption(this, KexRect(320, t + 30, 471, t + 227),
                GALLERY_TEXT("The bars appear because the 4 x 6 buttons are larger than the window. "
                             "The arrows step, the track pages, the thumb drags."),
                TB_WORD_WRAP);
    }
    KexWindow* pVIEW;
};

// ---------------------------------------------------------------------------
// Menus: a decorated window with a full title bar, and a pop-up menu with
// check and dot entries, separators and a cascaded submenu.

KexMenuDescription SubMenu[] = {
    {GALLERY_TEXT("Disabled"), ID_MENU_SUB_OFF, 0, NULL},
    {GALLERY_TEXT("Sub two"), ID_MENU_SUB_TWO, STYLE_ENABLED, NULL},
    {GALLERY_TEXT("Sub one"), ID_MENU_SUB_ONE, STYLE_ENABLED, NULL},
    {NULL, 0, 0, NULL},
};

// Shown bottom-up: Check me, separator, Dot A, Dot B, separator, More, Plain.
KexMenuDescription GalleryMenu[] = {
    {GALLERY_TEXT("Plain"), ID_MENU_PLAIN, STYLE_ENABLED, NULL},
    {GALLERY_TEXT("More"), 0, STYLE_ENABLED, SubMenu},
    {NULL, 0, MB_SEPARATOR, NULL},
    {GALLERY_TEXT("Dot B"), ID_MENU_DOT_B, STYLE_ENABLED | MB_DOTABLE, NULL},
    {GALLERY_TEXT("Dot A"), ID_MENU_DOT_A, STYLE_ENABLED | MB_DOTABLE | MB_DOTTED, NULL},
    {NULL, 0, MB_SEPARATOR, NULL},
    {GALLERY_TEXT("Check me"), ID_MENU_CHECK, STYLE_ENABLED | MB_CHECKABLE | MB_CHECKED, NULL},
    {NULL, 0, 0, NULL},
};

class page_menus : public KexWindow {
public:
    explicit page_menus(const KexRect& Area) : KexWindow(Area, FRAME_NONE)
    {
        mColorId[0] = CID_DIALOG;
        KEXINT t = Area.Top;
        // The client area is read only after Resize, InitClient and adding the title, so the
        // caption fills what those leave.
        KexDecoratedWindow* pWin = new KexDecoratedWindow(FRAME_THICK);
        pWin->Resize(KexRect(8, t + 8, 251, t + 189));
        pWin->InitClient();
        pWin->Add(new KexTitle(GALLERY_TEXT("Decorated window"),
                               STYLE_COPY_TEXT | TITLE_SYSTEM_MENU | TITLE_CLOSE | TITLE_MIN_MAX),
                  TRUE);
        pWin->AddStatus(STAT_MOVEABLE);
        pWin->SetIcon(BID_WIN_ICON);  // stands for the window when it is minimised
        const KexRect& c = pWin->GetClient();
        Caption(pWin, KexRect(c.Left + 6, c.Top + 6, c.Right - 6, c.Bottom - 6),
                GALLERY_TEXT("Drag the title bar to move the window. The left button opens the "
                             "system menu; the right ones minimise, maximise and close."),
                TB_WORD_WRAP);
        Add(pWin, TRUE);

        pOPEN = TextButton(this, KexRect(270, t + 12, 400, t + 41), GALLERY_TEXT("Open menu"), ID_OPEN_MENU, ON);
        pCHOICE = Caption(this, KexRect(270, t + 200, 470, t + 219), GALLERY_TEXT("Chosen: nothing yet"));
        // The menu is built once and kept off screen until "Open menu" is tapped. Message expects
        // the entry signals to arrive addressed to this page as their owner.
        pMENU = new KexMenu(GalleryMenu, TRUE);
        pMENU->SetOwner(this);
    }
    // If the page goes while the menu is shown, the menu is first detached from its parent, then
    // destroyed. If the presentation manager has already deleted it, the weak reference is null
    // and nothing is done.
    ~page_menus() override
    {
        if (KexMenu* pMenu = pMENU) {
            if (pMenu->Parent()) {
                pMenu->Parent()->Remove(pMenu);
            }
            Destroy(pMenu);
        }
    }

    KEXINT Message(const KexMessage& Mesg) override
    {
        // Once the manager has deleted the menu, pMENU is null and tapping the button has no
        // effect.
        if (Mesg.Type == KexSignalType(ID_OPEN_MENU, PSF_CLICKED) && pMENU) {
            // The menu takes its minimum size, with its top-left corner placed 2 pixels below the
            // button. The size message is sent before the menu is added to the presentation
            // manager.
            KexRect Size = pMENU->GetMinSize();
            Size.MoveTo(pOPEN->GetReal().Left, pOPEN->GetReal().Bottom + 2);
            KexMessage Place(pMENU, PM_SIZE);
            Place.pSource = this;
            Place.Rect = Size;
            pMENU->Message(Place);
            Presentation()->Add(pMENU, TRUE);
            return 0;
        }
        // The range 400 to 406 covers all seven menu ids. Param - 400 indexes Names; for example,
        // ID_MENU_DOT_B (402) gives "Chosen: Dot B ". The low four bits of the signal type are
        // appended as a number.
        if (Mesg.Type >= FIRST_SIGNAL && Mesg.pTarget == this && Mesg.Param >= ID_MENU_CHECK &&
            Mesg.Param <= ID_MENU_SUB_OFF) {
            static const KEXCHAR* const Names[] = {
                GALLERY_TEXT("Chosen: check "), GALLERY_TEXT("Chosen: Dot A "), GALLERY_TEXT("Chosen: Dot B "),
                GALLERY_TEXT("Chosen: Plain "), GALLERY_TEXT("Chosen: Sub one "), GALLERY_TEXT("Chosen: Sub two "),
                GALLERY_TEXT("Chosen: ? ")};
            KEXCHAR Text[64];
            Counted(Text, Names[Mesg.Param - ID_MENU_CHECK], Mesg.Type & 0x0F);
            pCHOICE->DataSet(Text);
            return 0;
        }
        return KexWindow::Message(Mesg);
    }

private:
    KexTextButton* pOPEN;
    KexTextBox* pCHOICE;
    // Shown, the menu is a child of the presentation manager, which may
    // delete it: the page holds it by a weak reference.
    KexWeak<KexMenu> pMENU;
};

// ---------------------------------------------------------------------------
// Dialog: a dialog with a title bar and three buttons; it reports the
// button that ended it.

const KEXUSHORT ID_DIALOG = 350;

class page_dialog : public KexWindow {
public:
    explicit page_dialog(const KexRect& Area) : KexWindow(Area, FRAME_NONE)
    {
        mColorId[0] = CID_DIALOG;
        KEXINT t = Area.Top;
        TextButton(this, KexRect(8, t + 8, 130, t + 37), GALLERY_TEXT("Show dialog"), ID_SHOW_DIALOG, ON);
        pRESULT = Caption(this, KexRect(8, t + 200, 470, t + 219), GALLERY_TEXT("The dialog has not answered yet"));
        // The dialog opens as soon as the page is built; the button can reopen it later.
        ShowDialog();
    }

    void ShowDialog()
    {
        // Finding id 350 among the children means a dialog is already open, so a second tap does
        // not stack another one.
        if (Find(ID_DIALOG, FALSE)) {
            return;
        }
        // The position comes from mReal.Top, the page's own rectangle, because the Area passed to
        // the constructor is not kept.
        KEXINT t = mReal.Top;
        KexDialog* pDlg = new KexDialog(SID_HELP, this, FRAME_THICK);
        pDlg->SetId(ID_DIALOG);
        pDlg->Resize(KexRect(150, t + 20, 439, t + 189));
        const KexRect& c = pDlg->GetClient();
        Caption(pDlg, KexRect(c.Left + 8, c.Top + 8, c.Right - 8, c.Bottom - 48),
                GALLERY_TEXT("OK and Cancel close this dialog and report to the page; Apply "
                             "reports and keeps it open."),
                TB_WORD_WRAP);
        static const KEXUINT Texts[3] = {SID_OK, SID_APPLY, SID_CANCEL};
        // Each button gets the id at the same index as its text in Texts.
        static const KEXUSHORT Ids[3] = {1002, 1004, 1003};
        for (KEXINT i = 0; i < 3; i++) {
            // The buttons sit 90 pixels apart along a strip 38 to 10 pixels above the client
            // bottom. The caption above ends 48 pixels above the bottom, so the two do not
            // overlap.
            KEXINT x = c.Left + 10 + i * 90;
            pDlg->Add(new KexTextButton(KexRect(x, c.Bottom - 38, x + 79, c.Bottom - 10), Texts[i], Ids[i], ON),
                      TRUE);
        }
        Add(pDlg, TRUE);
    }

    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == KexSignalType(ID_SHOW_DIALOG, PSF_CLICKED)) {
            ShowDialog();
            return 0;
        }
        // The notification's Param is shown as the button number. The prefix is 32 characters
        // long, under the 48-character limit, so it is kept whole.
        if (Mesg.Type == PM_DIALOG_NOTIFY) {
            KEXCHAR Text[64];
            Counted(Text, GALLERY_TEXT("The dialog answered with button "), Mesg.Param);
            pRESULT->DataSet(Text);
            return 0;
        }
        return KexWindow::Message(Mesg);
    }

private:
    KexTextBox* pRESULT;
};

// ---------------------------------------------------------------------------
// Motion: a window that fades in and one that slides in; both leave on
// request (fading out, sliding down).

const KEXUSHORT ID_FADER = 360;
const KEXUSHORT ID_SLIDER = 361;

class page_motion : public KexWindow {
public:
    explicit page_motion(const KexRect& Area) : KexWindow(Area, FRAME_NONE)
    {
        mColorId[0] = CID_DIALOG;
        KEXINT t = Area.Top;
        TextButton(this, KexRect(8, t + 196, 120, t + 227), GALLERY_TEXT("Fade in"), ID_FADE, ON);
        TextButton(this, KexRect(128, t + 196, 240, t + 227), GALLERY_TEXT("Slide in"), ID_SLIDE, ON);
        TextButton(this, KexRect(248, t + 196, 360, t + 227), GALLERY_TEXT("Leave"), ID_LEAVE, ON);
        Fade();
        Slide();
    }

    // The panel is returned without being added, so the caller can set its transitions before Add.
    KexWindow* Panel(KEXUSHORT Id, const KexRect& Rect, const KEXCHAR* pText)
    {
        KexWindow* pWin = new KexWindow(Rect, FRAME_RAISED);
        pWin->SetId(Id);
        const KexRect& c = pWin->GetClient();
        Caption(pWin, KexRect(c.Left + 8, c.Top + 8, c.Right - 8, c.Bottom - 8), pText,
                TB_WORD_WRAP | JUSTIFY_CENTER);
        return pWin;
    }

    void Fade()
    {
        // Only one fading panel exists at a time; "Fade in" does nothing while it is still a
        // child.
        if (Find(ID_FADER, FALSE)) {
            return;
        }
        KEXINT t = mReal.Top;
        KexWindow* pWin = Panel(ID_FADER, KexRect(16, t + 16, 225, t + 175),
                                GALLERY_TEXT("This window fades in over ten steps of the timer and fades out when it leaves."));
        // Per the comment in Message, the fifth and sixth arguments are the alpha pair: 0 to 255
        // fades in from clear to opaque, over ten steps.
        pWin->SetTransitionMode(TRANSITION_MODE_FADE_IN, TRANSITION_MODE_FADE_OUT, 10, 1, 0, 255, TRUE, 0);
        Add(pWin, TRUE);
    }

    void Slide()
    {
        // Only one sliding panel exists at a time, just like the fading one.
        if (Find(ID_SLIDER, FALSE)) {
            return;
        }
        KEXINT t = mReal.Top;
        KexWindow* pWin = Panel(ID_SLIDER, KexRect(248, t + 16, 463, t + 175),
                                GALLERY_TEXT("This window slides in from the right edge and slides down when it leaves."));
        // Both alphas are 255, so the sliding panel stays opaque while it moves.
        pWin->SetTransitionMode(TRANSITION_MODE_SLIDE_LEFT, TRANSITION_MODE_SLIDE_DN, 10, 1, 255, 255, TRUE, 0);
        Add(pWin, TRUE);
    }

    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == KexSignalType(ID_FADE, PSF_CLICKED)) {
            Fade();
            return 0;
        }
        if (Mesg.Type == KexSignalType(ID_SLIDE, PSF_CLICKED)) {
            Slide();
            return 0;
        }
        if (Mesg.Type == KexSignalType(ID_LEAVE, PSF_CLICKED)) {
            // A panel starts leaving only when it has a transition control that is idle, so a
            // panel still entering or leaving is left alone. Ids 360 and 361 go only to Panel
            // windows here, which is what the cast relies on.
            const KEXUSHORT Ids[2] = {ID_FADER, ID_SLIDER};
            for (KEXINT i = 0; i < 2; i++) {
                KexThing* p = Find(Ids[i], FALSE);
                KexWindow* pWin = static_cast<KexWindow*>(p);
                if (pWin && pWin->TransControl() &&
                    pWin->TransControl()->State == TRANSITION_STATE_NONE) {
                    if (Ids[i] == ID_FADER) {
                        // The record holds one pair of alphas: the way out
                        // falls from opaque to clear.
                        pWin->SetTransitionMode(TRANSITION_MODE_FADE_IN, TRANSITION_MODE_FADE_OUT, 10, 1, 255,
                                                0, TRUE, 0);
                    }
                    // The fading panel's pair was set from 0 to 255 for the way in, so it is reset
                    // to 255 to 0 above, before the exit begins.
                    pWin->BeginExitTransition();
                }
            }
            return 0;
        }
        return KexWindow::Message(Mesg);
    }
};

// ---------------------------------------------------------------------------
// Slider: horizontal sliders (plain, with ticks, in tenths, disabled) and a
// vertical one, each with the value it shows.

class page_slider : public KexWindow {
public:
    explicit page_slider(const KexRect& Area) : KexWindow(Area, FRAME_NONE)
    {
        mColorId[0] = CID_DIALOG;
        KEXINT t = Area.Top;
        Caption(this, KexRect(8, t + 2, 470, t + 21), GALLERY_TEXT("Sliders: drag the thumb or tap the track"));
        struct Row {
            KEXUSHORT Id;
            KEXINT Min, Max, Step, Ticks, Value;
            KEXULONG Style;
        };
        // Speed runs from 0 to 50 in steps of 5 and is shown in tenths. The fourth row has id 0
        // and style 0, so it is disabled and no case in Message handles it.
        static const Row Rows[4] = {
            {ID_VOLUME, 0, 100, 1, 0, 40, ON},
            {ID_LEVEL, 0, 10, 1, 1, 7, ON},
            {ID_SPEED, 0, 50, 5, 10, 25, ON},
            {0, 0, 100, 1, 25, 60, 0},
        };
        for (KEXINT i = 0; i < 4; i++) {
            KEXINT y = t + 32 + i * 50;
            KexSlider* pSlider = new KexSlider(KexRect(8, y, 299, y + 29), Rows[i].Id, Rows[i].Style, Rows[i].Min,
                                               Rows[i].Max, Rows[i].Step);
            pSlider->SetTicks(Rows[i].Ticks);
            pSlider->SetValue(Rows[i].Value);
            Add(pSlider, TRUE);
            // The value caption starts empty; Show fills it at once with the starting value.
            pVALUE[i] = Caption(this, KexRect(310, y + 6, 430, y + 25), GALLERY_TEXT(""));
            Show(i, Rows[i].Value);
        }
        KexSlider* pHeight = new KexSlider(KexRect(440, t + 30, 471, t + 190), ID_HEIGHT,
                                           ON | SLIDER_VERTICAL, 0, 100, 10);
        pHeight->SetTicks(10);
        pHeight->SetValue(30);
        Add(pHeight, TRUE);
        // The caption under the vertical slider is centred and has no label (see Labels[4]).
        pVALUE[4] = Caption(this, KexRect(430, t + 196, 479, t + 215), GALLERY_TEXT(""), JUSTIFY_CENTER);
        Show(4, 30);
    }

    // The value under slider Index, as that slider means it.
    void Show(KEXINT Index, KEXINT Value)
    {
        // Index must be 0 to 4 and selects both the label and the caption. The empty fifth label
        // leaves the vertical slider's value bare.
        static const char* const Labels[5] = {"Volume: ", "Level: ", "Speed: ", "Disabled: ", ""};
        KEXCHAR Text[32];
        // n is the length of the label, so the number is written right after it into the rest of
        // the 32 places.
        KEXINT n = KexFormatText(Text, 32, Labels[Index]);
        if (Index == 2) {
            // Only Speed is shown in tenths. For example, value 40 reads "Speed: 4.0", while
            // Volume at 40 reads "Volume: 40".
            KexFormatFixed(Text + n, 32 - n, Value, 1);  // tenths: 25 is "2.5"
        } else {
            KexFormatInt(Text + n, 32 - n, Value);
        }
        pVALUE[Index]->DataSet(Text);
    }

    KEXINT Message(const KexMessage& Mesg) override
    {
        switch (Mesg.Type) {
        // Each enabled slider's change signal carries its new value in ExtParams[0], which goes to
        // the caption at the slider's index.
        case KexSignalType(ID_VOLUME, PSF_SLIDER_CHANGE):
            Show(0, Mesg.ExtParams[0]);
            return 0;
        case KexSignalType(ID_LEVEL, PSF_SLIDER_CHANGE):
            Show(1, Mesg.ExtParams[0]);
            return 0;
        case KexSignalType(ID_SPEED, PSF_SLIDER_CHANGE):
            Show(2, Mesg.ExtParams[0]);
            return 0;
        case KexSignalType(ID_HEIGHT, PSF_SLIDER_CHANGE):
            Show(4, Mesg.ExtParams[0]);
            return 0;
        default:
            return KexWindow::Message(Mesg);
        }
    }

private:
    KexTextBox* pVALUE[5];
};

// ---------------------------------------------------------------------------
// List: a list of places with the system's small icons, longer than its
// view; the row chosen last is named beside it.

const struct {
    const KEXCHAR* Text;
    KEXUINT Icon;
} Places[] = {
    {GALLERY_TEXT("Home"), BID_HOME},           {GALLERY_TEXT("Up one folder"), BID_UP_DIR},
    {GALLERY_TEXT("readme.txt"), BID_FILESMALL}, {GALLERY_TEXT("notes.txt"), BID_FILESMALL},
    {GALLERY_TEXT("Refresh"), BID_REFRESH},      {GALLERY_TEXT("Filter"), BID_FILTER},
    {GALLERY_TEXT("Windows"), BID_WIN_ICON},     {GALLERY_TEXT("No icon"), 0},
    {GALLERY_TEXT("scores.dat"), BID_FILESMALL}, {GALLERY_TEXT("maze.dat"), BID_FILESMALL},
    {GALLERY_TEXT("Pointer"), BID_MOUSE},        {GALLERY_TEXT("Hand"), BID_HANDPTR},
    {GALLERY_TEXT("Text cursor"), BID_IBEAM},    {GALLERY_TEXT("The last row"), BID_DRAG},
};

class page_list : public KexWindow {
public:
    explicit page_list(const KexRect& Area) : KexWindow(Area, FRAME_NONE)
    {
        mColorId[0] = CID_DIALOG;
        KEXINT t = Area.Top;
        Caption(this, KexRect(8, t + 2, 470, t + 21),
                GALLERY_TEXT("A list box: tap a row to choose it; drag the rows or the bar to scroll"));
        pPLACES = new KexListBox(KexRect(8, t + 26, 239, t + 227), ID_PLACES, FRAME_RECESSED | ON);
        // Rows are added in table order, so index 2 is readme.txt, and the row with icon 0 shows
        // text only.
        for (const auto& p : Places) {
            pPLACES->AddItem(p.Text, p.Icon);
        }
        // Row 2 is selected to match the caption's starting text, "Chosen: readme.txt".
        pPLACES->SetSelected(2);
        Add(pPLACES, TRUE);
        pCHOSEN = Caption(this, KexRect(252, t + 30, 470, t + 110), GALLERY_TEXT("Chosen: readme.txt"),
                          TB_WORD_WRAP);
    }

    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == KexSignalType(ID_PLACES, PSF_LIST_SELECT)) {
            KEXCHAR Text[64];
            // "Chosen: " takes 8 places. Row text is copied while n < 63, so place 63 is always
            // left for the terminator. For example, "Up one folder" gives a 21-character result. A
            // null row text leaves just the prefix.
            KEXINT n = KexFormatText(Text, 64, "Chosen: ");
            const KEXCHAR* pRow = pPLACES->ItemText(Mesg.ExtParams[0]);
            for (; pRow && *pRow && n < 63; pRow++) {
                Text[n++] = *pRow;
            }
            Text[n] = 0;
            pCHOSEN->DataSet(Text);
            return 0;
        }
        return KexWindow::Message(Mesg);
    }

private:
    KexListBox* pPLACES;
    KexTextBox* pCHOSEN;
};

}  // namespace

// Any page value not listed, including PAGE_BUTTONS, builds the buttons page, so every call
// returns a page.
KexWindow* GalleryMakePage(KEXINT Page, const KexRect& Area)
{
    switch (Page) {
    case PAGE_TEXT:
        return new page_text(Area);
    case PAGE_SCROLL:
        return new page_scroll(Area);
    case PAGE_MENUS:
        return new page_menus(Area);
    case PAGE_DIALOG:
        return new page_dialog(Area);
    case PAGE_MOTION:
        return new page_motion(Area);
    case PAGE_SLIDER:
        return new page_slider(Area);
    case PAGE_LIST:
        return new page_list(Area);
    default:
        return new page_buttons(Area);
    }
}

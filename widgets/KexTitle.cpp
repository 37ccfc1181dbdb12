// KexTitle: construction of the buttons and the system menu, fitting into
// the parent's frame, button layout, drawing and the button commands.
#include "widgets/KexTitle.h"
#include "widgets/KexWidgetGradient.h"
#include "core/KexPresentationManager.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexIconButton.h"
#include "widgets/KexMenuButton.h"
#include "widgets/KexWindow.h"

// The entries are Close (id 1000, the close button's id too), a separator, Minimize and Maximize,
// ended by an all-zero entry. The texts are filled in by TitleInit on first use.
KexMenuDescription DefSystemMenu[5] = {
    {NULL, 1000, STYLE_ENABLED, NULL},
    {NULL, 0, MB_SEPARATOR, NULL},
    {NULL, IDB_MIN, STYLE_ENABLED, NULL},
    {NULL, IDB_MAX, STYLE_ENABLED, NULL},
    {NULL, 0, 0, NULL},
};

// Menu entries are found by these fixed texts, so disabling and the maximize/restore swap reach an
// entry only when its text equals one of these.
static const KEXCHAR kCloseText[] = {'C', 'l', 'o', 's', 'e', 0};
static const KEXCHAR kMinimizeText[] = {'M', 'i', 'n', 'i', 'm', 'i', 'z', 'e', 0};
static const KEXCHAR kMaximizeText[] = {'M', 'a', 'x', 'i', 'm', 'i', 'z', 'e', 0};
static const KEXCHAR kRestoreText[] = {'R', 'e', 's', 't', 'o', 'r', 'e', 0};

// DefSystemMenu is shared by every title, so its texts are looked up once and not again here.
static KEXBOOL gSystemMenuTexts = FALSE;

// Slots 0 and 1 hold the first gradient stop (plain, current), 2 and 3 the text (plain, current),
// and 4 to 11 the pairs for the other four stops.
static const KEXUINT DefaultTitleColors[KEX_TITLE_COLORS] = {
    CID_TITLE_GRAD1, CID_TITLE_GRAD1_SEL, CID_LOWLIGHT,    CID_HIGH_TEXT,
    CID_TITLE_GRAD2, CID_TITLE_GRAD2_SEL, CID_TITLE_GRAD3, CID_TITLE_GRAD3_SEL,
    CID_TITLE_GRAD4, CID_TITLE_GRAD4_SEL, CID_TITLE_GRAD5, CID_TITLE_GRAD5_SEL,
};

// Colour indexes of the five gradient stops, not current and current.
static const KEXUBYTE GradPlain[5] = {0, 4, 6, 8, 10};
static const KEXUBYTE GradCurrent[5] = {1, 5, 7, 9, 11};
// Positions of the five stops, rising from 0 to 256, handed to the gradient.
static const KEXINT GradPos[5] = {0, 35, 99, 249, 256};

KexTitle::KexTitle(KEXINT TitleId, KEXULONG Style)
    : KexTextThing((KEXUINT)TitleId, 0, Style, FID_TITLE)
{
    TitleInit();
}

KexTitle::KexTitle(const KEXCHAR* pText, KEXULONG Style) : KexTextThing(pText, 0, Style, FID_TITLE)
{
    TitleInit();
}

KexTitle::~KexTitle()
{
    // The menu may sit in the presentation rather than under this title. It is taken from whatever
    // parent holds it before being destroyed, and the pointer is cleared first.
    if (KexMenu* pMenu = mpMenu) {
        mpMenu = NULL;
        if (pMenu->Parent()) {
            pMenu->Parent()->Remove(pMenu);
        }
        Destroy(pMenu);
    }
}

KexIconButton* KexTitle::SysButton() const
{
    return mpSysButton;
}

KexIconButton* KexTitle::CloseButton() const
{
    return mpCloseButton;
}

KexIconButton* KexTitle::MinButton() const
{
    return mpMinButton;
}

KexIconButton* KexTitle::MaxButton() const
{
    return mpMaxButton;
}

// Disables the system-menu entry with the given text, when there is one.
static void DisableEntry(KexMenu* pMenu, const KEXCHAR* pText)
{
    // A title without a system menu passes NULL here, and nothing happens.
    KexMenuButton* pEntry = pMenu ? pMenu->FindButton(pText) : NULL;
    if (pEntry) {
        pEntry->Disable();
    }
}

void KexTitle::TitleInit()
{
    if (!gSystemMenuTexts) {
        DefSystemMenu[0].pText = KexResourceManager::LookupString(SID_CLOSE);
        DefSystemMenu[2].pText = KexResourceManager::LookupString(SID_MINIMIZE);
        DefSystemMenu[3].pText = KexResourceManager::LookupString(SID_MAXIMIZE);
        gSystemMenuTexts = TRUE;
    }
    KexPresentationManager* pPM = Presentation();
    KEXINT HScroll = pPM ? pPM->HScrollHeight() : 16;
    KEXINT w = pPM ? pPM->VScrollWidth() : 16;
    const KexFont* pFont = Font();
    // The height is the font's character height plus 2, but at least the scroll-bar height plus 9.
    // With a font 14 high and HScroll 16, 16 is raised to 25.
    mHeight = (pFont ? pFont->CharHeight : 0) + 2;
    if (mHeight < HScroll + 9) {
        mHeight = HScroll + 9;
    }
    // The width of 100 holds only until SizeToParent fits the title to its parent.
    mReal.Set(0, 0, 100, mHeight);
    mClient = mReal;
    mClip = mReal;
    mType = OBJ_TITLE;
    AddStatus(STAT_NONCLIENT | STAT_SIZEABLE);
    if (mStyle & TITLE_SYSTEM_MENU) {
        mpMenu = new KexMenu(DefSystemMenu, FALSE);
        mpMenu->SetOwner(this);
        // The system button keeps this fixed w-by-w place at the left. PM_SIZE lays out only the
        // close, max and min buttons.
        mpSysButton = new KexIconButton(KexRect(6, 4, w + 5, w + 3), BID_SYS_BTN, IDB_SYSMENU,
                                        0x80440000);
    }
    // Close, max and min start in this square, and PM_SIZE moves them to their real places.
    KexRect Square(0, 0, w - 1, w - 1);
    if (mStyle & TITLE_CLOSE) {
        // Id 1000 matches the menu's Close entry, so the button and the entry reach the same
        // PM_CLOSE branch in Message.
        mpCloseButton = new KexIconButton(Square, BID_CLOSE_BTN, 1000, 0x80400000);
    } else {
        DisableEntry(mpMenu, kCloseText);
    }
    if (mStyle & TITLE_MIN_MAX) {
        mpMaxButton = new KexIconButton(Square, BID_MAX_BTN, IDB_MAX, 0x80400000);
        mpMinButton = new KexIconButton(Square, BID_MIN_BTN, IDB_MIN, 0x80400000);
    } else {
        DisableEntry(mpMenu, kMinimizeText);
        DisableEntry(mpMenu, kMaximizeText);
    }
    // Each button that exists is made non-client and unfocusable before it becomes a child.
    KexIconButton* Buttons[4] = {mpSysButton, mpCloseButton, mpMaxButton, mpMinButton};
    for (KEXINT i = 0; i < 4; i++) {
        if (Buttons[i]) {
            Buttons[i]->AddStatus(STAT_NONCLIENT);
            Buttons[i]->RemoveStatus(STAT_ACCEPTS_FOCUS);
            Add(Buttons[i], TRUE);
        }
    }
    for (KEXINT i = 0; i < KEX_TITLE_COLORS; i++) {
        mExtColorIDs[i] = DefaultTitleColors[i];
    }
    // The gradient is 32 wide and as tall as the title. Its colours are set on each Draw.
    mGrad = KexWidgetGradient(5, GradPos, 32, mReal.Height());
}

void KexTitle::SetColor(KEXUBYTE Index, KEXUINT ColorId)
{
    // An index beyond the colour table is ignored.
    if (Index < KEX_TITLE_COLORS) {
        mExtColorIDs[Index] = ColorId;
    }
}

KexThing* KexTitle::Remove(KexThing* What)
{
    // A removed button's pointer is cleared so that layout and drawing skip it, and the bar is
    // then refitted and redrawn.
    KexThing* pRemoved = KexTextThing::Remove(What);
    if (pRemoved && (pRemoved == mpSysButton || pRemoved == mpCloseButton || pRemoved == mpMinButton ||
                     pRemoved == mpMaxButton)) {
        if (pRemoved == mpSysButton) mpSysButton = NULL;
        if (pRemoved == mpCloseButton) mpCloseButton = NULL;
        if (pRemoved == mpMinButton) mpMinButton = NULL;
        if (pRemoved == mpMaxButton) mpMaxButton = NULL;
        SizeToParent();
        Invalidate();
    }
    return pRemoved;
}

void KexTitle::CloseSystemMenu()
{
    // The menu has a parent only while it is open, so otherwise this does nothing.
    if (mpMenu && mpMenu->Parent()) {
        mpMenu->Parent()->Remove(mpMenu);
    }
}

KEXINT KexTitle::SendParent(KEXUSHORT Type)
{
    // Without a parent, nothing is sent and 0 is returned.
    if (!mpParent) {
        return 0;
    }
    KexMessage Command(mpParent, Type);
    Command.pSource = this;
    Command.Param = 0;
    return mpParent->Message(Command);
}

void KexTitle::SizeToParent()
{
    if (!mpParent) {
        return;
    }
    // The cast relies on every type from OBJ_WINDOW up being a KexWindow.
    KEXBOOL Maximized = mpParent->Type() >= OBJ_WINDOW &&
                        static_cast<KexWindow*>(mpParent)->IsMaximized();
    KexMenuButton* pEntry = NULL;
    // A maximized parent turns the max button and the Maximize entry into Restore, and a normal
    // one turns them back. Both swap the id as well as the look.
    if (Maximized) {
        if (mpMaxButton) {
            mpMaxButton->SetBitmap(BID_RESTORE_BTN);
            mpMaxButton->SetId(IDB_RESTORE);
        }
        pEntry = mpMenu ? mpMenu->FindButton(kMaximizeText) : NULL;
        if (pEntry) {
            pEntry->DataSet(kRestoreText);
            pEntry->SetId(IDB_RESTORE);
        }
    } else {
        if (mpMaxButton) {
            mpMaxButton->SetBitmap(BID_MAX_BTN);
            mpMaxButton->SetId(IDB_MAX);
        }
        pEntry = mpMenu ? mpMenu->FindButton(kRestoreText) : NULL;
        if (pEntry) {
            pEntry->DataSet(kMaximizeText);
            pEntry->SetId(IDB_MAX);
        }
    }
    KexRect Rect = mpParent->GetReal();
    // The insets are 1 for a thin frame, 2 for raised or recessed, and 4 left and top with 3 right
    // for a thick one. The bottom is Top + mHeight. With a thick frame, parent Top 10 and mHeight
    // 25, the title spans 14 to 39.
    switch (mpParent->GetStyle() & FRAME_MASK) {
    case FRAME_THIN:
        Rect.Top += 1;
        Rect.Left += 1;
        Rect.Right -= 1;
        break;
    case FRAME_RAISED:
    case FRAME_RECESSED:
        Rect.Top += 2;
        Rect.Left += 2;
        Rect.Right -= 2;
        break;
    case FRAME_THICK:
        Rect.Top += 4;
        Rect.Left += 4;
        Rect.Right -= 3;
        break;
    default:
        break;
    }
    Rect.Bottom = (KEXSHORT)(Rect.Top + mHeight);
    KexMessage Size(this, PM_SIZE);
    Size.pSource = this;
    Size.Rect = Rect;
    // Sending PM_SIZE to itself runs the button layout in Message.
    Message(Size);
}

KEXINT KexTitle::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_SIZE: {
        // The base handles the size first, so mReal below is the new rectangle.
        KexThing::Message(Mesg);
        KexPresentationManager* pPM = Presentation();
        KEXINT w = pPM ? pPM->VScrollWidth() : 16;
        KEXINT Top = mReal.Top + 4;
        KEXINT Bottom = Top + (pPM ? pPM->HScrollHeight() : 16) + 2;
        KEXINT Right = mReal.Right;
        KEXINT LastLeft = mReal.Right;
        // Buttons go right to left as close, max, min, each w+1 wide with one pixel between them.
        // The 6-pixel margin comes only from a close button. With Right 200 and w 16, close spans
        // 177 to 194, max 159 to 176 and min 141 to 158, and the client ends at 137.
        KexIconButton* Buttons[3] = {mpCloseButton, mpMaxButton, mpMinButton};
        for (KEXINT i = 0; i < 3; i++) {
            if (!Buttons[i]) {
                continue;
            }
            if (i == 0) {
                Right -= 6;
            }
            KEXINT Left = Right - w - 1;
            KexMessage Size(Buttons[i], PM_SIZE);
            Size.pSource = this;
            Size.Rect.Set(Left, Top, Right, Bottom);
            Buttons[i]->Message(Size);
            LastLeft = Left;
            Right = Left - 1;
        }
        // The client stops 4 pixels short of the leftmost button. With no buttons, LastLeft stays
        // at mReal.Right.
        mClient.Right = (KEXSHORT)(LastLeft - 4);
        mGrad.Width = 32;
        mGrad.Height = mReal.Height();
        return 0;
    }
    case PM_SHOW:
    case PM_PARENTSIZED:
        // The title refits before the base handles the message, and on show the base also looks
        // the text up again if the strings changed.
        SizeToParent();
        KexTextThing::Message(Mesg);
        return 0;
    case PM_LBUTTONDOWN:
        CloseSystemMenu();
        // A press starts a move of the parent only when the parent is not maximized.
        if (mpParent && !(mpParent->Type() >= OBJ_WINDOW &&
                          static_cast<KexWindow*>(mpParent)->IsMaximized())) {
            KexMessage Move(mpParent, PM_BEGIN_MOVE);
            Move.pSource = this;
            Move.Param = 128;
            Move.Point = Mesg.Point;
            mpParent->Message(Move);
        }
        return 0;
    case PM_NONCURRENT:
        CloseSystemMenu();
        KexThing::Message(Mesg);
        return 0;
    default:
        break;
    }
    // Clicks from the close button and from the Close entry both arrive here as id 1000.
    if (Mesg.Type == KexSignalType(1000, PSF_CLICKED)) {
        return SendParent(PM_CLOSE);
    }
    if (Mesg.Type == KexSignalType(IDB_SYSMENU, PSF_CLICKED)) {
        // The menu opens at its minimum size, just under the title's left edge, as a top-level
        // child of the presentation.
        if (mpMenu && Presentation()) {
            KexRect Size = mpMenu->GetMinSize();
            Size.MoveTo(mReal.Left, mReal.Bottom + 2);
            KexMessage Place(mpMenu, PM_SIZE);
            Place.pSource = this;
            Place.Rect = Size;
            mpMenu->Message(Place);
            Presentation()->Add(mpMenu, TRUE);
        }
        return 0;
    }
    if (Mesg.Type == KexSignalType(IDB_MAX, PSF_CLICKED)) {
        CloseSystemMenu();
        return SendParent(PM_MAXIMIZE);
    }
    if (Mesg.Type == KexSignalType(IDB_MIN, PSF_CLICKED)) {
        CloseSystemMenu();
        return SendParent(PM_MINIMIZE);
    }
    if (Mesg.Type == KexSignalType(IDB_RESTORE, PSF_CLICKED)) {
        CloseSystemMenu();
        return SendParent(PM_RESTORE);
    }
    return KexTextThing::Message(Mesg);
}

void KexTitle::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    // The title draws as current when its parent has STAT_CURRENT.
    KEXBOOL Current = mpParent && mpParent->StatusIs(STAT_CURRENT);
    const KEXUBYTE* Stops = Current ? GradCurrent : GradPlain;
    for (KEXINT i = 0; i < 5; i++) {
        mGrad.Colors[i].Color = KexResourceManager::GetColor(mExtColorIDs[Stops[i]]);
    }
    // Without a gradient bitmap, no background is filled.
    KexBitmap* pBack = KexResourceManager::GetGradient(mGrad);
    if (pBack) {
        KexRect Fill = mReal;
        BitmapFill(Fill, pBack);
    }
    if (mpText) {
        // The text is clipped to the client, so it ends before the buttons.
        BeginDraw(mClient & Invalid);
        KexBrush Brush(KexResourceManager::GetColor(mExtColorIDs[Current ? 3 : 2]), 0, 0, 1);
        // Beside the system button's place (where the bar put it, whatever
        // moved it since), else at the left edge.
        const KEXINT w = Presentation() ? Presentation()->VScrollWidth() : 16;
        // The system button spans Left+6 to Left+w+5, so the text starts 4 pixels past it.
        KEXINT x = mpSysButton ? mReal.Left + w + 9 : mReal.Left + 4;
        // The text is centred vertically in the title's full height.
        KEXINT y = mReal.Top + ((mReal.Height() - TextHeight(Font())) >> 1);
        DrawText(KexPoint(x, y), mpText, Brush, Font());
        EndDraw();
    }
    DrawChildren(Invalid);
    EndDraw();
}

// KexWindow: frame, client fill or wallpaper, moving and resizing by the
// border, maximise, minimise to an icon and restore, close, and the modal
// message loop.
#include "widgets/KexWindow.h"
#include "core/KexPresentationManager.h"
#include "rtos/KexRtos.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexIcon.h"
#include "widgets/KexScroll.h"
#include "widgets/KexTransition.h"

KexWindow::KexWindow(const KexRect& Rect, KEXULONG Style) : KexTextThing(Rect, 0, 0, Style, 0)
{
    WindowInit();
}

KexWindow::KexWindow(KEXULONG Style) : KexTextThing(Style)
{
    mReal.Set(0, 0, 20, 20);
    mClient = mReal;
    mClip = mReal;
    WindowInit();
}

void KexWindow::WindowInit()
{
    mStartMove.Set(0, 0);
    mMovePoint.Set(0, 0);
    mRestore.Set(0, 0, 0, 0);
    mpVScroll = NULL;
    mpHScroll = NULL;
    mpTransControl = NULL;
    mpWallpaper = NULL;
    mWallpaper = 0;
    mIcon = 0;
    mBlendSurface = 0;
    mBlendMode = 0;
    mBlendRatio = 0;
    mModal = 0;
    mMaximized = 0;
    mMoveFrame = 0;
    mTileFill = 0;
    mScrollMode = 0;
    mMoveMode = 0;
    mShowPointer = 0;
    mMoveRect = mReal;
    mScrolled.Set(0, 0);
    mBlendLent = FALSE;

    mType = OBJ_WINDOW;
    mColorId[0] = CID_CLIENT;
    mColorId[1] = CID_CLIENT;
    mColorId[2] = CID_NORMAL_TEXT;
    mColorId[3] = CID_HIGH_TEXT;
    AddStatus(STAT_OWNS_VIEWPORTS | STAT_WINDOW | STAT_INPUT_TARGET);
    if (mStyle & FRAME_THICK) {
        AddStatus(STAT_SIZEABLE | STAT_MOVEABLE);
    }
    if (mStyle & STYLE_TRANSPARENT) {
        RemoveStatus(STAT_OWNS_VIEWPORTS);
    }
    InitClient();
}

KexWindow::~KexWindow()
{
    ClearWeakRefs();
    // The icon of a minimised window goes with it: tapping it would bring
    // back nothing.
    if (KexIcon* pIcon = mpIcon) {
        mpIcon = NULL;
        pIcon->SetProxy(NULL);
        pIcon->Destroy(pIcon);
    }
    // A surface lent by the transition record is only let go.
    ReleaseBlendSurface();
    delete mpTransControl;
}

void KexWindow::SetWallpaper(KEXINT Wallpaper, KEXUBYTE Tile)
{
    mWallpaper = (KEXUINT)Wallpaper;
    mpWallpaper = NULL;
    mTileFill = Tile;
    Invalidate();
}

void KexWindow::SetWallpaper(KexBitmap* pWallpaper, KEXUBYTE Tile)
{
    mWallpaper = 0;
    mpWallpaper = pWallpaper;
    mTileFill = Tile;
    Invalidate();
}

void KexWindow::Add(KexThing* Who, KEXBOOL Redraw)
{
    if (!Who) {
        return;
    }
    KEXBOOL WasShown = StatusIs(STAT_VISIBLE) && !Who->StatusIs(STAT_VISIBLE);
    if (First() != Who) {
        KexThing::Add(Who, Redraw);
        if (WasShown && Who->Parent() == this && StatusIs(STAT_CURRENT) &&
            Who->StatusIs(STAT_ACCEPTS_FOCUS) && !Who->StatusIs(STAT_NONCLIENT) &&
            Presentation()) {
            Presentation()->MoveFocusTree(Who);
        }
    }
    if (mScrollMode & (WSM_AUTOVSCROLL | WSM_AUTOHSCROLL)) {
        CheckAutoScroll();
    }
}

// ---------------------------------------------------------------------------
// Drawing

void KexWindow::Draw(const KexRect& Invalid)
{
    KEXINT Code = BeginDraw(Invalid);
    if (Code == 0) {
        const KexBitmap* pPaper =
            mWallpaper ? KexResourceManager::GetBitmap(mWallpaper) : mpWallpaper;
        if (mStyle & STYLE_TRANSPARENT) {
            DrawFrame(FALSE);
            if (pPaper) {
                DrawWallpaper(pPaper, Invalid);
            }
            DrawChildren(Invalid);
            EndDraw();
            return;
        }
        if (pPaper) {
            DrawFrame(!(mTileFill && !(pPaper->Flags & BITMAP_TRANSPARENT)));
            DrawWallpaper(pPaper, Invalid);
        } else {
            DrawFrame(TRUE);
        }
    }
    if (Code == 0 || Code == -3) {
        // The corner between the bars lies under the children, as the
        // window's own ground: a bar its owner stretched over it is drawn
        // over it alike in a whole redraw and in a partial one.
        if (mpVScroll && mpHScroll) {
            FillScrollCorner(Invalid);
        }
        DrawChildren(Invalid);
    }
    EndDraw();
}

// Positive remainder of a / b (b > 0).
static KEXINT Wrap(KEXINT a, KEXINT b)
{
    KEXINT r = a % b;
    return r < 0 ? r + b : r;
}

void KexWindow::DrawWallpaper(const KexBitmap* pPaper, const KexRect& Invalid)
{
    BeginDraw(Invalid & mClient);
    if (mTileFill) {
        // The tiles move with the content: they start where the client
        // corner was before the content scrolled (less whole tiles).
        KexRect Tile = mClient;
        if (pPaper->Width > 0 && pPaper->Height > 0) {
            Tile.Left = (KEXSHORT)(Tile.Left - Wrap(mScrolled.x, pPaper->Width));
            Tile.Top = (KEXSHORT)(Tile.Top - Wrap(mScrolled.y, pPaper->Height));
        }
        BitmapFill(Tile, pPaper);
    } else {
        KexPoint At((mClient.Left + mClient.Right + 1) / 2 - pPaper->Width / 2,
                    (mClient.Top + mClient.Bottom + 1) / 2 - pPaper->Height / 2);
        Bitmap(At, pPaper);
    }
    EndDraw();
}

static KEXCOLOR Colour(KEXUINT Id)
{
    return KexResourceManager::GetColor(Id);
}

void KexWindow::DrawFrame(KEXBOOL Fill)
{
    KexScreen* pScreen = Screen();
    KexBrush Brush(Colour(CID_BORDER), Colour(mColorId[0]), Fill ? BRUSH_FILL : 0, 1);
    const KEXINT L = mReal.Left, T = mReal.Top, R = mReal.Right, B = mReal.Bottom;
    const KEXINT cL = mClient.Left, cT = mClient.Top, cR = mClient.Right, cB = mClient.Bottom;
    const KEXULONG Kind = mStyle & FRAME_MASK;

    if (pScreen->NumColors() == 2) {
        Rectangle(mReal, Brush);
        if (Kind == FRAME_RAISED) {
            Line(L + 1, B - 1, R - 1, B - 1, Brush);
            Line(R - 1, T + 1, R - 1, B - 1, Brush);
        } else if (Kind == FRAME_RECESSED) {
            Line(L + 1, T + 1, L + 1, B - 1, Brush);
            Line(L + 1, T + 1, R - 1, T + 1, Brush);
        } else if (Kind == FRAME_THICK) {
            Line(cL - 1, cT - 1, cR + 1, cT - 1, Brush);
            Line(cL - 1, cB + 1, cR + 1, cB + 1, Brush);
            Line(cL - 1, cT, cL - 1, cB, Brush);
            Line(cR + 1, cT, cR + 1, cB, Brush);
        }
        return;
    }

    if (Kind == FRAME_THIN) {
        Brush.LineColor = Colour(CID_SHADOW);
        Rectangle(mReal, Brush);
    } else if (Kind == FRAME_THICK) {
        Brush.LineColor = Colour(CID_DIALOG);
        Brush.Width = 5;
        Rectangle(mReal, Brush);
        Brush.Width = 1;
    } else if (Fill) {
        Brush.Width = 0;
        Rectangle(mReal, Brush);
        Brush.Width = 1;
    }
    Brush.Style = 0;
    if (mStyle & (FRAME_RAISED | FRAME_THICK)) {
        Brush.LineColor = Colour(CID_HIGHLIGHT);
        Line(L + 1, T + 1, L + 1, B, Brush);
        Line(L + 2, T + 1, R - 1, T + 1, Brush);
        Brush.LineColor = Colour(CID_LOWLIGHT);
        Line(R - 1, T + 1, R - 1, B - 1, Brush);
        Line(L + 1, B - 1, R - 1, B - 1, Brush);
        Brush.LineColor = Colour(CID_SHADOW);
        Line(R, T, R, B, Brush);
        Line(L, B, R, B, Brush);
    }
    if (mStyle & FRAME_RECESSED) {
        Brush.LineColor = Colour(CID_HIGHLIGHT);
        Line(L, B, R, B, Brush);
        Line(R, T, R, B, Brush);
        Brush.LineColor = Colour(CID_LOWLIGHT);
        Line(L, T, R, T, Brush);
        Line(L, T + 1, L, B, Brush);
        Brush.LineColor = Colour(CID_SHADOW);
        Line(L + 1, T + 1, R - 2, T + 1, Brush);
        Line(L + 1, T + 1, L + 1, B - 1, Brush);
        Brush.LineColor = Colour(CID_DIALOG);
        Line(L + 1, B - 1, R - 1, B - 1, Brush);
        Line(R - 1, T + 1, R - 1, B - 1, Brush);
    }
    if (mStyle & FRAME_THICK) {
        Brush.LineColor = Colour(CID_HIGHLIGHT);
        Line(R - 3, T + 4, R - 3, B - 3, Brush);
        Line(L + 4, B - 3, R - 3, B - 3, Brush);
        Brush.LineColor = Colour(CID_LOWLIGHT);
        Line(L + 4, cT - 1, R - 5, cT - 1, Brush);
        Line(cL - 1, cT, cL - 1, B - 4, Brush);
    }
}

// ---------------------------------------------------------------------------
// Messages

void KexWindow::StartMove(KEXUBYTE Mode, KexPoint Point)
{
    mMoveMode = Mode;
    mMoveFrame = 0;
    CapturePointer();
    mStartMove = Point;
    mMovePoint = Point;
    mMoveRect = mReal;
}

// Pointer shapes of the border, by move mode (MOVE_TOP, MOVE_BOTTOM,
// MOVE_LEFT, MOVE_RIGHT and their corners); this system shows no pointer,
// but a board with one would.
enum KexPointerShape {
    POINTER_ARROW = 0,
    POINTER_SIZE_VERT = 1,
    POINTER_SIZE_HORZ = 2,
    POINTER_SIZE_NWSE = 3,
    POINTER_SIZE_NESW = 4
};

static KEXUINT BorderPointer(KEXUBYTE Mode)
{
    switch (Mode) {
    case MOVE_TOP:
    case MOVE_BOTTOM:
        return POINTER_SIZE_VERT;
    case MOVE_LEFT:
    case MOVE_RIGHT:
        return POINTER_SIZE_HORZ;
    case MOVE_TOP | MOVE_LEFT:
    case MOVE_BOTTOM | MOVE_RIGHT:
        return POINTER_SIZE_NWSE;
    case MOVE_BOTTOM | MOVE_LEFT:
    case MOVE_TOP | MOVE_RIGHT:
        return POINTER_SIZE_NESW;
    default:
        return POINTER_ARROW;
    }
}

// A click of one of the standard buttons closes the window it is in.
static KEXBOOL IsCloseButtonId(KEXUSHORT Id)
{
    return Id == IDB_CLOSE || (Id >= IDB_FIRST_CLOSING && Id <= IDB_LAST_CLOSING);
}

KEXINT KexWindow::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_CLOSE:
        Destroy(this);
        return IDB_CLOSE;
    case PM_SHOW:
        return OnShow(Mesg);
    case PM_HIDE:
        return OnHide(Mesg);
    case PM_POINTER_MOVE:
        return OnPointerMove(Mesg);
    case PM_LBUTTONDOWN:
        return OnButtonDown(Mesg);
    case PM_LBUTTONUP:
        if (mMoveMode) {
            CheckMove(Mesg);
            return 0;
        }
        return KexTextThing::Message(Mesg);
    case PM_CURRENT:
        return OnCurrent(Mesg);
    case PM_POINTER_EXIT:
        if (mShowPointer) {
            SetPointerType(POINTER_ARROW);
            mShowPointer = 0;
        }
        return 0;
    case PM_ADDICON:
        AddIcon(static_cast<KexIcon*>(Mesg.pData));
        return 0;
    case PM_BEGIN_MOVE:
        if (!mMoveMode && StatusIs(STAT_MOVEABLE)) {
            StartMove((KEXUBYTE)Mesg.Param, Mesg.Point);
            if (mMoveMode == (MOVE_BOTTOM | MOVE_RIGHT)) {
                SetPointerType(POINTER_SIZE_NWSE);
                mShowPointer = 1;
            }
        }
        return 0;
    case PM_VSCROLL:
        MoveClientObjects(0, Mesg.ExtParams[1] - Mesg.ExtParams[0], TRUE);
        return 0;
    case PM_HSCROLL:
        MoveClientObjects(Mesg.ExtParams[1] - Mesg.ExtParams[0], 0, TRUE);
        return 0;
    case PM_MAXIMIZE:
        Maximize();
        return 0;
    case PM_MINIMIZE:
        Minimize();
        return 0;
    case PM_RESTORE:
        Restore();
        return 0;
    case PM_TIMER:
        if (Mesg.Param == KEX_TRANSITION_TIMER) {
            if (mpTransControl) {
                DoTransition();
            } else {
                KillTimer(KEX_TRANSITION_TIMER);
            }
            return 0;
        }
        break;
    default:
        if (Mesg.Type >= FIRST_SIGNAL && (Mesg.Type & 0x0F) == PSF_CLICKED &&
            Mesg.pSource && Mesg.pSource->Parent() == this && IsCloseButtonId(Mesg.Param)) {
            Destroy(this);
            return Mesg.Param;
        }
        break;
    }
    return KexTextThing::Message(Mesg);
}

KEXINT KexWindow::OnShow(const KexMessage& Mesg)
{
    if (StatusIs(STAT_HIDDEN)) {
        return KexTextThing::Message(Mesg);  // stays hidden under a parent that shows
    }
    if (mBlendMode && mBlendSurface == 0) {
        // A blending window has a surface only while it is shown.
        SetBlendMode(mBlendMode, mBlendRatio);
    }
    if (mBlendSurface) {
        mSurface = mBlendSurface;
    }
    if (mScrollMode & (WSM_AUTOVSCROLL | WSM_AUTOHSCROLL)) {
        CheckAutoScroll();
    }
    if (mpTransControl) {
        BeginEnterTransition();
    }
    return KexTextThing::Message(Mesg);
}

KEXINT KexWindow::OnHide(const KexMessage& Mesg)
{
    // A hidden window neither moves nor fades, and nothing of it may stay
    // composed on the screen: its own surface goes until it is shown again.
    StopTransition();
    ReleaseBlendSurface();
    if (StatusIs(STAT_POINTER_CAPTURED)) {
        ReleasePointer();  // a move cut short, or a press on the frame
    }
    mMoveMode = 0;
    return KexTextThing::Message(Mesg);
}

KEXINT KexWindow::OnPointerMove(const KexMessage& Mesg)
{
    if (mMoveMode) {
        CheckMove(Mesg);
        return 0;
    }
    if (StatusIs(STAT_SIZEABLE) && !mMaximized) {
        const KEXUBYTE Mode = BorderContains(Mesg.Point);
        if (Mode != mShowPointer) {
            mShowPointer = Mode;
            SetPointerType(BorderPointer(Mode));
        }
    }
    return mpParent ? mpParent->Message(Mesg) : 0;
}

KEXINT KexWindow::OnButtonDown(const KexMessage& Mesg)
{
    if (mMoveMode) {
        return 0;
    }
    if (StatusIs(STAT_SIZEABLE) && !mMaximized) {
        const KEXUBYTE Mode = BorderContains(Mesg.Point);
        if (Mode) {
            StartMove(Mode, Mesg.Point);
            return 0;
        }
    }
    return KexTextThing::Message(Mesg);
}

KEXINT KexWindow::OnCurrent(const KexMessage& Mesg)
{
    KexThing::Message(Mesg);
    if (Presentation() && Presentation()->GetCurrentThing() == this && !StatusIs(STAT_KEEPS_FOCUS)) {
        MoveFocusToFirstClientChild();
    }
    if (mBlendSurface && Screen()) {
        Screen()->SurfaceToFront(mBlendSurface);
    }
    return 0;
}

void KexWindow::Maximize()
{
    if (StatusIs(STAT_SIZEABLE) && !mMaximized && mpParent) {
        mMaximized = 1;
        mRestore = mReal;
        KexMessage Size(this, PM_SIZE);
        Size.pSource = this;
        Size.Rect = mpParent->GetClient();
        Message(Size);
    }
}

void KexWindow::Restore()
{
    if (StatusIs(STAT_SIZEABLE) && mMaximized) {
        mMaximized = 0;
        KexMessage Size(this, PM_SIZE);
        Size.pSource = this;
        Size.Rect = mRestore;
        Message(Size);
    }
}

KexScroll* KexWindow::VScroll() const
{
    return mpVScroll;
}

KexScroll* KexWindow::HScroll() const
{
    return mpHScroll;
}

KexIcon* KexWindow::Icon() const
{
    return mpIcon;
}

void KexWindow::Minimize()
{
    if (!StatusIs(STAT_SIZEABLE) || mModal || !mpParent || mpParent->Type() < OBJ_WINDOW) {
        return;
    }
    // Without an icon of its own the window shows the default one, so that
    // there is something to tap to bring it back.
    KEXUINT IconId = mIcon ? mIcon : (KEXUINT)BID_WIN_ICON;
    KexIcon* pIcon = new KexIcon(this, IconId, 0, 1);
    pIcon->SetId(mId);
    if (StatusIs(STAT_TOPMOST)) {
        pIcon->AddStatus(STAT_TOPMOST | STAT_OWNS_VIEWPORTS);
    }
    mpIcon = pIcon;
    // The parent places the icon at once: a queued icon would be lost with
    // the window it stands for if the queue were full or the parent went
    // before the message was handled.
    KexThing* pParent = mpParent;
    KexMessage AddIcon(pParent, PM_ADDICON);
    AddIcon.pSource = this;
    AddIcon.Param = 0;
    AddIcon.ExtParams[0] = AddIcon.ExtParams[1] = 0;
    AddIcon.pData = pIcon;
    pParent->Remove(this);
    pParent->Message(AddIcon);
}

// ---------------------------------------------------------------------------
// Modal loop

KEXINT KexWindow::Execute(KEXBOOL AutoAdd)
{
    KexPresentationManager* pPM = Presentation();
    // The loop ends when the window is gone, however it went: destroyed by
    // its own handler, with an ancestor, or at the end of a transition.
    KexWeak<KexWindow> Self(this);
    mModal = 1;
    KEXBOOL InGui = _task_get_id() == tBaseKexTask;
    KexTaskInfo* pEntry = InGui ? NULL : pPM->BeginSubTaskExecute(this);
    if (AutoAdd) {
        if (StatusIs(STAT_VISIBLE)) {
            if (!StatusIs(STAT_TOPMOST) && mpParent) {
                AddStatus(STAT_TOPMOST);
                mpParent->Add(this, TRUE);
            }
        } else {
            AddStatus(STAT_TOPMOST);
            pPM->Add(this, TRUE);
        }
    }
    KEXINT Result = 0;
    while (Self && Result == 0) {
        KexMessage Mesg;
        MessageQueue()->Pop(&Mesg);
        if (!Self) {
            break;
        }
        if (!DispatchModal(Mesg, InGui, &Result)) {
            Result = 0;
        }
    }
    if (pEntry) {
        pPM->EndSubTaskExecute(pEntry);
    }
    return Self || Result != 0 ? Result : IDB_CLOSE;
}

// Offers one message of the modal loop to its receiver; FALSE when it was
// routed elsewhere or dropped.
KEXBOOL KexWindow::DispatchModal(KexMessage& Mesg, KEXBOOL InGui, KEXINT* pResult)
{
    KexPresentationManager* pPM = Presentation();
    if (InGui && pPM->RouteMessageToTask(&Mesg)) {
        return FALSE;
    }
    if (KexIsModalWake(Mesg)) {
        return FALSE;  // a modal window of this task went; its loop has ended
    }
    switch (Mesg.Type) {
    case PM_POINTER_MOVE:
        if (mReal.Contains(Mesg.Point) || pPM->IsPointerCaptured()) {
            pPM->DispatchMessage(pPM, &Mesg);
        }
        return FALSE;
    case PM_LBUTTONDOWN:
    case PM_LBUTTONUP:
    case PM_RBUTTONDOWN:
    case PM_RBUTTONUP: {
        KEXBOOL Deliver = mReal.Contains(Mesg.Point) || pPM->IsPointerCaptured();
        if (!Deliver) {
            KexThing* pTop = this;
            while (pTop->Parent() && pTop->Parent() != pPM) {
                pTop = pTop->Parent();
            }
            for (KexThing* p = pPM->First(); p && p != pTop; p = p->Next()) {
                if (p->StatusIs(STAT_WINDOW) && p->GetReal().Contains(Mesg.Point)) {
                    Deliver = TRUE;
                    break;
                }
            }
        }
        if (!Deliver) {
            return FALSE;
        }
        *pResult = pPM->DispatchMessage(pPM, &Mesg);
        return TRUE;
    }
    default:
        *pResult = pPM->DispatchMessage(this, &Mesg);
        return TRUE;
    }
}

// ---------------------------------------------------------------------------
// Scrolling

namespace {

// What a scroll bar along one axis shows: the span of the client children
// between the edges Lo and Hi of their rectangles (the client area itself
// when there are none), seen through the client area's edges on that axis.
// The content starts no later than Origin, where the client edge was before
// anything scrolled, so that the room left before the first child is kept.
void ClientScrollInfo(KexThing* pFirst, const KexRect& Client, KEXSHORT KexRect::*Lo,
                      KEXSHORT KexRect::*Hi, KEXINT Origin, KexScrollInfo* Put)
{
    Put->Visible = Client.*Hi - Client.*Lo + 1;
    Put->Min = 0x7FFF;
    Put->Max = -32767;
    KEXBOOL Any = FALSE;
    for (KexThing* p = pFirst; p; p = p->Next()) {
        if (p->StatusIs(STAT_NONCLIENT)) {
            continue;
        }
        Any = TRUE;
        if (p->GetReal().*Lo < Put->Min) {
            Put->Min = p->GetReal().*Lo;
        }
        if (p->GetReal().*Hi > Put->Max) {
            Put->Max = p->GetReal().*Hi;
        }
    }
    if (!Any) {
        Put->Min = Client.*Lo;
        Put->Max = Client.*Hi;
    } else if (Origin < Put->Min) {
        Put->Min = Origin;
    }
    Put->Current = Client.*Lo;
    Put->Step = Put->Visible / 10;
}

}  // namespace

void KexWindow::GetHScrollInfo(KexScrollInfo* Put)
{
    ClientScrollInfo(First(), mClient, &KexRect::Left, &KexRect::Right, mClient.Left - mScrolled.x, Put);
}

void KexWindow::GetVScrollInfo(KexScrollInfo* Put)
{
    ClientScrollInfo(First(), mClient, &KexRect::Top, &KexRect::Bottom, mClient.Top - mScrolled.y, Put);
}

// The client's pixels may move along with the children (a scroll) only
// where nothing that stays shows in it: what lies behind a transparent
// window, a picture centred in the client, a part of the window placed
// inside (a pop-up, a bar or title squeezed over the client), or a thing in
// front of the window or of one of its ancestors. Every scroll that moves
// pixels asks here first.
KEXBOOL KexWindow::ClientShowsOnlyItself()
{
    if (mStyle & STYLE_TRANSPARENT) {
        return FALSE;
    }
    if ((mWallpaper || mpWallpaper) && !mTileFill) {
        return FALSE;
    }
    for (KexThing* p = First(); p; p = p->Next()) {
        if (p->StatusIs(STAT_NONCLIENT) && p->StatusIs(STAT_VISIBLE) && p->GetClip().Overlap(mClient)) {
            return FALSE;
        }
    }
    for (KexThing* pLevel = this; pLevel->Parent(); pLevel = pLevel->Parent()) {
        for (KexThing* p = pLevel->Prev(); p; p = p->Prev()) {
            if (p->StatusIs(STAT_VISIBLE) && p->GetClip().Overlap(mClient)) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

void KexWindow::MoveClientObjects(KEXINT xShift, KEXINT yShift, KEXBOOL Redraw)
{
    mScrolled.x = (KEXSHORT)(mScrolled.x - xShift);
    mScrolled.y = (KEXSHORT)(mScrolled.y - yShift);
    for (KexThing* p = First(); p; p = p->Next()) {
        if (!p->StatusIs(STAT_NONCLIENT)) {
            KexRect Moved = p->GetReal();
            Moved.Shift(xShift, yShift);
            p->Resize(Moved);
        }
    }
    if (!Redraw || !StatusIs(STAT_VISIBLE)) {
        return;
    }
    KEXBOOL Moved = FALSE;
    if (ClientShowsOnlyItself()) {
        BeginDraw(mClient);
        Moved = RectMove(mClient, mClient, xShift, yShift);
        EndDraw();
    }
    if (!Moved) {
        Invalidate();
        return;
    }
    KexRect Strip = mClient & mClip;
    if (xShift > 0) {
        Strip.Right = (KEXSHORT)(Strip.Left + xShift - 1);
    } else if (xShift < 0) {
        Strip.Left = (KEXSHORT)(Strip.Right + xShift + 1);
    } else if (yShift > 0) {
        Strip.Bottom = (KEXSHORT)(Strip.Top + yShift - 1);
    } else if (yShift < 0) {
        Strip.Top = (KEXSHORT)(Strip.Bottom + yShift + 1);
    }
    Draw(Strip);
}

// ---------------------------------------------------------------------------
// Moving and resizing

KEXUBYTE KexWindow::BorderContains(KexPoint Point)
{
    if (!StatusIs(STAT_SIZEABLE)) {
        return 0;
    }
    KEXUBYTE Mode = 0;
    if (Point.x >= mReal.Left && Point.x <= mReal.Left + 5) {
        Mode |= MOVE_LEFT;
    } else if (Point.x >= mReal.Right - 5 && Point.x <= mReal.Right) {
        Mode |= MOVE_RIGHT;
    }
    if (Point.y >= mReal.Top && Point.y <= mReal.Top + 5) {
        Mode |= MOVE_TOP;
    } else if (Point.y >= mReal.Bottom - 5 && Point.y <= mReal.Bottom) {
        Mode |= MOVE_BOTTOM;
    }
    return Mode;
}

void KexWindow::CheckMove(const KexMessage& InMesg)
{
    KEXBOOL Up = InMesg.Type == PM_LBUTTONUP;
    if (Up) {
        SetPointerType(0);
        ReleasePointer();
        if (!StatusIs(STAT_KEEPS_FOCUS)) {
            MoveFocusToFirstClientChild();
        }
    }
    mMovePoint = InMesg.Point;
    if (mMovePoint == mStartMove) {
        if (Up) {
            mMoveMode = 0;
        }
        return;
    }
    KEXINT xShift = mMovePoint.x - mStartMove.x;
    KEXINT yShift = mMovePoint.y - mStartMove.y;
    KexRect NewSize = mMoveRect;
    if (mMoveMode == MOVE_WHOLE) {
        NewSize.Shift(xShift, yShift);
    } else {
        if (mMoveMode & MOVE_TOP) {
            NewSize.Top = (KEXSHORT)(NewSize.Top + yShift);
        }
        if (mMoveMode & MOVE_BOTTOM) {
            NewSize.Bottom = (KEXSHORT)(NewSize.Bottom + yShift);
        }
        if (mMoveMode & MOVE_LEFT) {
            NewSize.Left = (KEXSHORT)(NewSize.Left + xShift);
        }
        if (mMoveMode & MOVE_RIGHT) {
            NewSize.Right = (KEXSHORT)(NewSize.Right + xShift);
        }
    }
    CheckResizeRect(NewSize);
    mMoveRect = NewSize;
    KexMessage Size(this, PM_SIZE);
    Size.pSource = this;
    Size.Param = 0;
    Size.Rect = NewSize;
    MessageQueue()->Fold(&Size);
    mStartMove = mMovePoint;
    if (Up) {
        mMoveMode = 0;
    }
}

void KexWindow::CheckResizeRect(KexRect& NewSize)
{
    if (mMoveMode == MOVE_WHOLE) {
        return;
    }
    // The limits come from the rectangle the last step asked for: the
    // current one is stale while that step waits in the queue. Its client
    // area keeps the frame of the current one.
    KEXINT OldWidth = mMoveRect.Width();
    KEXINT Allowed = (mType == OBJ_WINDOW)
                         ? mClient.Width() + (OldWidth - mReal.Width()) - 4
                         : OldWidth - 5 * (Presentation() ? Presentation()->VScrollWidth() : 16);
    if (Allowed < 0) {
        Allowed = 0;  // already at its smallest: no shrink, and never a growth
    }
    if (OldWidth - NewSize.Width() > Allowed) {
        KEXINT Keep = OldWidth - Allowed;
        if (mMoveMode == 4 || mMoveMode == 5 || mMoveMode == 6) {
            NewSize.Left = (KEXSHORT)(NewSize.Right - Keep + 1);
        } else {
            NewSize.Right = (KEXSHORT)(NewSize.Left + Keep - 1);
        }
    }
    KEXINT OldHeight = mMoveRect.Height();
    KEXINT AllowedV = mClient.Height() + (OldHeight - mReal.Height());
    if (AllowedV < 0) {
        AllowedV = 0;
    }
    if (OldHeight - NewSize.Height() > AllowedV) {
        KEXINT Keep = OldHeight - AllowedV;
        if (mMoveMode == 1 || mMoveMode == 5 || mMoveMode == 9) {
            NewSize.Top = (KEXSHORT)(NewSize.Bottom - Keep + 1);
        } else {
            NewSize.Bottom = (KEXSHORT)(NewSize.Top + Keep - 1);
        }
    }
}

void KexWindow::Resize(const KexRect& NewSize)
{
    KexThing::Resize(NewSize);
    mMoveRect = mReal;
    PlaceBlendSurface();
    if ((mScrollMode & (WSM_AUTOVSCROLL | WSM_AUTOHSCROLL)) && CheckAutoScroll()) {
        UpdateChildClipping();
        if (StatusIs(STAT_VISIBLE) && Presentation()) {
            Presentation()->ViewportChange(this);
            Invalidate(mReal);
        }
    }
    KexMessage Sized(NULL, PM_PARENTSIZED);
    Sized.pSource = this;
    for (KexThing* p = First(); p; p = p->Next()) {
        Sized.pTarget = p;
        p->Message(Sized);
    }
}

void KexWindow::AddIcon(KexIcon* pIcon)
{
    if (!pIcon) {
        return;
    }
    KEXSHORT Width = 0;
    KEXSHORT Height = 0;
    KexResourceManager::GetBitmapWidthHeight(pIcon->GetIcon(), Width, Height);
    KEXINT x = mClient.Left + 10;
    KEXINT y = mClient.Bottom - Height - 10;
    EnterCriticalSection();
    for (KexThing* p = First(); p; p = p->Next()) {
        if (p->Type() == OBJ_ICON && p->GetReal().Right > x) {
            x = p->GetReal().Right + 10;
        }
    }
    KexMessage Size(pIcon, PM_SIZE);
    Size.pSource = this;
    Size.Rect.Set(x, y, x + Width, y + Height);
    pIcon->Message(Size);
    Add(pIcon, TRUE);
    ExitCriticalSection();
}

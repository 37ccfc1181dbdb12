// KexScroll: position arithmetic, thumb placement, end buttons, track
// drawing and the messages of both scroll-bar directions. Every routine
// takes the axis as an argument; the vertical and horizontal classes only
// choose it.
#include "widgets/KexScroll.h"
#include "core/KexPresentationManager.h"
#include "resources/KexResourceManager.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexIconButton.h"
#include "widgets/KexScrollThumb.h"
#include "widgets/KexWindow.h"

KexScroll::KexScroll(KexScrollDrawInfo* pInfo, KEXBOOL Vertical) : KexThing(0, FRAME_NONE)
{
    AddStatus(STAT_SIZEABLE | STAT_NONCLIENT);
    RemoveStatus(STAT_ACCEPTS_FOCUS);
    // The look comes from pInfo, else from the presentation manager's info for this direction,
    // else from a built-in fallback.
    if (!pInfo && Presentation()) {
        pInfo = Vertical ? Presentation()->GetVScrollDrawInfo()
                         : Presentation()->GetHScrollDrawInfo();
    }
    mpThumbButton = NULL;
    mReal.Left = 0;
    mReal.Top = 0;
    if (pInfo) {
        SetDrawInfo(pInfo, TRUE);
    } else {
        // The fallback is copied to a local first because SetDrawInfo takes a non-const pointer.
        static const KexScrollDrawInfo Fallback = {{0, 0, 0, 0, 0, 0}, 0x9000, 16, 16, 16, 16};
        KexScrollDrawInfo Info = Fallback;
        SetDrawInfo(&Info, TRUE);
    }
    mClip = mReal;
    mScrollInfo.Min = 0;
    mScrollInfo.Max = 1;
    mScrollInfo.Current = 0;
    mScrollInfo.Step = 1;
    // Until the parent tells it otherwise, the bar scrolls a range of 0 to 1 with one unit
    // visible.
    mScrollInfo.Visible = 1;
    mColorId[0] = CID_SCROLL_FILL;
}

KexScroll::~KexScroll() {}

KexScrollThumb* KexScroll::Thumb() const
{
    return mpThumbButton;
}

void KexScroll::SetDrawInfo(KexScrollDrawInfo* pInfo, KEXBOOL Size)
{
    // The style comes with the draw info. With Size TRUE the bar becomes a Width-by-Width square
    // at its current top-left corner; PM_SIZE later stretches it along its axis. Buttons are
    // rebuilt only while the bar is visible.
    SetStyle(pInfo->Style);
    mDrawInfo = *pInfo;
    if (Size) {
        mReal.Right = (KEXSHORT)(mReal.Left + mDrawInfo.Width - 1);
        mReal.Bottom = (KEXSHORT)(mReal.Top + mDrawInfo.Width - 1);
    }
    mClient = mReal;
    if (StatusIs(STAT_VISIBLE)) {
        CreateButtons();
    }
}

// Keeps Current within Min to Max - Visible + 1, and Min wins when fewer than Visible units exist.
// With Min 0 and Max 9, Visible 4 clamps a Current of 8 to 6, and Visible 20 gives -10, which
// becomes 0.
void KexScroll::CheckScrollLimits()
{
    KexScrollInfo& s = mScrollInfo;
    if (s.Current < s.Min) {
        s.Current = s.Min;
    }
    if (s.Current > s.Max - s.Visible + 1) {
        s.Current = s.Max - s.Visible + 1;
        if (s.Current < s.Min) {
            s.Current = s.Min;
        }
    }
}

void KexScroll::Reset()
{
    mScrollInfo.Min = 0;
    mScrollInfo.Max = 0;
    mScrollInfo.Current = 0;
    mScrollInfo.Step = 1;
    mScrollInfo.Visible = 0;
    // The weak pointer tells whether the bar survived the parent's handling; the thumb is placed
    // only if it did.
    KexWeak<KexScroll> Self(this);
    ReadParentScrollInfo();  // may tell the parent, which may delete the bar
    if (Self) {
        SetThumbButtonPos();
    }
}

void KexScroll::Reset(KexScrollInfo* pInfo)
{
    // Takes the values as given, with no clamping and no report to the parent.
    mScrollInfo = *pInfo;
    SetThumbButtonPos();
}

KEXINT KexScroll::Message(const KexMessage& Mesg)
{
    if (Mesg.Type == PM_SHOW) {
        KexThing::Message(Mesg);
        CreateButtons();
        return 0;
    }
    return KexThing::Message(Mesg);
}

// ---------------------------------------------------------------------------
// Geometry

KEXINT KexScroll::Avail(KEXBOOL Vertical) const
{
    // The track length between the end offsets, measured as Bottom - Top. A bar from 0 to 199 with
    // offsets of 16 and 16 leaves 167.
    KEXINT Length = Vertical ? mReal.Bottom - mReal.Top : mReal.Right - mReal.Left;
    return Length - mDrawInfo.MinOffset - mDrawInfo.MaxOffset;
}

// The end-button square at the start (First) or the end of the bar.
static KexRect EndSquare(const KexRect& Bar, KEXBOOL Vertical, KEXBOOL First)
{
    // A square whose side is the bar's thickness, at the chosen end of the bar.
    KexRect Square = Bar;
    if (Vertical) {
        if (First) {
            Square.Bottom = (KEXSHORT)(Bar.Top + Bar.Width() - 1);
        } else {
            Square.Top = (KEXSHORT)(Bar.Bottom - Bar.Width() + 1);
        }
    } else {
        if (First) {
            Square.Right = (KEXSHORT)(Bar.Left + Bar.Height() - 1);
        } else {
            Square.Left = (KEXSHORT)(Bar.Right - Bar.Height() + 1);
        }
    }
    return Square;
}

void KexScroll::CreateButtonsFor(KEXBOOL Vertical)
{
    // A style without end buttons destroys any that exist. With end buttons, both are created when
    // the up button is missing, using the draw-info bitmaps or else direction arrows.
    if (!(mStyle & SCROLL_END_BUTTONS)) {
        KexThing* pButton = Find(IDB_UPBUTTON, TRUE);
        if (pButton) {
            Destroy(pButton);
        }
        pButton = Find(IDB_DOWNBUTTON, TRUE);
        if (pButton) {
            Destroy(pButton);
        }
    } else if (!Find(IDB_UPBUTTON, TRUE)) {
        for (KEXINT i = 0; i < 2; i++) {
            KEXUINT Bitmap = mDrawInfo.BitmapIds[i == 0 ? PBMI_SCROLL_UP : PBMI_SCROLL_DN];
            if (!Bitmap) {
                Bitmap = Vertical ? (i == 0 ? BID_UP_ARROW : BID_DOWN_ARROW)
                                  : (i == 0 ? BID_LEFT_ARROW : BID_RIGHT_ARROW);
            }
            KexIconButton* pButton =
                new KexIconButton(EndSquare(mReal, Vertical, i == 0), Bitmap,
                                  i == 0 ? IDB_UPBUTTON : IDB_DOWNBUTTON, SCROLL_BUTTON_STYLE);
            pButton->AddStatus(STAT_NONCLIENT);
            pButton->RemoveStatus(STAT_ACCEPTS_FOCUS);
            Add(pButton, TRUE);
        }
    }
    // The thumb is created once and added again on every call.
    if (!mpThumbButton) {
        mpThumbButton = new KexScrollThumb(Vertical, mStyle);
    }
    Add(mpThumbButton, TRUE);
    // A hidden bar places its thumb later.
    if (StatusIs(STAT_VISIBLE)) {
        SetThumbButtonPos();
        Invalidate();
    }
}

void KexScroll::ResizeButtons(KEXBOOL Vertical)
{
    if (mStyle & SCROLL_END_BUTTONS) {
        KexThing* pButton = Find(IDB_UPBUTTON, TRUE);
        if (pButton) {
            pButton->Resize(EndSquare(mReal, Vertical, TRUE));
        }
        pButton = Find(IDB_DOWNBUTTON, TRUE);
        if (pButton) {
            pButton->Resize(EndSquare(mReal, Vertical, FALSE));
        }
    }
    if (mpThumbButton) {
        SetThumbButtonPos();
    }
}

void KexScroll::PlaceThumb(KEXBOOL Vertical)
{
    if (!mpThumbButton) {
        return;
    }
    const KexScrollInfo& s = mScrollInfo;
    KexRect Rect = mClient;
    // The thumb is centred across the bar, with the odd spare pixel on the leading side. A
    // thickness of 16 with ThumbWidth 11 leaves 5 spare: 3 before the thumb and 2 after it.
    KEXINT Across = Vertical ? mClient.Width() : mClient.Height();
    KEXINT Spare = Across - mDrawInfo.ThumbWidth;
    if (Spare >= 2) {
        KEXINT Half = Spare / 2 + (Spare & 1);
        if (Vertical) {
            Rect.Left = (KEXSHORT)(Rect.Left + Half);
            Rect.Right = (KEXSHORT)(Rect.Right - Spare / 2);
        } else {
            Rect.Top = (KEXSHORT)(Rect.Top + Half);
            Rect.Bottom = (KEXSHORT)(Rect.Bottom - Spare / 2);
        }
    }
    KEXINT Room = Avail(Vertical);
    KEXINT Virtual = s.Max - s.Min + 1;
    KEXINT Len;
    // A proportional thumb takes Room * Visible / Virtual, at least ThumbWidth, or the whole track
    // when everything fits; horizontally it counts one unit less. Non-proportional thumbs take the
    // summed lengths of their three bitmaps, or else the bar's thickness.
    if (mStyle & SCROLL_PROPORTIONAL) {
        if (s.Visible >= s.Max - s.Min) {
            Len = Room;
        } else {
            KEXINT Shown = Vertical ? s.Visible : s.Visible - 1;
            Len = Virtual ? Room * Shown / Virtual : Room;
            if (Len < mDrawInfo.ThumbWidth) {
                Len = mDrawInfo.ThumbWidth;
            }
        }
    } else if (mDrawInfo.BitmapIds[PBMI_THUMB_FILL] || mDrawInfo.BitmapIds[PBMI_THUMB_UP] ||
               mDrawInfo.BitmapIds[PBMI_THUMB_DN]) {
        Len = 0;
        for (KEXINT i = PBMI_THUMB_FILL; i <= PBMI_THUMB_DN; i++) {
            KEXSHORT w = 0;
            KEXSHORT h = 0;
            if (mDrawInfo.BitmapIds[i]) {
                KexResourceManager::GetBitmapWidthHeight(mDrawInfo.BitmapIds[i], w, h);
            }
            Len += Vertical ? h : w;
        }
    } else {
        Len = Vertical ? mReal.Width() : mReal.Height();
    }
    // The thumb travels over Room - Len in proportion to Current - Min over Virtual - Visible.
    // With Room 167, Min 0, Max 99, Visible 20 and a vertical bar, Len is 167*20/100 = 33. Current
    // 40 then gives Pos 134*40/80 = 67.
    KEXINT Pos = (Room - Len) * (s.Current - s.Min);
    if (Virtual - s.Visible != 0) {
        Pos /= Virtual - s.Visible;
    }
    if (Vertical) {
        Rect.Top = (KEXSHORT)(mReal.Top + mDrawInfo.MinOffset + Pos);
        Rect.Bottom = (KEXSHORT)(Rect.Top + Len);
    } else {
        Rect.Left = (KEXSHORT)(mReal.Left + mDrawInfo.MinOffset + Pos);
        Rect.Right = (KEXSHORT)(Rect.Left + Len);
    }
    mpThumbButton->Resize(Rect);
    Invalidate();
}

// ---------------------------------------------------------------------------
// Drawing

void KexScroll::DrawTrack(KEXBOOL Vertical, const KexRect& Invalid)
{
    BeginDraw(Invalid);
    KexRect Track = mReal;
    // The track test reads mDrawInfo.Style, while the fill choice below reads mStyle.
    if (mDrawInfo.Style & SCROLL_END_BUTTONS) {
        // The ends are the buttons' squares. The bar paints them too: a
        // button leaves its corner pixels to what lies under it, and an end
        // without its button (hidden or gone) shows the bar's fill.
        KEXCOLOR Color = KexResourceManager::GetColor(mColorId[0]);
        KexBrush Brush(Color, Color, BRUSH_FILL, 0);
        Rectangle(EndSquare(mReal, Vertical, TRUE), Brush);
        Rectangle(EndSquare(mReal, Vertical, FALSE), Brush);
        if (Vertical) {
            Track.Top = (KEXSHORT)(Track.Top + mDrawInfo.MinOffset);
            Track.Bottom = (KEXSHORT)(Track.Bottom - mDrawInfo.MaxOffset);
        } else {
            Track.Left = (KEXSHORT)(Track.Left + mDrawInfo.MinOffset);
            Track.Right = (KEXSHORT)(Track.Right - mDrawInfo.MaxOffset);
        }
    } else {
        // Without end buttons, optional end bitmaps are drawn at each end and the track shrinks by
        // their length.
        KEXSHORT w = 0;
        KEXSHORT h = 0;
        if (mDrawInfo.BitmapIds[PBMI_SCROLL_UP]) {
            KexResourceManager::GetBitmapWidthHeight(mDrawInfo.BitmapIds[PBMI_SCROLL_UP], w, h);
            Bitmap(KexPoint(mReal.Left, mReal.Top), mDrawInfo.BitmapIds[PBMI_SCROLL_UP]);
            if (Vertical) {
                Track.Top = (KEXSHORT)(Track.Top + h);
            } else {
                Track.Left = (KEXSHORT)(Track.Left + w);
            }
        }
        if (mDrawInfo.BitmapIds[PBMI_SCROLL_DN]) {
            w = h = 0;
            KexResourceManager::GetBitmapWidthHeight(mDrawInfo.BitmapIds[PBMI_SCROLL_DN], w, h);
            if (Vertical) {
                Bitmap(KexPoint(mReal.Left, mReal.Bottom - h + 1), mDrawInfo.BitmapIds[PBMI_SCROLL_DN]);
                Track.Bottom = (KEXSHORT)(Track.Bottom - h);
            } else {
                Bitmap(KexPoint(mReal.Right - w + 1, mReal.Top), mDrawInfo.BitmapIds[PBMI_SCROLL_DN]);
                Track.Right = (KEXSHORT)(Track.Right - w);
            }
        }
    }
    const KexBitmap* pFill = mDrawInfo.BitmapIds[PBMI_SCROLL_FILL]
                                 ? KexResourceManager::GetBitmap(mDrawInfo.BitmapIds[PBMI_SCROLL_FILL])
                                 : NULL;
    // The fill bitmap is tiled with SCROLL_TILE_BACK, otherwise drawn once at the track's corner;
    // without one the track is a solid colour. The children come last so the thumb and buttons
    // cover the track.
    if (pFill) {
        if (mStyle & SCROLL_TILE_BACK) {
            BitmapFill(Track, pFill);
        } else {
            Bitmap(KexPoint(Track.Left, Track.Top), pFill);
        }
    } else {
        KEXCOLOR Color = KexResourceManager::GetColor(mColorId[0]);
        KexBrush Brush(Color, Color, BRUSH_FILL, 0);
        Rectangle(Track, Brush);
    }
    DrawChildren(Invalid);
    EndDraw();
}

// ---------------------------------------------------------------------------
// Messages

void KexScroll::ReadParentInfo(KEXBOOL Vertical)
{
    // Only a window parent (type OBJ_WINDOW or above) supplies scroll values.
    if (!mpParent || mpParent->Type() < OBJ_WINDOW) {
        return;
    }
    KexWindow* pWin = static_cast<KexWindow*>(mpParent);
    if (Vertical) {
        pWin->GetVScrollInfo(&mScrollInfo);
    } else {
        pWin->GetHScrollInfo(&mScrollInfo);
    }
    KexScrollInfo& s = mScrollInfo;
    KEXINT Old = s.Current;
    // A position past the end is pulled back and a position below Min is raised; the parent then
    // learns the new and old values. For example, with Min 0, Max 49 and Visible 10, a Current of
    // 45 becomes 40. A Current equal to Min is left alone.
    if (s.Current != s.Min && s.Max < s.Current + s.Visible - 1) {
        s.Current = s.Max - s.Visible + 1;
        if (s.Current < s.Min) {
            s.Current = s.Min;
        }
    } else if (s.Current < s.Min) {
        s.Current = s.Min;
    } else {
        return;
    }
    KexMessage Scroll(mpParent, Vertical ? PM_VSCROLL : PM_HSCROLL);
    Scroll.pSource = this;
    Scroll.Param = mId;
    Scroll.ExtParams[0] = s.Current;
    Scroll.ExtParams[1] = Old;
    mpParent->Message(Scroll);
}

KEXBOOL KexScroll::Notify(KEXBOOL Vertical, KEXINT Previous)
{
    if (!mpParent) {
        return TRUE;
    }
    KexMessage Report(mpParent, Vertical ? PM_VSCROLL : PM_HSCROLL);
    if (!StatusIs(STAT_NONCLIENT)) {
        if (!mId) {
            return TRUE;
        }
        Report.Type = KexSignalType(mId, PSF_SCROLL_CHANGE);
    }
    Report.pSource = this;
    Report.Param = mId;
    Report.ExtParams[0] = mScrollInfo.Current;
    Report.ExtParams[1] = Previous;
    KexWeak<KexScroll> Self(this);
    mpParent->Message(Report);
    return Self != NULL;
}

void KexScroll::Step(KEXBOOL Vertical, KEXINT Delta)
{
    KEXINT Old = mScrollInfo.Current;
    mScrollInfo.Current += Delta;
    CheckScrollLimits();
    // Nothing is reported or redrawn when clamping leaves the position where it was.
    if (mScrollInfo.Current != Old && Notify(Vertical, Old)) {
        SetThumbButtonPos();
        Invalidate();
    }
}

KEXINT KexScroll::BarMessage(KEXBOOL Vertical, const KexMessage& Mesg)
{
    KexScrollInfo& s = mScrollInfo;
    switch (Mesg.Type) {
    case PM_SHOW:
    case PM_PARENTSIZED:
        KexScroll::Message(Mesg);
        // A non-client bar rereads its parent's values and then stands just outside the parent's
        // client area, to the right or below, keeping its thickness. A client area ending at x 199
        // with a 16-pixel bar gives 200 to 215.
        if (StatusIs(STAT_NONCLIENT)) {
            if (!mpParent) {
                return 0;
            }
            KexWeak<KexScroll> Self(this);
            ReadParentScrollInfo();  // may tell the parent, which may delete the bar
            if (!Self || !mpParent) {
                return 0;
            }
            KexMessage Size(this, PM_SIZE);
            Size.pSource = this;
            Size.Rect = mpParent->GetClient();
            if (Vertical) {
                Size.Rect.Left = (KEXSHORT)(Size.Rect.Right + 1);
                Size.Rect.Right = (KEXSHORT)(Size.Rect.Left + mReal.Width() - 1);
            } else {
                Size.Rect.Top = (KEXSHORT)(Size.Rect.Bottom + 1);
                Size.Rect.Bottom = (KEXSHORT)(Size.Rect.Top + mReal.Height() - 1);
            }
            Message(Size);
        } else {
            SetThumbButtonPos();
        }
        return 0;
    // A press before or after the thumb pages by Visible toward it. The parent is told even when
    // the position did not change.
    case PM_LBUTTONDOWN: {
        KEXINT Old = s.Current;
        if (mpThumbButton) {
            const KexRect& Thumb = mpThumbButton->GetReal();
            KEXINT At = Vertical ? Mesg.Point.y : Mesg.Point.x;
            KEXINT Start = Vertical ? Thumb.Top : Thumb.Left;
            KEXINT End = Vertical ? Thumb.Bottom : Thumb.Right;
            if (At < Start) {
                s.Current -= s.Visible;
            } else if (At > End) {
                s.Current += s.Visible;
            }
        }
        CheckScrollLimits();
        if (Notify(Vertical, Old)) {
            SetThumbButtonPos();
            Invalidate();
        }
        return 0;
    }
    case PM_VSCROLL:
    case PM_HSCROLL: {
        // A message of the other direction is ignored.
        if ((Mesg.Type == PM_VSCROLL) != (Vertical != 0)) {
            return 0;
        }
        // Maps a thumb edge position back to a scroll value, the inverse of PlaceThumb, with
        // ExtParams[1] taken off the track length. With Min 0, Max 99, Visible 20, the edge 67
        // past the offset, Avail 167 and ExtParams[1] 33: 80*67/134 = 40. The thumb is not moved
        // here.
        KEXINT Origin = Vertical ? mReal.Top : mReal.Left;
        KEXINT Pos = (s.Max - s.Min - s.Visible + 1) *
                     (Mesg.ExtParams[0] - Origin - mDrawInfo.MinOffset);
        KEXINT Divisor = Avail(Vertical) - Mesg.ExtParams[1];
        if (Divisor != 0) {
            Pos /= Divisor;
        }
        KEXINT New = s.Min + Pos;
        if (New != s.Current) {
            KEXINT Old = s.Current;
            s.Current = New;
            CheckScrollLimits();
            if (s.Current != Old) {
                Notify(Vertical, Old);
            }
        }
        return 0;
    }
    default:
        break;
    }
    // The end buttons' click signals step by one Step: backward for the up button, forward for the
    // down button.
    if (Mesg.Type == KexSignalType(IDB_UPBUTTON, PSF_CLICKED)) {
        Step(Vertical, -s.Step);
        return 0;
    }
    if (Mesg.Type == KexSignalType(IDB_DOWNBUTTON, PSF_CLICKED)) {
        Step(Vertical, s.Step);
        return 0;
    }
    KexThing::Message(Mesg);
    return 0;
}

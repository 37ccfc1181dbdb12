// KexWindow: the container every screen is built from: a frame, a client
// area filled with a colour or a wallpaper, moving and resizing by the
// border, maximise, minimise to an icon and restore, and a modal loop.
#ifndef KEX_WIDGETS_KEXWINDOW_H
#define KEX_WIDGETS_KEXWINDOW_H

#include "widgets/KexIcon.h"
#include "widgets/KexScroll.h"
#include "widgets/KexTextThing.h"

struct KexTransControl;

// Scroll mode bits.
const KEXUBYTE WSM_AUTOVSCROLL = 0x02;
const KEXUBYTE WSM_AUTOHSCROLL = 0x08;

// Move modes (border hit codes).
const KEXUBYTE MOVE_TOP = 1;
const KEXUBYTE MOVE_BOTTOM = 2;
const KEXUBYTE MOVE_LEFT = 4;
const KEXUBYTE MOVE_RIGHT = 8;
const KEXUBYTE MOVE_WHOLE = 128;

// Ids of the standard buttons whose click closes the window they are in:
// close, and those from IDB_FIRST_CLOSING to IDB_LAST_CLOSING (the dialog's
// OK, Cancel and Apply, up to the title bar's maximise button).
const KEXUSHORT IDB_CLOSE = 1000;
const KEXUSHORT IDB_FIRST_CLOSING = 1002;
const KEXUSHORT IDB_LAST_CLOSING = 1008;

class KexWindow : public KexTextThing {
public:
    KexWindow(const KexRect& Rect, KEXULONG Style = FRAME_NONE);
    explicit KexWindow(KEXULONG Style = FRAME_NONE);
    ~KexWindow() override;

    void   Add(KexThing* Who, KEXBOOL Redraw = TRUE) override;
    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;
    void   Resize(const KexRect& NewSize) override;
    // An automatic bar taken away gives its room back to the client area.
    KexThing* Remove(KexThing* What) override;
    // A move of the parent moves the window's own blend surface with it.
    void   ParentShift(KEXINT dx, KEXINT dy) override;

    // Virtual slots added, in this order.
    virtual void       AddIcon(KexIcon* pIcon);
    virtual void       BeginEnterTransition();
    virtual void       BeginExitTransition();
    virtual KexScroll* CreateHScroll();
    virtual KexScroll* CreateVScroll();
    virtual void       DrawFrame(KEXBOOL Fill);
    virtual KEXINT     Execute(KEXBOOL AutoAdd = TRUE);
    virtual void       GetHScrollInfo(KexScrollInfo* Put);
    virtual KEXUINT    GetIcon() { return mIcon; }
    virtual KEXUINT    GetScrollMode() { return mScrollMode; }
    virtual void       GetVScrollInfo(KexScrollInfo* Put);
    virtual void       InitClient();
    virtual void       SetIcon(KEXUINT IconId) { mIcon = IconId; }
    virtual void       SetScrollMode(KEXUINT Mode) { mScrollMode = (KEXUBYTE)Mode; }
    virtual void       SetWallpaper(KEXINT Wallpaper, KEXUBYTE Tile);
    virtual void       SetWallpaper(KexBitmap* pWallpaper, KEXUBYTE Tile);
    virtual KEXUBYTE   BorderContains(KexPoint Point);
    virtual void       DoTransition();
    virtual void       EnterTransitionComplete();
    virtual void       ExitTransitionComplete();
    virtual void       MoveClientObjects(KEXINT xShift, KEXINT yShift, KEXBOOL Redraw);

    KEXBOOL  CheckAutoScroll();
    void     CheckMove(const KexMessage& InMesg);
    void     CheckResizeRect(KexRect& NewSize);
    // The corner between the two bars, inside Invalid.
    void     FillScrollCorner(const KexRect& Invalid);
    KEXBOOL  IsModal() const { return mModal != 0; }
    KEXBOOL  IsMaximized() const { return mMaximized != 0; }
    KEXUBYTE BlendMode() const { return mBlendMode; }
    KEXUBYTE MoveMode() const { return mMoveMode; }
    KexScroll* VScroll() const;
    KexScroll* HScroll() const;
    // The icon that stands for the window while it is minimised, or NULL.
    KexIcon*   Icon() const;

    // Blending and transitions (widgets/KexWindowTransitions.cpp).
    KEXBOOL  SetBlendMode(KEXUBYTE Mode, KEXUBYTE Ratio);
    void     SetBlendRatio(KEXUBYTE Ratio);
    KEXUBYTE BlendRatio() const { return mBlendRatio; }
    KEXINT   BlendSurface() const { return mBlendSurface; }
    // Attaches (or updates) the transition record; State stays NONE.
    void     SetTransitionMode(KEXUBYTE EnterMode, KEXUBYTE ExitMode, KEXUBYTE Steps,
                               KEXUBYTE Timer, KEXUBYTE BeginAlpha, KEXUBYTE EndAlpha,
                               KEXBOOL DestroyOnExit, KEXINT HardSurface);
    KexTransControl* TransControl() const { return mpTransControl; }

protected:
    void SurfaceChange();
    // Whether the client area shows nothing but the window and what it
    // scrolls, so that its pixels may be moved on the screen.
    KEXBOOL ClientShowsOnlyItself();

    KexPoint         mStartMove;
    KexPoint         mMovePoint;
    KexRect          mRestore;
    KexWeak<KexScroll> mpVScroll;
    KexWeak<KexScroll> mpHScroll;
    // The room the bars take at the client area's right and bottom, as they
    // were when they came: the client area and the corner between the bars
    // follow it, not a bar that was later moved or sized by its owner.
    KEXSHORT         mVBarRoom = 0;
    KEXSHORT         mHBarRoom = 0;
    KexTransControl* mpTransControl;
    KexBitmap*       mpWallpaper;
    KEXUINT          mWallpaper;
    KEXUINT          mIcon;
    KEXINT           mBlendSurface;
    KEXUBYTE         mBlendMode;
    KEXUBYTE         mBlendRatio;
    KEXUBYTE         mModal;
    KEXUBYTE         mMaximized;
    KEXUBYTE         mMoveFrame;
    KEXUBYTE         mTileFill;
    KEXUBYTE         mScrollMode;
    KEXUBYTE         mMoveMode;
    KEXUBYTE         mShowPointer;

private:
    // Rectangle last requested by a move or resize step; the base of the
    // next step, so that steps folded in the queue are not lost.
    KexRect          mMoveRect;
    // How far the client children have been scrolled from where they were
    // placed (positive: moved left or up); the start of the content's extent.
    KexPoint         mScrolled;
    // mBlendSurface was lent by the transition record's HardSurface: the
    // window lets it go but never destroys it.
    KEXBOOL          mBlendLent;
    // The icon of the minimised window; it goes when the window goes.
    KexWeak<KexIcon> mpIcon;

    void WindowInit();
    // Tiles the wallpaper over the client area, in step with the scrolled
    // content, or centres it.
    void DrawWallpaper(const KexBitmap* pPaper, const KexRect& Invalid);
    // Destroys the window's own blend surface or lets a lent one go.
    void ReleaseBlendSurface();
    // Blends from Alpha through the supplied surface or one of the window's own.
    void BlendFrom(KEXUBYTE Alpha);
    // Ends a running transition without its completion hook, leaving the
    // window where it belongs (a hidden window does not move or fade).
    void StopTransition();
    // Puts the window's own blend surface onto the window again; without
    // memory for it the window leaves blending and draws into its parent's.
    void PlaceBlendSurface();
    void StartMove(KEXUBYTE Mode, KexPoint Point);
    KEXBOOL DispatchModal(KexMessage& Mesg, KEXBOOL InGuiTask, KEXINT* pResult);
    // The handlers of Message, one a concern.
    KEXINT OnShow(const KexMessage& Mesg);
    KEXINT OnHide(const KexMessage& Mesg);
    KEXINT OnPointerMove(const KexMessage& Mesg);
    KEXINT OnButtonDown(const KexMessage& Mesg);
    KEXINT OnCurrent(const KexMessage& Mesg);
    void Maximize();
    void Minimize();
    void Restore();
};

#endif  // KEX_WIDGETS_KEXWINDOW_H

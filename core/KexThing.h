// KexThing: the node of the object tree and base class of every screen
// object. A parent owns its children; the first child is the front-most.
#ifndef KEX_CORE_KEXTHING_H
#define KEX_CORE_KEXTHING_H

#include "core/KexTypes.h"
#include "core/KexWeak.h"

class KexScreen;
class KexPresentationManager;
class KexMessageQueue;
class KexTimerManager;
class KexInputDevice;
struct KexBrush;
struct KexBitmap;
struct KexFont;
struct Viewport;

// Each thing sits in its parent's child list through mpNext and mpPrev, starts its own child list
// at mpFirst and points back up through mpParent; the Parent, First, Next and Prev accessors only
// read these links.
class KexThing {
public:
    KexThing(const KexRect& Rect, KEXUSHORT Id = 0, KEXULONG Style = 0);
    KexThing(KEXUSHORT Id, KEXULONG Style);
    virtual ~KexThing();

    // Virtual slots, in this order.
    virtual void      Add(KexThing* What, KEXBOOL Draw = TRUE);
    // Sets the bits of Mask in the status word and leaves the others; RemoveStatus clears just
    // those bits, so several flags can change in one call.
    virtual void      AddStatus(KEXULONG Mask) { mStatus |= Mask; }
    virtual void      AddStyle(KEXULONG Mask) { mStyle |= Mask; }
    virtual void      AddToEnd(KexThing* What, KEXBOOL Draw = TRUE);
    virtual void      Center(KexThing* What);
    virtual void      CenterOf(KexThing* What);
    // Tests the point against mClip, not mReal or mClient, so a point in the part of the thing cut
    // off by its clip rectangle is not contained.
    virtual KEXBOOL   Contains(const KexPoint& Point) { return mClip.Contains(Point); }
    virtual void      Draw(const KexRect& Invalid);
    virtual void      DrawChildren(const KexRect& Invalid);
    virtual KexThing* Find(KEXUSHORT Id, KEXBOOL Recursive = TRUE);
    virtual KEXUINT   GetColor(KEXUBYTE Index);
    virtual KEXULONG  GetStyle() { return mStyle; }
    virtual void      KillFocus(KexThing* Start);
    virtual KEXINT    Message(const KexMessage& Mesg);
    virtual void      MoveFocusToFirstClientChild();
    virtual void      MoveToFront(KexThing* What);
    virtual void      ParentShift(KEXINT dx, KEXINT dy);
    virtual KexThing* Remove(KexThing* What);
    virtual void      RemoveStatus(KEXULONG Mask) { mStatus &= ~Mask; }
    virtual void      RemoveStyle(KEXULONG Mask) { mStyle &= ~Mask; }
    virtual void      Resize(const KexRect& NewSize);
    virtual void      SendSignal(KEXUBYTE Signal);
    virtual void      SetColor(KEXUBYTE Index, KEXUINT ColorId);
    // Replaces the whole style word, unlike AddStyle and RemoveStyle, which touch only the bits in
    // their mask.
    virtual void      SetStyle(KEXULONG Style) { mStyle = Style; }

    // Tree and state.
    void      Destroy(KexThing* What);
    KEXBOOL   Show(KexThing* What);
    void      Hide(KexThing* What);
    KexThing* Parent() const { return mpParent; }
    KexThing* First() const { return mpFirst; }
    KexThing* Next() const { return mpNext; }
    KexThing* Prev() const { return mpPrev; }
    KEXBOOL   IsDescendentOf(const KexThing* pParent) const;
    void      UpdateChildClipping();
    void      InitClient();
    static KEXLONG Distance(KexPoint p1, KexPoint p2);

    // TRUE when any bit of Mask is set, not all of them: with status 0x1, StatusIs(0x3) is TRUE,
    // so test one flag at a time to require each.
    KEXBOOL   StatusIs(KEXULONG Mask) const { return (mStatus & Mask) != 0; }
    KEXULONG  GetStatus() const { return mStatus; }
    KEXUSHORT Type() const { return mType; }
    // Setter overload of Type; the getter above shares the name and differs only in taking the
    // value.
    void      Type(KEXUSHORT Type) { mType = Type; }
    KEXUSHORT GetId() const { return mId; }
    void      SetId(KEXUSHORT Id) { mId = Id; }
    KEXUSHORT GetSignals() const { return mSignalMask; }
    void      SetSignals(KEXUSHORT Mask) { mSignalMask = Mask; }
    // These return references into the object, so a holder sees later changes to the rectangle and
    // must not keep them past the thing's deletion.
    const KexRect& GetReal() const { return mReal; }
    const KexRect& GetClient() const { return mClient; }
    const KexRect& GetClip() const { return mClip; }
    KEXINT    GetSurface() const { return mSurface; }
    void      SetSurface(KEXINT Surface) { mSurface = Surface; }
    Viewport* ViewportList() const { return mpViewportList; }

    // Messages and signals.
    void    MessageChildren(const KexMessage& Mesg);
    KEXBOOL CheckSendSignal(KEXUBYTE Signal);
    void    CapturePointer();
    void    ReleasePointer();
    void    SetTimer(KEXUSHORT Id, KEXLONG Count, KEXLONG Reset);
    void    KillTimer(KEXUSHORT Id);

    // Invalidation.
    void Invalidate(const KexRect& Rect);
    // Invalidates the whole real rectangle through the overload above.
    void Invalidate() { Invalidate(mReal); }

    // Drawing forwarders to the screen.
    KEXINT    BeginDraw(const KexRect& Invalid);
    KEXINT    BeginDraw(const KexRect& Invalid, KEXINT Surface);
    void      EndDraw();
    void      Line(KEXINT x1, KEXINT y1, KEXINT x2, KEXINT y2, KexBrush& Brush);
    void      Rectangle(const KexRect& Rect, KexBrush& Brush);
    void      Bitmap(KexPoint Where, const KexBitmap* pMap);
    void      Bitmap(KexPoint Where, KEXUINT BitmapId);
    void      BitmapFill(KexRect& Rect, const KexBitmap* pMap);
    void      DrawText(KexPoint Where, const KEXCHAR* Text, KexBrush& Brush,
                       const KexFont* pFont, KEXINT Count = -1);
    KEXSHORT  TextWidth(const KEXCHAR* Text, const KexFont* pFont);
    KEXSHORT  TextHeight(const KexFont* pFont);
    KEXBOOL   RectMove(KexRect MoveRect, KexRect ClipTo, KEXINT dx, KEXINT dy);
    void      SetPointerType(KEXUINT) {}

    // Process-wide services.
    static KexScreen* Screen() { return mpScreen; }
    static KexPresentationManager* Presentation() { return mpPresentation; }
    static KexMessageQueue* MessageQueue() { return mpMessageQueue; }
    static KexTimerManager* TimerManager() { return mpTimerManager; }
    static KexInputDevice* TouchDevice() { return mpTouchDevice; }
    // Each setter stores into a static member shared by every thing and returns the stored
    // pointer, so setting and testing fit in one expression; SetTouchDevice returns nothing.
    static KexScreen* SetScreenPtr(KexScreen* p) { return mpScreen = p; }
    static KexPresentationManager* SetPresentationManagerPtr(KexPresentationManager* p)
    {
        return mpPresentation = p;
    }
    static KexMessageQueue* SetMessageQueuePtr(KexMessageQueue* p) { return mpMessageQueue = p; }
    static KexTimerManager* SetTimerManager(KexTimerManager* p) { return mpTimerManager = p; }
    static void SetTouchDevice(KexInputDevice* p) { mpTouchDevice = p; }

protected:
    KEXINT    mSurface;
    KexRect   mReal;
    KexRect   mClient;
    KexRect   mClip;
    // Four entries, so only color indices 0 to 3 fit this array.
    KEXUINT   mColorId[4];
    KexThing* mpFirst;
    KexThing* mpNext;
    KexThing* mpParent;
    KexThing* mpPrev;
    Viewport* mpViewportList;
    // Style and status are kept in separate words, so a mask passed to AddStatus or RemoveStatus
    // never changes the style, and the reverse.
    KEXULONG  mStyle;
    KEXULONG  mStatus;
    KEXUSHORT mId;
    KEXUSHORT mSignalMask;
    KEXUSHORT mType;

    // One pointer per service for the whole process, read by the static getters above and written
    // by the static setters.
    static KexScreen*              mpScreen;
    static KexPresentationManager* mpPresentation;
    static KexMessageQueue*        mpMessageQueue;
    static KexTimerManager*        mpTimerManager;
    static KexInputDevice*         mpTouchDevice;

    // Clears every weak reference to this thing. Deletion does it before
    // any destructor runs, except for a plain delete, where it happens in
    // ~KexThing; a destructor that may reach other things calls it first.
    void ClearWeakRefs();

private:
    KEXBOOL PostToPresentation(KEXUSHORT Type, KexThing* pSource);
    void LinkAfter(KexThing* pAfter, KexThing* What);
    void DeleteLater();
    void DeleteNow(KexThing* What);
    void Forget();
    void ClearWeakRefsBelow();

    // Set once the deletion of this thing has been handed to the GUI task's
    // loop, so that repeated requests still delete it only once.
    KEXBOOL mDestroyPending;
    // Link of the presentation manager's list of deferred deletions.
    KexThing* mpNextDeferred;
    // The weak references to this thing (KexWeak), cleared on deletion.
    KexWeakLink* mpWeakRefs;

    // Friendship lets these classes use the private members below, such as mpNextDeferred and
    // mpWeakRefs.
    friend class KexPresentationManager;
    friend class KexWeakLink;

    // Private copy constructor and assignment keep code outside the class and its friends from
    // copying a thing, whose copy would share the original's parent, sibling and child links.
    KexThing(const KexThing&);
    KexThing& operator=(const KexThing&);
};

#endif  // KEX_CORE_KEXTHING_H

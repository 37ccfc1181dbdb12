// KexSlider: a value chosen along a track by the pen. Horizontal (the least
// value on the left) or vertical (the least value at the bottom), a range
// with a step, optional tick marks; the thumb follows a drag and jumps to a
// tap on the track. Every change made by the pen is sent to the parent as
// the signal PSF_SLIDER_CHANGE, carrying the new value and the one before.
#ifndef KEX_WIDGETS_KEXSLIDER_H
#define KEX_WIDGETS_KEXSLIDER_H

#include "core/KexThing.h"
#include "core/KexWeak.h"

class KexButton;

// Object type of a slider.
const KEXUSHORT OBJ_SLIDER = 14;

// Style bit: the track runs from bottom to top.
const KEXULONG SLIDER_VERTICAL = 0x100;

// Length of the thumb along the track, and the depth of the tick marks'
// band beside it, in pixels.
const KEXINT KEX_SLIDER_THUMB = 13;
const KEXINT KEX_SLIDER_TICKS = 7;

class KexSlider : public KexThing {
public:
    // A slider over Min..Max in steps of Step (values Min, Min + Step, ...,
    // up to Max), at Min. STYLE_ENABLED lets the pen move it.
    KexSlider(const KexRect& Rect, KEXUSHORT Id, KEXULONG Style, KEXINT Min = 0, KEXINT Max = 100,
              KEXINT Step = 1);
    ~KexSlider() override;

    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;
    void   Resize(const KexRect& NewSize) override;
    // The signal carries the value: ExtParams[0] new, ExtParams[1] before.
    void   SendSignal(KEXUBYTE Signal) override;

    // A new range; Max below Min is taken as Min, a step below 1 as 1. The
    // value is brought onto the new range's steps.
    void   SetRange(KEXINT Min, KEXINT Max, KEXINT Step);
    // Sets the value (brought onto a step of the range) and redraws; sends
    // no signal: the program knows what it set.
    void   SetValue(KEXINT Value);
    KEXINT GetValue() const { return mValue; }
    KEXINT GetMin() const { return mMin; }
    KEXINT GetMax() const { return mMax; }
    KEXINT GetStep() const { return mStep; }
    // Tick marks every Every values from Min (0: none), beside the track.
    void   SetTicks(KEXINT Every);
    KEXINT GetTicks() const { return mTicks; }
    void   Enable();
    void   Disable();

    // The value a point of the track stands for (on a step of the range),
    // and the point along the track (x, or y when vertical) of a value.
    KEXINT ValueAt(KEXINT Pos) const;
    KEXINT PosOf(KEXINT Value) const;
    // The thumb's rectangle now.
    KexRect ThumbRect() const;
    KEXBOOL Dragging() const { return mDragging; }

private:
    KEXBOOL Vertical() const { return (mStyle & SLIDER_VERTICAL) != 0; }
    // The nearest step of the range to Value, inside the range.
    KEXINT  Snap(KEXINT Value) const;
    // The band the thumb and the track take (the control less the ticks).
    KexRect Band() const;
    void    PlaceThumb();
    // Sets the value from the pen; signals when it changed.
    void    MoveTo(KEXINT Pos);
    void    EndDrag();
    KEXINT  Along(const KexPoint& Point) const { return Vertical() ? Point.y : Point.x; }

    // A child: the face of the thumb. Like any child it may be destroyed by
    // others; the slider then goes on without a face.
    KexWeak<KexButton> mpThumb;
    KEXINT     mMin;
    KEXINT     mMax;
    KEXINT     mStep;
    KEXINT     mValue;
    KEXINT     mPrevious;  // the value before the last change, for the signal
    KEXINT     mTicks;
    KEXINT     mGrab;      // where on the thumb the pen holds it
    KEXBOOL    mDragging;
};

#endif  // KEX_WIDGETS_KEXSLIDER_H

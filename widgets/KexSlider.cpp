// KexSlider: range and steps, the track's geometry, the pen, and drawing.
#include "widgets/KexSlider.h"
#include "resources/KexResourceManager.h"
#include "rtos/KexRtos.h"
#include "screendrv/KexScreen.h"
#include "widgets/KexButton.h"

namespace {

// Half the thumb: how far the ends of the track stay from the control's.
const KEXINT HALF_THUMB = KEX_SLIDER_THUMB / 2;
// Thickness of the groove the thumb runs in.
const KEXINT GROOVE = 4;

// The thumb's face is a button's, in the slider colours of the system.
const struct {
    KEXUBYTE Index;
    KEXUINT  ColorId;
} ThumbColors[] = {
    {12, CID_SLIDEBTN_GRAD1}, {13, CID_SLIDEBTN_GRAD1_PSH}, {14, CID_SLIDEBTN_GRAD1_FOC},
    {16, CID_SLIDEBTN_GRAD2}, {17, CID_SLIDEBTN_GRAD2_PSH}, {18, CID_SLIDEBTN_GRAD2_FOC},
};

}  // namespace

KexSlider::KexSlider(const KexRect& Rect, KEXUSHORT Id, KEXULONG Style, KEXINT Min, KEXINT Max,
                     KEXINT Step)
    : KexThing(Rect, Id, Style), mMin(0), mMax(0), mStep(1), mValue(0),
      mPrevious(0), mTicks(0), mGrab(0), mDragging(FALSE)
{
    mType = OBJ_SLIDER;
    mColorId[0] = CID_WIDGET_FILL;     // behind the track
    mColorId[1] = CID_HIGH_TEXT_BACK;  // the track up to the value
    mColorId[2] = CID_CLIENT;          // the track beyond it
    mColorId[3] = CID_NORMAL_TEXT;     // tick marks
    mSignalMask = (KEXUSHORT)(1u << PSF_SLIDER_CHANGE);
    mClient = mReal;

    // The thumb is a plain button stripped of pointer, focus and input status. The slider sets its
    // pressed and focused styles and its place itself.
    KexButton* pThumb = new KexButton();
    pThumb->RemoveStatus(STAT_ACCEPTS_POINTER | STAT_ACCEPTS_FOCUS | STAT_INPUT_TARGET |
                         STAT_SIZEABLE | STAT_MOVEABLE);
    // Each entry gives one of the thumb button's colour slots a system slider colour.
    for (const auto& c : ThumbColors) {
        pThumb->SetColor(c.Index, c.ColorId);
    }
    mpThumb = pThumb;
    Add(pThumb, TRUE);
    // Enable or Disable brings the slider's status and the thumb's style in line with the
    // STYLE_ENABLED bit.
    if (Style & STYLE_ENABLED) {
        Enable();
    } else {
        Disable();
    }
    SetRange(Min, Max, Step);
    // SetRange snapped the initial zero into the range. Setting both fields here starts the slider
    // at Min with no stale "before" value.
    mValue = mPrevious = mMin;
    PlaceThumb();
}

KexSlider::~KexSlider() {}

// ---------------------------------------------------------------------------
// Range and geometry

void KexSlider::SetRange(KEXINT Min, KEXINT Max, KEXINT Step)
{
    // Example: Min 10, Max 5, Step 0 becomes the range 10..10 with step 1.
    mMin = Min;
    mMax = Max < Min ? Min : Max;
    mStep = Step < 1 ? 1 : Step;
    SetValue(mValue);
    PlaceThumb();
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

KEXINT KexSlider::Snap(KEXINT Value) const
{
    // The arithmetic is done in 64 bits so Value minus Min cannot overflow. Example: range 0..10,
    // step 4. Value 6 gives (12+4)/8 = 2 steps, so 8. Value 2 is a half step and goes up to 4.
    // Value 10 gives 12, which is past Max, so it drops to 8.
    if (Value <= mMin) {
        return mMin;
    }
    if (Value > mMax) {
        Value = mMax;
    }
    // Nearest step, halves up; the last step may lie below Max.
    int64_t Steps = ((int64_t)Value - mMin) * 2 + mStep;
    int64_t Snapped = (int64_t)mMin + Steps / (2 * (int64_t)mStep) * mStep;
    if (Snapped > mMax) {
        Snapped -= mStep;
    }
    return (KEXINT)Snapped;
}

void KexSlider::SetValue(KEXINT Value)
{
    KEXINT New = Snap(Value);
    // An unchanged snapped value leaves mPrevious alone and draws nothing.
    if (New == mValue) {
        return;
    }
    mPrevious = mValue;
    mValue = New;
    PlaceThumb();
    if (StatusIs(STAT_VISIBLE)) {
        // Only the band is redrawn; the tick marks do not depend on the value.
        Invalidate(Band());
    }
}

void KexSlider::SetTicks(KEXINT Every)
{
    // A negative Every means no ticks. The thumb is placed again because the band, and so the
    // thumb, changes size with the ticks.
    mTicks = Every < 0 ? 0 : Every;
    PlaceThumb();
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

KexRect KexSlider::Band() const
{
    // The ticks take KEX_SLIDER_TICKS pixels from the right side (vertical) or the bottom side
    // (horizontal).
    KexRect Rect = mReal;
    if (mTicks) {
        if (Vertical()) {
            Rect.Right = (KEXSHORT)(Rect.Right - KEX_SLIDER_TICKS);
        } else {
            Rect.Bottom = (KEXSHORT)(Rect.Bottom - KEX_SLIDER_TICKS);
        }
    }
    return Rect;
}

KEXINT KexSlider::PosOf(KEXINT Value) const
{
    // The least value sits at the left end (at the bottom end when vertical).
    KEXINT Lo = Vertical() ? mReal.Bottom - HALF_THUMB : mReal.Left + HALF_THUMB;
    // The track runs HALF_THUMB (6) pixels in from each end. Example: Left 0 and width 113 give Lo
    // 6 and Length 100. For range 0..1000, value 333 maps to (66600+1000)/2000 = 33, so position
    // 39, rounded to nearest.
    KEXINT Length = (Vertical() ? mReal.Height() : mReal.Width()) - 1 - 2 * HALF_THUMB;
    int64_t Span = (int64_t)mMax - mMin;
    // A track with no length, or a range with one value, puts every value at Lo.
    if (Length <= 0 || Span <= 0) {
        return Lo;
    }
    Value = Value < mMin ? mMin : (Value > mMax ? mMax : Value);
    int64_t Offset = (((int64_t)Value - mMin) * Length * 2 + Span) / (2 * Span);
    return Vertical() ? Lo - (KEXINT)Offset : Lo + (KEXINT)Offset;
}

KEXINT KexSlider::ValueAt(KEXINT Pos) const
{
    KEXINT Lo = Vertical() ? mReal.Bottom - HALF_THUMB : mReal.Left + HALF_THUMB;
    KEXINT Length = (Vertical() ? mReal.Height() : mReal.Width()) - 1 - 2 * HALF_THUMB;
    if (Length <= 0) {
        return mMin;
    }
    // This is the inverse of PosOf, with the position first clamped onto the track. Example from
    // PosOf's numbers: position 39 gives Along 33, then (66000+100)/200 = 330, not 333. Rounding
    // both ways means a value need not survive the round trip.
    int64_t Along = Vertical() ? Lo - Pos : Pos - Lo;
    if (Along < 0) {
        Along = 0;
    }
    if (Along > Length) {
        Along = Length;
    }
    int64_t Span = (int64_t)mMax - mMin;
    return Snap((KEXINT)(mMin + (Along * Span * 2 + Length) / (2 * Length)));
}

KexRect KexSlider::ThumbRect() const
{
    // The thumb spans the band across the track and is 13 pixels long (At-6..At+6) along it.
    KexRect Rect = Band();
    KEXINT At = PosOf(mValue);
    if (Vertical()) {
        Rect.Top = (KEXSHORT)(At - HALF_THUMB);
        Rect.Bottom = (KEXSHORT)(At + HALF_THUMB);
    } else {
        Rect.Left = (KEXSHORT)(At - HALF_THUMB);
        Rect.Right = (KEXSHORT)(At + HALF_THUMB);
    }
    return Rect;
}

void KexSlider::PlaceThumb()
{
    KexButton* pThumb = mpThumb;
    if (!pThumb) {
        return;
    }
    const KexRect Rect = ThumbRect();
    // The thumb is resized only when its place actually changes.
    if (Rect != pThumb->GetReal()) {
        pThumb->Resize(Rect);
    }
}

void KexSlider::Resize(const KexRect& NewSize)
{
    KexThing::Resize(NewSize);
    mClient = mReal;
    PlaceThumb();
}

void KexSlider::Enable()
{
    AddStyle(STYLE_ENABLED);
    AddStatus(STAT_INPUT_TARGET | STAT_ACCEPTS_POINTER);
    if (mpThumb) {
        mpThumb->AddStyle(STYLE_ENABLED);
    }
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

void KexSlider::Disable()
{
    // An active drag is ended first, so the capture is released and the thumb no longer looks
    // pressed.
    if (mDragging) {
        EndDrag();
    }
    RemoveStyle(STYLE_ENABLED);
    RemoveStatus(STAT_INPUT_TARGET | STAT_ACCEPTS_POINTER);
    if (mpThumb) {
        mpThumb->RemoveStyle(STYLE_ENABLED);
    }
    if (StatusIs(STAT_VISIBLE)) {
        Invalidate();
    }
}

// ---------------------------------------------------------------------------
// The pen

void KexSlider::SendSignal(KEXUBYTE Signal)
{
    // The signal is queued, not delivered at once. It carries the id in Param. Without a message
    // queue nothing is sent.
    KexMessage Mesg(mpParent, KexSignalType(mId, Signal));
    Mesg.pSource = this;
    Mesg.Param = mId;
    Mesg.ExtParams[0] = mValue;
    Mesg.ExtParams[1] = mPrevious;
    if (MessageQueue()) {
        MessageQueue()->Push(&Mesg);
    }
}

void KexSlider::MoveTo(KEXINT Pos)
{
    KEXINT New = ValueAt(Pos);
    if (New == mValue) {
        return;
    }
    // SetValue moves the old value into mPrevious before CheckSendSignal, so the signal carries
    // both the new value and the one before.
    SetValue(New);
    CheckSendSignal(PSF_SLIDER_CHANGE);
}

void KexSlider::EndDrag()
{
    mDragging = FALSE;
    // The pointer is released only if it is still captured.
    if (StatusIs(STAT_POINTER_CAPTURED)) {
        ReleasePointer();
    }
    if (mpThumb) {
        mpThumb->RemoveStyle(BTN_PRESSED);
        mpThumb->Invalidate();
    }
}

KEXINT KexSlider::Message(const KexMessage& Mesg)
{
    switch (Mesg.Type) {
    case PM_LBUTTONDOWN: {
        if (!(mStyle & STYLE_ENABLED)) {
            return 0;
        }
        KEXINT At = Along(Mesg.Point);
        CapturePointer();
        mDragging = TRUE;
        if (mpThumb) {
            mpThumb->AddStyle(BTN_PRESSED);
            mpThumb->Invalidate();
        }
        // Held by the thumb, the value follows the pen from where it took
        // hold; a tap on the track brings the thumb under the pen first.
        if (ThumbRect().Contains(Mesg.Point)) {
            // mGrab keeps the pen's offset from the thumb's centre. Example: the thumb is centred
            // at 39 and pressed at 42, so mGrab is 3. The pen at 50 then asks for position 47, and
            // the thumb does not jump under the pen.
            mGrab = At - PosOf(mValue);
        } else {
            mGrab = 0;
            MoveTo(At);
        }
        return 0;
    }
    case PM_POINTER_MOVE:
        if (mDragging) {
            MoveTo(Along(Mesg.Point) - mGrab);
        }
        return 0;
    case PM_LBUTTONUP:
        if (mDragging) {
            EndDrag();
        }
        return 0;
    // Becoming current shows the focus on the thumb's face.
    case PM_CURRENT:
        if (mpThumb) {
            mpThumb->AddStyle(BTN_FOCUSED);
            mpThumb->Invalidate();
        }
        return KexThing::Message(Mesg);
    case PM_NONCURRENT:
        if (mpThumb) {
            mpThumb->RemoveStyle(BTN_FOCUSED);
            mpThumb->Invalidate();
        }
        // Losing current also ends any drag.
        if (mDragging) {
            EndDrag();
        }
        return KexThing::Message(Mesg);
    case PM_HIDE:
        // A drag cut short by the slider's disappearance ends here.
        if (mDragging) {
            EndDrag();
        }
        return KexThing::Message(Mesg);
    default:
        return KexThing::Message(Mesg);
    }
}

// ---------------------------------------------------------------------------
// Drawing

void KexSlider::Draw(const KexRect& Invalid)
{
    BeginDraw(Invalid);
    if (!(mStyle & STYLE_TRANSPARENT)) {
        KEXCOLOR Back = KexResourceManager::GetColor(mColorId[0]);
        KexBrush Fill(Back, Back, BRUSH_FILL, 0);
        Rectangle(mReal, Fill);
    }
    // The groove: sunk into the face (dark above and left, light below and
    // right), filled up to the value.
    KexRect Band = this->Band();
    KexRect Groove = Band;
    KEXINT At = PosOf(mValue);
    KexRect Done = Groove;
    KexRect Rest = Groove;
    if (Vertical()) {
        // The groove is GROOVE pixels thick, centred across the band, and runs the full track
        // between the HALF_THUMB insets. Example: band 0..20 gives columns 8..11.
        Groove.Left = (KEXSHORT)((Band.Left + Band.Right + 1) / 2 - GROOVE / 2);
        Groove.Right = (KEXSHORT)(Groove.Left + GROOVE - 1);
        Groove.Top = (KEXSHORT)(mReal.Top + HALF_THUMB);
        Groove.Bottom = (KEXSHORT)(mReal.Bottom - HALF_THUMB);
        Done = Rest = Groove;
        // The least value is at the bottom, so the filled part runs from At down to the bottom and
        // the rest lies above it.
        Done.Top = (KEXSHORT)At;
        Rest.Bottom = (KEXSHORT)(At - 1);
    } else {
        Groove.Top = (KEXSHORT)((Band.Top + Band.Bottom + 1) / 2 - GROOVE / 2);
        Groove.Bottom = (KEXSHORT)(Groove.Top + GROOVE - 1);
        Groove.Left = (KEXSHORT)(mReal.Left + HALF_THUMB);
        Groove.Right = (KEXSHORT)(mReal.Right - HALF_THUMB);
        Done = Rest = Groove;
        Done.Right = (KEXSHORT)At;
        Rest.Left = (KEXSHORT)(At + 1);
    }
    // A disabled slider fills the done part in CID_LOWLIGHT.
    KEXCOLOR DoneColor = KexResourceManager::GetColor((mStyle & STYLE_ENABLED) ? mColorId[1] : (KEXUINT)CID_LOWLIGHT);
    KEXCOLOR RestColor = KexResourceManager::GetColor(mColorId[2]);
    KexBrush DoneBrush(DoneColor, DoneColor, BRUSH_FILL, 0);
    KexBrush RestBrush(RestColor, RestColor, BRUSH_FILL, 0);
    // An empty part is skipped, for example Rest when the value is at Max.
    if (Done.Left <= Done.Right && Done.Top <= Done.Bottom) {
        Rectangle(Done, DoneBrush);
    }
    if (Rest.Left <= Rest.Right && Rest.Top <= Rest.Bottom) {
        Rectangle(Rest, RestBrush);
    }
    KexBrush Dark(KexResourceManager::GetColor(CID_LOWLIGHT), 0, 0, 1);
    KexBrush Light(KexResourceManager::GetColor(CID_HIGHLIGHT), 0, 0, 1);
    // The bevel lines lie one pixel outside the groove: dark on the top and left, light on the
    // bottom and right.
    Line(Groove.Left - 1, Groove.Top - 1, Groove.Right, Groove.Top - 1, Dark);
    Line(Groove.Left - 1, Groove.Top, Groove.Left - 1, Groove.Bottom, Dark);
    Line(Groove.Left - 1, Groove.Bottom + 1, Groove.Right + 1, Groove.Bottom + 1, Light);
    Line(Groove.Right + 1, Groove.Top - 1, Groove.Right + 1, Groove.Bottom, Light);

    // Ticks closer than two pixels would only grey the band: none then.
    KEXINT Length = (Vertical() ? mReal.Height() : mReal.Width()) - 1 - 2 * HALF_THUMB;
    // Ticks are drawn only when they fall at least 2 pixels apart, that is when Length*Every >=
    // 2*Span. Example: Length 100, range 0..1000. Every 10 gives 1000 < 2000, so no ticks; every
    // 20 gives ticks 2 pixels apart.
    if (mTicks && (int64_t)Length * mTicks >= 2 * ((int64_t)mMax - mMin)) {
        KexBrush Tick(KexResourceManager::GetColor(mColorId[3]), 0, 0, 1);
        // A 64-bit counter keeps v += mTicks from overflowing near the top of KEXINT.
        for (int64_t v = mMin; v <= mMax; v += mTicks) {
            KEXINT p = PosOf((KEXINT)v);
            if (Vertical()) {
                // Each tick runs from two pixels past the band to one pixel inside the control's
                // edge.
                Line(Band.Right + 2, p, mReal.Right - 1, p, Tick);
            } else {
                Line(p, Band.Bottom + 2, p, mReal.Bottom - 1, Tick);
            }
        }
    }
    // The base draws the children: the thumb, over the track.
    KexThing::Draw(Invalid);
    // This closes the drawing opened by BeginDraw at the start, after the base has drawn the
    // children.
    EndDraw();
}

// KexButton: the base of the touchable controls. Push, check-box and radio
// behaviour, signal-on-down and auto-repeat, and a gradient face with a
// rounded two-line border whose colours follow the state.
#ifndef KEX_WIDGETS_KEXBUTTON_H
#define KEX_WIDGETS_KEXBUTTON_H

#include "screendrv/KexGradient.h"
#include "widgets/KexTextThing.h"

const KEXINT KEX_BUTTON_COLORS = 20;

// Auto-repeat of a held button, in timer ticks (50 ms): the first repeat
// comes after about 400 ms, the next ones every 200 ms.
const KEXLONG KEX_REPEAT_DELAY = 8;
const KEXLONG KEX_REPEAT_PERIOD = 4;

class KexButton : public KexTextThing {
public:
    KexButton(const KexRect& Rect, KEXUINT StringId, KEXUSHORT Id, KEXULONG Style,
              KEXUINT FontIndex);
    KexButton();
    ~KexButton() override;

    void   Draw(const KexRect& Invalid) override;
    KEXINT Message(const KexMessage& Mesg) override;
    void   Resize(const KexRect& NewSize) override;
    void   SetColor(KEXUBYTE Index, KEXUINT ColorId) override;
    void   SetStyle(KEXULONG Style) override;

protected:
    // The face and border alone; Draw adds the children over them, and
    // the kinds of button draw their own content between the two.
    void DrawFace(const KexRect& Invalid);

public:
    // Virtual slots added, in this order.
    virtual void    DrawBorder(KEXUINT OuterId, KEXUINT InnerId);
    virtual KEXUINT GetColor(KEXUBYTE Index) override;
    virtual KexGradientStruct GetGradient() { return mGrad; }
    virtual void    HandleDownClick(KEXINT ButtonType);
    virtual void    HandleUpClick(const KexMessage& Mesg);
    virtual void    Initialize(KEXULONG Style);
    virtual KEXBOOL IsSelected() { return (mStyle & BTN_PRESSED) != 0; }
    virtual void    SetGradientStyle(KEXULONG Style) { mGrad.Style = Style; }
    virtual void    SetGradient(KexGradientStruct Grad) { mGrad = Grad; }
    virtual void    SetSelected(KEXBOOL Select);

    void     Enable();
    void     Disable();
    KEXULONG GetGradientStyle() const { return mGrad.Style; }

protected:
    void CheckSignal(KEXBOOL Selected);
    void UnselectSiblings();
    // Index of the state's colour in a group of four (normal, pressed,
    // focused, disabled).
    KEXINT StateIndex() const;
    void CancelPress();

    KEXUINT           mExtColorIDs[KEX_BUTTON_COLORS];
    KexGradientStruct mGrad;
    KEXBOOL           mKeyPressed;
};

#endif  // KEX_WIDGETS_KEXBUTTON_H

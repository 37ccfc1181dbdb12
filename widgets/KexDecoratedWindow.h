// KexDecoratedWindow: a window that makes room in its client area for bars
// on its edges (title, menu, tool and status bars) and repaints its title
// bar when it gains or loses the focus branch.
#ifndef KEX_WIDGETS_KEXDECORATEDWINDOW_H
#define KEX_WIDGETS_KEXDECORATEDWINDOW_H

#include "widgets/KexWindow.h"

class KexTitle;

class KexDecoratedWindow : public KexWindow {
public:
    explicit KexDecoratedWindow(KEXULONG Style);
    ~KexDecoratedWindow() override;

    void      Add(KexThing* What, KEXBOOL Show = TRUE) override;
    KexThing* Remove(KexThing* What) override;
    void      InitClient() override;
    KEXINT    Message(const KexMessage& Mesg) override;

    KexTitle* Title() const;

protected:
    static KEXBOOL IsBar(const KexThing* What);
    void ClientChanged();

    KexWeak<KexTitle> mpTitle;
    KexWeak<KexThing> mpMenuBar;
    KexWeak<KexThing> mpStatusBar;
    KexWeak<KexThing> mpToolBar;
};

#endif  // KEX_WIDGETS_KEXDECORATEDWINDOW_H

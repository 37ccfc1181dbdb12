// KexVScroll: the vertical direction of the scroll bar.
#include "widgets/KexVScroll.h"

// The TRUE flag makes the shared KexScroll code work on the vertical axis; every override below
// forwards TRUE to its shared helper the same way.
KexVScroll::KexVScroll(KexScrollDrawInfo* pInfo) : KexScroll(pInfo, TRUE)
{
    mType = OBJ_VSCROLL;
}

KexVScroll::~KexVScroll() {}

void KexVScroll::Draw(const KexRect& Invalid) { DrawTrack(TRUE, Invalid); }
KEXINT KexVScroll::Message(const KexMessage& Mesg) { return BarMessage(TRUE, Mesg); }
void KexVScroll::CreateButtons() { CreateButtonsFor(TRUE); }
void KexVScroll::ReadParentScrollInfo() { ReadParentInfo(TRUE); }
void KexVScroll::SetThumbButtonPos() { PlaceThumb(TRUE); }

void KexVScroll::Resize(const KexRect& NewSize)
{
    // Resizing the bar first means ResizeButtons works from the new rectangle.
    KexThing::Resize(NewSize);
    ResizeButtons(TRUE);
}

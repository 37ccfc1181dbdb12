// KexHScroll: the horizontal direction of the scroll bar.
#include "widgets/KexHScroll.h"

KexHScroll::KexHScroll(KexScrollDrawInfo* pInfo) : KexScroll(pInfo, FALSE)
{
    mType = OBJ_HSCROLL;
}

KexHScroll::~KexHScroll() {}

// Each override calls the shared KexScroll helper with FALSE, the same flag this bar gives the
// KexScroll constructor.
void KexHScroll::Draw(const KexRect& Invalid) { DrawTrack(FALSE, Invalid); }
KEXINT KexHScroll::Message(const KexMessage& Mesg) { return BarMessage(FALSE, Mesg); }
void KexHScroll::CreateButtons() { CreateButtonsFor(FALSE); }
void KexHScroll::ReadParentScrollInfo() { ReadParentInfo(FALSE); }
void KexHScroll::SetThumbButtonPos() { PlaceThumb(FALSE); }

void KexHScroll::Resize(const KexRect& NewSize)
{
    // KexThing::Resize moves the bar itself, and then its buttons are laid out again along it.
    KexThing::Resize(NewSize);
    ResizeButtons(FALSE);
}

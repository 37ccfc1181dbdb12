// One rectangle of a clip-viewport list or of the invalid list.
#ifndef KEX_CORE_KEXVIEWPORT_H
#define KEX_CORE_KEXVIEWPORT_H

#include "core/KexTypes.h"

struct Viewport {
    KexThing* pOwner;     // list owner, or the thing that asked for a redraw
    Viewport* pNext;
    KexRect   View;
    KEXBOOL   BlockHead;  // first record of an allocation block
};

// Records are allocated this many at a time.
const KEXINT KEX_VIEWPORT_BLOCK = 32;

#endif  // KEX_CORE_KEXVIEWPORT_H

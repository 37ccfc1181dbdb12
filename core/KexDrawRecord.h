// KexDrawRecord: what the GUI task redrew since a board last looked, and
// why: the areas its draw passes redrew, what made them invalid (the
// message in hand when they were invalidated), whether the top-level
// windows changed and whether a window transition stepped. The firmware
// only adds to it, a few stores per invalidation and per area drawn; a
// board that measures its frames reads it when it shows a frame and clears
// it (nothing in the firmware reads it).
#ifndef KEX_CORE_KEXDRAWRECORD_H
#define KEX_CORE_KEXDRAWRECORD_H

#include "core/KexTypes.h"

// What was in hand when an area became invalid (KexDrawRecord::Causes).
const KEXUINT DRAW_CAUSE_POINTER = 0x01;  // pointer or key input
const KEXUINT DRAW_CAUSE_TIMER   = 0x02;  // a timer's expiry (its id in Timers)
const KEXUINT DRAW_CAUSE_SIGNAL  = 0x04;  // a signal or an application's message
const KEXUINT DRAW_CAUSE_MESSAGE = 0x08;  // any other message of the library
const KEXUINT DRAW_CAUSE_OUTSIDE = 0x10;  // no message: start-up, another task

// Window transitions that stepped (KexDrawRecord::Transitions).
const KEXUBYTE DRAW_STEP_FADE  = 0x01;
const KEXUBYTE DRAW_STEP_SLIDE = 0x02;

const KEXINT KEX_DRAW_RECORD_TIMERS = 4;

struct KexDrawRecord {
    KexRect   Bounds;        // bounding rectangle of the areas redrawn; empty: none
    KEXULONG  Pixels;        // their pixels (an area redrawn twice counts twice)
    KEXUINT   Areas;         // areas the draw passes redrew
    KEXUINT   Causes;        // DRAW_CAUSE_ bits
    KEXUSHORT Timers[KEX_DRAW_RECORD_TIMERS];  // ids of the timers whose expiry invalidated
    KEXUSHORT TimerCount;
    KEXBOOL   ScreensChanged;  // a top-level window was added, brought up or removed
    KEXUBYTE  Transitions;     // DRAW_STEP_ bits: the transitions that stepped

    KexDrawRecord() { Clear(); }

    void Clear()
    {
        Bounds.Set(0, 0, -1, -1);
        Pixels = 0;
        Areas = 0;
        Causes = 0;
        TimerCount = 0;
        ScreensChanged = FALSE;
        Transitions = 0;
    }

    void NoteDrawn(const KexRect& View)
    {
        if (Areas++ == 0) {
            Bounds = View;
        } else {
            Bounds |= View;
        }
        Pixels += (KEXULONG)View.Width() * (KEXULONG)View.Height();
    }

    // Type and Param: the message being dispatched; Type 0: none.
    void NoteInvalid(KEXUSHORT Type, KEXUSHORT Param)
    {
        if (Type == 0) {
            Causes |= DRAW_CAUSE_OUTSIDE;
        } else if (Type == PM_TIMER) {
            Causes |= DRAW_CAUSE_TIMER;
            const KEXUSHORT Id = Param;
            for (KEXINT i = 0; i < TimerCount; i++) {
                if (Timers[i] == Id) {
                    return;
                }
            }
            if (TimerCount < KEX_DRAW_RECORD_TIMERS) {
                Timers[TimerCount++] = Id;
            }
        } else if ((Type >= PM_POINTER_MOVE && Type <= PM_RBUTTONUP) || Type == PM_KEY ||
                   Type == PM_KEY_RELEASE) {
            Causes |= DRAW_CAUSE_POINTER;
        } else if (Type >= FIRST_USER_MESSAGE) {
            Causes |= DRAW_CAUSE_SIGNAL;
        } else {
            Causes |= DRAW_CAUSE_MESSAGE;
        }
    }
};

#endif  // KEX_CORE_KEXDRAWRECORD_H

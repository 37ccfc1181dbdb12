// Numbers as display text: integers and fixed decimals written into 16-bit
// text for text boxes, buttons and labels. Each call writes at Out, never
// past Room characters (the terminating zero included), and returns the
// characters written without the terminator, so that calls chain:
//
//   KEXCHAR Text[32];
//   KEXINT n = KexFormatText(Text, 32, "Volume: ");
//   n += KexFormatFixed(Text + n, 32 - n, Tenths, 1);   // "Volume: 7.5"
//
// A piece that does not fit is not written at all: Out is left empty (and
// 0 returned), so a number is never shown cut short.
#ifndef KEX_CORE_KEXFORMAT_H
#define KEX_CORE_KEXFORMAT_H

#include "core/KexTypes.h"

// Value in decimal, with a minus sign when negative and at least MinDigits
// digits (zeros in front: KexFormatInt(Out, 8, 7, 2) is "07").
KEXINT KexFormatInt(KEXCHAR* Out, KEXINT Room, KEXLONG Value, KEXINT MinDigits = 1);

// Value counted in units of 10^-Decimals, with Decimals digits after the
// point (0 to 9; 0 writes no point) and at least IntDigits digits before
// it: KexFormatFixed(Out, 16, -1234, 2) is "-12.34", KexFormatFixed(Out,
// 16, 5, 2) is "0.05", KexFormatFixed(Out, 16, 95, 1, 2) is "09.5".
KEXINT KexFormatFixed(KEXCHAR* Out, KEXINT Room, KEXLONG Value, KEXINT Decimals,
                      KEXINT IntDigits = 1);

// An 8-bit text (a label around a number), character for character.
KEXINT KexFormatText(KEXCHAR* Out, KEXINT Room, const KEXCT* pText);

#endif  // KEX_CORE_KEXFORMAT_H

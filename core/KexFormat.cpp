// Numbers as display text (core/KexFormat.h).
#include "core/KexFormat.h"

namespace {

const KEXINT MAX_DECIMALS = 9;
// Digits of the largest magnitude (2^31) plus zeros asked for in front.
const KEXINT MAX_DIGITS = 40;

// Writes Magnitude as at least MinDigits digits, with a point before the
// last Decimals of them; the text is built backwards in Digits.
KEXINT WriteNumber(KEXCHAR* Out, KEXINT Room, KEXLONG Value, KEXINT Decimals, KEXINT IntDigits)
{
    if (!Out || Room < 1) {
        return 0;
    }
    Out[0] = 0;
    if (Decimals < 0 || Decimals > MAX_DECIMALS) {
        return 0;
    }
    if (IntDigits < 1) {
        IntDigits = 1;
    }
    if (IntDigits > MAX_DIGITS - MAX_DECIMALS) {
        IntDigits = MAX_DIGITS - MAX_DECIMALS;
    }
    // The magnitude as unsigned: the most negative value has no positive twin.
    KEXULONG Magnitude = Value < 0 ? (KEXULONG)0 - (KEXULONG)Value : (KEXULONG)Value;
    KEXCHAR Digits[MAX_DIGITS + 2];
    KEXINT n = 0;
    KEXINT Wanted = IntDigits + Decimals;
    while (Magnitude || n < Wanted) {
        if (Decimals && n == Decimals) {
            Digits[n++] = '.';
            Wanted++;
        }
        Digits[n++] = (KEXCHAR)('0' + Magnitude % 10);
        Magnitude /= 10;
    }
    if (Value < 0) {
        Digits[n++] = '-';
    }
    if (n + 1 > Room) {
        return 0;
    }
    for (KEXINT i = 0; i < n; i++) {
        Out[i] = Digits[n - 1 - i];
    }
    Out[n] = 0;
    return n;
}

}  // namespace

KEXINT KexFormatInt(KEXCHAR* Out, KEXINT Room, KEXLONG Value, KEXINT MinDigits)
{
    return WriteNumber(Out, Room, Value, 0, MinDigits);
}

KEXINT KexFormatFixed(KEXCHAR* Out, KEXINT Room, KEXLONG Value, KEXINT Decimals, KEXINT IntDigits)
{
    return WriteNumber(Out, Room, Value, Decimals, IntDigits);
}

KEXINT KexFormatText(KEXCHAR* Out, KEXINT Room, const KEXCT* pText)
{
    if (!Out || Room < 1) {
        return 0;
    }
    KEXINT n = 0;
    while (pText && pText[n]) {
        n++;
    }
    if (n + 1 > Room) {
        Out[0] = 0;
        return 0;
    }
    for (KEXINT i = 0; i < n; i++) {
        Out[i] = (KEXCHAR)(unsigned char)pText[i];
    }
    Out[n] = 0;
    return n;
}

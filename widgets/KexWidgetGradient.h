// The gradient record of a widget's face or bar (buttons, title bars): the
// stops at the given positions, their colours set at every draw, vertical
// (style 0x81), radius 5, no cached bitmap.
#ifndef KEX_WIDGETS_KEXWIDGETGRADIENT_H
#define KEX_WIDGETS_KEXWIDGETGRADIENT_H

#include "screendrv/KexGradient.h"

inline KexGradientStruct KexWidgetGradient(KEXINT NumColors, const KEXINT* pPositions, KEXINT Width,
                                           KEXINT Height)
{
    KexGradientStruct Grad;
    Grad.pBmp = NULL;
    Grad.pNext = NULL;
    for (KEXINT i = 0; i < GRADIENT_MAX_COLORS; i++) {
        Grad.Colors[i].Color = 0;
        Grad.Colors[i].Pos = i < NumColors ? pPositions[i] : 0;
    }
    Grad.Style = 0x81;
    Grad.NumColors = NumColors;
    Grad.Width = Width;
    Grad.Height = Height;
    Grad.Radius = 5;
    Grad.CenterX = 0;
    Grad.CenterY = 0;
    return Grad;
}

#endif  // KEX_WIDGETS_KEXWIDGETGRADIENT_H

// Kex GUI library: the one header an application includes.
#ifndef KEX_CORE_KEX_H
#define KEX_CORE_KEX_H

#include "core/KexTypes.h"
#include "core/KexFormat.h"
#include "core/KexThing.h"
#include "core/KexViewport.h"
#include "core/KexPresentationManager.h"
#include "core/KexTimerManager.h"
#include "rtos/KexRtos.h"
#include "screendrv/KexBitmap.h"
#include "screendrv/KexFont.h"
#include "screendrv/DrawSurface.h"
#include "screendrv/KexScreen.h"
#include "resources/KexResourceManager.h"
#include "widgets/KexTextThing.h"
#include "widgets/KexWindow.h"
#include "widgets/KexIcon.h"

#endif  // KEX_CORE_KEX_H

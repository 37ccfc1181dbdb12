// Everything the portable firmware may call on the platform: the real-time
// kernel (tasks, lightweight semaphores, delays, heap, console), devices,
// files and file systems, lightweight GPIO, and memory-mapped registers.
// The firmware includes this header (or one of the parts) and nothing else of
// the platform.
#ifndef KEX_PLATFORM_KEX_PLATFORM_H
#define KEX_PLATFORM_KEX_PLATFORM_H

#include "platform/mqx.h"
#include "platform/mqx_io.h"
#include "platform/lwgpio.h"
#include "platform/regs.h"

#endif  // KEX_PLATFORM_KEX_PLATFORM_H

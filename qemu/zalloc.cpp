// zlib's working memory (inflate's state and window) comes from the RTOS
// heap like every other allocation of the firmware.
#include <zlib.h>

#include "platform/mqx.h"

extern "C" voidpf zcalloc(voidpf, unsigned items, unsigned size) {
  return _mem_alloc(static_cast<_mem_size>(items) * size);  // zero-filled
}

extern "C" void zcfree(voidpf, voidpf ptr) { _mem_free(ptr); }

// Global allocation operators: every object of the library and of the
// application comes from the RTOS heap. A heap that runs out stops the
// system with a message instead of handing out a null object.
#include <new>
#include "platform/kex_platform.h"

static void* KexAllocate(size_t Size)
{
    void* p = _mem_alloc(Size ? Size : 1);
    if (!p) {
        _io_printf("Kex: out of memory (%u bytes)\n", (unsigned)Size);
        _mqx_exit(1);
    }
    return p;
}

void* operator new(size_t Size) { return KexAllocate(Size); }
void* operator new[](size_t Size) { return KexAllocate(Size); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return _mem_alloc(Size ? Size : 1); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return _mem_alloc(Size ? Size : 1); }

void operator delete(void* p) noexcept
{
    if (p) {
        _mem_free(p);
    }
}
void operator delete[](void* p) noexcept
{
    if (p) {
        _mem_free(p);
    }
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete[](p); }

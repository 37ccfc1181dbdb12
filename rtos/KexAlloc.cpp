// Global allocation operators: every object of the library and of the
// application comes from the RTOS heap. A heap that cannot give an object
// stops the system in order (the board ends the run as out of memory)
// instead of handing out a null object; the nothrow forms answer NULL.
#include <new>
#include "platform/kex_platform.h"

// Pulled into every program that links this library, also where the
// sanitizers' own allocation operators come earlier in the link.
extern "C" const int KexAllocLinked = 1;

static void* KexAllocate(size_t Size)
{
    void* p = _mem_alloc(Size ? Size : 1);
    if (!p) {
        _io_printf("Kex: out of memory (%lu bytes)\n", (unsigned long)Size);
        KexBoardOutOfMemory(Size);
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

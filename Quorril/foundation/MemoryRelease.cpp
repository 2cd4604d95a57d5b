#include "MemoryRelease.h"

#include <cstdlib> // tells whether the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under AddressSanitizer the sanitizer's allocator serves every allocation and
// glibc's heap is never set up. Trimming it would then set it up lazily, and
// two threads trimming at once race on that (a crash in malloc_trim).
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define QUORRIL_GLIBC_HEAP 1
#else
#define QUORRIL_GLIBC_HEAP 0
#endif

namespace quorril {

void releaseFreedMemory()
{
#if QUORRIL_GLIBC_HEAP
    malloc_trim(0);
#endif
}

void shareOneHeap()
{
#if QUORRIL_GLIBC_HEAP
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace quorril

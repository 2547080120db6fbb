/*
 * Hands blocks straight to the C heap without checking them.
 */
#include "validation/MemoryManager.h"

#include <cstdlib>
#include <new>

void* MeridianGetMem(std::size_t Size) {
    // malloc(0) may return null, which would pass for exhausted memory.
    void* p = std::malloc(Size == 0 ? 1 : Size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void MeridianFreeMem(void* P) {
    std::free(P);
}

bool MemoryManagerChecksBlocks() {
    return false;
}

void SetMemoryReportHook(TMemoryReportHook) {}

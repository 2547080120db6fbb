// A guarded program that damages one heap block and releases it, so that the memory manager
// reports it on standard error and in its event log beside this program; prints "released".
#include "validation/MemoryManager.h"

#include <cstdio>

int main() {
    char* block = static_cast<char*>(MeridianGetMem(8));
    block[8] = 0;
    try {
        MeridianFreeMem(block);
    } catch (const EInvalidPointer&) {
        std::puts("released");
        return 0;
    }
    return 1;
}

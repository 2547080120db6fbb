// The memory manager behind StrAlloc/StrDispose and the suite's heap blocks.
//
// The plain build uses the C library's heap. The guarded build (meridian_guarded) links a
// manager of our own that also replaces the global operator new/delete: every block has a
// checked footer directly behind the requested bytes, and releasing a block whose footer was
// damaged reports it and then fails with EInvalidPointer.
#pragma once

#include <cstddef>
#include <stdexcept>

class EInvalidPointer : public std::runtime_error {
public:
    EInvalidPointer() : std::runtime_error("Invalid pointer operation") {}
};

void* MeridianGetMem(std::size_t Size); // raises std::bad_alloc when out of memory
void MeridianFreeMem(void* P);          // raises EInvalidPointer for a damaged block (guarded)

// True in the guarded build, whose manager checks the bytes behind every block.
bool MemoryManagerChecksBlocks();

// The guarded manager reports a damaged block on standard error, in its event log (beside the
// program in its build tree, in the XDG state folder once installed; see ProgramFile.h), and
// through this hook (the window program shows a message box when it runs
// interactively with a display). The hook may block; nullptr removes it.
using TMemoryReportHook = void (*)(const char* Report);
void SetMemoryReportHook(TMemoryReportHook Hook);

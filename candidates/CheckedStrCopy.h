// The current candidate called with its register contract checked.
#pragma once

#include "candidates/StrCopyContract.h"
#include "platform/ContractCall.h"

#include <type_traits>

static_assert(std::is_same_v<TCheckedRoutine, TStrCopyFunction>,
              "CheckedCall takes a candidate as it is");

// The current candidate, StrCopyFunction, called through CheckedCall.
inline char* CheckedStrCopy(char* Dest, const char* Source) {
    return CheckedCall(Dest, Source, StrCopyFunction);
}

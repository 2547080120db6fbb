// Holds a routine to the whole StrCopy contract: every length 0 to 79 at every source and
// destination offset 0 to 15, strings against no-access pages, overlapping copies with
// Source = Dest + k, and the machine contract (EBX, ESI, EDI, EBP, ESP preserved, direction
// flag clear, x87/MMX registers empty). Each check returns descriptions of what broke (empty
// when the contract holds), at most MaxFailures of them.
#pragma once

#include "ContractCall.h"
#include "StrCopyContract.h"

#include <cstdint>
#include <string>
#include <vector>

using TFailures = std::vector<std::string>;

TFailures CheckCopies(TStrCopyFunction Routine, unsigned MaxFailures = 10);
TFailures CheckPageBoundaries(TStrCopyFunction Routine, unsigned MaxFailures = 10);
TFailures CheckOverlap(TStrCopyFunction Routine, unsigned MaxFailures = 10);
TFailures CheckContract(TStrCopyFunction Routine, unsigned MaxFailures = 10);

// Calls Routine once through ContractCall and returns what broke of the machine contract.
TFailures CheckMachineState(TStrCopyFunction Routine, char* Dest, const char* Source);

// A region of Accessible read/write bytes between two no-access pages.
class TGuardedRegion {
public:
    explicit TGuardedRegion(std::size_t Accessible);
    ~TGuardedRegion();
    TGuardedRegion(const TGuardedRegion&) = delete;
    TGuardedRegion& operator=(const TGuardedRegion&) = delete;
    char* Begin() const { return Begin_; } // first byte after the leading no-access page
    char* End() const { return End_; }     // first byte of the trailing no-access page
private:
    char* Mapping;
    std::size_t MappingSize;
    char* Begin_;
    char* End_;
};

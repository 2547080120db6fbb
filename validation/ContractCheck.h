// Holds a routine to the whole StrCopy contract, stricter than the validation suite: every
// length 0 to 79 at every source and destination offset 0 to 15 (exact copy, terminator, Dest
// returned, nothing written outside), strings against no-access pages, overlapping copies with
// Source = Dest + k for k = 0 to 16, pointer pairs that are both 2 modulo 4 at page ends, and the
// machine contract after every call (EBX, ESI, EDI, EBP, ESP preserved, direction flag clear,
// x87/MMX registers empty, x87 control word and MXCSR unchanged). Each check goes on with the
// long lengths (ContractLongLengths: 80 to 300 and the powers of two from 512 to 4096, each less
// one, itself and plus one), where a routine may take another path (wider blocks, a string
// instruction): the copies at a sample of offset pairs, the page ends and 2 modulo 4 pairs as
// for the short ones, the overlaps at one offset per distance.
//
// Every call goes through ContractCall, so a routine that damages a register never runs the
// checker's own code with it, and every call runs under the fault guard, one guarded region per
// 8 lengths: a processor fault (or the guard's time limit) becomes a failure that names the case
// it happened in and ends that check, and a changed signal handler or mask ("lengths 80 to 87:
// SIGSEGV handler not preserved") is put back before the next lengths. Each check returns
// descriptions of what broke, with the length and offsets of the case (empty when the contract
// holds), at most MaxFailures of them.
#pragma once

#include "candidates/StrCopyContract.h"
#include "platform/ContractCall.h"

#include <cstddef>
#include <string>
#include <vector>

using TFailures = std::vector<std::string>;

// The longest string and the largest offset within a 16-byte block that the checks use, and the
// largest distance Source - Dest of the overlap check.
constexpr unsigned ContractMaxLength = 79;
constexpr unsigned ContractMaxOffset = 15;
constexpr unsigned ContractMaxDistance = 16;

// The lengths beyond ContractMaxLength, ascending: 80 to 300, then 511, 512, 513, 1023 ... 4097.
// Tried at every source offset with Dest 16-byte aligned and every dest offset with Source
// aligned in the copies, at one dest offset per distance ((length + k) mod 16) in the overlaps.
const std::vector<unsigned>& ContractLongLengths();
constexpr unsigned ContractLongestLength = 4097;

TFailures CheckCopies(TStrCopyFunction Routine, unsigned MaxFailures = 10);
TFailures CheckPageBoundaries(TStrCopyFunction Routine, unsigned MaxFailures = 10);
TFailures CheckOverlap(TStrCopyFunction Routine, unsigned MaxFailures = 10);
TFailures CheckHalfAlignedPairs(TStrCopyFunction Routine, unsigned MaxFailures = 10);
// All of the checks above, in this order.
TFailures CheckContract(TStrCopyFunction Routine, unsigned MaxFailures = 10);

// The first violation of the whole contract: the check that found it ("copies", "page
// boundaries", "overlap", "2 mod 4 pairs") and what it found, both empty when the routine keeps
// the contract. Stops at the first violation, so a faulty routine is answered quickly.
struct TContractViolation {
    std::string Check;
    std::string Message;
};
TContractViolation FirstContractViolation(TStrCopyFunction Routine);

// Calls Routine once through ContractCall and returns what broke of the machine contract,
// the returned pointer included.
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

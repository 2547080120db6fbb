// The catalogue as it is fixed for the system, written out independently of the core: every
// entry's index, displayed name, family and entry offset, and every family's code length. Tests
// compare the core's catalogue, the routines' symbols and the programs' outputs with this table,
// so a change to the core's list shows up as a failure instead of becoming the new expectation.
#pragma once

#include <string>
#include <vector>

struct TFixedEntry {
    int Index;
    const char* Name;     // displayed name
    const char* Family;   // name without the copy letter; "StrCopy" for the reference routine
    unsigned EntryOffset; // entry address modulo 16 (entry 0: in the plain build)
};

struct TFixedFamily {
    const char* Name;
    unsigned CodeLength; // bytes
    const char* TwinOf;  // family whose instruction bytes this one repeats exactly, or nullptr
};

constexpr int FixedEntryCount = 75;

// The reference routine's entry offset in the guarded build; every other entry has the same
// offset in both builds.
constexpr unsigned FixedGuardedReferenceOffset = 8;

// All 75 entries in catalogue order.
const std::vector<TFixedEntry>& FixedEntries();

// Every family once, the reference routine ("StrCopy") first.
const std::vector<TFixedFamily>& FixedFamilies();

// The family row of that name; raises std::out_of_range for an unknown name.
const TFixedFamily& FixedFamily(const std::string& Name);

// The entry offset of Entry in the plain (Guarded false) or guarded build.
unsigned FixedEntryOffset(const TFixedEntry& Entry, bool Guarded);

// The symbol of an entry's routine: "StrCopy" for entry 0, otherwise its displayed name.
std::string FixedSymbolName(const TFixedEntry& Entry);

// The indexes of the entries whose family starts with Prefix, in catalogue order.
std::vector<int> FixedEntriesWithPrefix(const std::string& Prefix);

// One entry of the list a program measures: a catalogue routine or an own routine loaded with
// --candidate. A plain value, cheap to copy: it holds the index and what kind of entry stands
// there, and asks the catalogue or the own routines for the rest when asked. Indices still travel
// as numbers between processes; EntryAt turns one back into an entry.
#pragma once

#include "candidates/StrCopyContract.h"

#include <string>

class TEntry {
public:
    int Index() const { return FIndex; }
    // Loaded with --candidate, not one of the catalogue's.
    bool IsOwn() const { return FOwn; }
    // The displayed name, the first field of every report line.
    std::string Name() const;
    // The alignment digit of the routine's address, in every process (for an own routine, the
    // page offset its worker reported).
    char AlignmentDigit() const;
    // The routine; for an own routine only in a worker (see EntryRoutine).
    TStrCopyFunction Routine() const;

private:
    friend TEntry EntryAt(int Index);
    TEntry(int Index, bool Own) : FIndex(Index), FOwn(Own) {}
    int FIndex;
    bool FOwn;
};

// The entry at Index (0 .. EntryCount() - 1); an index past the own routines is taken as the
// catalogue's, whose own lookups reject it as they do today.
TEntry EntryAt(int Index);

#include "candidates/Entry.h"

#include "candidates/OwnRoutines.h"

TEntry EntryAt(int Index) {
    // Own routines are only ever added after the catalogue, so an index keeps its kind.
    return TEntry(Index, IsOwnRoutine(Index));
}

std::string TEntry::Name() const {
    return EntryName(FIndex);
}

char TEntry::AlignmentDigit() const {
    return EntryAlignmentDigit(FIndex);
}

TStrCopyFunction TEntry::Routine() const {
    return EntryRoutine(FIndex);
}

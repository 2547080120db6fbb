// Test-parameter helpers over the catalogue entries. The indexes and the test names come from
// the fixed table, so a missing or moved entry fails its test instead of dropping out of the list.
#pragma once

#include "Catalogue.h"
#include "FixedCatalogue.h"

#include <stdexcept>
#include <string>
#include <vector>

inline std::vector<int> AllEntries() {
    std::vector<int> all;
    for (const TFixedEntry& entry : FixedEntries())
        all.push_back(entry.Index);
    return all;
}

// The routine of a catalogue entry by displayed name; "StrCopy" names the reference routine.
inline TStrCopyFunction RoutineNamed(const std::string& Name) {
    if (Name == "StrCopy")
        return &StrCopy;
    for (int i = 0; i < CatalogueCount; ++i)
        if (Name == CatalogueEntry(i).Name)
            return CatalogueEntry(i).Routine;
    throw std::invalid_argument("no catalogue entry named " + Name);
}

struct EntryName {
    template <class P> std::string operator()(const P& info) const {
        return FixedEntries().at(info.param).Name;
    }
};

// Test-parameter helpers over the catalogue entries that are built in.
#pragma once

#include "Catalogue.h"

#include <string>
#include <vector>

inline std::vector<int> PresentEntries() {
    std::vector<int> present;
    for (int i = 0; i < CatalogueCount; ++i)
        if (CatalogueEntry(i).Routine != nullptr)
            present.push_back(i);
    return present;
}

struct EntryName {
    template <class P> std::string operator()(const P& info) const {
        return CatalogueEntry(info.param).Name;
    }
};

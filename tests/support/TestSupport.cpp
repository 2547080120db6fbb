#include "tests/support/TestSupport.h"

#include "tests/support/FixedCatalogue.h"

#include <stdexcept>

std::string JoinFailures(const std::vector<std::string>& Failures) {
    std::string all;
    for (const auto& f : Failures)
        all += f + "\n";
    return all;
}

std::string HighText(std::size_t Length) {
    std::string text;
    // The values run from 0xFF down to 1 at i = 254 and start again at 0xFF for i = 255, so no
    // zero byte ends the text early. The top bit is set in the first 128 of each such run (0xFF to
    // 0x80).
    for (std::size_t i = 0; i < Length; ++i)
        text += static_cast<char>(0xFF - i % 255);
    return text;
}

std::vector<int> AllEntries() {
    std::vector<int> all;
    // From the fixed table, so a missing or moved entry fails its test instead of dropping out.
    for (const TFixedEntry& entry : FixedEntries())
        all.push_back(entry.Index);
    return all;
}

TStrCopyFunction RoutineNamed(const std::string& Name) {
    if (Name == "StrCopy")
        return &StrCopy;
    for (const TCatalogueEntry& entry : Catalogue())
        if (Name == entry.Name)
            return entry.Routine;
    throw std::invalid_argument("no catalogue entry named " + Name);
}

std::vector<int> CopyEntriesOf(const std::string& Family) {
    std::vector<int> copies;
    for (const TFixedEntry& entry : FixedEntries()) {
        const std::string name = entry.Name;
        // The family's name, an underscore and one copy letter.
        if (name.size() == Family.size() + 2 && name.compare(0, Family.size(), Family) == 0 &&
            name[Family.size()] == '_' && name.back() >= 'a' && name.back() <= 'z')
            copies.push_back(entry.Index);
    }
    return copies;
}

std::vector<std::string> CopiesOf(const std::string& Family) {
    std::vector<std::string> names;
    for (int index : CopyEntriesOf(Family))
        names.push_back(FixedEntries().at(index).Name);
    return names;
}

std::string FixedEntryName(int Index) {
    return FixedEntries().at(Index).Name;
}

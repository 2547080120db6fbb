#include "tests/support/ExpectedLayout.h"

#include "tests/support/FixedCatalogue.h"

#include <cstdio>

// Built from the fixed catalogue table: each family's code length and the entry offsets of its
// copies in copy-letter order (the reference routine with its plain-build offset).
const std::vector<TFamilyLayout>& ExpectedLayout() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<TFamilyLayout> layout = [] {
        std::vector<TFamilyLayout> families;
        for (const TFixedFamily& family : FixedFamilies()) {
            TFamilyLayout row{family.Name, family.CodeLength, {}, family.TwinOf};
            // The position in Offsets is the copy letter, so the entries of a family must stand in
            // letter order: StrCopy_RVM_IA32_1 gets C, 0, 4, 8.
            for (const TFixedEntry& entry : FixedEntries())
                if (std::string(entry.Family) == family.Name)
                    row.Offsets.push_back(entry.EntryOffset);
            families.push_back(row);
        }
        return families;
    }();
    return layout;
}

std::string CopyName(const TFamilyLayout& Family, unsigned Copy) {
    std::string name = Family.Family;
    if (name == "StrCopy")
        return name;
    // Copy 2 gives "_c". Without the cast the sum would be an int, which cannot be appended as a
    // letter.
    return name + "_" + static_cast<char>('a' + Copy);
}

std::vector<std::string> CheckLayout(const std::map<std::string, TElfSymbol>& Symbols,
                                     unsigned RtlOffset) {
    std::vector<std::string> failures;
    char text[200];
    for (const TFamilyLayout& family : ExpectedLayout()) {
        for (unsigned c = 0; c < family.Offsets.size(); ++c) {
            std::string name = CopyName(family, c);
            auto it = Symbols.find(name);
            if (it == Symbols.end()) {
                failures.push_back(name + ": missing");
                continue;
            }
            // Only the reference routine moves between builds; all other copies keep their table
            // offset.
            unsigned offset = name == "StrCopy" ? RtlOffset : family.Offsets[c];
            if (it->second.Size != family.CodeLength) {
                std::snprintf(text, sizeof text, "%s: size %u, expected %u", name.c_str(),
                              it->second.Size, family.CodeLength);
                failures.push_back(text);
            }
            // An address ending in hex 2C has offset C. Size and offset are tested separately, so
            // one copy can give two failures.
            if (it->second.Value % 16 != offset) {
                std::snprintf(text, sizeof text, "%s: entry offset %X, expected %X", name.c_str(),
                              it->second.Value % 16, offset);
                failures.push_back(text);
            }
        }
    }
    return failures;
}

#include "ExpectedLayout.h"

#include <cstdio>

const std::vector<TFamilyLayout>& ExpectedLayout() {
    static const std::vector<TFamilyLayout> layout = {
        {"StrCopy", 53, {0}, nullptr},
        {"StrCopy_RVM_Pas_13", 110, {0xC, 0xC}, nullptr},
        {"StrCopy_RVM_IA32_1", 17, {0xC, 0x0, 0x4, 0x8}, nullptr},
        {"StrCopy_RVM_IA32_2", 33, {0xC, 0x0, 0x4, 0x8}, nullptr},
        {"StrCopy_RVM_IA32_3", 33, {0xC, 0x0, 0x4, 0x8}, "StrCopy_RVM_IA32_2"},
        {"StrCopy_RVM_IA32_4", 48, {0xC, 0x0, 0x4, 0x8}, nullptr},
        {"StrCopy_RVM_IA32_5", 38, {0x8, 0x0, 0xC, 0x4}, nullptr},
        {"StrCopy_TQZ_PAS_4", 83, {0xC, 0x0, 0x4, 0x8}, nullptr},
        {"StrCopy_TQZ_IA32_6", 109, {0xC, 0x0, 0x4, 0x8}, nullptr},
        {"StrCopy_TQZ_IA32_7", 147, {0x8, 0xC, 0x0, 0x4}, nullptr},
        {"StrCopy_TQZ_IA32_8", 144, {0x8, 0xC, 0x0, 0x4}, nullptr},
        {"StrCopy_TQZ_MMX_1", 270, {0x4, 0x8, 0xC, 0x0}, nullptr},
        {"StrCopy_TQZ_IA32_9", 132, {0x0, 0x0, 0x0, 0x0}, nullptr},
        {"StrCopy_Wep_Pas_1", 484, {0x0, 0x4, 0x8, 0xC}, nullptr},
        {"StrCopy_Wep_IA32_2", 478, {0x0, 0x4, 0x8, 0xC}, nullptr},
        {"StrCopy_Wep_IA32_3", 308, {0xC, 0x0, 0x4, 0x8}, nullptr},
        {"StrCopy_Wep_IA32_4", 53, {0xC, 0x8, 0x4, 0x0}, "StrCopy"},
        {"StrCopy_Nux_IA32_1", 18, {0x8, 0xC, 0x0, 0x4}, nullptr},
        {"StrCopy_KY_IA32_5", 397, {0x8, 0xC, 0x0, 0x4}, nullptr},
        {"StrCopy_KY_IA32_6", 413, {0x4, 0x8, 0xC, 0x0}, nullptr},
    };
    return layout;
}

std::string CopyName(const TFamilyLayout& Family, unsigned Copy) {
    std::string name = Family.Family;
    if (name == "StrCopy")
        return name;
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
            unsigned offset = name == "StrCopy" ? RtlOffset : family.Offsets[c];
            if (it->second.Size != family.CodeLength) {
                std::snprintf(text, sizeof text, "%s: size %u, expected %u", name.c_str(),
                              it->second.Size, family.CodeLength);
                failures.push_back(text);
            }
            if (it->second.Value % 16 != offset) {
                std::snprintf(text, sizeof text, "%s: entry offset %X, expected %X", name.c_str(),
                              it->second.Value % 16, offset);
                failures.push_back(text);
            }
        }
    }
    return failures;
}

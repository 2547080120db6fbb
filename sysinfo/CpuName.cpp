// Names of old processors that have no brand string.
#include "sysinfo/SystemInfoProbes.h"

namespace {

// One exact family and model pair with its name. Name points to a string literal, so rows own
// nothing and need no clean-up.
struct TNameRow {
    int Family;
    int Model;
    const char* Name;
};

// Family and model are decimal and must match exactly. Pairs without a row, such as family 4 model
// 6, have no name here. No pair occurs twice, so the order of the rows does not affect the result.
const TNameRow IntelNames[] = {
    {4, 0, "Intel 486 DX"},
    {4, 1, "Intel 486 DX"},
    {4, 2, "Intel 486 SX"},
    {4, 3, "Intel 486 DX/2"},
    {4, 4, "Intel 486 SL"},
    {4, 5, "Intel 486 SX/2"},
    {4, 7, "Intel 486 DX/2-WB"},
    {4, 8, "Intel 486 DX/4"},
    {4, 9, "Intel 486 DX/4-WB"},
    {5, 0, "Intel Pentium"},
    {5, 1, "Intel Pentium"},
    {5, 2, "Intel Pentium"},
    {5, 4, "Intel Pentium MMX"},
    {5, 7, "Intel Mobile Pentium"},
    {5, 8, "Intel Mobile Pentium MMX"},
    {6, 1, "Intel Pentium Pro"},
    {6, 3, "Intel Pentium II [Klamath]"},
    {6, 5, "Intel Pentium II [Deschutes]"},
    {6, 6, "Intel Celeron [Mendocino]"},
    {6, 7, "Intel Pentium III [Katmai]"},
    {6, 8, "Intel Pentium III [Coppermine]"},
    {6, 9, "Intel Pentium M [Banias]"},
    {6, 10, "Intel Pentium III Xeon"},
    {6, 11, "Intel Pentium III"},
    {6, 13, "Intel Pentium M [Dothan]"},
    {15, 0, "Pentium 4 [Willamette]"},
    {15, 1, "Pentium 4 [Willamette]"},
    {15, 2, "Pentium 4 [Northwood]"},
    {15, 3, "Pentium 4 [Prescott]"},
    {15, 4, "Pentium 4 [Prescott]"},
};

const TNameRow AmdNames[] = {
    {4, 3, "AMD 486 DX/2"},
    {4, 7, "AMD 486 DX/2-WB"},
    {4, 8, "AMD 486 DX/4"},
    {4, 9, "AMD 486 DX/4-WB"},
    {4, 14, "AMD Am5x86-WT"},
    {4, 15, "AMD Am5x86-WB"},
    {5, 0, "AMD K5/SSA5"},
    {5, 1, "AMD K5"},
    {5, 2, "AMD K5"},
    {5, 3, "AMD K5"},
    {5, 6, "AMD K6"},
    {5, 7, "AMD K6"},
    {5, 8, "AMD K6-2"},
    {5, 9, "AMD K6-3"},
    {5, 13, "AMD K6-2+ / K6-III+"},
    {6, 0, "AMD Athlon"},
    {6, 1, "AMD Athlon"},
    {6, 2, "AMD Athlon"},
    {6, 3, "AMD Duron"},
    {6, 4, "AMD Athlon [Thunderbird]"},
    {6, 6, "AMD Athlon [Palamino]"},
    {6, 7, "AMD Duron [Morgan]"},
    {6, 8, "AMD Athlon [Thoroughbred]"},
    {6, 10, "AMD Athlon [Barton]"},
    {15, 4, "AMD Athlon 64"},
    {15, 5, "AMD Athlon 64 FX / Opteron"},
};

// Taking the array by reference lets the compiler deduce N, so a new row needs no count to be
// updated. The scan is linear and returns the first match: 6 and 8 in IntelNames give "Intel
// Pentium III [Coppermine]".
template <std::size_t N> std::string Lookup(const TNameRow (&Rows)[N], int Family, int Model) {
    for (const TNameRow& row : Rows)
        if (row.Family == Family && row.Model == Model)
            return row.Name;
    return std::string();
}

} // namespace

// The vendor must be compared first because the tables reuse the same numbers: family 6 model 8 is
// a Coppermine for GenuineIntel and a Thoroughbred for AuthenticAMD. The comparison is exact,
// including case.
std::string GetCPUName(const std::string& VendorString, int CPUFamily, int CPUModel) {
    if (VendorString == "GenuineIntel")
        return Lookup(IntelNames, CPUFamily, CPUModel);
    if (VendorString == "AuthenticAMD")
        return Lookup(AmdNames, CPUFamily, CPUModel);
    // An unknown vendor gives the same empty string as an unknown model, so callers cannot tell
    // the two apart.
    return std::string();
}

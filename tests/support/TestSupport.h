// Helpers every test program here shares: walking the catalogue, naming parameterised cases,
// joining failure texts, and the canary byte that fills memory a routine must not touch.
#pragma once

#include "candidates/Catalogue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// The byte that fills the memory around a destination: a routine that writes where it should
// not leaves something else there.
constexpr unsigned char CanaryByte = 0xCC;

// Failure texts one per line, for a test's message.
std::string JoinFailures(const std::vector<std::string>& Failures);

// Length characters with the top bit set (0xFF, 0xFE, ...), so that a signed compare or a
// sign-extending load would show.
std::string HighText(std::size_t Length);

// The indices of all catalogue entries, in catalogue order.
std::vector<int> AllEntries();

// The routine of a catalogue entry by displayed name; "StrCopy" names the reference routine.
// Raises std::invalid_argument for a name the catalogue does not hold.
TStrCopyFunction RoutineNamed(const std::string& Name);

// The displayed names of the copies of Family ("StrCopy_RVM_IA32_2" gives
// "StrCopy_RVM_IA32_2_a" ...), in catalogue order, as the catalogue holds them.
std::vector<std::string> CopiesOf(const std::string& Family);
// The catalogue indices of those copies.
std::vector<int> CopyEntriesOf(const std::string& Family);

// A parameterised test over catalogue indices is named after the entry.
// The fixed table's name of entry Index (FixedCatalogue.h), for test names.
std::string FixedEntryName(int Index);

struct EntryName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& Info) const {
        return FixedEntryName(Info.param);
    }
};

// The base of a table row with a name: GoogleTest prints the row by its name in failure
// messages (through the stream operator, found for every row type derived from this one), and
// CaseName makes it the test's name.
struct NamedCase {
    const char* Name;
    friend std::ostream& operator<<(std::ostream& Out, const NamedCase& Case) {
        return Out << Case.Name;
    }
};

// Text as a test name: every character that is not a letter or digit becomes '_'.
inline std::string TestNameFrom(const std::string& Text) {
    std::string name = Text;
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    return name;
}

struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& Info) const {
        return Info.param.Name;
    }
};

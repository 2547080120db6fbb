// Own routines from shared objects: loading, the clear errors, and their place after the
// catalogue.
#include "candidates/OwnRoutines.h"

#include "candidates/Entry.h"

#include "sysinfo/ElfFile.h"
#include "validation/ContractCheck.h"
#include "validation/SuiteVerdict.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One process may run several of these tests; each object is loaded once.
const TOwnRoutine& Example() {
    // The static runs the load on the first call only; loading the same name again throws
    // EOwnRoutineError. The tests keep using this reference while others load more routines, so it
    // has to stay valid as the list grows.
    static const TOwnRoutine& routine =
        LoadOwnRoutine(std::string(EXAMPLE_OWN_ROUTINE) + ":MyStrCopy");
    return routine;
}

// Loaded without ":SYMBOL" or "=NAME", so both the symbol and the entry name fall back to StrCopy.
const TOwnRoutine& Faulty() {
    static const TOwnRoutine& routine = LoadOwnRoutine(FAULTY_OWN_ROUTINE);
    return routine;
}

// Searches catalogue and own entries alike and returns the first match, or -1 if there is none. An
// own routine is found only once it has been loaded, so callers load it first.
int IndexOf(const std::string& Name) {
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryName(i) == Name)
            return i;
    return -1;
}

TEST(OwnRoutines, StandAfterTheCatalogueNamedBySymbol) {
    const TOwnRoutine& own = Example();
    const int index = IndexOf("MyStrCopy");
    // Rules out both -1 (not found) and a place inside the catalogue; the calls below need a valid
    // index.
    ASSERT_GE(index, CatalogueCount);
    EXPECT_TRUE(IsOwnRoutine(index));
    EXPECT_FALSE(IsOwnRoutine(CatalogueCount - 1));
    EXPECT_EQ(EntryRoutine(index), own.Routine);
    EXPECT_EQ(EntryFamily(index), own.File);
    const auto address = reinterpret_cast<std::uintptr_t>(own.Routine);
    // The digit is the low four bits of the address in hex: an address ending in 3B gives 11,
    // hence 'B'.
    EXPECT_EQ(AlignmentDigit(own.Routine), "0123456789ABCDEF"[address & 15]);
    // The code length is the symbol's size, as nm -S shows it.
    EXPECT_EQ(EntryCodeLength(index), ReadElfSymbols(EXAMPLE_OWN_ROUTINE).at("MyStrCopy").Size);
}

TEST(OwnRoutines, AnEntryKnowsItsKindNameAndAlignment) {
    const TEntry reference = EntryAt(0);
    EXPECT_FALSE(reference.IsOwn());
    EXPECT_EQ(reference.Index(), 0);
    EXPECT_EQ(reference.Name(), "StrCopy_RTL_IA32");
    const auto address = reinterpret_cast<std::uintptr_t>(reference.Routine());
    EXPECT_EQ(reference.AlignmentDigit(), "0123456789ABCDEF"[address & 15]);
    EXPECT_EQ(EntryAt(1).Name(), "StrCopy_RVM_IA32_1_a");
    EXPECT_FALSE(EntryAt(CatalogueCount - 1).IsOwn());

    const TOwnRoutine& routine = Example();
    const int index = IndexOf("MyStrCopy");
    ASSERT_GE(index, CatalogueCount);
    const TEntry own = EntryAt(index);
    EXPECT_TRUE(own.IsOwn());
    EXPECT_EQ(own.Index(), index);
    EXPECT_EQ(own.Name(), "MyStrCopy");
    // An own routine's digit is that of the page offset its worker reported, 0x23B here.
    const std::uint32_t offset = routine.PageOffset, length = routine.CodeLength;
    // Only the low four bits count, 0xB of 0x123B. The entry own was made before this change, so
    // the digit has to be looked up when asked for, not kept from EntryAt.
    SetOwnRoutinePlacement(index, 0x123B, length);
    const TEntry copy = own;
    EXPECT_EQ(copy.AlignmentDigit(), 'B');
    // Puts the saved placement back, because the other tests in this process share the entry.
    SetOwnRoutinePlacement(index, offset, length);
}

// Round trip: OwnRoutineArguments writes the loaded routines as options, and
// TakeCandidateArguments must read them back in the same order. Tests run earlier may have loaded
// more routines, so the count is compared with OwnRoutines() and not with a fixed number.
TEST(OwnRoutines, ArgumentsForAnotherProcessNameEveryLoadedRoutine) {
    Example();
    Faulty();
    std::vector<std::string> arguments = OwnRoutineArguments();
    const std::vector<std::string> values = TakeCandidateArguments(arguments);
    // The parser removes what it recognises, so an empty rest shows that nothing but candidate
    // options was written.
    EXPECT_TRUE(arguments.empty());
    ASSERT_EQ(values.size(), OwnRoutines().size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], OwnRoutines()[i].File + ":" + OwnRoutines()[i].Symbol + "=" +
                                 OwnRoutines()[i].Name);
}

// Two versions of one symbol side by side, each under the name given after its last '='.
TEST(OwnRoutines, NamesGivenWithEqualsTellTwoVersionsApart) {
    const std::string file = std::string(EXAMPLE_OWN_ROUTINE) + ":MyStrCopy";
    const TOwnRoutine& v1 = LoadOwnRoutine(file + "=MyStrCopy_v1");
    const TOwnRoutine& v2 = LoadOwnRoutine(file + "=MyStrCopy_v2");
    EXPECT_EQ(v1.Name, "MyStrCopy_v1");
    EXPECT_EQ(v2.Name, "MyStrCopy_v2");
    EXPECT_EQ(v1.Symbol, "MyStrCopy");
    EXPECT_EQ(v2.Routine, v1.Routine); // one file, one symbol
    EXPECT_GE(IndexOf("MyStrCopy_v1"), CatalogueCount);
    // Own entries are appended in load order, so two loads in succession get neighbouring indices.
    EXPECT_EQ(IndexOf("MyStrCopy_v2"), IndexOf("MyStrCopy_v1") + 1);
    // Without SYMBOL the default symbol, and the name still after the last '='.
    const TOwnRoutine& plain = LoadOwnRoutine(std::string(FAULTY_OWN_ROUTINE) + "=Faulty_v1");
    EXPECT_EQ(plain.Symbol, "StrCopy");
    EXPECT_EQ(plain.Name, "Faulty_v1");
}

TEST(OwnRoutines, DefaultSymbolIsStrCopy) {
    EXPECT_EQ(Faulty().Name, "StrCopy");
}

TEST(OwnRoutines, SelectionReachesThemAndRefusesBeyond) {
    const int index = IndexOf(Example().Name);
    // Starting from the reference routine makes sure that the next check sees a real change of
    // StrCopyFunction.
    SelectEntry(0);
    SelectEntry(index);
    EXPECT_EQ(StrCopyFunction, Example().Routine);
    // EntryCount() is the first index past the last own routine. Both refused calls must leave the
    // earlier selection in force, which the check after them confirms.
    EXPECT_THROW(SelectEntry(EntryCount()), EInvalidFunctionNumber);
    EXPECT_THROW(SelectEntry(-1), EInvalidFunctionNumber);
    EXPECT_EQ(StrCopyFunction, Example().Routine);
    SelectEntry(0);
}

TEST(OwnRoutines, SoundRoutinePassesSuiteAndContract) {
    // ValidateWithReason takes no argument and tests whatever StrCopyFunction points to, whereas
    // FirstContractViolation is handed its routine. The pointer is global, so it is set back at
    // the end; the EXPECT checks do not return early, so that line is reached even when they fail.
    StrCopyFunction = Example().Routine;
    const TSuiteVerdict verdict = ValidateWithReason();
    EXPECT_TRUE(verdict.Passed) << verdict.Message;
    EXPECT_EQ(verdict.FailedTest, 0);
    EXPECT_EQ(FirstContractViolation(Example().Routine).Message, "");
    StrCopyFunction = &StrCopy;
}

TEST(OwnRoutines, FaultyRoutineFailsWithNamedReasons) {
    StrCopyFunction = Faulty().Routine;
    const TSuiteVerdict verdict = ValidateWithReason();
    // Restored before any check, so later tests start from the reference routine again.
    StrCopyFunction = &StrCopy;
    EXPECT_FALSE(verdict.Passed);
    EXPECT_EQ(verdict.FailedTest, 1);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(verdict.Message.rfind("Validate1 failed: ", 0), 0u) << verdict.Message;
    const TContractViolation violation = FirstContractViolation(Faulty().Routine);
    EXPECT_EQ(violation.Check, "copies");
    // With length 0 the terminator is byte 0 of Dest, so byte 1 lies just past the copy and must
    // keep its fill.
    EXPECT_EQ(violation.Message,
              "length 0, source offset 0, dest offset 0: byte 1 of Dest is 51, expected CC");
}

struct TLoadError {
    const char* Name;
    std::string Argument;
    std::string Expected; // text the message holds
};

class LoadErrors : public ::testing::TestWithParam<TLoadError> {};

// A refused load must throw EOwnRoutineError with the expected text somewhere in its message and
// must leave no entry behind, hence the count taken before and after.
TEST_P(LoadErrors, NameTheFileAndTheReason) {
    const int before = EntryCount();
    try {
        LoadOwnRoutine(GetParam().Argument);
        FAIL() << "loaded " << GetParam().Argument;
    } catch (const EOwnRoutineError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().Expected), std::string::npos) << e.what();
    }
    EXPECT_EQ(EntryCount(), before);
}

// ":" with nothing after it is an error, while leaving out ":" selects the default symbol. The
// truncated case stops its text before the byte number, which depends on the built object.
// CatalogueSymbol gives no "=NAME", so the symbol itself becomes the clashing name.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LoadErrors,
    ::testing::Values(
        TLoadError{"MissingFile", "no_such_object.so", "no_such_object.so: No such file"},
        TLoadError{"MissingSymbol", std::string(FAULTY_OWN_ROUTINE) + ":NoSuchRoutine",
                   "no symbol NoSuchRoutine"},
        TLoadError{"EmptySymbol", std::string(FAULTY_OWN_ROUTINE) + ":", "no symbol name"},
        TLoadError{"SixtyFourBit", X86_64_OWN_ROUTINE, "a 64-bit object"},
        TLoadError{"NotElf", NOT_AN_OBJECT, "not an ELF shared object"},
        // The first 600 bytes of a 32-bit object: its code segment lies beyond the file's end.
        TLoadError{"Truncated", TRUNCATED_OWN_ROUTINE,
                   std::string(TRUNCATED_OWN_ROUTINE) +
                       ": the loader cannot map it: its segment 0 ends at byte "},
        TLoadError{"DataSymbol", std::string(EXITING_OWN_ROUTINE) + ":StrCopyTable",
                   std::string(EXITING_OWN_ROUTINE) +
                       ": the symbol StrCopyTable is not code: it lies in a section of data"},
        TLoadError{"CatalogueSymbol", std::string(FAULTY_OWN_ROUTINE) + ":StrCopy_RTL_IA32",
                   "the name (its symbol) is the name of a catalogue entry"},
        TLoadError{"CatalogueName", std::string(FAULTY_OWN_ROUTINE) + "=StrCopy_TQZ_IA32_9_d",
                   "the name is the name of a catalogue entry"},
        TLoadError{"EmptyName", std::string(FAULTY_OWN_ROUTINE) + "=", "no name after '='"},
        TLoadError{"NameWithSlash", std::string(FAULTY_OWN_ROUTINE) + "=a/b", "holds a '/'"},
        TLoadError{"NameWithEscape", std::string(FAULTY_OWN_ROUTINE) + "=x\x1b[2Jy",
                   "holds the control character 1B"},
        TLoadError{"NameWithTab", std::string(FAULTY_OWN_ROUTINE) + ":StrCopy=a\tb",
                   "holds the control character 09"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(OwnRoutines, SecondRoutineOfTheSameNameIsRefused) {
    // Makes sure an entry named StrCopy exists whichever tests ran before; the direct load below
    // bypasses the static in Faulty and so meets the duplicate.
    Faulty();
    const int before = EntryCount();
    try {
        LoadOwnRoutine(FAULTY_OWN_ROUTINE);
        FAIL() << "loaded twice";
    } catch (const EOwnRoutineError& e) {
        EXPECT_NE(std::string(e.what()).find("an entry named StrCopy is already present; give "
                                             "the routine a name of its own with =NAME"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(EntryCount(), before);
}

struct TArgumentsCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::vector<std::string> Values;
    std::vector<std::string> Rest;
};

// The instantiation prefix registers these as Lines/CandidateArguments, apart from the plain
// CandidateArguments test at the end.
class CandidateArguments : public ::testing::TestWithParam<TArgumentsCase> {};

TEST_P(CandidateArguments, AreTakenOutInOrder) {
    // A copy, because TakeCandidateArguments erases the options and their values from the vector
    // it is given.
    std::vector<std::string> arguments = GetParam().Arguments;
    EXPECT_EQ(TakeCandidateArguments(arguments), GetParam().Values);
    EXPECT_EQ(arguments, GetParam().Rest);
}

// In "Separate", --candidate takes the next argument a.so with it, leaving -V and x. The next
// argument is taken whatever it looks like, so in "ValueLooksLikeSwitch" -V becomes the value and
// nothing remains.
INSTANTIATE_TEST_SUITE_P(
    Lines, CandidateArguments,
    ::testing::Values(
        TArgumentsCase{"None", {"-V", "x"}, {}, {"-V", "x"}},
        TArgumentsCase{"Separate", {"-V", "--candidate", "a.so", "x"}, {"a.so"}, {"-V", "x"}},
        TArgumentsCase{"Joined", {"--candidate=b.so:F", "-B"}, {"b.so:F"}, {"-B"}},
        TArgumentsCase{
            "Repeated", {"--candidate", "a.so", "--candidate=b.so"}, {"a.so", "b.so"}, {}},
        TArgumentsCase{"ValueLooksLikeSwitch", {"--candidate", "-V"}, {"-V"}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Here --candidate is the last argument, so there is nothing left to take as its value.
TEST(CandidateArguments, OptionWithoutValueIsRefused) {
    std::vector<std::string> arguments = {"-V", "--candidate"};
    EXPECT_THROW(TakeCandidateArguments(arguments), EOwnRoutineError);
}

} // namespace

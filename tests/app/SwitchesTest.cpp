/*
 * Checks how command line arguments become switches, requests for information, and the texts that
 * answer them. A table of argument lists runs through ParseSwitches, one test per row, and
 * compares three flags. The remaining tests call FindInformationRequest, UsageText and VersionText
 * directly with fixed input. No window or application object is needed, and the tests share no
 * state, so they can run in any order.
 */
#include "app/Switches.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// One row of the table: the arguments without the program name, then the flags they must give.
struct TSwitchCase {
    std::vector<std::string> Arguments;
    bool Clean, Benchmark, Validate;
};

// GoogleTest finds this by its name and parameter type and prints the quoted arguments when a row
// fails.
void PrintTo(const TSwitchCase& Case, std::ostream* Out) {
    for (const std::string& argument : Case.Arguments)
        *Out << '"' << argument << "\" ";
}

class SwitchTable : public testing::TestWithParam<TSwitchCase> {};

TEST_P(SwitchTable, ParsesAsTheCommandLineRulesSay) {
    const TSwitchCase& c = GetParam();
    const TSwitches s = ParseSwitches(c.Arguments);
    EXPECT_EQ(s.Clean, c.Clean);
    EXPECT_EQ(s.Benchmark, c.Benchmark);
    EXPECT_EQ(s.Validate, c.Validate);
}

// The rows fix these rules: "-" or "/" followed by exactly one letter, in either case. "-CV" is
// therefore not two switches but none, and unknown arguments are passed over without stopping the
// parse.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SwitchTable,
    testing::Values(
        TSwitchCase{{}, false, false, false}, TSwitchCase{{"-c"}, true, false, false},
        TSwitchCase{{"/C"}, true, false, false}, TSwitchCase{{"-C"}, true, false, false},
        TSwitchCase{{"/c"}, true, false, false}, TSwitchCase{{"-CV"}, false, false, false},
        TSwitchCase{{"C"}, false, false, false}, TSwitchCase{{"--C"}, false, false, false},
        TSwitchCase{{"-"}, false, false, false}, TSwitchCase{{""}, false, false, false},
        TSwitchCase{{"\\C"}, false, false, false}, TSwitchCase{{"/v"}, false, false, true},
        TSwitchCase{{"-B", "-V"}, false, true, true},
        TSwitchCase{{"anything", "-b", "more"}, false, true, false},
        TSwitchCase{{"-C", "-V"}, true, false, true},
        TSwitchCase{{"/V", "-c", "/B"}, true, true, true},
        TSwitchCase{{"-X"}, false, false, false}),
    [](const testing::TestParamInfo<TSwitchCase>& Info) {
        // Readable names: "-c" is "minus_c", "/V" "slash_V".
        std::string name = "case" + std::to_string(Info.index);
        // GoogleTest allows only letters, digits and underscores here, and names must be unique.
        // Row 1 with "-c" becomes "case1_minusc". The row number keeps "/C" and "-C" style rows
        // apart from any others that would spell alike.
        for (const std::string& argument : Info.param.Arguments) {
            name += "_";
            for (char c : argument)
                name += c == '-'                                      ? std::string("minus")
                        : c == '/'                                    ? std::string("slash")
                        : c == '\\'                                   ? std::string("backslash")
                        : std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c)
                                                                      : std::string("x");
        }
        return name;
    });

TEST(InformationRequest, OnlyTheThreeSpellingsAskAndTheFirstDecides) {
    struct TCase {
        std::vector<std::string> Arguments;
        TInformationRequest Expected;
    };
    // The spellings are exact and depend on case. Switches before a request do not hide it: "-V"
    // and then "--help" gives the usage. Of two requests the earlier one wins.
    const TCase cases[] = {
        {{}, irNone},
        {{"--help"}, irUsage},
        {{"-h"}, irUsage},
        {{"--version"}, irVersion},
        {{"-V", "--help"}, irUsage},
        {{"--version", "-h"}, irVersion},
        {{"-h", "--version"}, irUsage},
        {{"-C", "-V"}, irNone},
        {{"-H"}, irNone}, // not the help, and no switch either
        {{"/h"}, irNone},
        {{"-help"}, irNone},
        {{"--Help"}, irNone},
        {{"-v"}, irNone}, // the switch V, not the version
        {{"-version"}, irNone},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindInformationRequest(c.Arguments), c.Expected)
            << testing::PrintToString(c.Arguments);
}

TEST(InformationRequest, UsageNamesTheSwitchesTheFilesAndTheRunWithoutADisplay) {
    const std::string usage = UsageText("meridian_guarded");
    // Looks for fragments and not the whole text, so the wording around them may change. The
    // program name in the first one comes from the argument of UsageText.
    for (const char* part :
         {"Usage: meridian_guarded [-C] [-V | -B]", "--help | -h | --version",
          "  -C  start this machine's validation and benchmark files afresh",
          "  -V  validate every candidate", "  -B  benchmark every candidate",
          "only the benchmark runs", "--candidate FILE[:SYMBOL]",
          "StrCopy_<version>_Validation_<CPU tag>.txt", "StrCopy_<version>_Benchmark_<CPU tag>.txt",
          "working directory", "offscreen", "DISPLAY", "summary", "Exit codes: 0"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    EXPECT_EQ(usage.back(), '\n');
    // Every line fits a terminal of 80 columns.
    std::size_t start = 0;
    while (start < usage.size()) {
        // The length leaves out the line break, so a line of exactly 80 characters still fits.
        const std::size_t end = usage.find('\n', start);
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

TEST(InformationRequest, VersionGivesTheFourPartsAndTheBuild) {
    // The last argument chooses the closing line: false gives the plain memory manager, true the
    // guarded one.
    EXPECT_EQ(VersionText("meridian", "3.8.0.1", "GCC12.2.0", "R- Q- O+", false),
              "meridian 3.8.0.1\n"
              "Built with GCC12.2.0, settings R- Q- O+\n"
              "(R library assertions, Q overflow traps, O optimisation: + on, - off)\n"
              "Plain memory manager\n");
    const std::string guarded =
        VersionText("meridian_guarded", "3.8.0.1", "GCC12.2.0", "R+ Q- O-", true);
    // rfind with position 0 tries only the start of the text, so the result 0 means that the text
    // begins with these lines.
    EXPECT_EQ(
        guarded.rfind("meridian_guarded 3.8.0.1\nBuilt with GCC12.2.0, settings R+ Q- O-\n", 0), 0u)
        << guarded;
    EXPECT_NE(guarded.find("Guarded memory manager"), std::string::npos) << guarded;
}

} // namespace

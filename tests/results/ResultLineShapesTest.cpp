// Every shape of line the result files hold, written and read back by its one pair: the run and
// machine headers, the file names, validation lines and benchmark lines.
#include "results/ReportLineShapes.h"
#include "results/ResultTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Kind is the word written into the line, Expected the value the parser must make of that word.
struct TRunHeaderCase {
    const char* Kind;
    std::string Date, Time, Program, Version, Settings;
    TResultKind Expected;
};

class RunHeaderShape : public testing::TestWithParam<TRunHeaderCase> {};

// Checks only that reader and writer agree; a change made alike in both would pass. The exact
// wording of the header is compared in the tests of the result blocks.
TEST_P(RunHeaderShape, ReadsBackWhatItWrites) {
    const TRunHeaderCase& c = GetParam();
    const std::string line =
        FormatRunHeader(c.Kind, c.Date, c.Time, c.Program, c.Version, c.Settings);
    const auto header = ParseRunHeader(line);
    ASSERT_TRUE(header) << line;
    // Date and time are written with one space between them and come back as one text, so two
    // empty parts give a single space.
    EXPECT_EQ(header->When, c.Date + " " + c.Time);
    EXPECT_EQ(header->ProgramName, c.Program);
    EXPECT_EQ(header->Kind, c.Expected);
    EXPECT_EQ(header->Version, c.Version);
    EXPECT_EQ(header->CompilerSettings, c.Settings);
}

// The third case puts the frame's own marks inside the fields. Its time text holds a closing
// bracket, so the first bracket does not end it, and its settings hold a quote and full stop in
// the middle, so only the pair at the very end of the line may close them. The last case shows
// that empty fields are allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunHeaderShape,
    testing::Values(TRunHeaderCase{"validation", "01/02/24", "03:04:05", "meridian", "3.8.0",
                                   "R- Q- O+", rkValidation},
                    TRunHeaderCase{"benchmark", "2024-01-02", "15:04:05", "meridian_guarded",
                                   "3.8.0", "-O3 -m32", rkBenchmark},
                    // Brackets, quotes, dots and regular-expression characters are plain text.
                    TRunHeaderCase{"benchmark", "[d]", "t.*", "my \"tool\"", "1.0+(x)", "a\"b\". c",
                                   rkBenchmark},
                    TRunHeaderCase{"validation", "", "", "", "", "", rkValidation}));

// Plain tests may share the name with the fixture, because the parameterised ones run under
// "Cases/RunHeaderShape". A filter on "RunHeaderShape.*" therefore selects only this test.
TEST(RunHeaderShape, OtherLinesAreNoHeader) {
    // After the empty line, each line has one fault: an unknown kind, no final full stop, and a
    // character before the bracket. The last shows that the header must begin the line and is not
    // searched for within it.
    for (const char* line :
         {"", "[d t] Running \"m\" calibration version v with compiler settings: \"s\".",
          "[d t] Running \"m\" benchmark version v with compiler settings: \"s\"",
          "x[d t] Running \"m\" benchmark version v with compiler settings: \"s\"."})
        EXPECT_FALSE(ParseRunHeader(line)) << line;
}

struct TMachineHeaderCase {
    std::string OS, CPU, Details;
};

class MachineHeaderShape : public testing::TestWithParam<TMachineHeaderCase> {};

TEST_P(MachineHeaderShape, ReadsBackWhatItWrites) {
    const TMachineHeaderCase& c = GetParam();
    const std::string line = FormatMachineHeader(c.OS, c.CPU, c.Details);
    const auto header = ParseMachineHeader(line);
    ASSERT_TRUE(header) << line;
    EXPECT_EQ(header->OS, c.OS);
    EXPECT_EQ(header->CPU, c.CPU);
    EXPECT_EQ(header->CPUDetails, c.Details);
}

// The first system text ends in a space that must survive, so fields are not trimmed. With details
// "a / b" the line holds "cpu / a / b", which divides into "cpu" and "a / b". The quoted system
// text contains the quote and full stop that normally end that field, and still comes back whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachineHeaderShape,
    testing::Values(
        TMachineHeaderCase{"Debian GNU/Linux 12 (bookworm) (Linux.6.1.0) ",
                           "AMD EPYC (AuthenticAMD, type 0, family 0BF, model 02, stepping 1), "
                           "2596.1 MHz, 7 CPU cores, 1 physical CPUs",
                           "MMX SSE SSE2 SSE3"},
        // The details may hold the separator themselves: the first one divides.
        TMachineHeaderCase{"os", "cpu", "a / b"}, TMachineHeaderCase{"\"quoted\".", "(x)*", ""},
        TMachineHeaderCase{"", "", ""}));

struct TFileNameCase {
    const char* Pattern;
    std::string Version, CpuTag;
};

class ResultFileNameShape : public testing::TestWithParam<TFileNameCase> {};

// The tag must come back the same from the bare name and from a full path, since callers may hold
// either.
TEST_P(ResultFileNameShape, GivesBackItsCpuTag) {
    const TFileNameCase& c = GetParam();
    const std::string name = FormatResultFileName(c.Pattern, c.Version, c.CpuTag);
    EXPECT_EQ(CpuTagOfFileName(name), c.CpuTag) << name;
    EXPECT_EQ(CpuTagOfFileName("/some/folder/" + name), c.CpuTag) << name;
}

// The tag "a.b_c" shows that neither a dot nor an underscore inside a tag cuts it short; only the
// ".txt" at the end is removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultFileNameShape,
    testing::Values(TFileNameCase{ValidationFilePattern, "3.8.0", "Blended_SSE2_Intel_F6_M15"},
                    TFileNameCase{BenchmarkFilePattern, "3.8.0", "Dothan"},
                    TFileNameCase{ResultsFilePattern, "3.8.0", "Blended_SSE2_AMD_F25_M17"},
                    TFileNameCase{BenchmarkFilePattern, "10.1.2", "a.b_c"}));

// "Timing" is not a known kind, and "3_8" is not a version with dots. Either one makes the whole
// name the tag, without its folder and ".txt".
TEST(ResultFileNameShape, OtherNamesGiveTheirNameWithoutTxt) {
    EXPECT_EQ(CpuTagOfFileName("dir/machine-a.txt"), "machine-a");
    EXPECT_EQ(CpuTagOfFileName("StrCopy_3.8.0_Timing_X.txt"), "StrCopy_3.8.0_Timing_X");
    EXPECT_EQ(CpuTagOfFileName("StrCopy_3_8_Benchmark_X.txt"), "StrCopy_3_8_Benchmark_X");
}

struct TValidationLineCase {
    std::string Name;
    char Digit;
    bool Passed;
    std::string Expected;
};

class ValidationLineShape : public testing::TestWithParam<TValidationLineCase> {};

// The written text is compared before it is read back, so a change made alike in writer and reader
// is caught here.
TEST_P(ValidationLineShape, WritesThreeFieldsAndReadsThemBack) {
    const TValidationLineCase& c = GetParam();
    const std::string line = FormatValidationLine(c.Name, c.Digit, c.Passed);
    EXPECT_EQ(line, c.Expected);
    const TReportLineReading reading = ReadReportLine(line);
    ASSERT_EQ(reading.Kind, TReportLineReading::rlValidation) << reading.Problem;
    EXPECT_EQ(reading.Validation.Name, c.Name);
    EXPECT_EQ(reading.Validation.Alignment, c.Digit);
    EXPECT_EQ(reading.Validation.Passed, c.Passed);
}

// The alignment is one hexadecimal digit in upper case; the reader refuses a lower case "a".
// Fields are divided by tabs, so a name may contain spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ValidationLineShape,
                         testing::Values(TValidationLineCase{"StrCopy_RTL_IA32", '0', true,
                                                             "StrCopy_RTL_IA32\t0\tPassed"},
                                         TValidationLineCase{"StrCopy_TQZ_IA32_6_c", 'C', false,
                                                             "StrCopy_TQZ_IA32_6_c\tC\tFailed"},
                                         TValidationLineCase{"my routine", 'F', true,
                                                             "my routine\tF\tPassed"}));

struct TBenchmarkLineCase {
    std::string Name;
    char Digit;
    bool Failed;
    std::uint32_t Sub1, Sub2, Sub3, Bench;
    std::string Expected;
};

class BenchmarkLineShape : public testing::TestWithParam<TBenchmarkLineCase> {};

TEST_P(BenchmarkLineShape, WritesSixFieldsAndReadsThemBack) {
    const TBenchmarkLineCase& c = GetParam();
    // The values are assigned by position, so they must follow the member order of the result
    // type: the failure flag, the three parts, then the sum.
    TBenchmarkResult result{c.Failed, c.Sub1, c.Sub2, c.Sub3, c.Bench};
    const std::string line = FormatBenchmarkLine(c.Name, c.Digit, result);
    EXPECT_EQ(line, c.Expected);
    const TReportLineReading reading = ReadReportLine(line);
    ASSERT_EQ(reading.Kind, TReportLineReading::rlBenchmark) << reading.Problem;
    const TBenchmarkLine& b = reading.Benchmark;
    EXPECT_EQ(b.Name, c.Name);
    EXPECT_EQ(b.Alignment, c.Digit);
    EXPECT_EQ(b.Failed, result.Failed);
    EXPECT_EQ(b.Sub1, result.Sub1);
    EXPECT_EQ(b.Sub2, result.Sub2);
    EXPECT_EQ(b.Sub3, result.Sub3);
    EXPECT_EQ(b.Bench, result.Bench);
}

// The first case is a plain sum, 120 + 340 + 560 = 1020. The failed case breaks that rule, as 0 +
// 99999 + 99999 is not 99999, so the reader may not apply the sum check to a failed line. Its Sub1
// has no number in the text, because "Failed" stands in that field, and any Sub1 other than 0
// would not survive the round trip.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchmarkLineShape,
    testing::Values(
        TBenchmarkLineCase{"StrCopy_RVM_IA32_1_a", '0', false, 120, 340, 560, 1020,
                           "StrCopy_RVM_IA32_1_a\t0\t120\t340\t560\t1020"},
        // Bench is the unsigned 32-bit sum: 4000000000 + 300000000 + 0 wraps to 5032704.
        TBenchmarkLineCase{"StrCopy_KY_IA32_1_d", 'C', false, 4000000000u, 300000000u, 0, 5032704u,
                           "StrCopy_KY_IA32_1_d\tC\t4000000000\t300000000\t0\t5032704"},
        // A failed measurement: "Failed" and 99999 three times; read back as Sub1 0.
        TBenchmarkLineCase{"StrCopy_Nux_IA32_1_b", '4', true, 0, 99999, 99999, 99999,
                           "StrCopy_Nux_IA32_1_b\t4\tFailed\t99999\t99999\t99999"}));

} // namespace

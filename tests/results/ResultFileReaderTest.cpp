// Reading result files back: header lines, report lines, blocks, line ends and damaged input.
#include "results/ResultFileReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lookalike test cuts the last character off this line, so it must end in the full stop that
// the parser requires.
const std::string RunHeader = "[12/21/26 14:59:39] Running \"meridian\" benchmark version 3.8.0 "
                              "with compiler settings: \"R- Q- O+\".";
// Parentheses and commas inside the texts are deliberate: the parser may divide only at the quoted
// frame and at the " / " before the details.
const std::string MachineHeader =
    "OS: \"Debian GNU/Linux 12 (bookworm) (Linux.6.18.44) fc\". CPU :\"AMD EPYC (AuthenticAMD), "
    "2596.2 MHz, 15 CPU cores, 1 physical CPUs / AMD MMX SSE SSE2 SSE3\".";

// Makes headers that differ only in their time text, so that a test can tell which block it got.
// The text need not be a date: "d1 t1" is accepted too.
std::string RunHeaderOf(const std::string& When) {
    return "[" + When +
           "] Running \"meridian\" benchmark version 3.8.0 with compiler settings: "
           "\"R- Q- O+\".";
}

// Works on lines in memory and opens no file. The name matters all the same: the CPU tag is taken
// from it and the warnings carry it.
TResultFile Read(const std::vector<std::string>& Lines, std::vector<TReadWarning>& Warnings) {
    return ReadResultLines("StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt", Lines, Warnings);
}

} // namespace

TEST(ResultFileReader, RunHeaderGivesItsFields) {
    const auto header = ParseRunHeader(RunHeader);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->When, "12/21/26 14:59:39");
    EXPECT_EQ(header->ProgramName, "meridian");
    EXPECT_EQ(header->Kind, rkBenchmark);
    EXPECT_EQ(header->Version, "3.8.0");
    EXPECT_EQ(header->CompilerSettings, "R- Q- O+");
    // The time text is whatever stands between the brackets, taken over unchanged, so a date in
    // another local format is read just as well.
    const auto validation = ParseRunHeader(
        "[1.2.2024 03:04:05] Running \"meridian_guarded\" validation version 3.8.0 with "
        "compiler settings: \"R+ Q+ O-\".");
    ASSERT_TRUE(validation);
    EXPECT_EQ(validation->Kind, rkValidation);
    EXPECT_EQ(validation->When, "1.2.2024 03:04:05");
    EXPECT_EQ(validation->ProgramName, "meridian_guarded");
}

TEST(ResultFileReader, MachineHeaderSplitsCpuTextAndDetails) {
    const auto header = ParseMachineHeader(MachineHeader);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->OS, "Debian GNU/Linux 12 (bookworm) (Linux.6.18.44) fc");
    EXPECT_EQ(header->CPU, "AMD EPYC (AuthenticAMD), 2596.2 MHz, 15 CPU cores, 1 physical CPUs");
    EXPECT_EQ(header->CPUDetails, "AMD MMX SSE SSE2 SSE3");
}

TEST(ResultFileReader, HeaderLookalikesAreNotHeaders) {
    // Each line goes through both parsers. The first has no time in brackets, the third names an
    // unknown kind, "profile", and the fourth lacks the colon after CPU and the " / " separator.
    for (const std::string& line : {
             std::string("Running \"meridian\" benchmark version 3.8.0"),
             RunHeader.substr(0, RunHeader.size() - 1), // no final full stop
             std::string("[x] Running \"m\" profile version 1 with compiler settings: \"\"."),
             std::string("OS: \"Debian\". CPU \"AMD\"."),
             std::string(""),
         }) {
        EXPECT_FALSE(ParseRunHeader(line)) << line;
        EXPECT_FALSE(ParseMachineHeader(line)) << line;
    }
}

TEST(ResultFileReader, ReportLinesAreReadOrNamedAsDamaged) {
    struct TCase {
        std::string Line;
        TReportLineReading::TKind Kind;
        std::string Problem; // a part of the problem text for damaged lines
    };
    // The field count decides first: three fields make a validation line, six a benchmark line.
    // Several damaged lines have a correct sum, so that only the number format can refuse them: -1
    // + 128 + 168 = 295, and 079 is 79 in 79 + 128 + 168 = 375. 4294967296 is 2^32, one more than
    // 32 bits hold; cut to 32 bits it would be 0 and agree with the sum of 0. A failed benchmark
    // needs 99999 in all three fields after "Failed".
    const std::vector<TCase> cases = {
        {"StrCopy_RTL_IA32\t0\t79\t128\t168\t375", TReportLineReading::rlBenchmark, ""},
        {"StrCopy_KY_IA32_5_a\tA\tFailed\t99999\t99999\t99999", TReportLineReading::rlBenchmark,
         ""},
        {"StrCopy_RTL_IA32\t0\tPassed", TReportLineReading::rlValidation, ""},
        {"StrCopy_RTL_IA32\t0\tFailed", TReportLineReading::rlValidation, ""},
        {"", TReportLineReading::rlPaneText, ""},
        {"Spread [%] :  2.4", TReportLineReading::rlPaneText, ""},
        {"StrCopy_RTL_IA32\t0\t79\tx128\t168\t375", TReportLineReading::rlDamaged,
         "Sub2 is not a number: \"x128\""},
        {"StrCopy_RTL_IA32\t0\t79\t128\t168\t", TReportLineReading::rlDamaged,
         "Bench is not a number"},
        {"StrCopy_RTL_IA32\t0\t79\t128\t168\t376", TReportLineReading::rlDamaged,
         "not Sub1 + Sub2 + Sub3"},
        {"StrCopy_RTL_IA32\t0\t-1\t128\t168\t295", TReportLineReading::rlDamaged,
         "Sub1 is not a number"},
        {"StrCopy_RTL_IA32\t0\t079\t128\t168\t375", TReportLineReading::rlDamaged,
         "Sub1 is not a number"},
        {"StrCopy_RTL_IA32\t0\t4294967296\t0\t0\t0", TReportLineReading::rlDamaged,
         "Sub1 is not a number"},
        {"StrCopy_RTL_IA32\t0\t79\t128\t168", TReportLineReading::rlDamaged, "has 5"},
        {"StrCopy_RTL_IA32\ta\tPassed", TReportLineReading::rlDamaged, "alignment digit"},
        {"StrCopy_RTL_IA32\t0\tpassed", TReportLineReading::rlDamaged, "verdict"},
        {"\t0\tPassed", TReportLineReading::rlDamaged, "without a name"},
        {"StrCopy_RTL_IA32\t0\tFailed\t99999\t0\t99999", TReportLineReading::rlDamaged,
         "where 99999 belongs"},
        {"garbage", TReportLineReading::rlDamaged, "not a report line"},
    };
    for (const TCase& c : cases) {
        const TReportLineReading reading = ReadReportLine(c.Line);
        EXPECT_EQ(reading.Kind, c.Kind) << c.Line;
        // An empty expected text is found in any string, so for the undamaged cases this check
        // says nothing and the kind alone decides.
        EXPECT_NE(reading.Problem.find(c.Problem), std::string::npos)
            << c.Line << " -> " << reading.Problem;
    }
    // Checks the values and not just the kind. The wrapped line at the end adds up to 4294967295 +
    // 1 + 5 = 4294967301, which is 5 after subtracting 2^32.
    const TReportLineReading bench = ReadReportLine("StrCopy_TQZ_IA32_8_c\tC\t1\t2\t3\t6");
    EXPECT_EQ(bench.Benchmark.Name, "StrCopy_TQZ_IA32_8_c");
    EXPECT_EQ(bench.Benchmark.Alignment, 'C');
    EXPECT_EQ(bench.Benchmark.Sub1, 1u);
    EXPECT_EQ(bench.Benchmark.Sub3, 3u);
    EXPECT_EQ(bench.Benchmark.Bench, 6u);
    EXPECT_FALSE(bench.Benchmark.Failed);
    // Bench is the unsigned 32-bit sum, so it may wrap around.
    EXPECT_EQ(ReadReportLine("E\t0\t4294967295\t1\t5\t5").Kind, TReportLineReading::rlBenchmark);
}

TEST(ResultFileReader, CrLfAndLfFilesReadAlike) {
    const std::string lf =
        RunHeader + "\n" + MachineHeader + "\nStrCopy_RTL_IA32\t0\t1\t2\t3\t6\n\n";
    std::string crlf;
    // Builds the second text from the first, so the two differ in nothing but their line ends.
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(SplitFileLines(lf), SplitFileLines(crlf));
    // The two line ends at the close give one empty line, not two: the last one ends that line and
    // starts no further one. The reader depends on this empty line to see that a block is
    // complete.
    EXPECT_EQ(SplitFileLines(lf),
              (std::vector<std::string>{RunHeader, MachineHeader, "StrCopy_RTL_IA32\t0\t1\t2\t3\t6",
                                        ""}));
    // A last line without an end is kept; a CR inside a line stays.
    EXPECT_EQ(SplitFileLines("a\r\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitFileLines("a\rb\n"), (std::vector<std::string>{"a\rb"}));
}

TEST(ResultFileReader, EveryCompleteBlockIsReadWithItsLines) {
    std::vector<TReadWarning> warnings;
    const TResultFile file =
        Read({RunHeaderOf("d1 t1"), MachineHeader, "StrCopy_RTL_IA32\t0\t1\t2\t3\t6", "",
              RunHeaderOf("d2 t2"), MachineHeader, "StrCopy_RTL_IA32\t0\t1\t2\t3\t6",
              "StrCopy_RTL_IA32\t0\tPassed", "", "Spread [%] :  0.0",
              "StrCopy_RVM_IA32_1_a\tC\t2\t2\t2\t6", ""},
             warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(file.CpuTag, "Blended_SSE2_AMD_F25_M17");
    ASSERT_EQ(file.Blocks.size(), 2u);
    EXPECT_EQ(file.Blocks[0].Run.When, "d1 t1");
    EXPECT_EQ(file.Blocks[0].FirstLine, 1);
    EXPECT_EQ(file.Blocks[0].Benchmarks.size(), 1u);
    EXPECT_EQ(file.Blocks[1].Run.When, "d2 t2");
    EXPECT_EQ(file.Blocks[1].FirstLine, 5);
    ASSERT_EQ(file.Blocks[1].Benchmarks.size(), 2u);
    EXPECT_EQ(file.Blocks[1].Benchmarks[1].Name, "StrCopy_RVM_IA32_1_a");
    // Line numbers count from 1 over the whole input, not within the block.
    EXPECT_EQ(file.Blocks[1].Benchmarks[1].LineNumber, 11);
    EXPECT_EQ(file.Blocks[1].Validations.size(), 1u);
    EXPECT_EQ(file.Blocks[1].Machine.CPUDetails, "AMD MMX SSE SSE2 SSE3");
}

TEST(ResultFileReader, DamageIsNamedWithItsLineAndLeftOut) {
    struct TCase {
        const char* What;
        std::vector<std::string> Lines;
        std::size_t Blocks;
        // 0 stands for the file as a whole, when no single line is to blame.
        int WarningLine;
        std::string Warning;
    };
    const std::string good = "StrCopy_RTL_IA32\t0\t1\t2\t3\t6";
    const std::vector<TCase> cases = {
        {"not a result file", {"hello", "world"}, 0, 0, "not a Meridian result file"},
        {"empty file", {}, 0, 0, "not a Meridian result file"},
        {"last block cut short",
         {RunHeader, MachineHeader, good, "", RunHeader, MachineHeader, good},
         1,
         7,
         "truncated block"},
        {"block without machine header", {RunHeader, good, ""}, 0, 2, "machine header"},
        {"header alone at the end",
         {RunHeader, MachineHeader, good, "", RunHeader},
         1,
         6,
         "machine header"},
        {"non-numeric field",
         {RunHeader, MachineHeader, good, "StrCopy_RVM_IA32_1_a\tC\t2\tzwei\t2\t6", ""},
         1,
         4,
         "Sub2 is not a number"},
        {"text before the first block",
         {"notes", RunHeader, MachineHeader, good, ""},
         1,
         1,
         "before the first block"},
    };
    for (const TCase& c : cases) {
        std::vector<TReadWarning> warnings;
        const TResultFile file = Read(c.Lines, warnings);
        EXPECT_EQ(file.Blocks.size(), c.Blocks) << c.What;
        // One fault must give exactly one warning: the lines after a broken header may not raise
        // more. The assertion also guards the index 0 used below.
        ASSERT_EQ(warnings.size(), 1u) << c.What;
        EXPECT_EQ(warnings[0].FileName, "StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt");
        EXPECT_EQ(warnings[0].Line, c.WarningLine) << c.What;
        EXPECT_NE(warnings[0].Text.find(c.Warning), std::string::npos)
            << c.What << ": " << warnings[0].Text;
    }
    // The damaged line is left out, the good ones of its block stay.
    std::vector<TReadWarning> warnings;
    const TResultFile file =
        Read({RunHeader, MachineHeader, good, "StrCopy_X\t0\t2\t?\t2\t6", good, ""}, warnings);
    ASSERT_EQ(file.Blocks.size(), 1u);
    EXPECT_EQ(file.Blocks[0].Benchmarks.size(), 2u);
    EXPECT_EQ(WarningText(warnings.at(0)),
              "StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt:4: Sub2 is not a number: "
              "\"?\", line left out");
}

// The folder is dropped first. A name of the result file form gives the part after its kind; any
// other name gives itself without ".txt", and "results" stays as it is.
TEST(ResultFileReader, CpuTagComesFromTheFileName) {
    EXPECT_EQ(CpuTagOfFileName("/x/y/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt"),
              "Blended_SSE2_AMD_F25_M17");
    EXPECT_EQ(CpuTagOfFileName("StrCopy_3.8.0_Validation_Pentium4.txt"), "Pentium4");
    EXPECT_EQ(CpuTagOfFileName("dir/lab-machine.txt"), "lab-machine");
    EXPECT_EQ(CpuTagOfFileName("results"), "results");
}

TEST(ResultFileReader, AMissingFileIsAWarning) {
    std::vector<TReadWarning> warnings;
    // A file that cannot be opened must not throw: the caller gets a result without blocks and
    // finds the reason in the warnings.
    const TResultFile file = ReadResultFile("/nonexistent/StrCopy_3.8.0_Benchmark_X.txt", warnings);
    EXPECT_TRUE(file.Blocks.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].Text.find("cannot be read"), std::string::npos);
}

// meridian_cli run as a script runs it: its output, its files and its exit codes.
#include "cli/CliReport.h"
#include "tests/cli/CliTestTexts.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

using namespace cli;

namespace {

// Each test runs its programs in a folder of its own, which goes when the test ends.
class CliRun : public ::testing::Test {
protected:
    // Every program starts with Dir as its working folder, so a relative name in an argument list,
    // such as "a.json" or "list.txt", means a file that the test then reads as Dir / "a.json".
    TRunResult Run(const std::vector<std::string>& Argv) {
        return RunProgram(Argv, {.Folder = Dir});
    }

    // Arguments is taken by value because the program's path is inserted at its front. The
    // caller's vector stays as it was, which lets a test run the same list twice or extend it for
    // a second run.
    TRunResult Cli(std::vector<std::string> Arguments, const char* Program = MERIDIAN_CLI) {
        Arguments.insert(Arguments.begin(), Program);
        return Run(Arguments);
    }

    // FFolder must stay declared before Dir: members are initialised in the order of declaration,
    // and Dir is read from FFolder.Path().
    TTemporaryFolder FFolder{"meridian_cli_test"};
    fs::path Dir = FFolder.Path();
};

// The parameter is the path of the program to run, so each TEST_P of this suite runs once per
// build. Tests on plain CliRun use the default program of Cli().
class CliProgram : public CliRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliProgram, ListPrintsEveryCatalogueEntry) {
    const TRunResult r = Cli({"list"}, GetParam());
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const auto lines = Lines(r.Out);
    // An ASSERT, not an EXPECT, since lines[0] and lines[74] are read below. The 75 entries have
    // the indexes 0 to 74, which is why an own routine shows up as index 75 in the tests further
    // down.
    ASSERT_EQ(lines.size(), 75u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 5u) << lines[i];
        EXPECT_EQ(f[0], std::to_string(i));
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with"; the same idiom is used for prefixes throughout these tests.
        EXPECT_EQ(f[1].rfind("StrCopy_", 0), 0u) << lines[i];
        // regex_match must cover the whole field, so exactly one upper-case hex digit passes; "10"
        // or "c" would fail.
        EXPECT_TRUE(std::regex_match(f[2], std::regex("[0-9A-F]"))) << lines[i];
        EXPECT_GT(std::stoi(f[3]), 0) << lines[i];
    }
    // Entry 0 is the reference routine: 53 bytes, at offset 8 in the guarded build, 0 otherwise.
    const bool guarded = std::string(GetParam()) == MERIDIAN_CLI_GUARDED;
    // The parameter is turned into a std::string above so that the two paths are compared by
    // content and not by pointer. For the guarded build the whole line is "0", "StrCopy_RTL_IA32",
    // "8", "53", "StrCopy", joined by tabs.
    EXPECT_EQ(lines[0],
              std::string("0\tStrCopy_RTL_IA32\t") + (guarded ? "8" : "0") + "\t53\tStrCopy");
    EXPECT_EQ(Fields(lines[74])[4], "StrCopy_TQZ_IA32_9");
}

TEST_P(CliProgram, ValidateAsCsvGivesAHeaderAndOneLinePerEntry) {
    // The underscore at the end of the filter restricts it to the lettered copies a to d: four
    // entries and the header make the five lines expected below.
    const TRunResult r =
        Cli({"validate", "--filter", "^StrCopy_TQZ_IA32_8_", "--format", "csv"}, GetParam());
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const auto lines = Lines(r.Out, "\r\n"); // RFC 4180
    ASSERT_EQ(lines.size(), 5u) << r.Out;
    EXPECT_EQ(lines[0], "index,name,alignment,verdict,failing_test,message");
    const char letters[] = "abcd";
    for (int i = 0; i < 4; ++i) {
        const auto f = Fields(lines[i + 1], ',');
        // Only fields up to the verdict are read by index, so five are enough; the empty ones
        // behind it are checked on the raw line.
        ASSERT_GE(f.size(), 5u) << lines[i + 1];
        EXPECT_EQ(f[1], std::string("StrCopy_TQZ_IA32_8_") + letters[i]);
        EXPECT_EQ(f[3], "Passed");
        // A passed line ends in "Passed,,": one comma opens the empty failing_test, the next the
        // empty message. The five fields asserted above mean at least four characters, so size() -
        // 2 cannot wrap around.
        EXPECT_EQ(lines[i + 1].substr(lines[i + 1].size() - 2), ",,"); // no failing test
    }
}

// The order of the values matters, as the name generator goes by index: 0 is Plain, whatever
// follows is Guarded. gtest requires unique names, so a further build needs a name of its own
// here.
INSTANTIATE_TEST_SUITE_P(Builds, CliProgram, ::testing::Values(MERIDIAN_CLI, MERIDIAN_CLI_GUARDED),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "Plain" : "Guarded");
                         });

// One command line that must be refused. Name becomes part of the gtest name, so it has to be
// unique and made of letters, digits or underscores; Arguments leaves out the program, which Cli()
// puts in front.
struct TUsageCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Named; // what the message must name
};

class WrongUsage : public CliRun, public ::testing::WithParamInterface<TUsageCase> {};

// Wrong usage has its own exit code, 2, apart from 1 for a routine that failed and 3 for a file
// that could not be written. The message goes to the error stream alone, so a script reading the
// output gets nothing it could take for a result.
TEST_P(WrongUsage, ExitsWithTwoNamingTheArgument) {
    const TRunResult r = Cli(GetParam().Arguments);
    EXPECT_EQ(r.ExitCode, 2) << r.Out << r.Err;
    // Named is searched as plain text, not as a regular expression, so "--filter (StrCopy" can
    // stand in the table unescaped.
    EXPECT_NE(r.Err.find(GetParam().Named), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
}

// Some rows sit right at a limit or depend on the subcommand: 4294967296 is one more than the
// largest seed that fits in 32 bits, --workers is refused for validate though rank and compare
// take it, and --runs 10 is refused together with --result-files. A candidate is written as the
// object's path, with ":symbol" behind it where a routine is named.
INSTANTIATE_TEST_SUITE_P(
    Arguments, WrongUsage,
    ::testing::Values(
        TUsageCase{"UnknownOption", {"list", "--bogus"}, "--bogus"},
        TUsageCase{"UnknownSubcommand", {"order"}, "order"},
        TUsageCase{"NoSubcommand", {}, "subcommand"},
        TUsageCase{"UnknownFormat", {"list", "--format", "xml"}, "xml"},
        TUsageCase{"BadRegex", {"list", "--filter", "(StrCopy"}, "--filter (StrCopy"},
        TUsageCase{"FilterMatchesNothing", {"list", "--filter", "^Nothing$"}, "^Nothing$"},
        TUsageCase{"ResultFilesOfList", {"list", "--result-files"}, "--result-files"},
        TUsageCase{"MissingObject", {"validate", "--candidate", "missing.so"}, "missing.so"},
        TUsageCase{"MissingSymbol",
                   {"contract", "--candidate", std::string(FAULTY_OWN_ROUTINE) + ":Nope"},
                   "no symbol Nope"},
        TUsageCase{"SixtyFourBit", {"validate", "--candidate", X86_64_OWN_ROUTINE}, "64-bit"},
        TUsageCase{"TruncatedObject",
                   {"validate", "--candidate", TRUNCATED_OWN_ROUTINE},
                   std::string(TRUNCATED_OWN_ROUTINE) + ": the loader cannot map it"},
        TUsageCase{"DataSymbol",
                   {"benchmark", "--candidate", std::string(EXITING_OWN_ROUTINE) + ":StrCopyTable"},
                   "the symbol StrCopyTable is not code"},
        TUsageCase{"ZeroRuns", {"benchmark", "--runs", "0"}, "--runs"},
        TUsageCase{
            "ShortRunsIntoTheFile", {"benchmark", "--runs", "10", "--result-files"}, "--runs"},
        TUsageCase{"HelpOfNothing", {"help", "order"}, "order"},
        TUsageCase{"UnknownBaseline", {"compare", "--baseline", "StrCopy_None"}, "StrCopy_None"},
        TUsageCase{"ZeroBudget", {"compare", "--budget", "0"}, "--budget"},
        TUsageCase{"ZeroJobs", {"validate", "--jobs", "0"}, "--jobs"},
        TUsageCase{"ZeroWorkers", {"rank", "--workers", "0"}, "--workers"},
        TUsageCase{"SeedWord", {"rank", "--seed", "any"}, "--seed"},
        TUsageCase{"NegativeSeed", {"compare", "--seed", "-3"}, "--seed"},
        TUsageCase{"SeedBeyond32Bits", {"compare", "--seed", "4294967296"}, "--seed"},
        TUsageCase{"WorkersOfValidate", {"validate", "--workers", "2"}, "--workers"},
        TUsageCase{"ZeroPrecision", {"compare", "--precision", "0"}, "--precision"},
        TUsageCase{"PrecisionWord", {"rank", "--precision", "fine"}, "--precision"},
        TUsageCase{"PrecisionBeyondAll", {"compare", "--precision", "101"}, "--precision"},
        TUsageCase{"NegativePrecision", {"rank", "--precision", "-1"}, "--precision"},
        TUsageCase{"ZeroMaxTime", {"compare", "--max-time", "0"}, "--max-time"},
        TUsageCase{"MaxTimeWord", {"rank", "--max-time", "long"}, "--max-time"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CliRun, HelpListsEverySubcommandAndOption) {
    const TRunResult r = Cli({"--help"});
    EXPECT_EQ(r.ExitCode, 0);
    // The words are looked for anywhere in the text, so the help may be laid out anew without
    // touching this test, but a renamed option has to be renamed here too.
    for (const char* word :
         {"list", "validate", "contract", "benchmark", "compare", "help", "--filter", "--candidate",
          "--format", "--out", "--result-files", "--progress", "--help", "--version", "Exit codes"})
        EXPECT_NE(r.Out.find(word), std::string::npos) << word << "\n" << r.Out;
    // Options of a single subcommand are checked in that subcommand's own help.
    const TRunResult sub = Cli({"help", "benchmark"});
    EXPECT_EQ(sub.ExitCode, 0);
    EXPECT_NE(sub.Out.find("--runs"), std::string::npos) << sub.Out;
    EXPECT_NE(sub.Out.find("--result-files"), std::string::npos) << sub.Out;
}

TEST_F(CliRun, VersionIsTheProgramVersion) {
    const TRunResult r = Cli({"--version"});
    EXPECT_EQ(r.ExitCode, 0);
    // Only the beginning is fixed; whatever follows the settings is left open. The same settings
    // appear in the header lines of the result files, while the JSON context and the file names
    // carry the version as 3.8.0.
    EXPECT_EQ(r.Out.rfind("meridian_cli 3.8.0.1 (R- Q- O+)", 0), 0u) << r.Out;
}

TEST_F(CliRun, FaultyOwnRoutineFailsValidateAndContractWithReasons) {
    const std::string faulty = FAULTY_OWN_ROUTINE;
    // No symbol is given with the object, and the routine is listed as StrCopy. The names in the
    // catalogue all begin with "StrCopy_", so "^StrCopy$" selects the own routine alone.
    const TRunResult v =
        Cli({"validate", "--candidate", faulty, "--filter", "^StrCopy$", "--format", "csv"});
    // A routine that fails is a result, not an error of usage: the exit code is 1 and the report
    // is still written in full to the output.
    EXPECT_EQ(v.ExitCode, 1) << v.Err;
    const auto lines = Lines(v.Out, "\r\n");
    // The header and one entry; lines[1] is read next.
    ASSERT_EQ(lines.size(), 2u) << v.Out;
    // Own routines are numbered on from the catalogue, whose last index is 74. The match stops
    // before the alignment, which the test does not fix.
    EXPECT_EQ(lines[1].rfind("75,StrCopy,", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(",Failed,1,Validate1 failed: empty source: the byte behind the "
                            "terminator copied to Dest"),
              std::string::npos)
        << lines[1];
    // The text line gives the same reason as its last field.
    const TRunResult t = Cli({"validate", "--candidate", faulty, "--filter", "^StrCopy$"});
    EXPECT_EQ(t.ExitCode, 1) << t.Err;
    // The whole output is matched, final line feed included, so this also proves that nothing but
    // the one line was printed.
    EXPECT_TRUE(std::regex_match(t.Out, std::regex("StrCopy\t[0-9A-F]\tFailed\tValidate1 failed: "
                                                   "empty source: the byte behind the "
                                                   "terminator copied to Dest\n")))
        << t.Out;

    const TRunResult c = Cli({"contract", "--candidate", faulty, "--filter", "^StrCopy$"});
    EXPECT_EQ(c.ExitCode, 1) << c.Err;
    // This is the same fault in the words of the contract check: a string of length 0 takes up
    // only byte 0, its terminator, so byte 1 of Dest had to keep its CC but holds 51.
    EXPECT_TRUE(std::regex_match(
        c.Out, std::regex("StrCopy\t[0-9A-F]\tlength 0, source offset 0, dest offset 0: byte 1 "
                          "of Dest is 51, expected CC\n")))
        << c.Out;

    // The optional group selects two entries, the reference and the own routine. They are reported
    // in index order, 0 before 75, and the checks below rely on that.
    const TRunResult j = Cli({"contract", "--candidate", faulty, "--filter", "StrCopy(_RTL_IA32)?$",
                              "--format", "json"});
    EXPECT_EQ(j.ExitCode, 1) << j.Err;
    const TJson parsed = TJson::parse(j.Out);
    ASSERT_EQ(parsed["entries"].size(), 2u);
    // The contract check says "OK" where validate says "Passed", and its message is null when
    // there is nothing to report.
    EXPECT_EQ(parsed["entries"][0]["verdict"], "OK");
    EXPECT_TRUE(parsed["entries"][0]["message"].is_null());
    EXPECT_EQ(parsed["entries"][1]["verdict"], "Failed");
    EXPECT_EQ(parsed["entries"][1]["failing_check"], "copies");
    // Each check has its own key for what failed: failing_check here, failing_test for validate. A
    // reader can thus tell the two kinds of report apart.
    EXPECT_FALSE(parsed["entries"][1].contains("failing_test"));
    EXPECT_EQ(parsed["entries"][1]["index"], 75);
}

TEST_F(CliRun, BenchmarkJsonIsReadByGoogleBenchmarksCompare) {
    // Two runs of the same measurement give the comparing script at the end a pair of files with
    // matching names.
    for (const char* file : {"a.json", "b.json"}) {
        const TRunResult r = Cli({"benchmark", "--filter", "^StrCopy_RTL_IA32$", "--runs", "20000",
                                  "--format", "json", "--out", file});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        // With --out the report goes to the file alone.
        EXPECT_EQ(r.Out, "");
    }
    const std::string text = ReadFile(Dir / "a.json");
    const TJson parsed = TJson::parse(text);
    for (const char* key :
         {"date", "host_name", "executable", "num_cpus", "mhz_per_cpu", "caches",
          "library_build_type", "cpu_text", "cpu_tag", "code_target", "os_text", "version"})
        EXPECT_TRUE(parsed["context"].contains(key)) << key;
    EXPECT_EQ(parsed["context"]["version"], "3.8.0");
    const TJson& runs = parsed["benchmarks"];
    // One row for each sub-benchmark; the loop below indexes all three.
    ASSERT_EQ(runs.size(), 3u);
    // A repeat of 20000 passes: 30 strings there and back, 70 there and back, 20 one way. The
    // score is the scale (2500, 530, 6000) times the seconds of that repeat, which real_time
    // (nanoseconds per call) times the calls gives.
    const struct {
        // Calls is the number of passes times the calls in one pass: 1200000, 2800000 and 400000
        // for the three sub-benchmarks. It must equal the iterations of the row.
        std::uint32_t Scale, Calls;
    } subs[] = {{2500, 20000 * 60}, {530, 20000 * 140}, {6000, 20000 * 20}};
    // Sub-benchmarks are numbered from 1 in the names, but from 0 in runs and subs.
    for (int sub = 1; sub <= 3; ++sub) {
        const TJson& run = runs[sub - 1];
        EXPECT_EQ(run["name"], "StrCopy_RTL_IA32/Sub" + std::to_string(sub));
        EXPECT_EQ(run["run_type"], "iteration");
        EXPECT_EQ(run["iterations"], subs[sub - 1].Calls);
        EXPECT_GT(run["real_time"].get<double>(), 0.0);
        // The same time is given in both fields, as Google Benchmark's script reads each of them.
        EXPECT_EQ(run["cpu_time"], run["real_time"]);
        EXPECT_EQ(run["time_unit"], "ns");
        ASSERT_TRUE(run["score"].is_number_unsigned());
        // A score rounded down to 0 would agree with nearly any tiny time, so the check of the
        // units below needs at least 1.
        EXPECT_GE(run["score"].get<std::uint32_t>(), 1u) << "too short to check the units";
        // For example, 10 ns per call in Sub1 gives 10 * 1200000 / 1e9 = 0.012 s, and 2500 * 0.012
        // makes a score of 30.
        const double seconds = run["real_time"].get<double>() * subs[sub - 1].Calls / 1e9;
        // The score is a whole number, so it may differ by up to 0.5 from the exact product; the
        // 1e-6 allows for floating-point error.
        EXPECT_NEAR(run["score"].get<double>(), subs[sub - 1].Scale * seconds, 0.5 + 1e-6)
            << run.dump();
        // The alignment is a string in the JSON, not a number, because it is a hex digit that can
        // also be a letter.
        EXPECT_EQ(run["alignment"], "0");
    }

    // The script is started in the same folder, so it finds both files by their bare names.
    // OVERALL_GEOMEAN is a row it adds itself once it has matched the benchmarks of the two files.
    const TRunResult compare =
        Run({SYSTEM_PYTHON, COMPARE_SCRIPT, "benchmarks", "a.json", "b.json"});
    EXPECT_EQ(compare.ExitCode, 0) << compare.Err;
    for (const char* name : {"StrCopy_RTL_IA32/Sub1", "StrCopy_RTL_IA32/Sub2",
                             "StrCopy_RTL_IA32/Sub3", "OVERALL_GEOMEAN"})
        EXPECT_NE(compare.Out.find(name), std::string::npos) << name << "\n" << compare.Out;
}

TEST_F(CliRun, ValidateInWorkersGivesTheLinesOfTheRunInProcess) {
    const std::vector<std::string> args{"validate", "--filter", "^StrCopy_(TQZ_IA32_8_|RTL)",
                                        "--format", "csv"};
    std::vector<std::string> inProcess = args, inWorkers = args;
    // The two lists differ in nothing but the number of jobs, so any difference in the output
    // comes from how the work was spread.
    inProcess.insert(inProcess.end(), {"--jobs", "1"});
    inWorkers.insert(inWorkers.end(), {"--jobs", "3"});
    const TRunResult one = Cli(inProcess), three = Cli(inWorkers);
    EXPECT_EQ(one.ExitCode, 0) << one.Err;
    EXPECT_EQ(three.ExitCode, 0) << three.Err;
    EXPECT_EQ(Lines(one.Out, "\r\n").size(), 6u) << one.Out; // header, the reference, four copies
    // The outputs are compared byte for byte. Workers may finish in any order, so the report has
    // to be put back into catalogue order before it is written.
    EXPECT_EQ(three.Out, one.Out);
}

TEST_F(CliRun, AnOwnRoutineThatEndsItsProcessFailsAloneInItsWorker) {
    // The filter takes two catalogue entries besides the own routine, to show that they still get
    // their verdicts when the third ends the process it runs in.
    const TRunResult r =
        Cli({"validate", "--candidate", std::string(EXITING_OWN_ROUTINE) + ":StrCopyAndExit",
             "--filter", "^StrCopy(_TQZ_IA32_8_a|AndExit|_RTL_IA32)$", "--jobs", "2"});
    // The lost worker counts as a failed routine, so the program itself lives on and exits with 1.
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    const auto lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 3u) << r.Out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("StrCopy_RTL_IA32\t0\tPassed"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("StrCopy_TQZ_IA32_8_a\t[0-9A-F]\tPassed")))
        << lines[1];
    // The reason must not be empty, but its wording is left open. The own routine comes last,
    // behind the catalogue entries.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("StrCopyAndExit\t[0-9A-F]\tFailed\t.+")))
        << lines[2];
}

// The seed given is the one the JSON context names; without one, each run draws its own and
// names it, so that the run's choices can be repeated.
TEST_F(CliRun, CompareAndRankNameTheirSeedInTheContext) {
    const std::vector<std::string> compare = {"compare",  "--filter", "^StrCopy_RVM_IA32_[23]_a$",
                                              "--budget", "0.01",     "--workers",
                                              "2",        "--format", "json"};
    // Each call of seedOf starts the program once. The checks inside are EXPECTs because gtest's
    // ASSERT returns without a value, which a lambda that returns a number cannot do.
    const auto seedOf = [&](std::vector<std::string> Arguments) {
        const TRunResult r = Cli(Arguments);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        const TJson context = TJson::parse(r.Out)["context"];
        EXPECT_TRUE(context["seed"].is_number_unsigned()) << context.dump();
        return context["seed"].get<std::uint64_t>();
    };
    std::vector<std::string> seeded = compare;
    // The largest seed accepted; one more is refused, as the table of wrong usage shows.
    seeded.insert(seeded.end(), {"--seed", "4294967295"});
    EXPECT_EQ(seedOf(seeded), 4294967295u);
    EXPECT_NE(seedOf(compare), seedOf(compare)); // 1 in 2^32 to draw the same one twice
    // Seed 0 is a seed like any other and must not be taken for "none given", which would draw a
    // random one.
    EXPECT_EQ(seedOf({"rank", "--filter", "^StrCopy_RVM_IA32_3_a$", "--no-validate", "--budget",
                      "0.01", "--workers", "2", "--seed", "0", "--format", "json"}),
              0u);
    // What the help promises and what it does not.
    for (const char* command : {"compare", "rank"}) {
        const TRunResult help = Cli({"help", command});
        // These phrases are searched word for word, so a change to the wording of the help has to
        // be made here as well.
        for (const char* text : {"--seed N", "how the rounds are dealt and ordered",
                                 "the bootstrap's resamples", "not the machine's timing"})
            EXPECT_NE(help.Out.find(text), std::string::npos) << command << ": " << text;
    }
}

// Without --budget the run measures to --precision within --max-time; a --budget given fixes the
// time whatever --precision says. The plan at the start (--progress) says which.
TEST_F(CliRun, BudgetOverridesPrecision) {
    // The list holds --precision and --max-time but no --budget. The fixed run adds a budget to a
    // copy of it, the staged run uses it as it stands.
    const std::vector<std::string> common = {
        "compare",    "--filter",    "^StrCopy_RVM_IA32_[23]_a$",
        "--workers",  "2",           "--jobs",
        "2",          "--precision", "0.5",
        "--max-time", "2",           "--progress"};
    std::vector<std::string> budget = common;
    budget.insert(budget.end(), {"--budget", "0.01"});
    const TRunResult fixed = Cli(budget);
    ASSERT_EQ(fixed.ExitCode, 0) << fixed.Err;
    // The 2 entries are those the filter matches, the budget and the jobs come from the arguments;
    // the plan multiplies out to 3 * 2 * 0.01 / 2 = 0.03 s.
    EXPECT_NE(fixed.Err.find("3 x 2 entries x 0.01 s budget / 2 jobs"), std::string::npos)
        << fixed.Err;
    // Neither the staged plan nor an "unsettled" entry may appear once the time is fixed, even
    // though --precision 0.5 is still among the arguments.
    EXPECT_EQ(fixed.Err.find("in stages"), std::string::npos) << fixed.Err;
    EXPECT_EQ(fixed.Out.find("unsettled"), std::string::npos) << fixed.Out;
    EXPECT_NE(fixed.Out.find("over 2 worker process(es)"), std::string::npos) << fixed.Out;

    std::vector<std::string> json = common;
    json.insert(json.end(), {"--format", "json"});
    const TRunResult staged = Cli(json);
    ASSERT_EQ(staged.ExitCode, 0) << staged.Err;
    const TJson context = TJson::parse(staged.Out)["context"];
    EXPECT_EQ(context["precision"], 0.5) << context.dump();
    EXPECT_EQ(context["max_time"], 2) << context.dump();
    // The number of looks depends on how the timings turn out, so only its bounds are checked.
    EXPECT_GE(context["looks"].get<int>(), 1) << context.dump();
    EXPECT_LE(context["looks"].get<int>(), 20) << context.dump();
    // The fixed run is repeated as JSON. There precision and looks are null, which tells a reader
    // of the file that the precision asked for had no effect.
    budget.insert(budget.end(), {"--format", "json"});
    const TJson fixedContext = TJson::parse(Cli(budget).Out)["context"];
    EXPECT_TRUE(fixedContext["precision"].is_null()) << fixedContext.dump();
    EXPECT_TRUE(fixedContext["looks"].is_null()) << fixedContext.dump();
    // The plan is written to the error stream, so it can be checked even though the output of this
    // run is JSON.
    EXPECT_NE(
        staged.Err.find("measuring in stages of 2 workers a batch until each Bench interval is "
                        "within +-0.5 % or fixes its rank"),
        std::string::npos)
        << staged.Err;
    // The counterpart of the check on the fixed run: each plan must leave out the wording of the
    // other.
    EXPECT_EQ(staged.Err.find("s budget /"), std::string::npos) << staged.Err;

    // What the help says of both, and the defaults.
    const TRunResult compareHelp = Cli({"help", "compare"});
    const TRunResult rankHelp = Cli({"help", "rank"});
    for (const TRunResult* help : {&compareHelp, &rankHelp}) {
        for (const char* text : {"--precision P", "--max-time SECONDS", "overrides --precision",
                                 "(default 300)", "\"unsettled\"", "99.75 %"})
            EXPECT_NE(help->Out.find(text), std::string::npos) << text << "\n" << help->Out;
    }
    // The two commands share the options but not the default precision: 1 % for compare, 5 % for
    // rank.
    EXPECT_NE(compareHelp.Out.find("its ratio (its half-width, relative), or overlaps no other "
                                   "entry's (default 1 %"),
              std::string::npos)
        << compareHelp.Out;
    EXPECT_NE(rankHelp.Out.find("(default 5 %"), std::string::npos) << rankHelp.Out;
}

TEST_F(CliRun, CompareJsonCarriesTheVerdictsAndIsReadByGoogleBenchmarksCompare) {
    for (const char* file : {"a.json", "b.json"}) {
        // No --baseline is given here. The first entry selected, StrCopy_RVM_IA32_2_a, then serves
        // as the baseline, as every aggregate row must say.
        const TRunResult r = Cli({"compare", "--filter", "^StrCopy_RVM_IA32_[23]_a$", "--budget",
                                  "0.05", "--format", "json", "--out", file});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    const TJson parsed = TJson::parse(ReadFile(Dir / "a.json"));
    EXPECT_TRUE(parsed["context"].contains("cpu_tag"));
    int iterations = 0;
    std::vector<std::string> aggregates;
    for (const TJson& run : parsed["benchmarks"]) {
        // The single repeats come as iteration rows among the aggregates. They are only counted
        // and checked for a time; the verdicts are in the aggregates.
        if (run["run_type"] == "iteration") {
            ++iterations;
            EXPECT_GT(run["real_time"].get<double>(), 0.0);
            continue;
        }
        ASSERT_EQ(run["run_type"], "aggregate");
        // The names are kept in the order of the file, which is checked by position after the
        // loop.
        aggregates.push_back(run["name"].get<std::string>());
        for (const char* key :
             {"aggregate_name", "score", "ratio", "ratio_low", "ratio_high", "verdict", "baseline"})
            EXPECT_TRUE(run.contains(key)) << key << " in " << run.dump();
        EXPECT_EQ(run["baseline"], "StrCopy_RVM_IA32_2_a");
        // The score is that of a full repeat (75000 passes of 30 strings there and back, 70
        // there and back, or 20 one way) at the median time per call, times the scale. The
        // other entry's time and score are the baseline's times its ratio, its score rounded
        // from the baseline's rounded score: half a unit more for each unit of ratio.
        const std::string name = run["name"];
        // The score belongs to the median, so the other aggregates are passed over, and so are the
        // Bench rows, whose names have no "/Sub".
        if (run["aggregate_name"] == "median" && name.find("/Sub") != std::string::npos) {
            // "/Sub" is four characters long, so the digit stands right behind it: '1' in
            // "StrCopy_RVM_IA32_2_a/Sub1_median".
            const char sub = name[name.find("/Sub") + 4];
            const double scale = sub == '1' ? 2500 : sub == '2' ? 530 : 6000;
            const double calls = 75000.0 * (sub == '1' ? 60 : sub == '2' ? 140 : 20);
            // For Sub1 a full repeat is 75000 * 60 = 4500000 calls; at 4 ns each that is 0.018 s,
            // and times 2500 a score of 45.
            const double seconds = run["real_time"].get<double>() * calls / 1e9;
            ASSERT_GE(run["score"].get<double>(), 1.0) << "too short to check the units";
            // The baseline's own score is rounded once, which the 0.5 below covers. An entry with
            // a ratio of 1.2 may be off by 0.5 + 0.6 = 1.1.
            const double carried =
                run["verdict"] == "baseline" ? 0 : 0.5 * run["ratio"].get<double>();
            EXPECT_NEAR(run["score"].get<double>(), scale * seconds, 0.5 + carried + 1e-6)
                << run.dump();
            EXPECT_EQ(run["time_unit"], "ns");
        }
    }
    // Two entries with three sub-benchmarks make 6 rows at one repeat each, so more than 6 means
    // that some were repeated.
    EXPECT_GT(iterations, 6); // several short repeats per entry and sub-benchmark
    // Four aggregates for each of the two entries and three sub-benchmarks, and a Bench row
    // behind each entry's three.
    ASSERT_EQ(aggregates.size(), 26u);
    // The first entry's twelve aggregates are 0 to 11, so its Bench row is 12; the second entry
    // has 13 to 24 and its Bench row at 25.
    EXPECT_EQ(aggregates[12], "StrCopy_RVM_IA32_2_a/Bench_median");
    EXPECT_EQ(aggregates[25], "StrCopy_RVM_IA32_3_a/Bench_median");
    // The later row has to go first: erasing 12 would move the last one to 24, and begin() + 25
    // would then be the end.
    aggregates.erase(aggregates.begin() + 25);
    aggregates.erase(aggregates.begin() + 12);
    EXPECT_EQ(aggregates[0], "StrCopy_RVM_IA32_2_a/Sub1_mean");

    const TRunResult compare =
        Run({SYSTEM_PYTHON, COMPARE_SCRIPT, "benchmarks", "a.json", "b.json"});
    // The script must cope with a file that holds aggregates and keys of this program's own, such
    // as the ratios and verdicts.
    EXPECT_EQ(compare.ExitCode, 0) << compare.Err;
    EXPECT_NE(compare.Out.find("StrCopy_RVM_IA32_3_a/Sub2"), std::string::npos) << compare.Out;

    // The text names the baseline's ratio 1 and a verdict per sub-benchmark for the other.
    // With the worker processes asked for.
    const TRunResult text = Cli({"compare", "--filter", "^StrCopy_RVM_IA32_3_a$", "--baseline",
                                 "StrCopy_RVM_IA32_2_a", "--budget", "0.05", "--workers", "3"});
    EXPECT_EQ(text.ExitCode, 0) << text.Err;
    EXPECT_NE(text.Out.find(" over 3 worker process(es)"), std::string::npos) << text.Out;
    // The dot does not match a line end, so the verdict has to stand on the same line as the
    // entry's name.
    EXPECT_TRUE(std::regex_search(text.Out,
                                  std::regex("StrCopy_RVM_IA32_3_a.*(same|faster|slower|unclear)")))
        << text.Out;
    // The band the verdicts used is the one README and --help promise.
    EXPECT_NE(text.Out.find("same = within +-1.0 %."), std::string::npos) << text.Out;
}

TEST_F(CliRun, BenchmarkTextIsTheBenchmarkFileLine) {
    const TRunResult r = Cli({"benchmark", "--filter", "^StrCopy_RVM_IA32_1_b$", "--runs", "500"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // at(0) throws when there is no line at all, so an empty output fails the test instead of
    // being read out of bounds.
    const auto f = Fields(Lines(r.Out).at(0));
    ASSERT_EQ(f.size(), 6u) << r.Out;
    EXPECT_EQ(f[0], "StrCopy_RVM_IA32_1_b");
    EXPECT_EQ(f[1], "0");
    // Fields 2 to 4 are the scores of the three sub-benchmarks and field 5 is their sum, the Bench
    // score.
    EXPECT_EQ(std::stoul(f[2]) + std::stoul(f[3]) + std::stoul(f[4]), std::stoul(f[5]));
}

// An own routine that copies right but reads past the terminator (Word4Copy) is validated
// before it is measured: Failed with the suite's reason, naming the case, and no score; the
// catalogue entry beside it is measured as ever. --no-validate measures it and says so.
TEST_F(CliRun, BenchmarkValidatesOwnRoutinesBeforeMeasuringThem) {
    const std::vector<std::string> arguments{"benchmark",
                                             "--candidate",
                                             std::string(FAULTY_OWN_ROUTINE) + ":Word4Copy",
                                             "--filter",
                                             "^(StrCopy_RTL_IA32|Word4Copy)$",
                                             "--runs",
                                             "100"};
    // Its first faulting call: Validate16's string of length 0 whose terminator is the byte
    // two before the no-access page, copied onto itself; the word read reaches that page.
    const std::string reason = "Validate16: length 0, terminator 2 bytes before a no-access "
                               "page, Source 2 bytes before it, Dest = Source: Access violation: "
                               "read of address 0x[0-9A-F]{8}";
    // The reason is used as a regular expression because the address in it changes from run to
    // run; the rest of it must match literally.
    const TRunResult text = Cli(arguments);
    EXPECT_EQ(text.ExitCode, 1) << text.Err;
    const auto lines = Lines(text.Out);
    ASSERT_EQ(lines.size(), 2u) << text.Out;
    EXPECT_EQ(Fields(lines[0]).size(), 6u) << lines[0]; // the reference, measured
    // A failed line keeps the name and the alignment, then has Failed, 99999 three times and the
    // reason where a measured line has its four scores.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Word4Copy\t[0-9A-F]\tFailed\t99999\t"
                                                      "99999\t99999\t" +
                                                      reason)))
        << lines[1];

    std::vector<std::string> json = arguments;
    json.insert(json.end(), {"--format", "json"});
    const TRunResult j = Cli(json);
    EXPECT_EQ(j.ExitCode, 1) << j.Err;
    const TJson parsed = TJson::parse(j.Out);
    // This says that own routines went through validation. It is true although the reference was
    // measured without it and its rows carry no validation key.
    EXPECT_EQ(parsed["context"]["validated"], true);
    int failedRows = 0;
    for (const TJson& row : parsed["benchmarks"]) {
        // The slash ends the routine's name, so the prefix picks out exactly this routine's rows,
        // one per sub-benchmark.
        if (row["name"].get<std::string>().rfind("Word4Copy/", 0) != 0) {
            EXPECT_FALSE(row.contains("validation")) << row.dump(); // not validated by benchmark
            continue;
        }
        ++failedRows;
        EXPECT_EQ(row["error_occurred"], true);
        EXPECT_EQ(row["validation"], "Failed");
        EXPECT_TRUE(std::regex_match(row["error_message"].get<std::string>(), std::regex(reason)))
            << row.dump();
    }
    // A failed routine still gets its three rows, so it does not silently drop out of the JSON.
    EXPECT_EQ(failedRows, 3);

    // Without the gate it is measured like any entry, and every output says it was not
    // validated.
    std::vector<std::string> unchecked = arguments;
    unchecked.push_back("--no-validate");
    const TRunResult u = Cli(unchecked);
    // With no validation there is no failure to report, so the same routine that gave exit code 1
    // above now gives 0.
    EXPECT_EQ(u.ExitCode, 0) << u.Err;
    const auto ulines = Lines(u.Out);
    ASSERT_EQ(ulines.size(), 2u) << u.Out;
    const auto f = Fields(ulines[1]);
    // The remark is a seventh field behind the six of a measured line. The catalogue entry beside
    // it keeps its six.
    ASSERT_EQ(f.size(), 7u) << ulines[1];
    EXPECT_EQ(f[0], "Word4Copy");
    EXPECT_EQ(std::stoul(f[2]) + std::stoul(f[3]) + std::stoul(f[4]), std::stoul(f[5]));
    EXPECT_EQ(f[6], "not validated");
    EXPECT_EQ(Fields(ulines[0]).size(), 6u) << ulines[0];
    // The format's value has to stay the last argument: the JSON run at the end of the test
    // replaces it through back().
    unchecked.insert(unchecked.end(), {"--format", "csv"});
    const TRunResult c = Cli(unchecked);
    EXPECT_EQ(c.ExitCode, 0) << c.Err;
    const auto rows = Lines(c.Out, "\r\n");
    ASSERT_EQ(rows.size(), 7u) << c.Out; // the header, three rows per entry
    // The validation column is the last one, so everything from the last comma on is its header,
    // and likewise its value in the rows.
    EXPECT_EQ(rows[0].substr(rows[0].rfind(',')), ",validation");
    // Rows 1 to 3 belong to the reference, 4 to 6 to the own routine, which is listed behind the
    // catalogue.
    for (std::size_t r = 4; r < 7; ++r)
        EXPECT_EQ(rows[r].substr(rows[r].rfind(',')), ",not validated") << rows[r];
    unchecked.back() = "json";
    EXPECT_EQ(TJson::parse(Cli(unchecked).Out)["context"]["validated"], false);
}

// The block's lines in the file, CR LF ended: the two header lines, the run's lines, an empty
// line; the file name from the version and the machine's CPU tag.
TEST_F(CliRun, ResultFilesGainABlockPerRunAsTheWindowWritesThem) {
    // The CPU tag differs between machines, so it is asked of the program itself before the name
    // of the expected file can be put together.
    const TRunResult context = Cli({"list", "--filter", "^StrCopy_RTL_IA32$", "--format", "json"});
    ASSERT_EQ(context.ExitCode, 0) << context.Err;
    const std::string tag = TJson::parse(context.Out)["context"]["cpu_tag"];
    const fs::path file = Dir / ("StrCopy_3.8.0_Validation_" + tag + ".txt");

    const std::vector<std::string> validate = {"validate", "--filter", "^StrCopy_RVM_IA32_1_[ab]$",
                                               "--result-files"};
    const TRunResult first = Cli(validate);
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const std::string afterFirst = ReadFile(file);
    // The same command again, to see a second block added to a file that already exists.
    const TRunResult second = Cli(validate);
    ASSERT_EQ(second.ExitCode, 0) << second.Err;
    const std::string afterSecond = ReadFile(file);
    // The second content must begin with the whole of the first, so the file was added to and not
    // written anew.
    ASSERT_EQ(afterSecond.rfind(afterFirst, 0), 0u) << "the first block must stay unchanged";

    const auto lines = Lines(afterSecond, "\r\n");
    // Two blocks of five lines: two headers, two results and the empty line that closes the block.
    ASSERT_EQ(lines.size(), 10u) << afterSecond;
    // The bracketed part is left open. Dots, brackets and the plus sign of the settings are
    // escaped because they mean something else in a regular expression.
    const std::regex runHeader(R"(\[.+ .+\] Running "meridian_cli" validation version 3\.8\.0 )"
                               R"(with compiler settings: "R- Q- O\+"\.)");
    const std::regex machineHeader(R"(OS: ".+"\. CPU :".+ / .+"\.)");
    for (int block = 0; block < 2; ++block) {
        const int at = block * 5;
        EXPECT_TRUE(std::regex_match(lines[at], runHeader)) << lines[at];
        EXPECT_TRUE(std::regex_match(lines[at + 1], machineHeader)) << lines[at + 1];
        EXPECT_EQ(lines[at + 2], "StrCopy_RVM_IA32_1_a\tC\tPassed");
        EXPECT_EQ(lines[at + 3], "StrCopy_RVM_IA32_1_b\t0\tPassed");
        EXPECT_EQ(lines[at + 4], "");
    }
    // Nothing else appeared in the folder: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

TEST_F(CliRun, OutReplacesTheFileAndAFailedWriteExitsWithThree) {
    const TRunResult toStdout = Cli({"list", "--filter", "_KY_"});
    ASSERT_EQ(toStdout.ExitCode, 0);
    // The temporary stream is destroyed at the end of the statement, so the old content is written
    // and the file closed before the program starts.
    std::ofstream(Dir / "list.txt") << "old content\n";
    const TRunResult toFile = Cli({"list", "--filter", "_KY_", "--out", "list.txt"});
    ASSERT_EQ(toFile.ExitCode, 0) << toFile.Err;
    EXPECT_EQ(toFile.Out, "");
    // Equality also proves that the old content is gone; text added behind it would differ.
    EXPECT_EQ(ReadFile(Dir / "list.txt"), toStdout.Out); // the same bytes, LF ended

    // Exit code 3 stands for a report that could not be written, here because its folder does not
    // exist. The message names the path as it was given.
    const TRunResult failed = Cli({"list", "--out", "no_such_folder/list.txt"});
    EXPECT_EQ(failed.ExitCode, 3);
    EXPECT_NE(failed.Err.find("no_such_folder/list.txt"), std::string::npos) << failed.Err;
}

TEST_F(CliRun, ProgressOnlyWhenAskedOffATerminal) {
    // The error stream is captured here and is not a terminal, so without --progress it must stay
    // empty.
    const TRunResult quiet = Cli({"contract", "--filter", "^StrCopy_RVM_IA32_1_"});
    EXPECT_EQ(quiet.ExitCode, 0);
    EXPECT_EQ(quiet.Err, "");
    const TRunResult shown = Cli({"contract", "--filter", "^StrCopy_RVM_IA32_1_", "--progress"});
    EXPECT_EQ(shown.ExitCode, 0);
    const auto lines = Lines(shown.Err);
    ASSERT_EQ(lines.size(), 4u) << shown.Err;
    // The first line has no estimate yet and shows a question mark for the time remaining; by the
    // last line a time must stand there. The elapsed part expects the first line within the first
    // minute.
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\[1/4\] StrCopy_RVM_IA32_1_a  elapsed 0:\d\d  remaining \?)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[3],
        std::regex(R"(\[4/4\] StrCopy_RVM_IA32_1_d  elapsed \d+:\d\d  remaining \d+:\d\d)")))
        << lines[3];
    // Progress goes to the error stream only, so asking for it must not change a byte of the
    // report.
    EXPECT_EQ(shown.Out, quiet.Out);
}

TEST_F(CliRun, ExampleRoutineIsValidatedAndRanked) {
    // The script gets the program and the object, then the filter and the runs. Its output is one
    // validation line for the own routine and three ranked lines, one for each entry the filter
    // matches.
    const TRunResult r =
        Run({"/bin/bash", VALIDATE_AND_RANK, MERIDIAN_CLI, EXAMPLE_OWN_ROUTINE, "--filter",
             "^(StrCopy_RTL_IA32|StrCopy_RVM_IA32_1_a|MyStrCopy)$", "--runs", "2000"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 4u) << r.Out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("MyStrCopy\t[0-9A-F]\tPassed"))) << lines[0];
    // Starting at 0 lets the first score pass whatever it is; from then on each must be at least
    // the one before, so ties are allowed.
    unsigned long previous = 0;
    bool ranked = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 6u) << lines[i];
        EXPECT_GE(std::stoul(f[5]), previous) << "ranked by Bench, lowest first";
        previous = std::stoul(f[5]);
        // The own routine's place in the ranking depends on the machine, so it only has to appear
        // somewhere.
        ranked |= f[0] == "MyStrCopy";
    }
    EXPECT_TRUE(ranked) << r.Out;
}

// The lengths the contract check tries, as README states them, named by its help.
TEST_F(CliRun, ContractHelpNamesTheLengths) {
    // Here the help is asked for with --help behind the subcommand, the other way besides "help
    // contract".
    const TRunResult r = Cli({"contract", "--help"});
    EXPECT_EQ(r.ExitCode, 0);
    for (const char* lengths :
         {"0-79", "80-300", "511, 512, 513, 1023, 1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097",
          "MXCSR", "x87 control word"})
        EXPECT_NE(r.Out.find(lengths), std::string::npos) << lengths << "\n" << r.Out;
}

} // namespace

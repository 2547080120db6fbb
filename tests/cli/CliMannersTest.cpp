// meridian_cli as scripts and routine authors expect it: lines as each entry finishes, output
// problems found before the work, a closed pipe ends it quietly, reasons in every format, names
// given to own routines, repeated measurements, one JSON shape. The tests check the order in
// which things are written, never a time.
#include "cli/CliReport.h"
#include "tests/cli/CliTestTexts.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

using namespace cli;

namespace {

// The pattern is anchored at the start and needs a bracket, two numbers around a slash, a closing
// bracket and a blank, as in "[1/75] StrCopy_RTL_IA32 ". What follows is not checked. Result lines
// begin with an entry's name, so they don't match.
bool IsProgressLine(const std::string& Line) {
    return std::regex_search(Line, std::regex(R"(^\[\d+/\d+\] )"));
}

// Googletest makes a new fixture object for each test, so each test works in a temporary folder of
// its own. The program is started with that folder as its working directory, which is why relative
// names such as "out.txt" in the arguments are later looked up under Dir, and why tests can count
// what is left there.
class CliManners : public ::testing::Test {
protected:
    // meridian_cli with Arguments.
    static std::vector<std::string> Command(const std::vector<std::string>& Arguments) {
        std::vector<std::string> command{MERIDIAN_CLI};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        return command;
    }

    // Runs meridian_cli with Arguments in Dir to its end.
    TRunResult Cli(const std::vector<std::string>& Arguments, TRunOptions Options = {}) {
        // Replaces any folder the caller put into Options; the other options pass through
        // unchanged.
        Options.Folder = Dir;
        return RunProgram(Command(Arguments), std::move(Options));
    }

    // The CPU tag of this machine, which names its result files.
    std::string CpuTag() {
        // The tag is asked of the program itself, through a list of one entry in JSON, so that the
        // tests need no rule of their own for forming it. This run leaves no file in Dir, which
        // the tests that count the folder's contents rely on. Output that is not JSON makes the
        // parse throw, and the calling test fails.
        const TRunResult r = Cli({"list", "--filter", "^StrCopy_RTL_IA32$", "--format", "json"});
        return TJson::parse(r.Out)["context"]["cpu_tag"];
    }

    TTemporaryFolder FFolder{"meridian_cli_manners"};
    // Initialised from FFolder, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    fs::path Dir = FFolder.Path();
};

// Standard output and standard error go into one file, so the order of the lines in it is the
// order in which they were written: every entry's result line must come before the progress
// line of the entry after it.
struct TOrderCase {
    // Also the last part of the test's name, so it has to be unique in its table and made of
    // letters and digits.
    const char* Name;
    std::vector<std::string> Arguments;
    // True where the output begins with a line of column names, which must not be counted as a
    // result.
    bool CsvHeader;
};

class LinesAsTheyCome : public CliManners, public ::testing::WithParamInterface<TOrderCase> {};

// The marks collected here record only the order of arrival. A program that held its results back
// until the end would give p1, p2, p3, r1, r2, r3 and fail, while one that writes each result at
// once gives the alternating order.
TEST_P(LinesAsTheyCome, EachEntrysLineIsWrittenBeforeTheNextEntryStarts) {
    std::vector<std::string> arguments = GetParam().Arguments;
    arguments.insert(arguments.end(), {"--filter", "^StrCopy_RVM_IA32_1_[abc]$", "--progress"});
    const TRunResult r = Cli(arguments, {.ErrorsIntoOutput = true});
    ASSERT_EQ(r.ExitCode, 0) << r.Out;
    std::vector<std::string> order; // "p1" for progress line 1, "r1" for result line 1
    int results = 0;
    bool header = GetParam().CsvHeader;
    for (const std::string& line : Lines(r.Out, "\n")) {
        if (IsProgressLine(line)) {
            std::string mark = "p";
            // Takes the digits between the bracket and the slash: in "[2/3] ..." the slash is at
            // index 2, so one character from index 1 gives "2" and the mark "p2".
            mark += line.substr(1, line.find('/') - 1);
            order.push_back(mark);
        } else if (header) {
            // Only the first line that is no progress line can be the header; after it the flag is
            // down and the rest count as results.
            header = false;
        } else {
            // Both streams are in this text, so a warning or an error message would land here too.
            // It stops the test instead of being numbered as a result.
            ASSERT_NE(line.find("StrCopy_RVM_IA32_1_"), std::string::npos) << line;
            std::string mark = "r";
            // The number counts results as they arrive and is not read from the line, so "r2"
            // means the second result, whichever copy it names.
            mark += std::to_string(++results);
            order.push_back(mark);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"p1", "r1", "p2", "r2", "p3", "r3"})) << r.Out;
}

// Validation appears twice because one job and two jobs are separate cases for the order of the
// lines: with two jobs the results must still come out one by one, each before the next progress
// line.
INSTANTIATE_TEST_SUITE_P(
    Subcommands, LinesAsTheyCome,
    ::testing::Values(TOrderCase{"ValidateInProcess", {"validate", "--jobs", "1"}, false},
                      TOrderCase{"ValidateInWorkers", {"validate", "--jobs", "2"}, false},
                      TOrderCase{"ContractCsv", {"contract", "--format", "csv"}, true},
                      TOrderCase{"Contract", {"contract"}, false},
                      TOrderCase{"Benchmark", {"benchmark", "--runs", "100"}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Whether Text holds a complete line that is no progress line.
bool HasAResultLine(const std::string& Text) {
    // The text is read while the program is still writing, so its last piece may be half a line.
    // Searching for the line together with its line break keeps such a piece from counting until
    // the rest has arrived.
    for (const std::string& line : Lines(Text))
        if (!IsProgressLine(line) && Text.find(line + "\n") != std::string::npos)
            return true;
    return false;
}

// The filter is left out, so all 75 entries are due and the run is far from its end when the first
// result appears. Interrupting it there shows two things at once: the first result was not held
// back in a buffer, as output into a pipe often is, and the signal does not cut a line in two.
TEST_F(CliManners, ValidateOfAllInAPipeWritesTheFirstLineFirstAndSigintKeepsTheFinishedLines) {
    TProgramRun run(Command({"validate", "--jobs", "1", "--progress"}),
                    {.Folder = Dir, .ErrorsIntoOutput = true});
    // The result is kept and asserted only after the signal and Finish, so that the process has
    // ended and its full output is at hand for the failure message.
    const bool got = run.WaitFor([](const TRunOutput& O) { return HasAResultLine(O.Out); });
    run.Signal(SIGINT);
    const TRunResult& r = run.Finish();
    const std::string& text = r.Out;
    ASSERT_TRUE(got) << text;
    EXPECT_TRUE(r.EndedBySignal(SIGINT)) << r.Ending() << "\n" << text;

    const std::vector<std::string> lines = Lines(text);
    // At least two lines must exist before the first two are read by index.
    ASSERT_GE(lines.size(), 2u) << text;
    // Before the first result line only the first entry's progress line.
    EXPECT_EQ(lines[0].rfind("[1/75] StrCopy_RTL_IA32 ", 0), 0u) << text;
    EXPECT_EQ(lines[1], "StrCopy_RTL_IA32\t0\tPassed") << text;
    // Whatever finished afterwards is there in whole lines.
    EXPECT_EQ(text.back(), '\n') << text;
    for (const std::string& line : lines) {
        if (!IsProgressLine(line)) {
            // The middle field is one hexadecimal digit, as in "StrCopy_RTL_IA32\t0\tPassed". The
            // whole line has to match, so a line cut short by the signal would fail.
            EXPECT_TRUE(std::regex_match(line, std::regex("StrCopy_\\w+\t[0-9A-F]\tPassed")))
                << line;
        }
    }
}

// What cannot be written is found before the first entry runs: no progress line appears.
struct TOutputProblem {
    const char* Name;
    std::vector<std::string> Arguments;
    // The value "out" makes a folder called "taken", the name that the arguments then give to
    // --out.
    const char* Prepare; // "", "folder": make the name a folder, "lock": make the lock a folder
    // Two words stand for values known only at run time: "RESULT" for the name of the result file,
    // which holds the CPU tag, and "DIR" at the start for the test's temporary folder.
    std::vector<std::string> Named; // what the message names
};

class OutputProblems : public CliManners, public ::testing::WithParamInterface<TOutputProblem> {};

TEST_P(OutputProblems, EndTheRunWithThreeBeforeTheFirstEntry) {
    std::vector<std::string> arguments = GetParam().Arguments;
    // The name has to equal the one the program forms for this machine. Otherwise the folder made
    // below would stand beside the real file and block nothing.
    const std::string resultFile = "StrCopy_3.8.0_Validation_" + CpuTag() + ".txt";
    const std::string prepare = GetParam().Prepare;
    if (prepare == "folder")
        fs::create_directory(Dir / resultFile);
    // The lock has the result file's name with ".lock" added. A folder under that name cannot be
    // opened for writing, so the lock fails while the result file itself is free.
    if (prepare == "lock")
        fs::create_directory(Dir / (resultFile + ".lock"));
    if (prepare == "out")
        fs::create_directory(Dir / "taken");
    // Progress is switched on so that an entry that did start would show: its "[1/" on standard
    // error is what the check below looks for.
    arguments.insert(arguments.end(), {"--filter", "^StrCopy_RVM_IA32_1_", "--progress"});
    const TRunResult r = Cli(arguments);
    EXPECT_EQ(r.ExitCode, 3) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.find("[1/"), std::string::npos) << "an entry ran: " << r.Err;
    // Taken by value, because the placeholder words are replaced in the copy and the table must
    // stay as it is.
    for (std::string named : GetParam().Named) {
        if (named == "RESULT")
            named = resultFile;
        // Keeps what follows the three letters: "DIR/missing" becomes the folder's path with
        // "/missing" behind it, and "DIR" alone the path itself.
        if (named.rfind("DIR", 0) == 0)
            named = Dir.string() + named.substr(3);
        EXPECT_NE(r.Err.find(named), std::string::npos) << named << "\n" << r.Err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OutputProblems,
    ::testing::Values(
        TOutputProblem{"OutIntoAMissingFolder",
                       {"validate", "--out", "missing/x.txt"},
                       "",
                       {"missing/x.txt", "DIR/missing", "No such file or directory"}},
        TOutputProblem{"OutIsAFolder", {"validate", "--out", "taken"}, "out", {"taken"}},
        TOutputProblem{
            "ResultFileIsAFolder", {"validate", "--result-files"}, "folder", {"RESULT", "DIR"}},
        TOutputProblem{"ResultFileCannotBeLocked",
                       {"validate", "--result-files"},
                       "lock",
                       {"RESULT", "DIR", "Cannot lock"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CliManners, OutDashIsStandardOutput) {
    const TRunResult r = Cli({"list", "--filter", "_KY_", "--out", "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out).size(), 8u) << r.Out;
    // A file of this name would mean that the dash had been taken for a path.
    EXPECT_FALSE(fs::exists(Dir / "-"));
}

// A reader that has gone: the program ends as by SIGPIPE, says nothing and appends no block.
struct TClosedPipeCase {
    const char* Name;
    std::vector<std::string> Arguments;
};

class ClosedPipe : public CliManners, public ::testing::WithParamInterface<TClosedPipeCase> {};

TEST_P(ClosedPipe, EndsQuietlyAsBySigpipe) {
    // The reader is gone before the program writes, so its output meets a broken pipe. The
    // expected end is by the signal itself and not by an exit code, as a shell pipeline expects of
    // a program whose reader has left.
    const TRunResult r = Cli(GetParam().Arguments, {.OutputReaderGone = true});
    EXPECT_TRUE(r.EndedBySignal(SIGPIPE)) << r.Ending();
    EXPECT_EQ(r.Err, "");
    // This matters most for the case with --result-files, where a block could have been appended
    // although its lines never reached a reader.
    EXPECT_TRUE(fs::is_empty(Dir)) << "a result file was written";
}

INSTANTIATE_TEST_SUITE_P(
    Subcommands, ClosedPipe,
    ::testing::Values(TClosedPipeCase{"ListJson", {"list", "--format", "json"}},
                      TClosedPipeCase{"ListText", {"list"}},
                      TClosedPipeCase{
                          "ValidateIntoTheFile",
                          {"validate", "--filter", "^StrCopy_RVM_IA32_1_a$", "--result-files"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Text and JSON end their lines with LF, CSV with CR LF, the same to --out as to standard output.
struct TBytesCase {
    // Given to --format as it stands, and used as the test's name as well.
    const char* Format;
    const char* End;
};

class SameBytes : public CliManners, public ::testing::WithParamInterface<TBytesCase> {};

// The same list is made twice, once to standard output and once to a file, and both texts go
// through the same checks. A text that passed through a stream with another idea of line ends
// would show up in one of the two.
TEST_P(SameBytes, ToOutAsToStandardOutput) {
    const std::vector<std::string> arguments{"list", "--filter", "_KY_", "--format",
                                             GetParam().Format};
    const TRunResult toStdout = Cli(arguments);
    std::vector<std::string> toFile = arguments;
    toFile.insert(toFile.end(), {"--out", "out.txt"});
    const TRunResult written = Cli(toFile);
    ASSERT_EQ(toStdout.ExitCode, 0) << toStdout.Err;
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    const std::string file = ReadFile(Dir / "out.txt");
    const std::string end = GetParam().End;
    for (const std::string& text : {toStdout.Out, file}) {
        // Guards the subtraction below, which is unsigned and would wrap round for a text shorter
        // than its line end.
        ASSERT_GE(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
        // Every line break is the format's.
        std::string other = text;
        // Takes out every line end of the format, after which no CR or LF may remain. For CSV,
        // "a\r\nb\n" leaves "ab\n" and fails for the bare LF; for text, "a\r\n" leaves "a\r" and
        // fails for the CR.
        for (std::size_t at; (at = other.find(end)) != std::string::npos;)
            other.erase(at, end.size());
        EXPECT_EQ(other.find_first_of("\r\n"), std::string::npos) << text;
    }
    if (std::string(GetParam().Format) != "json") { // the context's date and clock differ
        EXPECT_EQ(file, toStdout.Out);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SameBytes,
                         ::testing::Values(TBytesCase{"text", "\n"}, TBytesCase{"json", "\n"},
                                           TBytesCase{"csv", "\r\n"}),
                         [](const auto& info) { return std::string(info.param.Format); });

// Every JSON document says which command wrote it and in which shape.
class JsonContext : public CliManners,
                    public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(JsonContext, NamesTheCommandAndTheFormatVersion) {
    std::vector<std::string> arguments = GetParam();
    arguments.insert(arguments.end(), {"--filter", "^StrCopy_RTL_IA32$", "--format", "json"});
    const TRunResult r = Cli(arguments);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const TJson parsed = TJson::parse(r.Out);
    // The first argument is the subcommand, so each row of the table carries its own expected
    // value.
    EXPECT_EQ(parsed["context"]["meridian_command"], GetParam()[0]);
    EXPECT_EQ(parsed["context"]["format_version"], 2);
    // A run that reached its end says false; the Interrupted tests below expect true of a run
    // stopped by a signal.
    EXPECT_EQ(parsed["interrupted"], false);
}

// The tests are named by the first argument alone, so two rows for one subcommand would clash.
INSTANTIATE_TEST_SUITE_P(Subcommands, JsonContext,
                         ::testing::Values(std::vector<std::string>{"list"},
                                           std::vector<std::string>{"validate"},
                                           std::vector<std::string>{"contract"},
                                           std::vector<std::string>{"benchmark", "--runs", "100"}),
                         [](const auto& info) { return info.param[0]; });

// The same failing measurement is run as text and as JSON. The exit code is 1 in both, and the
// text line gives the reason in its seventh field, followed by the note that validation was
// skipped.
TEST_F(CliManners, AFailedMeasurementGivesItsReasonInTextAndJson) {
    const std::string faults = std::string(FAULTY_OWN_ROUTINE) + ":StrCopyFaults";
    // Measured without the validation first, which would fail it before any measurement.
    const std::vector<std::string> arguments{"benchmark", "--candidate",     faults,
                                             "--filter",  "^StrCopyFaults$", "--runs",
                                             "100",       "--no-validate"};
    const TRunResult text = Cli(arguments);
    EXPECT_EQ(text.ExitCode, 1) << text.Err;
    const auto f = Fields(Lines(text.Out).at(0));
    ASSERT_EQ(f.size(), 8u) << text.Out;
    EXPECT_EQ(f[0], "StrCopyFaults");
    EXPECT_EQ(f[2], "Failed");
    // Joined, the three result fields must read as fifteen nines, which five nines in each of them
    // give. The failed entry thus keeps its numeric columns and the reason stands behind them.
    EXPECT_EQ(f[3] + f[4] + f[5], "999999999999999");
    // The wording is left open; the length only shows that some real text is there.
    EXPECT_GT(f[6].size(), 10u) << f[6];
    EXPECT_EQ(f[7], "not validated");

    std::vector<std::string> json = arguments;
    json.insert(json.end(), {"--format", "json"});
    const TRunResult j = Cli(json);
    EXPECT_EQ(j.ExitCode, 1) << j.Err;
    const TJson parsed = TJson::parse(j.Out);
    // One run for each of the three sub-benchmarks: the failure is reported in all of them, not
    // once for the entry.
    ASSERT_EQ(parsed["benchmarks"].size(), 3u);
    for (const TJson& run : parsed["benchmarks"]) {
        EXPECT_EQ(run["error_occurred"], true);
        // The two messages come from separate processes, so a reason that held an address or a
        // time would differ here.
        EXPECT_EQ(run["error_message"], f[6]); // the same reason in both forms
    }
}

TEST_F(CliManners, TwoVersionsOfOneSymbolAreComparedUnderTheirNames) {
    fs::copy_file(EXAMPLE_OWN_ROUTINE, Dir / "v1.so");
    fs::copy_file(EXAMPLE_OWN_ROUTINE, Dir / "v2.so");
    // Both files are copies of one object and export the same symbol, so only the names behind "="
    // tell them apart. The filter picks exactly these two and leaves the catalogue out, which also
    // makes V1 the baseline expected further down.
    const std::vector<std::string> candidates{"--candidate", "v1.so:MyStrCopy=V1",
                                              "--candidate", "v2.so:MyStrCopy=V2",
                                              "--filter",    "^V[12]$"};
    std::vector<std::string> validate{"validate"};
    validate.insert(validate.end(), candidates.begin(), candidates.end());
    const TRunResult v = Cli(validate);
    EXPECT_EQ(v.ExitCode, 0) << v.Err;
    const auto lines = Lines(v.Out);
    ASSERT_EQ(lines.size(), 2u) << v.Out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("V1\t[0-9A-F]\tPassed"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("V2\t[0-9A-F]\tPassed"))) << lines[1];

    std::vector<std::string> compare{"compare", "--budget", "0.01", "--format", "json"};
    compare.insert(compare.end(), candidates.begin(), candidates.end());
    const TRunResult c = Cli(compare);
    ASSERT_EQ(c.ExitCode, 0) << c.Err;
    const TJson parsed = TJson::parse(c.Out);
    EXPECT_EQ(parsed["context"]["meridian_command"], "compare");
    // Without this flag the loop would pass on a document that has no aggregates at all. It is set
    // once an aggregate of V2 has been seen.
    bool comparedV2 = false;
    for (const TJson& run : parsed["benchmarks"])
        if (run["run_type"] == "aggregate") {
            EXPECT_EQ(run["baseline"], "V1");
            comparedV2 |= run["name"].get<std::string>().rfind("V2/", 0) == 0;
        }
    EXPECT_TRUE(comparedV2) << c.Out;
}

TEST_F(CliManners, RepetitionsGiveGoogleBenchmarksAggregatesAndFeedItsUTest) {
    // Google Benchmark's comparison script needs two result files, so the same measurement is made
    // twice.
    for (const char* file : {"a.json", "b.json"}) {
        const TRunResult r = Cli({"benchmark", "--filter", "^StrCopy_RTL_IA32$", "--repetitions",
                                  "5", "--runs", "300", "--format", "json", "--out", file});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }
    const TJson parsed = TJson::parse(ReadFile(Dir / "a.json"));
    std::vector<std::string> names;
    for (const TJson& run : parsed["benchmarks"]) {
        EXPECT_EQ(run["repetitions"], 5);
        if (run["run_type"] == "aggregate") {
            names.push_back(run["name"]);
            // In an aggregate this field counts the repetitions it was formed from, not the copies
            // that were timed.
            EXPECT_EQ(run["iterations"], 5);
            EXPECT_EQ(run["aggregate_unit"], run["aggregate_name"] == "cv" ? "percentage" : "time");
        } else {
            // The repetitions of one sub-benchmark share their name, so the index is added to tell
            // them apart: "StrCopy_RTL_IA32/Sub1#0" to "#4".
            names.push_back(run["name"].get<std::string>() + "#" +
                            std::to_string(run["repetition_index"].get<int>()));
        }
    }
    // The list fixes order and number as well as names: for each of three sub-benchmarks five
    // repetitions and then four aggregates, 27 names in all.
    std::vector<std::string> expected;
    for (int sub = 1; sub <= 3; ++sub) {
        const std::string name = "StrCopy_RTL_IA32/Sub" + std::to_string(sub);
        for (int r = 0; r < 5; ++r)
            expected.push_back(name + "#" + std::to_string(r));
        for (const char* a : {"_mean", "_median", "_stddev", "_cv"})
            expected.push_back(name + a);
    }
    EXPECT_EQ(names, expected);

    // Running the real script shows that it accepts the files. Its U test needs the single
    // repetitions of both sides, so the p-value row and "5 vs 5" appear only if all of them were
    // read.
    const TRunResult compare =
        RunProgram({SYSTEM_PYTHON, COMPARE_SCRIPT, "benchmarks", "a.json", "b.json"},
                   {.Folder = Dir, .ErrorsIntoOutput = true});
    EXPECT_EQ(compare.ExitCode, 0) << compare.Out;
    const std::string& report = compare.Out;
    EXPECT_NE(report.find("StrCopy_RTL_IA32/Sub2_pvalue"), std::string::npos) << report;
    EXPECT_NE(report.find("U Test, Repetitions: 5 vs 5"), std::string::npos) << report;
}

// A reader of the six usual columns must be able to go on using them: the spread comes as a
// seventh field behind them, and the numeric ones stay plain whole numbers.
TEST_F(CliManners, RepetitionsKeepTheSixFieldsWithMediansAndAddTheSpread) {
    const TRunResult r = Cli({"benchmark", "--filter", "^StrCopy_RVM_IA32_1_[ab]$", "--repetitions",
                              "3", "--runs", "200"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 2u) << r.Out;
    for (const std::string& line : lines) {
        const auto f = Fields(line);
        ASSERT_EQ(f.size(), 7u) << line;
        for (int i = 2; i <= 5; ++i)
            EXPECT_TRUE(std::regex_match(f[i], std::regex("\\d+"))) << line;
        EXPECT_TRUE(std::regex_match(f[6], std::regex("spread \\d+\\.\\d%"))) << line;
    }
}

// A name of an own routine reaches terminals, result files and CSV: every control byte is
// refused in it, DEL (7F) included, as wrong usage.
TEST_F(CliManners, AnOwnRoutinesNameWithAControlByteIsRefused) {
    // Bytes 01 to 1F and 7F make 32 runs. Zero is left out because it would end the argument and
    // could never arrive inside a name.
    std::vector<int> bytes;
    for (int c = 0x01; c < 0x20; ++c)
        bytes.push_back(c);
    bytes.push_back(0x7F);
    for (int c : bytes) {
        const std::string name = std::string("My") + static_cast<char>(c) + "Copy";
        const TRunResult r = Cli({"list", "--filter", "^My", "--candidate",
                                  std::string(EXAMPLE_OWN_ROUTINE) + ":MyStrCopy=" + name});
        // Room for two digits and the terminator. The padding matters for small values: a tab is
        // looked for as "09".
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(c));
        EXPECT_EQ(r.ExitCode, 2) << "byte " << hex << ": " << r.Err;
        EXPECT_EQ(r.Out, "") << "byte " << hex;
        EXPECT_NE(r.Err.find(std::string("control character ") + hex), std::string::npos)
            << "byte " << hex << ": " << r.Err;
    }
    // The bytes beside them are a name's like any other.
    for (const char* name : {"My Copy", "My~Copy"}) {
        // The blank is 20, next after 1F, and the tilde is 7E, just before 7F, so both limits of
        // the refused range are tested from outside.
        const TRunResult r = Cli({"list", "--filter", "^My", "--candidate",
                                  std::string(EXAMPLE_OWN_ROUTINE) + ":MyStrCopy=" + name});
        EXPECT_EQ(r.ExitCode, 0) << name << ": " << r.Err;
        EXPECT_NE(r.Out.find(name), std::string::npos) << r.Out;
    }
}

// --out is never this machine's result file nor a --candidate object, whatever path names it:
// the same file through "./", through its absolute path, through a folder and "..", or through a
// symbolic link is refused as wrong usage before anything is written, and the file keeps every
// byte.
TEST_F(CliManners, OutIsRefusedForAProtectedFileUnderAnyOfItsNames) {
    const std::string tag = CpuTag();
    const std::string validation = "StrCopy_3.8.0_Validation_" + tag + ".txt";
    const std::string benchmark = "StrCopy_3.8.0_Benchmark_" + tag + ".txt";
    const std::string results = "earlier block\r\nStrCopy_RTL_IA32\t0\tPassed\r\n";
    for (const std::string& file : {validation, benchmark})
        std::ofstream(Dir / file, std::ios::binary) << results;
    fs::copy_file(EXAMPLE_OWN_ROUTINE, Dir / "own.so");
    const std::string object = ReadFile(Dir / "own.so");
    fs::create_directory(Dir / "sub");
    fs::create_symlink(validation, Dir / "validation-link");
    // This link holds an absolute path and the one above it a relative one, which is resolved from
    // the link's own folder; both kinds must lead to the protected file.
    fs::create_symlink(Dir / benchmark, Dir / "benchmark-link");
    fs::create_symlink("own.so", Dir / "own-link.so");

    // Out is the path as typed after --out, File the real file behind it, whose contents are
    // compared afterwards, and Candidate tells whether that file is the object and not a result
    // file.
    struct {
        std::string Out, File;
        bool Candidate;
    } const cases[] = {
        {"./" + validation, validation, false},
        {(Dir / validation).string(), validation, false},
        {"sub/../" + benchmark, benchmark, false},
        {"validation-link", validation, false},
        {"benchmark-link", benchmark, false},
        {"./own.so", "own.so", true},
        {(Dir / "own.so").string(), "own.so", true},
        {"own-link.so", "own.so", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"list", "--filter", "^StrCopy_RTL_IA32$"};
        // The object is protected because the same command names it as a candidate, so these rows
        // need the option; result files are refused without it.
        if (c.Candidate)
            arguments.insert(arguments.end(), {"--candidate", "own.so:MyStrCopy"});
        arguments.insert(arguments.end(), {"--out", c.Out});
        const TRunResult r = Cli(arguments);
        EXPECT_EQ(r.ExitCode, 2) << c.Out << ": " << r.Err;
        EXPECT_EQ(r.Out, "") << c.Out;
        // The message must repeat the path as the user typed it, not the one it was resolved to.
        EXPECT_NE(r.Err.find("--out " + c.Out), std::string::npos) << c.Out << ": " << r.Err;
        EXPECT_EQ(ReadFile(Dir / c.File), c.Candidate ? object : results) << c.Out;
    }
    // The links are still links, to the same files, and nothing else has appeared.
    EXPECT_EQ(fs::read_symlink(Dir / "validation-link"), validation);
    // On anything but a symbolic link this call throws, so a link replaced by an ordinary file
    // fails the test too.
    EXPECT_EQ(fs::read_symlink(Dir / "own-link.so"), "own.so");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir))
        names.push_back(entry.path().filename().string());
    // Two result files, the object, the folder "sub" and three links make seven; a temporary file
    // or a lock would be the eighth.
    EXPECT_EQ(names.size(), 7u) << "left behind beside the seven files the test made";
}

// Wrong usage, in this program's words, exit code 2.
struct TUsageCase {
    const char* Name;
    std::vector<std::string> Arguments;
    // Settings for the child process, each written as "NAME=value".
    std::vector<std::string> Environment;
    std::string Named;
};

class Usage : public CliManners, public ::testing::WithParamInterface<TUsageCase> {};

TEST_P(Usage, IsExitCodeTwoNamingTheValue) {
    const TRunResult r = Cli(GetParam().Arguments, {.Environment = GetParam().Environment});
    EXPECT_EQ(r.ExitCode, 2) << r.Err;
    EXPECT_EQ(r.Out, "");
    // The search may match at position 0 only, so the message has to begin with the program's
    // name.
    EXPECT_EQ(r.Err.rfind("meridian_cli: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(GetParam().Named), std::string::npos) << r.Err;
    // These words belong to the command-line parser's own messages. Finding one means that its
    // text reached the user in place of this program's.
    for (const char* leftover : {"not expected", "UINT", "TEXT", "FLOAT"})
        EXPECT_EQ(r.Err.find(leftover), std::string::npos) << r.Err;
}

// The limits are tried from just outside, with 0 and 4097 around the range 1 to 4096, for the
// environment variable and for options. " 3" and "3x" show that the whole value must be a number:
// a conversion that skips leading blanks or stops at the first other character would accept both.
INSTANTIATE_TEST_SUITE_P(
    Values, Usage,
    ::testing::Values(
        TUsageCase{"BudgetNan", {"compare", "--budget", "nan"}, {}, "--budget: \"nan\""},
        TUsageCase{"JobsWord", {"validate", "--jobs", "many"}, {}, "--jobs: \"many\""},
        TUsageCase{"JobsVariableJunk", {"validate"}, {"MERIDIAN_JOBS=junk"}, "MERIDIAN_JOBS=junk"},
        TUsageCase{"JobsVariableZero", {"validate"}, {"MERIDIAN_JOBS=0"}, "MERIDIAN_JOBS=0"},
        TUsageCase{"JobsVariableNegative", {"validate"}, {"MERIDIAN_JOBS=-1"}, "MERIDIAN_JOBS=-1"},
        TUsageCase{"JobsVariableTooMany",
                   {"validate"},
                   {"MERIDIAN_JOBS=4097"},
                   "MERIDIAN_JOBS=4097: 4097 is not a whole number from 1 to 4096"},
        TUsageCase{"JobsVariableBlank",
                   {"validate"},
                   {"MERIDIAN_JOBS= 3"},
                   "MERIDIAN_JOBS= 3: \" 3\" is not a whole number from 1 to 4096"},
        TUsageCase{"JobsVariableTrailing",
                   {"validate"},
                   {"MERIDIAN_JOBS=3x"},
                   "MERIDIAN_JOBS=3x: \"3x\" is not a whole number from 1 to 4096"},
        TUsageCase{"LeftOverWord", {"validate", "--jobs", "2", "3"}, {}, "\"3\""},
        TUsageCase{"WorkersWord", {"rank", "--workers", "few"}, {}, "--workers: \"few\""},
        TUsageCase{"TooManyWorkers",
                   {"compare", "--workers", "4097"},
                   {},
                   "4097 is not a whole number from 1 to 4096"},
        TUsageCase{"MissingValue", {"validate", "--jobs"}, {}, "--jobs: a value must follow"},
        TUsageCase{"RepetitionsIntoTheFile",
                   {"benchmark", "--repetitions", "3", "--result-files"},
                   {},
                   "--repetitions"},
        TUsageCase{"ZeroRepetitions", {"benchmark", "--repetitions", "0"}, {}, "--repetitions"},
        TUsageCase{"CatalogueNameForAnOwnRoutine",
                   {"list", "--candidate",
                    std::string(EXAMPLE_OWN_ROUTINE) + ":MyStrCopy=StrCopy_RTL_IA32"},
                   {},
                   "catalogue entry"},
        TUsageCase{"SlashInAName",
                   {"list", "--candidate", std::string(EXAMPLE_OWN_ROUTINE) + ":MyStrCopy=a/b"},
                   {},
                   "'/'"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CliManners, HelpShowsNoParserTypeHints) {
    // The first element spells out its type because the bare braces after it give the compiler
    // nothing to deduce the list's type from.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                      {"help", "validate"},
                                                      {"help", "benchmark"},
                                                      {"help", "compare"}}) {
        const TRunResult r = Cli(arguments);
        EXPECT_EQ(r.ExitCode, 0);
        for (const char* hint : {"TEXT", "UINT", "FLOAT", ":{", "in ["})
            EXPECT_EQ(r.Out.find(hint), std::string::npos) << hint << " in\n" << r.Out;
    }
    // The values must still be described after the hints are gone, by a plain letter or by the
    // choices themselves.
    const TRunResult r = Cli({"help", "benchmark"});
    EXPECT_NE(r.Out.find("--repetitions N"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("--format text|json|csv"), std::string::npos) << r.Out;
}

// Interrupted once the first entry is done (the second entry's progress line has appeared on
// standard error): what was finished stays, in the form the output has, and the program ends by
// the signal.
struct TInterruptCase {
    const char* Name;
    std::vector<std::string> Arguments;
    // Sent to the program and then expected as the cause of its end, so a handler that only exits
    // with a code would fail.
    int Signal;
    const char* Out;  // the file given to --out, or "" for standard output
    const char* Kind; // "text", "json", "nothing" (compare), "noblock" (--result-files)
};

class Interrupted : public CliManners, public ::testing::WithParamInterface<TInterruptCase> {};

TEST_P(Interrupted, KeepsWhatWasFinishedAndEndsByTheSignal) {
    const TInterruptCase& c = GetParam();
    std::vector<std::string> arguments = c.Arguments;
    arguments.push_back("--progress");
    if (*c.Out != 0)
        arguments.insert(arguments.end(), {"--out", c.Out});
    TProgramRun run(Command(arguments), {.Folder = Dir});
    // compare's first progress line shows that its work has begun.
    const std::string waitFor = std::string(c.Kind) == "nothing" ? "[" : "[2/";
    run.WaitFor([&](const TRunOutput& O) { return O.Err.find(waitFor) != std::string::npos; });
    run.Signal(c.Signal);
    const TRunResult& r = run.Finish();
    const std::string& err = r.Err;
    EXPECT_TRUE(r.EndedBySignal(c.Signal)) << r.Ending() << "\n" << err;

    // Falls back to standard output when no output file exists. For compare, which is to leave no
    // file, this makes both places count: text in either of them fails the check.
    const std::string written =
        *c.Out != 0 && fs::exists(Dir / c.Out) ? ReadFile(Dir / c.Out) : r.Out;
    // The kind "noblock" has no branch below. For it only the end by the signal and the contents
    // of the folder are checked.
    const std::string kind = c.Kind;
    if (kind == "text") {
        const auto lines = Lines(written);
        ASSERT_GE(lines.size(), 1u) << written;
        EXPECT_EQ(written.back(), '\n');
        EXPECT_EQ(lines[0], "StrCopy_RVM_IA32_1_a\tC\tPassed");
    } else if (kind == "json") {
        const TJson parsed = TJson::parse(written);
        EXPECT_EQ(parsed["interrupted"], true);
        ASSERT_GE(parsed["entries"].size(), 1u) << written;
        // The upper limit shows that the run was really cut short and had not finished before the
        // signal came.
        EXPECT_LT(parsed["entries"].size(), 4u) << written;
        EXPECT_EQ(parsed["entries"][0]["name"], "StrCopy_RVM_IA32_1_a");
    } else if (kind == "nothing") {
        EXPECT_EQ(written, "");
        EXPECT_NE(err.find("compare interrupted"), std::string::npos) << err;
    }
    // No temporary file, no lock, no result file of the unfinished run; the output file only
    // where it keeps what was finished.
    const std::string kept = kind == "text" || kind == "json" ? c.Out : "";
    // Runs for every kind. Where no output file is to be kept, whatever lies in the folder fails,
    // a lock or a half-written temporary file included.
    for (const auto& entry : fs::directory_iterator(Dir))
        EXPECT_EQ(entry.path().filename().string(), kept) << "left behind: " << entry.path();
}

// The rows vary the signal, the format and the place of the output, since each combination keeps
// its finished part in another way: lines as they are, a JSON document that has to be closed
// properly, or nothing.
INSTANTIATE_TEST_SUITE_P(
    Runs, Interrupted,
    ::testing::Values(
        TInterruptCase{"TextToAFile",
                       {"validate", "--jobs", "1", "--filter", "^StrCopy_RVM_IA32_1_"},
                       SIGINT,
                       "out.txt",
                       "text"},
        TInterruptCase{
            "JsonToStandardOutput",
            {"validate", "--jobs", "1", "--filter", "^StrCopy_RVM_IA32_1_", "--format", "json"},
            SIGTERM,
            "",
            "json"},
        TInterruptCase{
            "JsonToAFile",
            {"validate", "--jobs", "1", "--filter", "^StrCopy_RVM_IA32_1_", "--format", "json"},
            SIGHUP,
            "out.json",
            "json"},
        TInterruptCase{
            "NoBlockInTheResultFile",
            {"validate", "--jobs", "1", "--filter", "^StrCopy_RVM_IA32_1_", "--result-files"},
            SIGINT,
            "",
            "noblock"},
        TInterruptCase{"CompareWritesNothing",
                       {"compare", "--filter", "^StrCopy_RVM_IA32_[23]_a$", "--budget", "2"},
                       SIGINT,
                       "out.json",
                       "nothing"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Started with SIGHUP ignored (nohup), the program keeps it ignored: the hang-up of a terminal
// that has closed does not end the run, which finishes with every entry and exit code 0.
TEST_F(CliManners, StartedWithHangupIgnoredItFinishesAfterAHangup) {
    // nohup sets the hang-up signal to ignored and then replaces itself with the program, so the
    // signal sent below reaches meridian_cli itself. A program that installed its own handler
    // without looking at the inherited setting would end here.
    TProgramRun run({"/usr/bin/nohup", MERIDIAN_CLI, "validate", "--jobs", "1", "--filter",
                     "^StrCopy_RVM_IA32_1_[ab]$", "--progress"},
                    {.Folder = Dir});
    // With the second entry's progress line out and its result still due, the hang-up comes in the
    // middle of the run.
    ASSERT_TRUE(run.WaitFor([](const TRunOutput& O) {
        return O.Err.find("[2/") != std::string::npos;
    })) << run.Output().Err;
    run.Signal(SIGHUP);
    const TRunResult& r = run.Finish();
    EXPECT_TRUE(r.ExitedWith(0)) << r.Ending() << "\n" << r.Err;
    const auto lines = Lines(r.Out);
    // Both entries must be there: the second one's line shows that the work went on to its end.
    ASSERT_EQ(lines.size(), 2u) << r.Out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("StrCopy_RVM_IA32_1_a\t[0-9A-F]\tPassed")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("StrCopy_RVM_IA32_1_b\t[0-9A-F]\tPassed")))
        << lines[1];
}

} // namespace

// The pieces behind meridian_cli's manners: the report written as entries finish, the figures of
// repeated measurements, the checks of option values.
#include "cli/BenchmarkStatistics.h"
#include "cli/CliCommand.h"
#include "cli/CliReport.h"
#include "cli/OptionValues.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace cli;

namespace {

// For text the stream remembers how many lines it has handed over, so NewBytes returns just the
// lines appended since the previous call, each ended with a line feed. The same report is passed
// again and again and may only grow: the second call below adds nothing and gets an empty string.
TEST(ReportStream, TextLinesComeOnceEachAsTheyAreAdded) {
    TCliReportStream stream(rfText, benchjson::TJsonContext());
    TCliReport report;
    EXPECT_EQ(stream.NewBytes(report), "");
    report.TextLines.push_back("A\t0\tPassed");
    EXPECT_EQ(stream.NewBytes(report), "A\t0\tPassed\n");
    EXPECT_EQ(stream.NewBytes(report), "");
    report.TextLines.push_back("B\t4\tFailed\tValidate3 failed: why");
    report.TextLines.push_back("C\t8\tPassed");
    EXPECT_EQ(stream.NewBytes(report), "B\t4\tFailed\tValidate3 failed: why\nC\t8\tPassed\n");
    // Text has no closing part. Once NewBytes has delivered all lines, both endings are empty, so
    // an interrupted text report is simply what was written so far.
    EXPECT_EQ(stream.InterruptedEnding(report), "");
    EXPECT_EQ(stream.FinalBytes(report), "");
}

TEST(ReportStream, CsvHasItsHeaderFirstAndEndsLinesWithCrLf) {
    TCliReportStream stream(rfCsv, benchjson::TJsonContext());
    TCliReport report;
    report.CsvColumns = {"name", "score", "message"};
    // The header is built from CsvColumns alone, before there is a record, so the columns must be
    // set before the first call.
    EXPECT_EQ(stream.NewBytes(report), "name,score,message\r\n");
    report.Records.push_back(TJson{{"name", "A"}, {"score", 7}});
    // Record A has no message, so its last field is empty and the line ends in a comma: name A,
    // score 7, nothing.
    EXPECT_EQ(stream.NewBytes(report), "A,7,\r\n");
    report.Records.push_back(TJson{{"name", "B"}, {"message", "x, y"}});
    // Record B was never fetched with NewBytes. FinalBytes delivers such leftovers itself, so the
    // caller needs no extra NewBytes call before it, and the header isn't repeated.
    EXPECT_EQ(stream.FinalBytes(report), "B,,\"x, y\"\r\n");
    EXPECT_EQ(stream.InterruptedEnding(report), "");
}

TEST(ReportStream, CsvRefusesAFieldOutsideItsColumns) {
    TCliReportStream stream(rfCsv, benchjson::TJsonContext());
    TCliReport report;
    report.CsvColumns = {"name"};
    report.Records.push_back(TJson{{"name", "A"}, {"extra", 1}});
    // A field without a column can't be placed under the header, so the stream throws instead of
    // dropping the value silently.
    EXPECT_THROW(stream.NewBytes(report), std::logic_error);
}

TEST(ReportStream, JsonComesWholeAtTheEndAndInterruptedHoldsTheFinishedEntries) {
    benchjson::TJsonContext context;
    context.MeridianCommand = "validate";
    TCliReportStream stream(rfJson, context);
    TCliReport report;
    report.Records.push_back(TJson{{"name", "A"}});
    // A JSON document is valid only as a whole, so NewBytes holds everything back even though a
    // record is waiting.
    EXPECT_EQ(stream.NewBytes(report), "");
    // Asking for the interrupted ending doesn't use up the records: FinalBytes below still returns
    // A together with B.
    const TJson interrupted = TJson::parse(stream.InterruptedEnding(report));
    EXPECT_EQ(interrupted["interrupted"], true);
    EXPECT_EQ(interrupted["context"]["meridian_command"], "validate");
    ASSERT_EQ(interrupted["entries"].size(), 1u);
    report.Records.push_back(TJson{{"name", "B"}});
    const std::string final = stream.FinalBytes(report);
    EXPECT_EQ(final.back(), '\n');
    // The document ends with a line feed and has no carriage returns; CRLF belongs to CSV alone.
    EXPECT_EQ(final.find('\r'), std::string::npos);
    const TJson complete = TJson::parse(final);
    EXPECT_EQ(complete["interrupted"], false);
    EXPECT_EQ(complete["entries"].size(), 2u);
}

// The ending is added after every line, the last one included, so chunks can be written one after
// another without a separator.
TEST(ReportBytes, LfForTextAndJsonCrLfForCsv) {
    EXPECT_EQ(ReportBytes({"a", "b"}, rfText), "a\nb\n");
    EXPECT_EQ(ReportBytes({"{", "}"}, rfJson), "{\n}\n");
    EXPECT_EQ(ReportBytes({"a,b", "1,2"}, rfCsv), "a,b\r\n1,2\r\n");
}

// Expected values worked out by hand.
TEST(BenchmarkStatistics, MediansOfScores) {
    EXPECT_EQ(MedianScore({7}), 7u);
    // The input needn't be sorted: the middle of 1, 5, 9 is 5, although 1 stands in the middle as
    // given.
    EXPECT_EQ(MedianScore({9, 1, 5}), 5u);
    EXPECT_EQ(MedianScore({4, 1, 3, 2}), 3u); // (2 + 3) / 2 = 2.5, half up
    EXPECT_EQ(MedianScore({10, 20}), 15u);
    // The sum 8000000001 is too large for 32 bits. The exact middle is 4000000000.5, which rounds
    // half up to 4000000001.
    EXPECT_EQ(MedianScore({4000000000u, 4000000001u}), 4000000001u); // no overflow
    // An empty list has no median, and 0 would look like a real score, so it is refused.
    EXPECT_THROW(MedianScore({}), std::invalid_argument);
}

TEST(BenchmarkStatistics, SpreadAsTheWindowsSpreadTest) {
    EXPECT_EQ(SpreadText({100, 100, 100}), "0.0");
    EXPECT_EQ(SpreadText({95, 100, 105}), "10.0"); // (105 - 95) x 100 / 100
    EXPECT_EQ(SpreadText({1000, 1010}), "1.0");    // 10 x 100 / 1005 = 0.995
    // With all scores zero the formula would be 0 / 0; the spread is reported as zero instead.
    EXPECT_EQ(SpreadText({0, 0}), "0.0");
}

TEST(BenchmarkStatistics, SummaryAsGoogleBenchmarksAggregates) {
    // The sum is 40, so the mean is 40 / 8 = 5. The squared deviations 9 + 1 + 1 + 1 + 0 + 0 + 4 +
    // 16 make 32, divided by n - 1 = 7 as for a sample. The coefficient is the plain ratio 2.138 /
    // 5, not a percentage.
    const TSampleSummary s = SummariseSample({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_DOUBLE_EQ(s.Mean, 5.0);
    EXPECT_DOUBLE_EQ(s.Median, 4.5);
    EXPECT_NEAR(s.StandardDeviation, 2.138089935, 1e-9); // sqrt(32 / 7)
    EXPECT_NEAR(s.CoefficientOfVariation, 0.427617987, 1e-9);
    // For one value n - 1 is zero, so the deviation is set to 0 rather than computed as 0 / 0.
    const TSampleSummary one = SummariseSample({3});
    EXPECT_EQ(one.StandardDeviation, 0.0);
    EXPECT_EQ(one.Median, 3.0);
}

// One row of the validator table. Name becomes part of the test's name, so it must be unique in
// the table and made of letters and digits.
struct TValueCase {
    const char* Name;
    CLI::Validator Check;
    std::string Value;
    bool Accepted;
};

class OptionValue : public ::testing::TestWithParam<TValueCase> {};

TEST_P(OptionValue, IsAcceptedOrRefusedWithAReason) {
    // A CLI11 validator may rewrite the string it checks, so it gets a writable copy and the
    // parameter stays as it was.
    std::string value = GetParam().Value;
    // The validator answers with an empty string for an accepted value and with the reason for a
    // refused one.
    const std::string problem = GetParam().Check(value);
    if (GetParam().Accepted) {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem, "");
        // The reason must quote the refused value so that the user can find it. For the row with
        // the empty value this check holds trivially, since an empty string is found in any text.
        EXPECT_NE(problem.find(GetParam().Value), std::string::npos) << problem;
    }
}

// Both ends of a range belong to it: 1 and 4096 pass, 0 and 4097 don't, and 1e-2 is exactly the
// lower limit 0.01. The whole text must be a number, so 3x fails. A nan compares false with both
// limits and needs its own refusal; 0x10 would be 16, inside the range, so it is the notation that
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, OptionValue,
    ::testing::Values(TValueCase{"One", WholeNumber(1, 4096), "1", true},
                      TValueCase{"Top", WholeNumber(1, 4096), "4096", true},
                      TValueCase{"Zero", WholeNumber(1, 4096), "0", false},
                      TValueCase{"Above", WholeNumber(1, 4096), "4097", false},
                      TValueCase{"Negative", WholeNumber(1, 4096), "-1", false},
                      TValueCase{"Word", WholeNumber(1, 4096), "junk", false},
                      TValueCase{"Trailing", WholeNumber(1, 4096), "3x", false},
                      TValueCase{"Huge", WholeNumber(1, 4096), "99999999999999999999999", false},
                      TValueCase{"Empty", WholeNumber(1, 4096), "", false},
                      TValueCase{"Decimal", DecimalNumber(0.01, 3600), "0.5", true},
                      TValueCase{"Exponent", DecimalNumber(0.01, 3600), "1e-2", true},
                      TValueCase{"NotANumber", DecimalNumber(0.01, 3600), "nan", false},
                      TValueCase{"Infinite", DecimalNumber(0.01, 3600), "inf", false},
                      TValueCase{"Hexadecimal", DecimalNumber(0.01, 3600), "0x10", false},
                      TValueCase{"TooSmall", DecimalNumber(0.01, 3600), "0", false},
                      TValueCase{"Member", OneOf("text|json|csv"), "csv", true},
                      TValueCase{"NoMember", OneOf("text|json|csv"), "xml", false}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TEnvironmentCase {
    const char* Name;
    const char* Value; // null: unset
    unsigned Expected; // 0 with Refused: wrong usage
    bool Refused;
};

class JobsVariable : public ::testing::TestWithParam<TEnvironmentCase> {};

TEST_P(JobsVariable, IsANumberOrWrongUsageNamingItself) {
    const char* before = std::getenv("MERIDIAN_JOBS");
    // The text is copied at once because the pointer from getenv may no longer be valid after
    // setenv or unsetenv. Later only its being null or not is used.
    const std::string saved = before != nullptr ? before : "";
    if (GetParam().Value == nullptr)
        unsetenv("MERIDIAN_JOBS");
    else
        setenv("MERIDIAN_JOBS", GetParam().Value, 1);
    if (GetParam().Refused) {
        // The exception is caught by hand, not with EXPECT_THROW, because its message is examined
        // too.
        try {
            JobsFromEnvironmentOrUsageError();
            ADD_FAILURE() << "accepted " << GetParam().Value;
        } catch (const EUsageError& e) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the message begins with the variable's name.
            EXPECT_EQ(std::string(e.what()).rfind("MERIDIAN_JOBS=", 0), 0u) << e.what();
        }
    } else {
        EXPECT_EQ(JobsFromEnvironmentOrUsageError(), GetParam().Expected);
    }
    // The environment is shared by the whole process, so the earlier state is put back, with unset
    // kept apart from empty. The checks above are EXPECT, not ASSERT, so a failed one doesn't
    // return before this point.
    if (before != nullptr)
        setenv("MERIDIAN_JOBS", saved.c_str(), 1);
    else
        unsetenv("MERIDIAN_JOBS");
}

// Unset and empty both give 0, meaning no number was named, while a written 0 is refused. A caller
// can therefore take 0 as the absence of a setting.
INSTANTIATE_TEST_SUITE_P(Values, JobsVariable,
                         ::testing::Values(TEnvironmentCase{"Unset", nullptr, 0, false},
                                           TEnvironmentCase{"Empty", "", 0, false},
                                           TEnvironmentCase{"Three", "3", 3, false},
                                           TEnvironmentCase{"Junk", "junk", 0, true},
                                           TEnvironmentCase{"Zero", "0", 0, true},
                                           TEnvironmentCase{"Negative", "-1", 0, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

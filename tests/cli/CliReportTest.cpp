// The one place that writes reports as text, JSON and CSV, and the progress line.
#include "cli/CliReport.h"
#include "cli/Progress.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace cli;

namespace {

// Value is JSON rather than text so that the rows can also cover null, numbers and booleans.
struct TCsvCase {
    const char* Name;
    TJson Value;
    std::string Expected;
};

class CsvFieldCase : public ::testing::TestWithParam<TCsvCase> {};

TEST_P(CsvFieldCase, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(CsvField(GetParam().Value), GetParam().Expected);
}

// A comma, a quote or a line feed makes the field quoted; a quote inside is doubled and a line
// feed is kept as it is. Null and the empty string both become an empty field, so a reader of the
// CSV can't tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvFieldCase,
    ::testing::Values(TCsvCase{"Plain", "StrCopy_RTL_IA32", "StrCopy_RTL_IA32"},
                      TCsvCase{"Comma", "Validate16: a, b", "\"Validate16: a, b\""},
                      TCsvCase{"Quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
                      TCsvCase{"LineFeed", "two\nlines", "\"two\nlines\""},
                      TCsvCase{"Null", TJson(), ""}, TCsvCase{"Number", 12, "12"},
                      TCsvCase{"Boolean", true, "true"}, TCsvCase{"Empty", "", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Text lines and records are filled separately and differ on purpose: A's line shows 0 while its
// record has score 7, so a test can see which of the two a format used. CsvColumns stays empty.
TCliReport TwoRecords() {
    TCliReport report;
    report.TextLines = {"A\t0\tPassed", "B\t4\tFailed"};
    report.Records.push_back(TJson{{"name", "A"}, {"score", 7}});
    // A record with a field the first lacks and without one it has.
    report.Records.push_back(TJson{{"name", "B"}, {"message", "x, y"}});
    return report;
}

TEST(FormatReport, TextIsTheResultFileLinesAndAsksNoContext) {
    int asked = 0;
    // The context is passed as a function, so it is gathered only when a format needs it. The
    // counter shows that text never calls it.
    const TTextLines lines = FormatReport(TwoRecords(), rfText, [&] {
        ++asked;
        return benchjson::TJsonContext();
    });
    EXPECT_EQ(lines, TwoRecords().TextLines);
    EXPECT_EQ(asked, 0);
}

TEST(FormatReport, CsvHasOneHeaderOfEveryFieldAndEmptyMissingFields) {
    int asked = 0;
    const TTextLines lines = FormatReport(TwoRecords(), rfCsv, [&] {
        ++asked;
        return benchjson::TJsonContext();
    });
    // Without preset columns the header is collected from all records in order of first
    // appearance: name and score from A, then message from B. A lacks the message, hence the
    // trailing comma; B lacks the score, hence the two commas in a row.
    EXPECT_EQ(lines, (TTextLines{"name,score,message", "A,7,", "B,,\"x, y\""}));
    EXPECT_EQ(asked, 0);
}

TEST(FormatReport, JsonHoldsTheContextAndTheRecordsUnderTheArrayName) {
    TCliReport report = TwoRecords();
    // The chosen array decides the key the records are stored under; the check for "entries" below
    // shows that the other key isn't written as well.
    report.Array = benchjson::TRowArray::Benchmarks;
    const TTextLines lines = FormatReport(report, rfJson, [] {
        benchjson::TJsonContext context;
        context.HostName = "here";
        return context;
    });
    // FormatReport returns lines without their endings, so they are joined again before parsing.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const TJson parsed = TJson::parse(text);
    EXPECT_EQ(parsed["context"]["host_name"], "here");
    // ASSERT stops the test here if a record is missing, before the lines below index into the
    // array.
    ASSERT_EQ(parsed["benchmarks"].size(), 2u);
    EXPECT_EQ(parsed["benchmarks"][1]["message"], "x, y");
    EXPECT_FALSE(parsed.contains("entries"));
    // Records keep their field order, as a reader comparing files expects.
    EXPECT_EQ(parsed["benchmarks"][0].begin().key(), "name");
}

TEST(FormatReport, UnknownFormatIsRefused) {
    EXPECT_EQ(ParseReportFormat("csv"), rfCsv);
    EXPECT_THROW(ParseReportFormat("xml"), std::invalid_argument);
    // Format names are matched exactly, including their case.
    EXPECT_THROW(ParseReportFormat("JSON"), std::invalid_argument);
}

struct TDurationCase {
    double Seconds;
    const char* Expected;
};

class Duration : public ::testing::TestWithParam<TDurationCase> {};

TEST_P(Duration, Formats) {
    EXPECT_EQ(FormatDuration(GetParam().Seconds), GetParam().Expected);
}

// Seconds are rounded before they are split into fields, so 59.6 becomes 1:00 and not 0:60. Hours
// appear only when needed: 3723 = 3600 + 2 x 60 + 3 gives 1:02:03. Negative times count as zero.
INSTANTIATE_TEST_SUITE_P(Times, Duration,
                         ::testing::Values(TDurationCase{0, "0:00"}, TDurationCase{59.4, "0:59"},
                                           TDurationCase{59.6, "1:00"}, TDurationCase{61, "1:01"},
                                           TDurationCase{3723, "1:02:03"},
                                           TDurationCase{-5, "0:00"}),
                         [](const auto& Info) {
                             char name[32];
                             // Values such as 59.4 and -5 print with a point or a minus sign,
                             // which a test name can't hold, so the text goes through
                             // TestNameFrom.
                             std::snprintf(name, sizeof name, "%g", Info.param.Seconds);
                             return "Seconds" + TestNameFrom(name);
                         });

// Reads back everything written to the file. The flush and the rewind are needed when a stream
// changes from writing to reading. The file stays open, and the caller closes it.
std::string Written(std::FILE* File) {
    std::fflush(File);
    std::rewind(File);
    std::string text;
    // The character is kept as an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(File)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

TEST(Progress, OneLinePerEntryOffATerminal) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // The arguments are whether progress is shown, whether the output is a terminal, and the
        // file. The inner block ends the object's life before the file is read, so whatever it
        // writes at its end is included.
        TProgress progress(true, false, file);
        progress.Start(3);
        progress.Entry(1, "StrCopy_RTL_IA32");
        progress.Entry(2, "StrCopy_RVM_IA32_1_a");
    }
    const std::string text = Written(file);
    std::fclose(file);
    // On the first entry there is nothing to estimate from, so the remaining time is a question
    // mark; from the second on there is a figure.
    EXPECT_EQ(text.rfind("[1/3] StrCopy_RTL_IA32  elapsed 0:00  remaining ?\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n[2/3] StrCopy_RVM_IA32_1_a  elapsed 0:00  remaining 0:00\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(Progress, RewritesOneLineOnATerminalAndClearsIt) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        TProgress progress(true, true, file);
        progress.Start(2);
        progress.Entry(1, "A");
        progress.Entry(2, "B");
    }
    const std::string text = Written(file);
    std::fclose(file);
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    // The carriage return goes to the start of the line and the escape sequence erases to its end,
    // so a shorter text leaves nothing of a longer one behind.
    EXPECT_NE(text.find("\r\033[K[2/2] B"), std::string::npos) << text;
    // These four bytes come after the last entry, when the progress object is destroyed, and leave
    // the line free for what is printed next.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K"); // the last line is cleared at the end
}

TEST(Progress, DisabledWritesNothing) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // Being disabled outweighs being on a terminal: even the clearing sequence at the end is
        // left out.
        TProgress progress(false, true, file);
        progress.Start(1);
        progress.Entry(1, "A");
    }
    EXPECT_EQ(Written(file), "");
    std::fclose(file);
}

} // namespace

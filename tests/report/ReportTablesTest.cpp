// The report's tables: rows, ranks, ratios, best entries, verdicts, the four formats and the
// command-line program's JSON.
#include "tables/ReportTables.h"
#include "bench/ComparisonStatistics.h"
#include "report/ReportFormats.h"
#include "tables/ReportInput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace report;

namespace {

// Builds a line that did not fail, with Bench as the plain sum of the three sub scores, so a test
// can choose a total by its parts: 50, 30, 20 gives 100. The sum is 32-bit unsigned arithmetic and
// wraps for very large scores, which matters to the test that feeds in 4294967295.
TBenchmarkLine Line(const std::string& Name, std::uint32_t Sub1, std::uint32_t Sub2,
                    std::uint32_t Sub3) {
    TBenchmarkLine line;
    line.Name = Name;
    line.Sub1 = Sub1;
    line.Sub2 = Sub2;
    line.Sub3 = Sub3;
    line.Bench = Sub1 + Sub2 + Sub3;
    return line;
}

// Sets Failed but still gives the line a Bench of 99999, so a table that read the score of a
// failed line would show it. With a failed reference, for instance, a ratio of 6 / 99999 would
// appear where the test expects none.
TBenchmarkLine FailedLine(const std::string& Name) {
    TBenchmarkLine line;
    line.Name = Name;
    line.Failed = true;
    line.Bench = 99999;
    return line;
}

// Derives the CPU text and file name from the tag, so tag "A" is expected to print as "CPU of A
// (A.txt)". The tag is also what ties this run to the verdicts of the same machine. The lines are
// taken by value and moved in, so a caller can pass a braced list.
TMachineResults Machine(const std::string& Tag, std::vector<TBenchmarkLine> Lines) {
    TMachineResults machine;
    machine.Kind = rkBenchmark;
    machine.CpuTag = Tag;
    machine.CPU = "CPU of " + Tag;
    machine.FileName = Tag + ".txt";
    machine.Benchmarks = std::move(Lines);
    return machine;
}

// Builds the validation run of a machine; giving it the tag of a benchmark run is what joins the
// two. The pairs stay in a vector instead of a map, so a name may occur twice and keeps its order,
// which the test of contradictory verdicts needs. Messages are left unset, and tests that need one
// write it into Validations by position.
TMachineResults Verdicts(const std::string& Tag, std::vector<std::pair<std::string, bool>> Lines) {
    TMachineResults machine;
    machine.Kind = rkValidation;
    machine.CpuTag = Tag;
    machine.CPU = "CPU of " + Tag;
    for (const auto& [name, passed] : Lines) {
        TValidationLine line;
        line.Name = name;
        line.Passed = passed;
        machine.Validations.push_back(line);
    }
    return machine;
}

// Finds a row by exact name with a linear search, so a test does not depend on where the table
// puts it. The result refers into the table passed in, which therefore has to outlive it; the
// tests pass a named table or one held in a report.
const TBenchmarkRow& Row(const TBenchmarkTable& Table, const std::string& Entry) {
    for (const TBenchmarkRow& row : Table.Rows)
        if (row.Entry == Entry)
            return row;
    // Throwing ends the calling test with the missing name as the message, where returning some
    // placeholder row would let later checks compare meaningless cells.
    throw std::runtime_error("no row " + Entry);
}

} // namespace

// Ranks follow the Bench sums with ties sharing a rank and the next rank skipping ahead: on A the
// sums 80, 80, 100, 120 give 1, 1, 3, 4. Ratios divide by the reference of the same machine, so
// Nux is 80 / 100 = 0.8 on A and 300 / 200 = 1.5 on B.
TEST(ReportTables, RanksAndRatiosPerMachine) {
    // Machine A: RTL 100, KY 80, Nux 80 (a tie), RVM 120; machine B has no KY, RVM failed.
    const std::vector<TMachineResults> runs = {
        Machine("A", {Line("StrCopy_RVM_IA32_1_a", 40, 40, 40),
                      Line("StrCopy_RTL_IA32", 50, 30, 20), Line("StrCopy_KY_IA32_5_a", 20, 30, 30),
                      Line("StrCopy_Nux_IA32_1_a", 30, 30, 20)}),
        Machine("B", {Line("StrCopy_RTL_IA32", 100, 50, 50), FailedLine("StrCopy_RVM_IA32_1_a"),
                      Line("StrCopy_Nux_IA32_1_a", 100, 100, 100)}),
    };
    const TBenchmarkTable table = MakeBenchmarkTable(runs);
    // Fatal on purpose: the checks below index Cells and Best by machine 0 and 1, which would run
    // past the end of a shorter table.
    ASSERT_EQ(table.Machines.size(), 2u);
    // Catalogue order, not the order of the lines.
    std::vector<std::string> entries;
    for (const TBenchmarkRow& row : table.Rows)
        entries.push_back(row.Entry);
    EXPECT_EQ(entries, (std::vector<std::string>{"StrCopy_RTL_IA32", "StrCopy_RVM_IA32_1_a",
                                                 "StrCopy_Nux_IA32_1_a", "StrCopy_KY_IA32_5_a"}));

    // A failed entry and an absent one both have rank 0 and no ratio, and differ in Present: RVM
    // on B was in the input and failed, KY on B was never there. Keep the two apart, since a
    // reader of the report must be able to tell them from each other.
    struct TExpected {
        const char* Entry;
        int Machine;
        bool Present, Failed;
        int Rank;
        double Relative; // < 0: none
    };
    for (const TExpected& e : std::vector<TExpected>{
             {"StrCopy_RTL_IA32", 0, true, false, 3, 1.0},
             {"StrCopy_KY_IA32_5_a", 0, true, false, 1, 0.8},
             {"StrCopy_Nux_IA32_1_a", 0, true, false, 1, 0.8},
             {"StrCopy_RVM_IA32_1_a", 0, true, false, 4, 1.2},
             {"StrCopy_RTL_IA32", 1, true, false, 1, 1.0},
             {"StrCopy_Nux_IA32_1_a", 1, true, false, 2, 1.5},
             {"StrCopy_RVM_IA32_1_a", 1, true, true, 0, -1},
             {"StrCopy_KY_IA32_5_a", 1, false, false, 0, -1},
         }) {
        // Cells are indexed by machine in the order of the runs given to MakeBenchmarkTable, and a
        // row has a cell even for a machine that lacks the entry.
        const TBenchmarkCell& cell = Row(table, e.Entry).Cells[e.Machine];
        SCOPED_TRACE(std::string(e.Entry) + " on " + std::to_string(e.Machine));
        EXPECT_EQ(cell.Present, e.Present);
        EXPECT_EQ(cell.Failed, e.Failed);
        EXPECT_EQ(cell.Rank, e.Rank);
        // Whether a ratio exists is compared first; the guard that follows keeps an unexpected
        // empty optional from being dereferenced, so a mismatch is reported here as a plain
        // failure.
        EXPECT_EQ(cell.Relative.has_value(), e.Relative >= 0);
        if (cell.Relative && e.Relative >= 0) {
            EXPECT_DOUBLE_EQ(*cell.Relative, e.Relative);
        }
    }
    // Both tied best entries in table order, and the reference on machine B.
    ASSERT_EQ(table.Best[0].size(), 2u);
    // Best holds row indices, not names, so each has to be looked up in Rows of the same table.
    EXPECT_EQ(table.Rows[table.Best[0][0]].Entry, "StrCopy_Nux_IA32_1_a");
    EXPECT_EQ(table.Rows[table.Best[0][1]].Entry, "StrCopy_KY_IA32_5_a");
    ASSERT_EQ(table.Best[1].size(), 1u);
    // With RVM failed and KY absent, the candidates on B are RTL with 200 and Nux with 300, so the
    // reference itself is best.
    EXPECT_EQ(table.Rows[table.Best[1][0]].Entry, "StrCopy_RTL_IA32");
}

// Five input lines become two rows. The RTL lines sum to 100, 60 and 80 and the smallest counts,
// while the failed RTL line before them leaves no trace. MyStrCopy comes first in the input but is
// not a catalogue name, so its row goes last.
TEST(ReportTables, RepeatedLinesCountTheirBestAndOwnRoutinesComeLast) {
    const TBenchmarkTable table = MakeBenchmarkTable(
        {Machine("A", {Line("MyStrCopy", 1, 1, 1), FailedLine("StrCopy_RTL_IA32"),
                       Line("StrCopy_RTL_IA32", 90, 5, 5), Line("StrCopy_RTL_IA32", 50, 5, 5),
                       Line("StrCopy_RTL_IA32", 70, 5, 5)})});
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(table.Rows[0].Entry, "StrCopy_RTL_IA32");
    EXPECT_EQ(table.Rows[0].Cells[0].Bench, 60u);
    // A failed repeat does not mark the cell as long as another line of the same entry was
    // measured.
    EXPECT_FALSE(table.Rows[0].Cells[0].Failed);
    EXPECT_EQ(table.Rows[1].Entry, "MyStrCopy");
    // The ratio uses the reference's best repeat, 60, and not its first, 100: 3 / 60 = 0.05.
    EXPECT_DOUBLE_EQ(*table.Rows[1].Cells[0].Relative, 3.0 / 60);
}

// The reference is in the input here but its one line failed, which has to count the same as
// having no reference: the ratio is missing, while the rank, which needs no reference, is still
// given.
TEST(ReportTables, WithoutTheReferenceThereIsNoRatio) {
    const TBenchmarkTable table = MakeBenchmarkTable(
        {Machine("A", {Line("StrCopy_KY_IA32_5_a", 1, 2, 3), FailedLine("StrCopy_RTL_IA32")})});
    EXPECT_FALSE(Row(table, "StrCopy_KY_IA32_5_a").Cells[0].Relative);
    EXPECT_EQ(Row(table, "StrCopy_KY_IA32_5_a").Cells[0].Rank, 1);
    TReport report;
    report.Benchmark = table;
    const std::string markdown = FormatReport(report, rfMarkdown);
    // Bench is 1 + 2 + 3 = 6, and the missing ratio prints as "n/a", so the row keeps its number
    // of columns.
    EXPECT_NE(markdown.find("| StrCopy_KY_IA32_5_a | 6 | 1 | n/a |"), std::string::npos)
        << markdown;
    // No heading or column claims a reference the input does not hold.
    EXPECT_EQ(markdown.find("vs StrCopy_RTL_IA32"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("| A Bench | A Rank | A ratio |"), std::string::npos) << markdown;
}

// No line of the reference in the input: no format shows a ratio (a ratio against whichever
// entry comes first would read 1.000 and 2.000), and the machine's line says why.
TEST(ReportTables, NoReferenceLineMeansNoRatioInAnyFormat) {
    TReport report;
    report.Benchmark = MakeBenchmarkTable({Machine(
        "A", {Line("StrCopy_KY_IA32_5_a", 1, 2, 3), Line("StrCopy_Nux_IA32_1_a", 2, 4, 6)})});
    // The same wording is expected in the Markdown and the HTML machine lines, so changing it in
    // one format alone breaks this test.
    const std::string why = "no baseline, no ratios";

    const std::string markdown = FormatReport(report, rfMarkdown);
    EXPECT_NE(markdown.find("- A: CPU of A (A.txt); " + why), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("| StrCopy_KY_IA32_5_a | 6 | 1 | n/a |"), std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("| StrCopy_Nux_IA32_1_a | 12 | 2 | n/a |"), std::string::npos)
        << markdown;
    EXPECT_EQ(markdown.find("vs StrCopy_RTL_IA32"), std::string::npos) << markdown;

    const std::string csv = FormatReport(report, rfCsv);
    // After bench, rank, rank_low and rank_high come three empty fields, the ratio and the two
    // ends of its interval. They stay in place as empty fields so that the verdict and validation
    // columns do not shift left.
    EXPECT_NE(csv.find("benchmark,StrCopy_KY_IA32_5_a,6,1,1,1,,,,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("benchmark,StrCopy_Nux_IA32_1_a,12,2,2,2,,,,"), std::string::npos) << csv;

    const std::string html = FormatReport(report, rfHtml);
    EXPECT_NE(html.find("<li><b>A</b>: CPU of A (A.txt); " + why), std::string::npos) << html;
    EXPECT_NE(html.find("<th>StrCopy_Nux_IA32_1_a</th><td>12</td><td>2</td><td>n/a</td>"),
              std::string::npos)
        << html;

    // The ratio has to be there as an explicit null. The parsed document is const, and the const
    // operator[] of nlohmann::json requires the key to exist, so dropping the key would not be an
    // equal way to say "none".
    const nlohmann::json json = nlohmann::json::parse(FormatReport(report, rfJson));
    for (const nlohmann::json& row : json["benchmark"]["rows"])
        EXPECT_TRUE(row["machines"][0]["relative"].is_null()) << row.dump();

    for (const std::string& text : {markdown, csv, html})
        for (const char* ratio : {"1.000", "2.000"})
            EXPECT_EQ(text.find(ratio), std::string::npos) << ratio << " in\n" << text;

    // A second machine with the reference keeps its ratios; only the first says it has none.
    report.Benchmark = MakeBenchmarkTable(
        {Machine("A", {Line("StrCopy_KY_IA32_5_a", 1, 2, 3)}),
         Machine("B", {Line("StrCopy_RTL_IA32", 4, 4, 4), Line("StrCopy_KY_IA32_5_a", 1, 1, 1)})});
    // The report's benchmark table has been replaced by the two-machine one, so this formats the
    // new input and none of the earlier rows.
    const std::string both = FormatReport(report, rfMarkdown);
    EXPECT_NE(both.find("- A: CPU of A (A.txt); " + why), std::string::npos) << both;
    EXPECT_NE(both.find("- B: CPU of B (B.txt); ratios vs StrCopy_RTL_IA32"), std::string::npos)
        << both;
    // On A the entry stands alone: Bench 6, rank 1, no ratio. On B it is 3 against a reference of
    // 12, so 3 / 12 = 0.250. The reference of B must not be borrowed for A.
    EXPECT_NE(both.find("| StrCopy_KY_IA32_5_a | 6 | 1 | n/a | 3 | 1 | 0.250 |"), std::string::npos)
        << both;
}

// Entry names come from files anyone may have written: in the HTML page they are text, never
// markup, in the benchmark and the validation tables alike.
TEST(ReportTables, HtmlEscapesEntryNamesAndMessages) {
    // The name holds an opening and a closing angle bracket, double quotes and an ampersand, the
    // characters that would matter in HTML text or a quoted attribute.
    const std::string name = "My<b>\"Copy\"&Co";
    // Each character is escaped exactly once. Replacing ampersands after the angle brackets would
    // escape the ampersands of the new entities as well, and the page would no longer contain this
    // text.
    const std::string escaped = "My&lt;b&gt;&quot;Copy&quot;&amp;Co";
    TReport report;
    // The benchmark machine's validation passed the own routine, so it is the best entry.
    report.Benchmark =
        MakeBenchmarkTable({Machine("A", {Line("StrCopy_RTL_IA32", 5, 5, 5), Line(name, 1, 2, 3)}),
                            Verdicts("A", {{name, true}})});
    // This run fails the same name that passed above. It goes to MakeValidationTable alone, so the
    // benchmark table never sees the failure and the name can stay the best entry there while its
    // failure is shown in the validation table.
    TMachineResults verdicts = Verdicts("A", {{name, false}});
    verdicts.Validations[0].Message = "Validate3 failed: <script>alert(1)</script>";
    report.Validation = MakeValidationTable({verdicts});
    const std::string html = FormatReport(report, rfHtml);
    EXPECT_NE(html.find("<th>" + escaped + "</th><td>6</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>" + escaped + "</td>"), std::string::npos) << html; // best entry
    EXPECT_NE(html.find("<th>" + escaped +
                        "</th><td class=\"failed\">Failed: Validate3 failed: "
                        "&lt;script&gt;alert(1)&lt;/script&gt;</td>"),
              std::string::npos)
        << html;
    // The searches above prove that escaped copies exist; these two prove that no raw copy is left
    // elsewhere on the page, such as in a heading or a list.
    EXPECT_EQ(html.find("My<b>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
}

// On B the entry KY has a failing line followed by a passing one. The failure has to stick
// whichever order the lines come in, so a later pass may not overwrite it.
TEST(ReportTables, VerdictsPerMachineWithAnyFailureWinning) {
    const TValidationTable table = MakeValidationTable(
        {Verdicts("A", {{"StrCopy_RTL_IA32", true}, {"StrCopy_KY_IA32_5_a", true}}),
         Verdicts("B", {{"StrCopy_RTL_IA32", true},
                        {"StrCopy_KY_IA32_5_a", false},
                        {"StrCopy_KY_IA32_5_a", true}})});
    ASSERT_EQ(table.Rows.size(), 2u);
    // Row 1 is KY: it passed on A, in cell 0, and has the mixed lines on B, in cell 1.
    EXPECT_TRUE(table.Rows[1].Cells[0].Passed);
    EXPECT_FALSE(table.Rows[1].Cells[1].Passed);
    TReport report;
    report.Validation = table;
    const std::string markdown = FormatReport(report, rfMarkdown);
    EXPECT_NE(markdown.find("| StrCopy_KY_IA32_5_a | Passed | **Failed** |"), std::string::npos)
        << markdown;
    // The totals count entries, not input lines. B has three lines but two entries, of which one
    // failed, so the cell reads "1 of 2" and is set in bold, while a count of zero is not.
    EXPECT_NE(markdown.find("| **Failed** | 0 of 2 | **1 of 2** |"), std::string::npos) << markdown;
}

// Two runs with the same tag are kept as two machines, and the second is headed "A#2" so that its
// columns can be told from the first.
TEST(ReportTables, MarkdownHasAColumnGroupPerMachineAndTheBestRow) {
    TReport report;
    // Detail adds the three sub score columns; the headings expected without it elsewhere begin at
    // Bench.
    report.Detail = true;
    report.Benchmark = MakeBenchmarkTable({Machine("A", {Line("StrCopy_RTL_IA32", 50, 30, 20),
                                                         Line("StrCopy_KY_IA32_5_a", 20, 30, 30)}),
                                           Machine("A", {Line("StrCopy_RTL_IA32", 5, 3, 2)})});
    const std::string markdown = FormatReport(report, rfMarkdown);
    EXPECT_NE(markdown.find("| Entry | A Sub1 | A Sub2 | A Sub3 | A Bench | A Rank | A vs "
                            "StrCopy_RTL_IA32 | A#2 Sub1 | A#2 Sub2 | A#2 Sub3 | A#2 Bench | "
                            "A#2 Rank | A#2 vs StrCopy_RTL_IA32 |"),
              std::string::npos)
        << markdown;
    // Each run is ranked and divided by its own reference. In the first, RTL has 100 against KY's
    // 80 and ranks second with ratio 1.000; in the second it is alone with 10, so it ranks first
    // and its ratio is 10 / 10, not 10 / 100.
    EXPECT_NE(
        markdown.find("| StrCopy_RTL_IA32 | 50 | 30 | 20 | 100 | 2 | 1.000 | 5 | 3 | 2 | 10 | "
                      "1 | 1.000 |"),
        std::string::npos)
        << markdown;
    // The best row has to line up with the detailed columns, so the three sub score cells are
    // blank and the name sits under Bench, followed by its rank and 80 / 100 = 0.800. The note in
    // brackets appears because no verdict was supplied for this machine.
    EXPECT_NE(markdown.find(
                  "| **Best entry** |  |  |  | StrCopy_KY_IA32_5_a (not validated) | 1 | 0.800 |"),
              std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("- A: CPU of A"), std::string::npos);
}

// One small report goes through all four formats, with text that needs different treatment in
// each, so a format that drops a cell or forgets its own escaping is caught.
TEST(ReportTables, OtherFormatsCarryTheSameCells) {
    TReport report;
    TMachineResults a = Machine("A", {Line("StrCopy_RTL_IA32", 50, 30, 20)});
    // The quotes and comma matter to CSV, the angle brackets and ampersand to HTML, the quotes to
    // JSON and the pipe to a Markdown table.
    a.CPU = "Intel \"Core\", <2> & more | x";
    report.Benchmark = MakeBenchmarkTable({a});
    report.Validation = MakeValidationTable({Verdicts("A", {{"StrCopy_RTL_IA32", false}})});
    report.Warnings.push_back({"bad.txt", 7, "Sub2 is not a number"});

    const std::string csv = FormatReport(report, rfCsv);
    // CSV encloses the heading in quotes and doubles the quotes inside it. The angle brackets,
    // ampersand and pipe have no meaning there and must pass through unchanged.
    EXPECT_NE(csv.find("Table,Entry,\"A (Intel \"\"Core\"\", <2> & more | x) bench\""),
              std::string::npos)
        << csv;
    // bench, rank, rank_low, rank_high, relative, no interval, verdict, validation.
    EXPECT_NE(csv.find("benchmark,StrCopy_RTL_IA32,100,1,1,1,1,,,\"single run, no interval\","
                       "not validated\r\n"),
              std::string::npos)
        << csv;
    // A validation row has one field per machine after the entry name, and rows end with a
    // carriage return and a line feed.
    EXPECT_NE(csv.find("validation,StrCopy_RTL_IA32,Failed\r\n"), std::string::npos) << csv;

    const std::string html = FormatReport(report, rfHtml);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // checks that the page begins with the doctype without scanning the rest.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("Intel &quot;Core&quot;, &lt;2&gt; &amp; more"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"failed\">Failed</td>"), std::string::npos);
    EXPECT_EQ(html.find("<2>"), std::string::npos);
    EXPECT_NE(html.find("bad.txt:7: Sub2 is not a number"), std::string::npos);

    // Parsing throws on malformed text, so reaching the next line already shows that the quotes in
    // the CPU text were escaped properly.
    const nlohmann::json json = nlohmann::json::parse(FormatReport(report, rfJson));
    EXPECT_EQ(json["benchmark"]["rows"][0]["entry"], "StrCopy_RTL_IA32");
    EXPECT_EQ(json["benchmark"]["rows"][0]["machines"][0]["bench"], 100);
    EXPECT_EQ(json["benchmark"]["rows"][0]["machines"][0]["rank"], 1);
    // Parsing undoes the JSON escaping, so the value has to equal the raw CPU text, with no HTML
    // or Markdown escapes left in it.
    EXPECT_EQ(json["benchmark"]["machines"][0]["cpu"], a.CPU);
    EXPECT_EQ(json["validation"]["rows"][0]["machines"][0]["verdict"], "Failed");
    EXPECT_EQ(json["warnings"][0]["line"], 7);

    const std::string markdown = FormatReport(report, rfMarkdown);
    // An unescaped pipe would end the table cell early and shift the columns after it.
    EXPECT_NE(markdown.find("more \\| x"), std::string::npos) << markdown;
    // The warning added above gives the Markdown its section of left-out input.
    EXPECT_NE(markdown.find("## Left out"), std::string::npos);
}

// Rows named "entry/SubN" are gathered by the part before the slash, and an entry needs usable
// scores for Sub1, Sub2 and Sub3. RTL has them and becomes one line; KY has a text score for Sub2
// and is dropped whole, since a sum of two parts would look falsely fast.
TEST(ReportInput, CommandLineBenchmarkJson) {
    const std::string text = R"({
      "context": {"date": "2026-12-21T15:00:00", "cpu_tag": "Blended_SSE2_AMD_F25_M17",
                  "cpu_text": "AMD EPYC", "os_text": "Debian"},
      "benchmarks": [
        {"name": "StrCopy_RTL_IA32/Sub1", "run_type": "iteration", "score": 79, "alignment": "0"},
        {"name": "StrCopy_RTL_IA32/Sub2", "run_type": "iteration", "score": 128, "alignment": "0"},
        {"name": "StrCopy_RTL_IA32/Sub3", "run_type": "iteration", "score": 168, "alignment": "0"},
        {"name": "StrCopy_KY_IA32_5_a/Sub1", "score": 1, "alignment": "4"},
        {"name": "StrCopy_KY_IA32_5_a/Sub2", "score": "two", "alignment": "4"},
        {"name": "StrCopy_KY_IA32_5_a/Sub3", "score": 3, "alignment": "4"}
      ]})";
    std::vector<TReadWarning> warnings;
    const auto runs = ReadCommandLineJson("a.json", text, warnings);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Kind, rkBenchmark);
    EXPECT_EQ(runs[0].CpuTag, "Blended_SSE2_AMD_F25_M17");
    EXPECT_EQ(runs[0].CPU, "AMD EPYC");
    ASSERT_EQ(runs[0].Benchmarks.size(), 1u);
    // The sum of the three scores: 79 + 128 + 168 = 375.
    EXPECT_EQ(runs[0].Benchmarks[0].Bench, 375u);
    // The alignment stays a character: the JSON string "0" is read as '0', not as the number zero.
    EXPECT_EQ(runs[0].Benchmarks[0].Alignment, '0');
    // The row with a text score and then the entry missing its Sub2: one warning naming the
    // first and counting both.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].Text.find("benchmarks[4]"), std::string::npos) << warnings[0].Text;
    EXPECT_NE(warnings[0].Text.find("(2 rows left out in all)"), std::string::npos)
        << warnings[0].Text;
}

// The key "entries" makes the input a validation run, where "benchmarks" makes it a benchmark run.
// Keys the report does not check here, such as the index, cause no warning.
TEST(ReportInput, CommandLineValidationJsonAndDamagedJson) {
    const std::string text = R"({"context": {"cpu_tag": "T"},
      "entries": [
        {"index": 0, "name": "StrCopy_RTL_IA32", "alignment": "0", "verdict": "Passed"},
        {"index": 76, "name": "Mine", "alignment": "3", "verdict": "Failed",
         "first_failing_test": 16, "message": "Validate16: EBX not preserved"}]})";
    std::vector<TReadWarning> warnings;
    const auto runs = ReadCommandLineJson("v.json", text, warnings);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(runs[0].Kind, rkValidation);
    ASSERT_EQ(runs[0].Validations.size(), 2u);
    // The second entry is the failing one, and its message is kept word for word, ready to be
    // shown beside the verdict.
    EXPECT_FALSE(runs[0].Validations[1].Passed);
    EXPECT_EQ(runs[0].Validations[1].Message, "Validate16: EBX not preserved");

    // Four ways to yield no run: text cut off in the middle, an object with neither expected key,
    // a top level that is an array, and a sub-benchmark number outside 1 to 3. Each has to return
    // an empty list and one warning, not throw.
    for (const char* damaged : {"{\"context\": {}, \"benchmarks\": [", "{\"x\": 1}", "[1, 2]",
                                "{\"benchmarks\": [{\"name\": \"A/Sub4\", \"score\": 1}]}"}) {
        // A fresh list for each input, so the count below belongs to that input alone.
        std::vector<TReadWarning> w;
        EXPECT_TRUE(ReadCommandLineJson("d.json", damaged, w).empty()) << damaged;
        EXPECT_EQ(w.size(), 1u) << damaged;
        EXPECT_EQ(w.back().FileName, "d.json");
    }
}

namespace {

// A ranking's Bench row as `rank` writes it.
std::string BenchRow(const std::string& Entry, double Ratio, double Low, double High, int Rank,
                     int RankLow, int RankHigh) {
    // std::to_string writes six decimals, so 0.85 becomes 0.850000 and reads back as the same
    // double. The entry name is pasted in unescaped and must hold no quote or backslash. Score,
    // verdict, baseline and placement are the same for every row built here; tests vary the ratio,
    // its interval and the ranks.
    return R"({"name": ")" + Entry + R"(/Bench_median", "run_type": "aggregate", "score": 300,
        "ratio": )" +
           std::to_string(Ratio) + R"(, "ratio_low": )" + std::to_string(Low) +
           R"(, "ratio_high": )" + std::to_string(High) + R"(, "verdict": "faster", "rank": )" +
           std::to_string(Rank) + R"(, "rank_low": )" + std::to_string(RankLow) +
           R"(, "rank_high": )" + std::to_string(RankHigh) +
           R"(, "baseline": "StrCopy_RTL_IA32", "placement": "copied"})";
}

} // namespace

TEST(ReportTables, RankRangesFromOverlappingIntervals) {
    // Ranges worked out by hand: RankLow = 1 + intervals wholly below, RankHigh = n - intervals
    // wholly above.
    struct TCase {
        // Low and High run in parallel: the same index in both is one interval, and the same index
        // in Ranges is its expected pair of lowest and highest rank.
        std::vector<double> Low, High;
        std::vector<std::pair<int, int>> Ranges;
    };
    // Third interval of the second case, [0.93, 0.96], as an example: [0.88, 0.92] lies wholly
    // below it, so its lowest rank is 1 + 1 = 2; [1.0, 1.0] and [0.99, 1.02] lie wholly above, so
    // its highest is 5 - 2 = 3. The interval [0.89, 0.95] overlaps it and moves neither end.
    for (const TCase& c : std::vector<TCase>{
             {{0.6, 0.63, 0.7, 1.0, 1.3},
              {0.64, 0.66, 0.72, 1.0, 1.5},
              {{1, 2}, {1, 2}, {3, 3}, {4, 4}, {5, 5}}},
             {{0.88, 0.89, 0.93, 1.0, 0.99},
              {0.92, 0.95, 0.96, 1.0, 1.02},
              {{1, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 5}}},
             // All overlapping: everyone shares every rank.
             {{1, 1, 1}, {2, 2, 2}, {{1, 3}, {1, 3}, {1, 3}}},
             // Touching ends are not wholly below: [1,2] and [2,3] overlap at 2.
             {{1, 2}, {2, 3}, {{1, 2}, {1, 2}}},
             // A chain: A overlaps B, B overlaps C, A and C disjoint.
             {{1.0, 1.5, 2.1}, {1.6, 2.2, 3.0}, {{1, 2}, {1, 3}, {2, 3}}},
             {{0.5}, {0.7}, {{1, 1}}},
         }) {
        std::vector<TRatioInterval> intervals;
        // The ratio is set to the middle of the interval so that it is always inside; the expected
        // ranges depend on the ends alone.
        for (std::size_t i = 0; i < c.Low.size(); ++i)
            intervals.push_back({(c.Low[i] + c.High[i]) / 2, c.Low[i], c.High[i]});
        const std::vector<TRankRange> ranges = RankRanges(intervals);
        ASSERT_EQ(ranges.size(), c.Ranges.size());
        // Results come back in input order, not sorted by ratio: in the second case the interval
        // starting at 1.0 stands before the one starting at 0.99.
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].Low, c.Ranges[i].first) << "interval " << i;
            EXPECT_EQ(ranges[i].High, c.Ranges[i].second) << "interval " << i;
        }
    }
}

// With a ranking command in the context, the reader takes its entries from the Bench rows. Of the
// eight rows, two carry a ratio with its interval, two are failed entries, two are sub-benchmark
// rows passed over silently, and two cannot be used, which leaves four ranked entries.
TEST(ReportInput, RankingJsonThroughItsBenchRows) {
    const std::string text = R"({"context": {"cpu_tag": "Blended_SSE2_X", "host_name": "h",
        "code_target": "Blended_SSE2", "meridian_command": "rank", "format_version": 1,
        "validated": true, "load_avg": [1.0, 2.0, 3.0],
        "warnings": [{"code": "noisy", "sub": 2, "text": "t"}]},
      "benchmarks": [
        {"name": "StrCopy_RTL_IA32/Sub1", "run_type": "iteration", "real_time": 3.5},
        {"name": "StrCopy_RTL_IA32/Sub1_median", "run_type": "aggregate", "score": 100},
        )" + BenchRow("StrCopy_RTL_IA32", 1, 1, 1, 2, 2, 2) +
                             "," + BenchRow("StrCopy_KY_IA32_5_c", 0.9, 0.85, 0.95, 1, 1, 1) + R"(,
        {"name": "Mine/Bench", "error_occurred": true, "error_message": "EBX not preserved",
         "failing_test": 16},
        {"name": "Other/Bench", "error_occurred": true, "error_message": "m",
         "failing_check": "registers"},
        {"name": "Odd/Bench_median", "ratio": 2.0, "ratio_low": 2.5, "ratio_high": 3.0},
        {"name": "Junk"}
      ]})";
    std::vector<TReadWarning> warnings;
    const auto runs = ReadCommandLineJson("r.json", text, warnings);
    ASSERT_EQ(runs.size(), 1u);
    const TMachineResults& run = runs[0];
    EXPECT_EQ(run.Command, "rank");
    EXPECT_EQ(run.HostName, "h");
    EXPECT_EQ(run.CodeTarget, "Blended_SSE2");
    // Compared with a filled optional, so a value that was never set cannot pass for true.
    EXPECT_EQ(run.Validated, std::optional<bool>(true));
    ASSERT_EQ(run.Ranked.size(), 4u);
    // The "/Bench_median" suffix is cut off, so the name matches the catalogue and the names in
    // validation input.
    EXPECT_EQ(run.Ranked[1].Name, "StrCopy_KY_IA32_5_c");
    EXPECT_DOUBLE_EQ(run.Ranked[1].Low, 0.85);
    EXPECT_EQ(run.Ranked[1].RankLow, 1);
    EXPECT_EQ(run.Ranked[1].Placement, "copied");
    EXPECT_TRUE(run.Ranked[2].Failed);
    // A failing test given as a number is turned into a name, 16 into "Validate16", while a
    // failing check given as text, "registers", is kept as it is.
    EXPECT_EQ(run.Ranked[2].FailingTest, "Validate16");
    EXPECT_EQ(run.Ranked[3].FailingTest, "registers");
    // The iteration and sub-benchmark rows without a word; the ratio outside its interval and
    // the junk row in one warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].Text.find("Odd"), std::string::npos) << warnings[0].Text;
    EXPECT_NE(warnings[0].Text.find("(2 rows left out in all)"), std::string::npos)
        << warnings[0].Text;

    const TBenchmarkTable table = MakeBenchmarkTable(runs);
    const TBenchmarkCell& ky = Row(table, "StrCopy_KY_IA32_5_c").Cells[0];
    // Exact comparison works here because the text 0.850000 and the literal 0.85 convert to the
    // same double; no arithmetic is done in between.
    EXPECT_EQ(*ky.RelativeLow, 0.85);
    // No separate validation input exists in this test: the pass comes from "validated": true in
    // the ranking's own context.
    EXPECT_TRUE(ky.ValidationPassed);
    EXPECT_TRUE(Row(table, "Mine").Cells[0].Failed);
    // The cell joins the name of the failing test and the message with a colon, so the report
    // needs no extra column for the test.
    EXPECT_EQ(Row(table, "Mine").Cells[0].Message, "Validate16: EBX not preserved");
    // KY's interval [0.85, 0.95] ends below the reference's [1, 1], so there is no tie and one
    // best entry. The failed entries are no candidates.
    ASSERT_EQ(table.Best[0].size(), 1u);
    EXPECT_EQ(table.Rows[table.Best[0][0]].Entry, "StrCopy_KY_IA32_5_c");
    EXPECT_EQ(table.Validation[0], vsValidated);
}

TEST(ReportInput, ComparisonJsonGivesAtMostOneWarning) {
    // A comparison as it was written before it had Bench rows: thousands of iteration rows and
    // aggregates per sub-benchmark, none of them a row the report can use.
    std::string text = R"({"context": {"cpu_tag": "T"}, "benchmarks": [)";
    // The comma goes before each row except the first, which keeps the text valid JSON without
    // trimming at the end.
    for (int i = 0; i < 5000; ++i)
        text += std::string(i ? "," : "") +
                R"({"name": "StrCopy_RTL_IA32/Sub1", "run_type": "iteration", "real_time": 1})";
    text += R"(, {"name": "StrCopy_RTL_IA32/Sub1_median", "run_type": "aggregate", "score": 1}]})";
    std::vector<TReadWarning> warnings;
    // Without a command in the context the file is read as a plain benchmark, where each of these
    // rows counts as unusable. They have to be folded into a single warning, or one such file
    // would flood the report.
    EXPECT_TRUE(ReadCommandLineJson("c.json", text, warnings).empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].Text.find("file left out"), std::string::npos) << warnings[0].Text;
    // The 5000 iteration rows plus the one median row, whose name ends in "Sub1_median" and so is
    // not a sub-benchmark name, give 5001.
    EXPECT_NE(warnings[0].Text.find("(5001 rows left out in all)"), std::string::npos)
        << warnings[0].Text;
    // With meridian_command the iteration rows are skipped without a word.
    warnings.clear();
    // The Bench row carries rank 0 in all three rank fields, and the run must still be accepted:
    // one usable Bench row is enough.
    const std::string ranked = R"({"context": {"meridian_command": "compare"}, "benchmarks": [
        {"name": "A/Sub1", "run_type": "iteration"}, )" +
                               BenchRow("A", 1, 0.9, 1.1, 0, 0, 0) + "]}";
    EXPECT_EQ(ReadCommandLineJson("c.json", ranked, warnings).size(), 1u);
    EXPECT_TRUE(warnings.empty());
}

TEST(ReportInput, AFileWithoutUsableRowsSaysWhichFieldFailed) {
    // A missing field and a field of the wrong type read alike: the row is left out, and the
    // file's one warning names the first such row.
    const std::string rank = R"({"context": {"meridian_command": "rank"}, "benchmarks": [)";
    // Seventy nested arrays go past the 64 levels the reader allows. The brackets are balanced, so
    // the text is valid JSON and is refused for its depth alone.
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    // Each pair holds the input and the complete warning expected for it. Values are not
    // converted: the score "79", the ratio "1" and error_occurred as the string "true" all count
    // as missing. The cases starting with the ranking prefix have to close its array and object
    // themselves, otherwise they would test broken JSON instead of a bad field.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"benchmarks": [{"name": "A/Sub1", "score": "79"}]})",
         "no usable benchmark rows, file left out: benchmarks[0] is not a sub-benchmark row "
         "with a numeric score"},
        // The row without a score, then its entry lacking Sub2 and Sub3.
        {R"({"benchmarks": [{"name": "A/Sub1", "score": 1}, {"name": "A/Sub2"}]})",
         "no usable benchmark rows, file left out: benchmarks[1] is not a sub-benchmark row "
         "with a numeric score (2 rows left out in all)"},
        {rank + R"({"name": "A/Bench_median", "ratio": "1", "ratio_low": 0.9,
                    "ratio_high": 1.1}]})",
         "no usable benchmark rows, file left out: benchmarks[0] (A) has no ratio inside its "
         "interval ratio_low..ratio_high"},
        {rank + R"({"name": "A/Bench_median", "ratio": 1, "ratio_low": 0.9}]})",
         "no usable benchmark rows, file left out: benchmarks[0] (A) has no ratio inside its "
         "interval ratio_low..ratio_high"},
        {rank + R"({"name": "A/Bench", "error_occurred": "true"}]})",
         "no usable benchmark rows, file left out: benchmarks[0] (A/Bench) is a Bench row "
         "without error_occurred"},
        {R"({"entries": [{"name": "A", "verdict": 1}]})",
         "no usable verdicts, file left out: entry 0 has no name or no verdict Passed/Failed"},
        {R"({"context": {"cpu_tag": "T"}})", "JSON without \"benchmarks\" or entries, left out"},
        {R"({"benchmarks": [)", "not JSON of the command-line program, left out"},
        {"{\"context\": " + deep + "}", "JSON nested deeper than 64 levels, file left out"},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<TReadWarning> warnings;
        EXPECT_TRUE(ReadCommandLineJson("m.json", text, warnings).empty()) << text;
        ASSERT_EQ(warnings.size(), 1u) << text;
        // The whole text is compared, not searched, so the wording, the row index and the count of
        // rows are all fixed by this test.
        EXPECT_EQ(warnings[0].Text, expected) << text;
        EXPECT_EQ(warnings[0].FileName, "m.json");
    }
}

TEST(ReportTables, AnEntryThatFailedValidationIsMarkedAndNeverBest) {
    // Benchmark and validation of the same machine (the tag of the file names); "Fast" has the
    // smallest Bench but failed validation there. Machine B has no validation input.
    TMachineResults a = Machine("T", {Line("StrCopy_RTL_IA32", 50, 30, 20), Line("Fast", 1, 1, 1),
                                      Line("StrCopy_KY_IA32_5_a", 20, 30, 30)});
    TMachineResults b = Machine("U", {Line("StrCopy_RTL_IA32", 50, 30, 20), Line("Fast", 1, 1, 1)});
    // The tag "T" joins these verdicts to the first benchmark run and leaves "U" without any.
    TMachineResults v =
        Verdicts("T", {{"StrCopy_RTL_IA32", true}, {"Fast", false}, {"StrCopy_KY_IA32_5_a", true}});
    // Position 1 is "Fast", following the order of the list just above.
    v.Validations[1].Message = "Validate16: access violation";
    TReport report;
    // MakeReportTables fills both tables from one mixed list of runs and matches benchmark and
    // validation by tag, so the caller need not sort or pair them.
    MakeReportTables(report, {a, b, v});
    const TBenchmarkTable& table = report.Benchmark;
    const TBenchmarkCell& fast = Row(table, "Fast").Cells[0];
    EXPECT_TRUE(fast.ValidationFailed);
    // "Fast" has Bench 3 against 80 and 100 but gets no rank, and it does not use one up either:
    // KY moves up to 1.
    EXPECT_EQ(fast.Rank, 0);
    EXPECT_EQ(Row(table, "StrCopy_KY_IA32_5_a").Cells[0].Rank, 1);
    ASSERT_EQ(table.Best[0].size(), 1u);
    EXPECT_EQ(table.Rows[table.Best[0][0]].Entry, "StrCopy_KY_IA32_5_a");
    EXPECT_EQ(table.Validation[0], vsValidated);
    EXPECT_EQ(table.Validation[1], vsNotValidated);
    // On the machine without validation input the own routine "Fast" is not best although it
    // is fastest: the fastest catalogue entry is, with a word.
    ASSERT_EQ(table.Best[1].size(), 1u);
    // On "U" the unvalidated own routine has 3 and the reference 100, yet the reference is chosen.
    EXPECT_EQ(table.Rows[table.Best[1][0]].Entry, "StrCopy_RTL_IA32");
    const std::string markdown = FormatReport(report, rfMarkdown);
    EXPECT_NE(markdown.find("StrCopy_RTL_IA32 (not validated)"), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find("Fast (not validated)"), std::string::npos) << markdown;
    // The reason for the failure has to reach the benchmark table too, so that a reader sees why
    // the fastest entry has no rank.
    EXPECT_NE(markdown.find("**Failed validation: Validate16: access violation**"),
              std::string::npos)
        << markdown;
    const nlohmann::json json = nlohmann::json::parse(FormatReport(report, rfJson));
    EXPECT_EQ(json["benchmark"]["best"][0], nlohmann::json::array({"StrCopy_KY_IA32_5_a"}));
    // Catalogue entries first, then own routines: "Fast" is the third row.
    EXPECT_EQ(json["benchmark"]["rows"][2]["entry"], "Fast");
    EXPECT_EQ(json["benchmark"]["rows"][2]["machines"][0]["validation"], "Failed");
}

// The three scores are added in a wider type than the 32 bits of each one. A total that wrapped
// would be tiny and make the slowest entry look like the fastest.
TEST(ReportTables, SumsOfScoresDoNotWrap) {
    const TBenchmarkTable table = MakeBenchmarkTable(
        {Machine("A", {Line("StrCopy_RTL_IA32", 1, 1, 1), Line("Wrap", 4294967295u, 1, 1)})});
    // 4294967295 + 1 + 1 = 4294967297, while 32 bits would leave 1. The helper's own Bench has
    // already wrapped to 1 here, so the table must get this total from the sub scores.
    EXPECT_EQ(*Row(table, "Wrap").Cells[0].Bench, 4294967297ull);
    // A wrapped total of 1 would beat the reference's 3 and rank first, so the rank checks that
    // the wide value is also the one compared.
    EXPECT_EQ(Row(table, "Wrap").Cells[0].Rank, 2);
}

TEST(ReportTables, AcrossMachinesGeometricMeansAndTheRecommendation) {
    // Two machines of one code target, one of another. Ratios to the reference: A 0.5 / 2.0
    // (mean 1.0), B 0.81 / 0.81, C 0.8 / 0.82 (mean sqrt(0.656) = 0.80994); D fastest but not
    // validated on the second machine.
    auto machine = [](const std::string& Tag, std::uint32_t A, std::uint32_t B, std::uint32_t C,
                      std::uint32_t D) {
        // The whole score sits in Sub1 and the reference is fixed at 100, so a score reads
        // directly as a ratio in percent: 81 is 0.81.
        TMachineResults m =
            Machine(Tag, {Line("StrCopy_RTL_IA32", 100, 0, 0), Line("A", A, 0, 0),
                          Line("B", B, 0, 0), Line("C", C, 0, 0), Line("D", D, 0, 0)});
        // The code target is the tag up to the underscore, so "X_1" and "X_2" form one group and
        // "Y_1" another.
        m.CodeTarget = Tag.substr(0, Tag.find('_'));
        return m;
    };
    // Everything passes except, if asked for, D, which makes D's verdict the one difference
    // between the machines of a group.
    auto passed = [](const std::string& Tag, bool DPassed) {
        return Verdicts(
            Tag,
            {{"StrCopy_RTL_IA32", true}, {"A", true}, {"B", true}, {"C", true}, {"D", DPassed}});
    };
    TReport report;
    MakeReportTables(report, {machine("X_1", 50, 81, 80, 10), machine("X_2", 200, 81, 82, 10),
                              machine("Y_1", 100, 100, 100, 100), passed("X_1", true),
                              passed("X_2", false)});
    const TSummaryTable& s = report.Summary;
    // One group per code target, followed by a last one over all machines.
    ASSERT_EQ(s.Groups.size(), 3u);
    EXPECT_EQ(s.Groups[0].Name, "X");
    EXPECT_EQ(s.Groups[0].Machines, 2);
    EXPECT_EQ(s.Groups[2].Name, "all machines");
    EXPECT_EQ(s.Groups[2].Machines, 3);
    // The lambda returns a copy of the row, so using its result as a temporary in the checks below
    // leaves no dangling reference. An unknown name throws and ends the test.
    auto row = [&](const std::string& Entry) {
        for (const TSummaryRow& r : s.Rows)
            if (r.Entry == Entry)
                return r;
        throw std::runtime_error(Entry);
    };
    // The square root of 0.5 x 2.0 is 1.0: twice as fast and twice as slow cancel out. An
    // arithmetic mean would give 1.25, so this tells the two apart. The lowest and highest ratio
    // are kept as well, because the mean hides that spread.
    EXPECT_NEAR(row("A").Cells[0].GeometricMean, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(row("A").Cells[0].Lowest, 0.5);
    EXPECT_DOUBLE_EQ(row("A").Cells[0].Highest, 2.0);
    EXPECT_EQ(row("A").Cells[0].Machines, 2);
    EXPECT_NEAR(row("C").Cells[0].GeometricMean, std::sqrt(0.8 * 0.82), 1e-12);
    // D failed validation on X_2: neither measured there nor recommended; C is (0.80994) with
    // B (0.81) within 1 %.
    EXPECT_EQ(row("D").Cells[0].Machines, 1);
    // The recommendation lists row indices with the smallest mean first, then its ties: C at
    // 0.80994 before B at 0.81. A, with mean 1.0, is far outside the band.
    ASSERT_EQ(s.Groups[0].Recommended.size(), 2u);
    EXPECT_EQ(s.Rows[s.Groups[0].Recommended[0]].Entry, "C");
    EXPECT_EQ(s.Rows[s.Groups[0].Recommended[1]].Entry, "B");
    // Y has no validation input: nothing is recommended there, nor over all machines.
    EXPECT_TRUE(s.Groups[1].Recommended.empty());
    // A single machine without validation input is enough to leave the group over all machines
    // without a recommendation, even though X has one by itself.
    EXPECT_TRUE(s.Groups[2].Recommended.empty());
}

// The documented tie band is 1 %: geometric means 1.000 (the reference itself), 1.009, 1.011 and
// 1.04 recommend the first and name the second as its tie; 1.011 lies just beyond the band.
TEST(ReportTables, TheRecommendationNamesTiesWithinOnePercent) {
    auto machine = [](const std::string& Tag) {
        TMachineResults m =
            Machine(Tag, {Line("StrCopy_RTL_IA32", 1000, 0, 0), Line("Q", 1009, 0, 0),
                          Line("R", 1011, 0, 0), Line("S", 1040, 0, 0)});
        // Both machines share one code target and have the same scores, so the geometric mean of
        // an entry equals its ratio on either machine: 1009 / 1000 = 1.009.
        m.CodeTarget = "X";
        return m;
    };
    auto passed = [](const std::string& Tag) {
        return Verdicts(Tag, {{"StrCopy_RTL_IA32", true}, {"Q", true}, {"R", true}, {"S", true}});
    };
    TReport report;
    MakeReportTables(report, {machine("X_1"), machine("X_2"), passed("X_1"), passed("X_2")});
    const TSummaryTable& s = report.Summary;
    // Fatal, because the first group is indexed right after it.
    ASSERT_FALSE(s.Groups.empty());
    EXPECT_EQ(s.Groups[0].Name, "X");
    std::vector<std::string> recommended;
    for (int r : s.Groups[0].Recommended)
        recommended.push_back(s.Rows[static_cast<std::size_t>(r)].Entry);
    // With the best mean at 1.000 the band ends at 1.010, so Q at 1.009 is named and R at 1.011 is
    // not.
    EXPECT_EQ(recommended, (std::vector<std::string>{"StrCopy_RTL_IA32", "Q"}));
}

namespace {

// Every entry gets the same score of 100, so differences between entries built here come from the
// ratio and its interval alone. Low, Ratio and High have to be given in rising order. The ranks
// are left unset.
TRankedEntry Ranked(const std::string& Name, double Ratio, double Low, double High) {
    TRankedEntry entry;
    entry.Name = Name;
    entry.Ratio = Ratio;
    entry.Low = Low;
    entry.High = High;
    entry.Score = 100;
    entry.Verdict = "same";
    entry.Baseline = "StrCopy_RTL_IA32";
    return entry;
}

// Starts from a machine without benchmark lines, so all the table can show for it comes from the
// ranked entries. Validated says whether the ranking checked its entries itself, which stands in
// for a separate validation run.
TMachineResults Ranking(const std::string& Tag, bool Validated, std::vector<TRankedEntry> Entries) {
    TMachineResults machine = Machine(Tag, {});
    machine.Command = "rank";
    machine.Validated = Validated;
    machine.Ranked = std::move(Entries);
    return machine;
}

} // namespace

TEST(ReportTables, OnlyAnEntryThatPassedValidationIsCrowned) {
    // One machine "T" per case. Bench: RTL 100, Nux 90, KY 80, the own routine "Mine" 30 (the
    // fastest), so the best entry below is worked out from which entries may be best.
    const TMachineResults bench = Machine(
        "T", {Line("StrCopy_RTL_IA32", 50, 30, 20), Line("StrCopy_Nux_IA32_1_a", 30, 30, 30),
              Line("StrCopy_KY_IA32_5_a", 20, 30, 30), Line("Mine", 10, 10, 10)});
    // Short names for filling the case table; they have to match the names in the benchmark lines
    // exactly, or a verdict would belong to no measured entry.
    const std::string rtl = "StrCopy_RTL_IA32", nux = "StrCopy_Nux_IA32_1_a",
                      ky = "StrCopy_KY_IA32_5_a";
    TMachineResults gated = bench, gateFailed = bench;
    // Copies just the verdict lines into the benchmark run, whose kind stays rkBenchmark. That is
    // the difference from passing a separate validation run: verdicts carried this way do not
    // count as validation input for the whole machine.
    gated.Validations = Verdicts("T", {{"Mine", true}}).Validations;
    gateFailed.Validations = Verdicts("T", {{"Mine", false}}).Validations;
    struct TCase {
        const char* What;
        std::vector<TMachineResults> Runs;
        std::string Best;     // the one best entry
        std::string BestText; // the Markdown summary's cell
        bool MineMarked;      // "Mine"'s rank says "(not validated)"
    };
    // Two rules decide the cases. With a validation file for the machine, an entry must have
    // passed to be best, so KY missing from it loses to Nux although 80 beats 90. Without one, a
    // catalogue entry may be best with a note, but an own routine needs a pass of its own. A
    // failure outweighs a pass, as the last case shows.
    const std::vector<TCase> cases = {
        {"everything validated",
         {bench, Verdicts("T", {{rtl, true}, {nux, true}, {ky, true}, {"Mine", true}})},
         "Mine",
         "Mine",
         false},
        {"the fastest catalogue entry failed, the own routine too",
         {bench, Verdicts("T", {{rtl, true}, {nux, true}, {ky, false}, {"Mine", false}})},
         nux,
         nux,
         false},
        {"the own routine and KY missing from the validation file",
         {bench, Verdicts("T", {{rtl, true}, {nux, true}})},
         nux,
         nux,
         true},
        {"validation of another machine only",
         {bench, Verdicts("U", {{rtl, true}, {nux, true}, {ky, true}, {"Mine", true}})},
         ky,
         ky + " (not validated)",
         true},
        {"no validation at all", {bench}, ky, ky + " (not validated)", true},
        // A benchmark's gate validates its own routines only: the machine stays without
        // validation input for the catalogue entries.
        {"benchmark JSON whose gate passed the own routine", {gated}, "Mine", "Mine", false},
        {"benchmark JSON whose gate failed the own routine",
         {gateFailed},
         ky,
         ky + " (not validated)",
         false},
        {"the gate passed the own routine, a validation file failed it",
         {gated, Verdicts("T", {{rtl, true}, {nux, true}, {ky, true}, {"Mine", false}})},
         ky,
         ky,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TReport report;
        MakeReportTables(report, c.Runs);
        const TBenchmarkTable& table = report.Benchmark;
        ASSERT_EQ(table.Best.size(), 1u);
        ASSERT_EQ(table.Best[0].size(), 1u);
        EXPECT_EQ(table.Rows[table.Best[0][0]].Entry, c.Best);
        const std::string markdown = FormatReport(report, rfMarkdown);
        // The closing bar right after the name matters: it makes sure that a validated best entry
        // carries no note, and not just that the name occurs.
        EXPECT_NE(markdown.find("| **Best entry** | " + c.BestText + " |"), std::string::npos)
            << markdown;
        // Mine is fastest: rank 1 on every machine where it was not failed.
        EXPECT_EQ(markdown.find("| Mine | 30 | 1 (not validated) |") != std::string::npos,
                  c.MineMarked)
            << markdown;
        const nlohmann::json json = nlohmann::json::parse(FormatReport(report, rfJson));
        EXPECT_EQ(json["benchmark"]["best"][0], nlohmann::json::array({c.Best}));
        const std::string csv = FormatReport(report, rfCsv);
        // The leading line feed anchors the search to the start of a row, so a heading or a
        // validation row cannot match.
        const std::size_t mine = csv.find("\nbenchmark,Mine,");
        ASSERT_NE(mine, std::string::npos) << csv;
        // Cuts out Mine's row up to its carriage return. Searching the whole text instead could
        // find "not validated" in the row of another entry.
        const std::string mineLine = csv.substr(mine, csv.find('\r', mine) - mine);
        EXPECT_EQ(mineLine.find("not validated") != std::string::npos, c.MineMarked) << mineLine;
    }
}

TEST(ReportTables, ARankingWithoutValidationCrownsOnlyACatalogueEntry) {
    // rank --no-validate: Mine's interval lies wholly below every other; of the catalogue
    // entries KY [0.78, 0.82] and Nux [0.80, 0.90] overlap, so both are best.
    const TMachineResults run =
        Ranking("T", false,
                {Ranked("StrCopy_RTL_IA32", 1, 1, 1), Ranked("Mine", 0.3, 0.28, 0.32),
                 Ranked("StrCopy_KY_IA32_5_a", 0.8, 0.78, 0.82),
                 Ranked("StrCopy_Nux_IA32_1_a", 0.85, 0.80, 0.90)});
    // The ranking was not validated and no verdicts are given, so the own routine is passed over
    // although its upper end of 0.32 lies far below 0.78.
    const TBenchmarkTable table = MakeBenchmarkTable({run});
    ASSERT_EQ(table.Best[0].size(), 2u);
    // The two best entries are listed in table order, Nux before KY, not by ratio, which would put
    // KY first.
    EXPECT_EQ(table.Rows[table.Best[0][0]].Entry, "StrCopy_Nux_IA32_1_a");
    EXPECT_EQ(table.Rows[table.Best[0][1]].Entry, "StrCopy_KY_IA32_5_a");
    EXPECT_TRUE(Row(table, "Mine").Cells[0].OwnNotValidated);
    // The same ranking validated: its entries passed its gate, Mine is best.
    const TBenchmarkTable validated = MakeBenchmarkTable({Ranking("T", true, run.Ranked)});
    // Mine's interval overlaps no other, so it is best alone, without the tie that the catalogue
    // entries had.
    ASSERT_EQ(validated.Best[0].size(), 1u);
    EXPECT_EQ(validated.Rows[validated.Best[0][0]].Entry, "Mine");
}

TEST(ReportTables, AFailedRankedEntryNamesItsTestOnce) {
    // A ranking's failed entry: its failing test, and a message that may name the test itself.
    const struct {
        const char* Test;
        const char* Message;
        // The text expected in the cell, after test name and message are joined.
        const char* Cell;
    } cases[] = {
        {"Validate16", "Validate16: Access violation: read of address 0x5757D000",
         "Validate16: Access violation: read of address 0x5757D000"},
        {"Validate1", "Validate1 failed: empty source", "Validate1 failed: empty source"},
        {"Validate16", "EBX not preserved", "Validate16: EBX not preserved"},
        {"Validate1", "Validate10: other", "Validate1: Validate10: other"},
        {"copies", "length 0: byte 1 of Dest is 51", "copies: length 0: byte 1 of Dest is 51"},
        {"", "m", "m"},
    };
    // The test name is put in front unless the message already starts with it as a whole name.
    // "Validate1" against "Validate10: other" shows why comparing the first characters is not
    // enough: they agree, yet the message names another test, so the name is still added. With an
    // empty test name the message stands alone, with no stray colon.
    for (const auto& c : cases) {
        TRankedEntry failed;
        failed.Name = "Mine";
        failed.Failed = true;
        failed.FailingTest = c.Test;
        failed.Message = c.Message;
        TReport report;
        // The ranking itself counts as validated, so the failure shown comes from the entry and
        // not from a lack of validation.
        MakeReportTables(report,
                         {Ranking("T", true, {Ranked("StrCopy_RTL_IA32", 1, 1, 1), failed})});
        EXPECT_EQ(Row(report.Benchmark, "Mine").Cells[0].Message, c.Cell);
        const std::string markdown = FormatReport(report, rfMarkdown);
        // The closing asterisks and bar follow the text directly, so nothing may be appended, and
        // the test name may not appear twice.
        EXPECT_NE(markdown.find(std::string("| **Failed: ") + c.Cell + "** |"), std::string::npos)
            << markdown;
    }
}

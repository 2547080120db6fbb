// The report's tables: rows, ranks, ratios, best entries, verdicts, the four formats and the
// command-line program's JSON.
#include "ReportTables.h"
#include "ReportFormats.h"
#include "ReportInput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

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

TBenchmarkLine FailedLine(const std::string& Name) {
    TBenchmarkLine line;
    line.Name = Name;
    line.Failed = true;
    line.Bench = 99999;
    return line;
}

TMachineResults Machine(const std::string& Tag, std::vector<TBenchmarkLine> Lines) {
    TMachineResults machine;
    machine.Kind = rkBenchmark;
    machine.CpuTag = Tag;
    machine.CPU = "CPU of " + Tag;
    machine.FileName = Tag + ".txt";
    machine.Benchmarks = std::move(Lines);
    return machine;
}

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

const TBenchmarkRow& Row(const TBenchmarkTable& Table, const std::string& Entry) {
    for (const TBenchmarkRow& row : Table.Rows)
        if (row.Entry == Entry)
            return row;
    throw std::runtime_error("no row " + Entry);
}

} // namespace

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
    ASSERT_EQ(table.Machines.size(), 2u);
    // Catalogue order, not the order of the lines.
    std::vector<std::string> entries;
    for (const TBenchmarkRow& row : table.Rows)
        entries.push_back(row.Entry);
    EXPECT_EQ(entries, (std::vector<std::string>{"StrCopy_RTL_IA32", "StrCopy_RVM_IA32_1_a",
                                                 "StrCopy_Nux_IA32_1_a", "StrCopy_KY_IA32_5_a"}));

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
        const TBenchmarkCell& cell = Row(table, e.Entry).Cells[e.Machine];
        SCOPED_TRACE(std::string(e.Entry) + " on " + std::to_string(e.Machine));
        EXPECT_EQ(cell.Present, e.Present);
        EXPECT_EQ(cell.Failed, e.Failed);
        EXPECT_EQ(cell.Rank, e.Rank);
        EXPECT_EQ(cell.Relative.has_value(), e.Relative >= 0);
        if (cell.Relative && e.Relative >= 0) {
            EXPECT_DOUBLE_EQ(*cell.Relative, e.Relative);
        }
    }
    // The first of the tied best entries in table order, and the reference on machine B.
    EXPECT_EQ(table.Rows[table.Best[0]].Entry, "StrCopy_Nux_IA32_1_a");
    EXPECT_EQ(table.Rows[table.Best[1]].Entry, "StrCopy_RTL_IA32");
}

TEST(ReportTables, RepeatedLinesCountTheirBestAndOwnRoutinesComeLast) {
    const TBenchmarkTable table = MakeBenchmarkTable(
        {Machine("A", {Line("MyStrCopy", 1, 1, 1), FailedLine("StrCopy_RTL_IA32"),
                       Line("StrCopy_RTL_IA32", 90, 5, 5), Line("StrCopy_RTL_IA32", 50, 5, 5),
                       Line("StrCopy_RTL_IA32", 70, 5, 5)})});
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(table.Rows[0].Entry, "StrCopy_RTL_IA32");
    EXPECT_EQ(table.Rows[0].Cells[0].Bench, 60u);
    EXPECT_FALSE(table.Rows[0].Cells[0].Failed);
    EXPECT_EQ(table.Rows[1].Entry, "MyStrCopy");
    EXPECT_DOUBLE_EQ(*table.Rows[1].Cells[0].Relative, 3.0 / 60);
}

TEST(ReportTables, WithoutTheReferenceThereIsNoRatio) {
    const TBenchmarkTable table = MakeBenchmarkTable(
        {Machine("A", {Line("StrCopy_KY_IA32_5_a", 1, 2, 3), FailedLine("StrCopy_RTL_IA32")})});
    EXPECT_FALSE(Row(table, "StrCopy_KY_IA32_5_a").Cells[0].Relative);
    EXPECT_EQ(Row(table, "StrCopy_KY_IA32_5_a").Cells[0].Rank, 1);
    const TReport report{table, {}, false, {}};
    EXPECT_NE(FormatReport(report, rfMarkdown).find("| StrCopy_KY_IA32_5_a | 6 | 1 | n/a |"),
              std::string::npos);
}

// No line of the reference in the input: no format shows a ratio (a ratio against whichever
// entry comes first would read 1.000 and 2.000), and the text above the table says why.
TEST(ReportTables, NoReferenceLineMeansNoRatioInAnyFormat) {
    TReport report;
    report.Benchmark = MakeBenchmarkTable({Machine(
        "A", {Line("StrCopy_KY_IA32_5_a", 1, 2, 3), Line("StrCopy_Nux_IA32_1_a", 2, 4, 6)})});
    const std::string why =
        "\"vs RTL\" is n/a on A: no successful measurement of StrCopy_RTL_IA32 there.";

    const std::string markdown = FormatReport(report, rfMarkdown);
    EXPECT_NE(markdown.find(why), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("| StrCopy_KY_IA32_5_a | 6 | 1 | n/a |"), std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("| StrCopy_Nux_IA32_1_a | 12 | 2 | n/a |"), std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("| **Best entry** | StrCopy_KY_IA32_5_a 6 | 1 | n/a |"),
              std::string::npos)
        << markdown;

    const std::string csv = FormatReport(report, rfCsv);
    EXPECT_NE(csv.find("benchmark,StrCopy_KY_IA32_5_a,6,1,n/a\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("benchmark,StrCopy_Nux_IA32_1_a,12,2,n/a\r\n"), std::string::npos) << csv;

    const std::string html = FormatReport(report, rfHtml);
    EXPECT_NE(html.find("<p>&quot;vs RTL&quot; is n/a on A: no successful measurement of "
                        "StrCopy_RTL_IA32 there.</p>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<th>StrCopy_Nux_IA32_1_a</th><td>12</td><td>2</td><td>n/a</td>"),
              std::string::npos)
        << html;

    const nlohmann::json json = nlohmann::json::parse(FormatReport(report, rfJson));
    EXPECT_EQ(json["benchmark"]["without_reference"], nlohmann::json::array({"A"}));
    for (const nlohmann::json& row : json["benchmark"]["rows"])
        EXPECT_TRUE(row["machines"][0]["relative"].is_null()) << row.dump();

    for (const std::string& text : {markdown, csv, html})
        for (const char* ratio : {"1.000", "2.000"})
            EXPECT_EQ(text.find(ratio), std::string::npos) << ratio << " in\n" << text;

    // A second machine with the reference keeps its ratios; the text names only the first.
    report.Benchmark = MakeBenchmarkTable(
        {Machine("A", {Line("StrCopy_KY_IA32_5_a", 1, 2, 3)}),
         Machine("B", {Line("StrCopy_RTL_IA32", 4, 4, 4), Line("StrCopy_KY_IA32_5_a", 1, 1, 1)})});
    const std::string both = FormatReport(report, rfMarkdown);
    EXPECT_NE(both.find(why), std::string::npos) << both;
    EXPECT_NE(both.find("| StrCopy_KY_IA32_5_a | 6 | 1 | n/a | 3 | 1 | 0.250 |"), std::string::npos)
        << both;
}

// Entry names come from files anyone may have written: in the HTML page they are text, never
// markup, in the benchmark and the validation tables alike.
TEST(ReportTables, HtmlEscapesEntryNamesAndMessages) {
    const std::string name = "My<b>\"Copy\"&Co";
    const std::string escaped = "My&lt;b&gt;&quot;Copy&quot;&amp;Co";
    TReport report;
    report.Benchmark = MakeBenchmarkTable(
        {Machine("A", {Line("StrCopy_RTL_IA32", 5, 5, 5), Line(name, 1, 2, 3)})});
    TMachineResults verdicts = Verdicts("A", {{name, false}});
    verdicts.Validations[0].Message = "Validate3 failed: <script>alert(1)</script>";
    report.Validation = MakeValidationTable({verdicts});
    const std::string html = FormatReport(report, rfHtml);
    EXPECT_NE(html.find("<th>" + escaped + "</th><td>6</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>" + escaped + " 6</td>"), std::string::npos) << html; // best entry
    EXPECT_NE(html.find("<th>" + escaped +
                        "</th><td class=\"failed\">Failed: Validate3 failed: "
                        "&lt;script&gt;alert(1)&lt;/script&gt;</td>"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
}

TEST(ReportTables, VerdictsPerMachineWithAnyFailureWinning) {
    const TValidationTable table = MakeValidationTable(
        {Verdicts("A", {{"StrCopy_RTL_IA32", true}, {"StrCopy_KY_IA32_5_a", true}}),
         Verdicts("B", {{"StrCopy_RTL_IA32", true},
                        {"StrCopy_KY_IA32_5_a", false},
                        {"StrCopy_KY_IA32_5_a", true}})});
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_TRUE(table.Rows[1].Cells[0].Passed);
    EXPECT_FALSE(table.Rows[1].Cells[1].Passed);
    const std::string markdown = FormatReport({{}, table, false, {}}, rfMarkdown);
    EXPECT_NE(markdown.find("| StrCopy_KY_IA32_5_a | Passed | **Failed** |"), std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("| **Failed** | 0 of 2 | **1 of 2** |"), std::string::npos) << markdown;
}

TEST(ReportTables, MarkdownHasAColumnGroupPerMachineAndTheBestRow) {
    TReport report;
    report.Detail = true;
    report.Benchmark = MakeBenchmarkTable({Machine("A", {Line("StrCopy_RTL_IA32", 50, 30, 20),
                                                         Line("StrCopy_KY_IA32_5_a", 20, 30, 30)}),
                                           Machine("A", {Line("StrCopy_RTL_IA32", 5, 3, 2)})});
    const std::string markdown = FormatReport(report, rfMarkdown);
    EXPECT_NE(markdown.find("| Entry | A Sub1 | A Sub2 | A Sub3 | A Bench | A Rank | A vs RTL | "
                            "A#2 Sub1 | A#2 Sub2 | A#2 Sub3 | A#2 Bench | A#2 Rank | A#2 vs RTL |"),
              std::string::npos)
        << markdown;
    EXPECT_NE(
        markdown.find("| StrCopy_RTL_IA32 | 50 | 30 | 20 | 100 | 2 | 1.000 | 5 | 3 | 2 | 10 | "
                      "1 | 1.000 |"),
        std::string::npos)
        << markdown;
    EXPECT_NE(
        markdown.find("| **Best entry** | 20 | 30 | 30 | StrCopy_KY_IA32_5_a 80 | 1 | 0.800 |"),
        std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("- A: CPU of A"), std::string::npos);
}

TEST(ReportTables, OtherFormatsCarryTheSameCells) {
    TReport report;
    TMachineResults a = Machine("A", {Line("StrCopy_RTL_IA32", 50, 30, 20)});
    a.CPU = "Intel \"Core\", <2> & more | x";
    report.Benchmark = MakeBenchmarkTable({a});
    report.Validation = MakeValidationTable({Verdicts("A", {{"StrCopy_RTL_IA32", false}})});
    report.Warnings.push_back({"bad.txt", 7, "Sub2 is not a number"});

    const std::string csv = FormatReport(report, rfCsv);
    EXPECT_NE(csv.find("Table,Entry,\"A (Intel \"\"Core\"\", <2> & more | x) Bench\""),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("benchmark,StrCopy_RTL_IA32,100,1,1.000\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("validation,StrCopy_RTL_IA32,Failed\r\n"), std::string::npos) << csv;

    const std::string html = FormatReport(report, rfHtml);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("Intel &quot;Core&quot;, &lt;2&gt; &amp; more"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"failed\">Failed</td>"), std::string::npos);
    EXPECT_EQ(html.find("<2>"), std::string::npos);
    EXPECT_NE(html.find("bad.txt:7: Sub2 is not a number"), std::string::npos);

    const nlohmann::json json = nlohmann::json::parse(FormatReport(report, rfJson));
    EXPECT_EQ(json["benchmark"]["rows"][0]["entry"], "StrCopy_RTL_IA32");
    EXPECT_EQ(json["benchmark"]["rows"][0]["machines"][0]["bench"], 100);
    EXPECT_EQ(json["benchmark"]["rows"][0]["machines"][0]["rank"], 1);
    EXPECT_EQ(json["benchmark"]["machines"][0]["cpu"], a.CPU);
    EXPECT_EQ(json["validation"]["rows"][0]["machines"][0]["verdict"], "Failed");
    EXPECT_EQ(json["warnings"][0]["line"], 7);

    const std::string markdown = FormatReport(report, rfMarkdown);
    EXPECT_NE(markdown.find("more \\| x"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("## Left out"), std::string::npos);
}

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
    EXPECT_EQ(runs[0].Benchmarks[0].Bench, 375u);
    EXPECT_EQ(runs[0].Benchmarks[0].Alignment, '0');
    // The row with a text score and then the entry missing its Sub2.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].Text.find("benchmarks[4]"), std::string::npos);
    EXPECT_NE(warnings[1].Text.find("StrCopy_KY_IA32_5_a lacks"), std::string::npos);
}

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
    EXPECT_FALSE(runs[0].Validations[1].Passed);
    EXPECT_EQ(runs[0].Validations[1].Message, "Validate16: EBX not preserved");

    for (const char* damaged : {"{\"context\": {}, \"benchmarks\": [", "{\"x\": 1}", "[1, 2]",
                                "{\"benchmarks\": [{\"name\": \"A/Sub4\", \"score\": 1}]}"}) {
        std::vector<TReadWarning> w;
        EXPECT_TRUE(ReadCommandLineJson("d.json", damaged, w).empty()) << damaged;
        ASSERT_FALSE(w.empty()) << damaged;
        EXPECT_EQ(w.back().FileName, "d.json");
    }
}

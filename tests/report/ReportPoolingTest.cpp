// Several rankings of one processor pooled into one column group: the random-effects pooling
// itself, and the report's tables and formats made from fixed ranking JSON.
//
// The runs are given as log ratios y with standard errors se; a run's 95 % interval is
// exp(y -/+ 1.959964 se), so that the report recovers se = (ln hi - ln lo) / (2 * 1.959964).
//
// Three runs of Blended_SSE2_AMD_F25_M17 (hosts n1, n2, n3):
//
// | entry                 | run 1 y, se      | run 2 y, se       | run 3 y, se       |
// |-----------------------|------------------|-------------------|-------------------|
// | StrCopy_RTL_IA32      | 0, 0 (1.000)     | 0, 0              | 0, 0              |
// | StrCopy_KY_IA32_5_c   | -0.10, 0.02      | 0.00, 0.02        | +0.10, 0.02       |
// | StrCopy_TQZ_IA32_8_a  | ln0.7, 0.01      | ln0.7+0.03, 0.03  | ln0.7+0.03, 0.03  |
// | StrCopy_Nux_IA32_1_b  | ln0.9, 0.01      | failed Validate16 | ln0.9, 0.01       |
//
// KY (tau^2 > 0): w = 1/0.02^2 = 2500 each; weighted mean 0; Q = 2500 (0.01 + 0 + 0.01) = 50;
// C = 7500 - 3 * 2500^2 / 7500 = 5000; tau^2 = (50 - 2) / 5000 = 0.0096; the weights
// 1 / (0.0004 + 0.0096) = 100 each, pooled y = 0, se = sqrt(1/300) = 0.057735, half width
// 1.959964 * 0.057735 = 0.113160: ratio 1.000, interval exp(-/+0.113160) = 0.89301-1.11981.
// Run 1's interval exp(-0.10 -/+ 0.039199) = 0.87005-0.94101 and run 3's 1.06269-1.14935
// exclude 1.000: runs 1 and 3 are flagged; run 2's 0.96156-1.03998 holds it.
//
// TQZ (tau^2 = 0, unequal weights): w = 10000, 1111.11, 1111.11 (sum 12222.22); weighted mean
// b + 2 * 1111.11 * 0.03 / 12222.22 = b + 0.0054545 (b = ln 0.7); Q = 10000 * 0.0054545^2 +
// 2 * 1111.11 * 0.0245455^2 = 0.29752 + 1.33884 = 1.63636 < 2 = k - 1, so tau^2 = 0; pooled y =
// b + 0.0054545: ratio 0.7 * exp(0.0054545) = 0.70383 (the runs' plain geometric mean would be
// 0.7 * exp(0.02) = 0.71414), se = sqrt(1/12222.22) = 0.0090453, interval 0.69146-0.71642.
// Run 1's interval 0.68641-0.71386 and runs 2 and 3's 0.68013-0.76500 hold 0.70383: no flags.
//
// RTL: every interval has zero width: the geometric mean 1.000 with the interval 1.000-1.000.
// Nux failed in run 2: Failed in the pooled column, not ranked.
//
// Rank ranges from the pooled intervals (n = 3 ranked, lower is faster; low = 1 + the entries
// wholly below, high = n - the entries wholly above):
//   TQZ 0.69146-0.71642: none below, RTL and KY wholly above -> 1
//   RTL 1.000-1.000: TQZ below, KY overlaps -> 2-3
//   KY 0.89301-1.11981: TQZ below (0.71642 < 0.89301), RTL inside -> 2-3
#include "bench/ComparisonStatistics.h"
#include "report/ReportFormats.h"
#include "tables/ReportInput.h"
#include "tables/ReportTables.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

using namespace report;

namespace {

const double Z = 1.959964;
const char* const Tag = "Blended_SSE2_AMD_F25_M17";

struct TRow {
    std::string Entry;
    double Y = 0, Se = 0;
    bool Failed = false;
};

TRatioInterval Interval(double Y, double Se) {
    return {std::exp(Y), std::exp(Y - Z * Se), std::exp(Y + Z * Se)};
}

// A ranking's JSON in the form meridian_cli rank writes (context and Bench rows).
std::string RankJson(const std::string& CpuTag, const std::string& Host,
                     const std::vector<TRow>& Rows, const std::string& Version = "3.8.0",
                     int Format = 1) {
    nlohmann::json doc;
    doc["context"] = {{"date", "2027-01-04T10:00:00"},
                      {"host_name", Host},
                      {"cpu_tag", CpuTag},
                      {"code_target", "Blended_SSE2"},
                      {"cpu_text", "CPU of " + Host},
                      {"meridian_command", "rank"},
                      {"version", Version},
                      {"format_version", Format},
                      {"validated", true}};
    nlohmann::json rows = nlohmann::json::array();
    for (const TRow& row : Rows) {
        if (row.Failed) {
            rows.push_back({{"name", row.Entry + "/Bench"},
                            {"run_name", row.Entry + "/Bench"},
                            {"run_type", "iteration"},
                            {"error_occurred", true},
                            {"error_message", "reads past the terminator at a page end"},
                            {"failing_test", 16}});
            continue;
        }
        const TRatioInterval i = Interval(row.Y, row.Se);
        rows.push_back({{"name", row.Entry + "/Bench_median"},
                        {"run_name", row.Entry + "/Bench"},
                        {"run_type", "aggregate"},
                        {"aggregate_name", "median"},
                        {"score", std::llround(300 * i.Ratio)},
                        {"ratio", i.Ratio},
                        {"ratio_low", i.Low},
                        {"ratio_high", i.High},
                        {"verdict", "same"},
                        {"rank", 1},
                        {"rank_low", 1},
                        {"rank_high", 1},
                        {"baseline", "StrCopy_RTL_IA32"},
                        {"placement", "copied"}});
    }
    doc["benchmarks"] = rows;
    return doc.dump();
}

const double B = std::log(0.7);

std::vector<TRow> RunRows(int Run) {
    const double ky[] = {-0.10, 0.0, 0.10};
    const double tqz[] = {B, B + 0.03, B + 0.03};
    const double tqzSe[] = {0.01, 0.03, 0.03};
    return {{"StrCopy_RTL_IA32", 0, 0},
            {"StrCopy_KY_IA32_5_c", ky[Run], 0.02},
            {"StrCopy_TQZ_IA32_8_a", tqz[Run], tqzSe[Run]},
            {"StrCopy_Nux_IA32_1_b", std::log(0.9), 0.01, Run == 1}};
}

std::vector<TMachineResults> ThreeRuns() {
    std::vector<TMachineResults> runs;
    std::vector<TReadWarning> warnings;
    for (int run = 0; run < 3; ++run) {
        const std::string host = "n" + std::to_string(run + 1);
        for (TMachineResults& m :
             ReadCommandLineJson(host + "/rank.json", RankJson(Tag, host, RunRows(run)), warnings))
            runs.push_back(std::move(m));
    }
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(runs.size(), 3u);
    return runs;
}

const TBenchmarkCell& CellOf(const TBenchmarkTable& Table, const std::string& Entry,
                             std::size_t M) {
    for (const TBenchmarkRow& row : Table.Rows)
        if (row.Entry == Entry)
            return row.Cells.at(M);
    ADD_FAILURE() << "no row " << Entry;
    static const TBenchmarkCell none;
    return none;
}

} // namespace

TEST(ReportPooling, DerSimonianLairdByHand) {
    // KY of the table above: tau^2 = 0.0096, the interval widened to 0.89301-1.11981.
    const TPooledRatio ky =
        PoolRatios({Interval(-0.1, 0.02), Interval(0, 0.02), Interval(0.1, 0.02)});
    EXPECT_NEAR(ky.Tau2, 0.0096, 1e-9);
    EXPECT_NEAR(ky.Ratio, 1.0, 1e-9);
    EXPECT_NEAR(ky.Low, 0.893009, 1e-5);
    EXPECT_NEAR(ky.High, 1.119809, 1e-5);
    EXPECT_EQ(ky.Outside, (std::vector<int>{0, 2}));

    // TQZ: tau^2 = 0, the sure run weighs most.
    const TPooledRatio tqz =
        PoolRatios({Interval(B, 0.01), Interval(B + 0.03, 0.03), Interval(B + 0.03, 0.03)});
    EXPECT_EQ(tqz.Tau2, 0.0);
    EXPECT_NEAR(tqz.Ratio, 0.703829, 1e-5);
    EXPECT_NEAR(tqz.Low, 0.691461, 1e-5);
    EXPECT_NEAR(tqz.High, 0.716418, 1e-5);
    EXPECT_TRUE(tqz.Outside.empty());

    // Two runs that agree exactly (Q = 0): the fixed-effect interval, narrower than either:
    // w = 2500 each, se = sqrt(1/5000) = 0.014142, half width 0.027718.
    const TPooledRatio agree = PoolRatios({Interval(0, 0.02), Interval(0, 0.02)});
    EXPECT_EQ(agree.Tau2, 0.0);
    EXPECT_NEAR(agree.Low, std::exp(-0.027718), 1e-5);
    EXPECT_NEAR(agree.High, std::exp(0.027718), 1e-5);

    // Zero-width intervals only: their geometric mean, spanning the lowest to the highest.
    const TPooledRatio flat = PoolRatios({{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}});
    EXPECT_DOUBLE_EQ(flat.Ratio, 1.0);
    EXPECT_DOUBLE_EQ(flat.Low, 1.0);
    EXPECT_DOUBLE_EQ(flat.High, 1.0);
    EXPECT_TRUE(flat.Outside.empty());
}

TEST(ReportPooling, ThreeRunsOfOneProcessorFormOneColumnGroup) {
    const TBenchmarkTable table = MakeBenchmarkTable(ThreeRuns());
    ASSERT_EQ(table.Machines.size(), 1u);
    EXPECT_EQ(table.Machines[0].Label, Tag);
    EXPECT_EQ(table.Machines[0].Pooled.size(), 3u);
    EXPECT_TRUE(table.Warnings.empty());
    EXPECT_TRUE(table.Intervals[0]);
    EXPECT_EQ(table.Baseline[0], "StrCopy_RTL_IA32");

    struct TExpected {
        const char* Entry;
        double Ratio, Low, High;
        int RankLow, RankHigh;
        std::vector<int> Outside;
        const char* Verdict;
    };
    const TExpected expected[] = {
        {"StrCopy_RTL_IA32", 1.0, 1.0, 1.0, 2, 3, {}, "same"},
        {"StrCopy_KY_IA32_5_c", 1.0, 0.893009, 1.119809, 2, 3, {1, 3}, "unclear"},
        {"StrCopy_TQZ_IA32_8_a", 0.703829, 0.691461, 0.716418, 1, 1, {}, "faster"},
    };
    for (const TExpected& e : expected) {
        SCOPED_TRACE(e.Entry);
        const TBenchmarkCell& cell = CellOf(table, e.Entry, 0);
        ASSERT_TRUE(cell.Ranked());
        EXPECT_NEAR(*cell.Relative, e.Ratio, 1e-5);
        EXPECT_NEAR(*cell.RelativeLow, e.Low, 1e-5);
        EXPECT_NEAR(*cell.RelativeHigh, e.High, 1e-5);
        EXPECT_EQ(cell.RankLow, e.RankLow);
        EXPECT_EQ(cell.RankHigh, e.RankHigh);
        EXPECT_EQ(cell.Runs, 3);
        EXPECT_EQ(cell.Outside, e.Outside);
        EXPECT_EQ(cell.Verdict, e.Verdict);
        EXPECT_TRUE(cell.ValidationPassed);
    }
    // Failed in one of the three runs: Failed on the processor, with that run's reason.
    const TBenchmarkCell& nux = CellOf(table, "StrCopy_Nux_IA32_1_b", 0);
    EXPECT_TRUE(nux.Failed);
    EXPECT_FALSE(nux.Ranked());
    EXPECT_EQ(nux.Message, "Validate16: reads past the terminator at a page end");
    ASSERT_EQ(table.Best[0].size(), 1u);
    EXPECT_EQ(table.Rows[table.Best[0][0]].Entry, "StrCopy_TQZ_IA32_8_a");

    // --per-run: today's one column group per file, each with its run's own figures.
    const TBenchmarkTable perRun = MakeBenchmarkTable(ThreeRuns(), true);
    ASSERT_EQ(perRun.Machines.size(), 3u);
    EXPECT_EQ(perRun.Machines[1].Label, std::string(Tag) + "#2");
    EXPECT_TRUE(perRun.Machines[1].Pooled.empty());
    EXPECT_NEAR(*CellOf(perRun, "StrCopy_KY_IA32_5_c", 0).Relative, std::exp(-0.1), 1e-9);
    EXPECT_TRUE(CellOf(perRun, "StrCopy_Nux_IA32_1_b", 1).Failed);
    EXPECT_FALSE(CellOf(perRun, "StrCopy_Nux_IA32_1_b", 0).Failed);
}

TEST(ReportPooling, OtherProgramVersionsAndFormatsAreNotPooled) {
    std::vector<TMachineResults> runs = ThreeRuns();
    std::vector<TReadWarning> warnings;
    for (const auto& [file, version, format] :
         {std::tuple<const char*, const char*, int>{"new.json", "3.9.0", 1},
          std::tuple<const char*, const char*, int>{"v2.json", "3.8.0", 2},
          std::tuple<const char*, const char*, int>{"v2b.json", "3.8.0", 2}})
        for (TMachineResults& m :
             ReadCommandLineJson(file, RankJson(Tag, "n4", RunRows(0), version, format), warnings))
            runs.push_back(std::move(m));
    const TBenchmarkTable table = MakeBenchmarkTable(runs);
    ASSERT_EQ(table.Machines.size(), 3u);
    EXPECT_EQ(table.Machines[0].Pooled.size(), 3u);
    EXPECT_EQ(table.Machines[1].Label, std::string(Tag) + "#2");
    EXPECT_TRUE(table.Machines[1].Pooled.empty()); // the one run of 3.9.0
    EXPECT_EQ(table.Machines[2].Label, std::string(Tag) + "#3");
    EXPECT_EQ(table.Machines[2].Pooled.size(), 2u); // the two of format 2, pooled together
    ASSERT_EQ(table.Warnings.size(), 2u);
    EXPECT_EQ(table.Warnings[0].FileName, "new.json");
    EXPECT_NE(table.Warnings[0].Text.find("3.9.0"), std::string::npos);
    EXPECT_NE(table.Warnings[0].Text.find("not pooled"), std::string::npos);
    EXPECT_EQ(table.Warnings[1].FileName, "v2.json");
    EXPECT_NE(table.Warnings[1].Text.find("format 2"), std::string::npos);
}

// A second processor measured once: the summary's geometric mean takes the pooled ratio.
// TQZ: sqrt(0.703829 * 0.8) = 0.750375 (with the runs' plain mean it would be
// sqrt(0.714141 * 0.8) = 0.755852); KY: sqrt(1.0 * 0.95) = 0.974679.
TEST(ReportPooling, SummaryAndRecommendationUseThePooledFigures) {
    std::vector<TMachineResults> runs = ThreeRuns();
    std::vector<TReadWarning> warnings;
    for (TMachineResults& m :
         ReadCommandLineJson("intel.json",
                             RankJson("Blended_SSE2_Intel_F6_M15", "i1",
                                      {{"StrCopy_RTL_IA32", 0, 0},
                                       {"StrCopy_KY_IA32_5_c", std::log(0.95), 0.01},
                                       {"StrCopy_TQZ_IA32_8_a", std::log(0.8), 0.01},
                                       {"StrCopy_Nux_IA32_1_b", std::log(0.6), 0.01}}),
                             warnings))
        runs.push_back(std::move(m));
    TReport report;
    MakeReportTables(report, runs);
    ASSERT_EQ(report.Benchmark.Machines.size(), 2u);
    ASSERT_EQ(report.Summary.Groups.size(), 1u);
    EXPECT_EQ(report.Summary.Groups[0].Name, "Blended_SSE2");
    EXPECT_EQ(report.Summary.Groups[0].Machines, 2); // two processors, not four runs
    for (const TSummaryRow& row : report.Summary.Rows) {
        if (row.Entry == "StrCopy_TQZ_IA32_8_a") {
            EXPECT_NEAR(row.Cells[0].GeometricMean, 0.750375, 1e-5);
            EXPECT_EQ(row.Cells[0].Machines, 2);
        }
        if (row.Entry == "StrCopy_KY_IA32_5_c") {
            EXPECT_NEAR(row.Cells[0].GeometricMean, 0.974679, 1e-5);
        }
        if (row.Entry == "StrCopy_Nux_IA32_1_b") {
            EXPECT_FALSE(row.ValidatedEverywhere[0]); // failed in one AMD run, 0.6 elsewhere
        }
    }
    ASSERT_FALSE(report.Summary.Groups[0].Recommended.empty());
    EXPECT_EQ(report.Summary.Rows[report.Summary.Groups[0].Recommended[0]].Entry,
              "StrCopy_TQZ_IA32_8_a");
}

// The runs and the flagged ones in every format.
TEST(ReportPooling, RunsAndFlagsInEveryFormat) {
    TReport report;
    MakeReportTables(report, ThreeRuns());

    const std::string markdown = FormatReport(report, rfMarkdown);
    EXPECT_NE(markdown.find(std::string("| ") + Tag + " Runs |"), std::string::npos);
    // KY: ratio, interval, rank range, verdict, then its runs with the two flagged.
    EXPECT_NE(markdown.find("| 2\xE2\x80\x93"
                            "3 | 1.000 (0.893\xE2\x80\x93"
                            "1.120) | unclear | "
                            "**3; outside: 1, 3** |"),
              std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("| 0.704 (0.691\xE2\x80\x93"
                            "0.716) | faster | 3 |"),
              std::string::npos);
    EXPECT_NE(markdown.find("3 runs pooled"), std::string::npos);
    EXPECT_NE(markdown.find("n2/rank.json (n2, 2027-01-04T10:00:00)"), std::string::npos);

    const std::string html = FormatReport(report, rfHtml);
    EXPECT_NE(html.find("<th>Runs</th>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"failed\">3; outside: 1, 3</td>"), std::string::npos);

    const std::string csv = FormatReport(report, rfCsv);
    EXPECT_NE(csv.find(") runs,"), std::string::npos);
    EXPECT_NE(csv.find(",3,1 3\r\n"), std::string::npos) << csv;

    const nlohmann::json json = nlohmann::json::parse(FormatReport(report, rfJson));
    const nlohmann::json& machine = json["benchmark"]["machines"][0];
    EXPECT_EQ(machine["pooled_runs"].size(), 3u);
    EXPECT_EQ(machine["pooled_runs"][2]["host_name"], "n3");
    for (const nlohmann::json& row : json["benchmark"]["rows"])
        if (row["entry"] == "StrCopy_KY_IA32_5_c") {
            EXPECT_EQ(row["machines"][0]["runs"], 3);
            EXPECT_EQ(row["machines"][0]["outside"], nlohmann::json::array({1, 3}));
            EXPECT_NEAR(row["machines"][0]["relative_low"].get<double>(), 0.893009, 1e-5);
        }
}

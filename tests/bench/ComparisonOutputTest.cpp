// A comparison's renderings: Google Benchmark JSON rows that Google Benchmark's own comparison
// tool reads, the text table and CSV.
#include "bench/ComparisonOutput.h"
#include "benchjson/BenchmarkJsonWriter.h"
#include "tests/bench/ComparisonTestSupport.h"
#include "tests/bench/EnumPrinters.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The rows as compare and rank write them.
nlohmann::json RowsJson(const std::vector<benchjson::TBenchmarkRow>& Rows) {
    // Starting from an explicit array keeps the result an array when there are no rows; a
    // default-constructed json would stay null and fail the is_array check.
    nlohmann::json rows = nlohmann::json::array();
    for (const benchjson::TBenchmarkRow& row : Rows)
        rows.push_back(nlohmann::json(benchjson::RowJson(row, benchjson::TKeyOrder::Alphabetical)));
    return rows;
}

// base takes 1000 ticks, other 1100 .. 1150: other is slower on every sub-benchmark.
TComparisonResult SlowerOther(std::int64_t Offset = 0) {
    // Twelve rounds of {base, other}. Base cycles through 1000, 1001, 1002; other adds 0, 7, 14 up
    // to 49, then wraps to 6 at r = 8, so round 7 holds 1001 and 1149. The offset moves both
    // entries by the same ticks, which changes their ratio: at 300 the first round is 1300 to
    // 1400, about 1.08 instead of 1.1.
    std::vector<std::vector<std::int64_t>> rounds;
    for (int r = 0; r < 12; ++r)
        rounds.push_back({1000 + Offset + r % 3, 1100 + Offset + (r * 7) % 50});
    TComparisonResult result = FixedTurns(rounds);
    EvaluateComparison(result, 200, 1);
    return result;
}

TEST(ComparisonJson, EveryRepeatIsAnIterationRunFollowedByFourAggregatesThenBench) {
    const TComparisonResult result = SlowerOther();
    const nlohmann::json rows = RowsJson(ComparisonBenchmarkRows(result));
    ASSERT_TRUE(rows.is_array());
    // Per entry, each of the three sub-benchmarks gives 12 repeats and 4 aggregates, and one Bench
    // row follows: 49 rows, 98 for both entries.
    ASSERT_EQ(rows.size(), 2u * (3 * (12 + 4) + 1));
    // k walks the flat array once across all the loops, so the order of the rows is checked along
    // with their content. Each row must advance it exactly once; a missed step would compare every
    // later row with the wrong outcome.
    std::size_t k = 0;
    for (int e = 0; e < 2; ++e)
        for (int sub = 1; sub <= 3; ++sub) {
            const TEntryOutcome& o = result.Outcome(e, sub);
            const std::string run =
                std::string(e == 0 ? "base" : "other") + "/Sub" + std::to_string(sub);
            for (std::size_t i = 0; i < 12; ++i, ++k) {
                const nlohmann::json& row = rows[k];
                EXPECT_EQ(row["name"], run);
                EXPECT_EQ(row["run_name"], run);
                EXPECT_EQ(row["run_type"], "iteration");
                EXPECT_EQ(row["repetitions"], 12);
                EXPECT_EQ(row["repetition_index"], i);
                EXPECT_EQ(row["iterations"],
                          static_cast<std::uint64_t>(result.CallsPerRepeat[sub - 1]));
                EXPECT_DOUBLE_EQ(row["real_time"].get<double>(), o.Times[i]);
                EXPECT_DOUBLE_EQ(row["cpu_time"].get<double>(), o.Times[i]);
                EXPECT_EQ(row["time_unit"], "ns");
            }
            // The order here is the order the rows must come in. The median row carries the
            // outcome's TimePerCall, the one figure not taken from Summary.
            const std::pair<const char*, double> aggregates[] = {{"mean", o.Summary.Mean},
                                                                 {"median", o.TimePerCall},
                                                                 {"stddev", o.Summary.StdDev},
                                                                 {"cv", o.Summary.Cv}};
            for (const auto& [name, value] : aggregates) {
                const nlohmann::json& row = rows[k++];
                EXPECT_EQ(row["name"], run + "_" + name);
                EXPECT_EQ(row["run_name"], run);
                EXPECT_EQ(row["run_type"], "aggregate");
                EXPECT_EQ(row["aggregate_name"], name);
                EXPECT_DOUBLE_EQ(row["real_time"].get<double>(), value);
                // Score, ratio, interval and verdict belong to the entry and sub-benchmark as a
                // whole, so the same values are expected on all four aggregate rows.
                EXPECT_EQ(row["score"], o.Score);
                EXPECT_DOUBLE_EQ(row["ratio"].get<double>(), o.Ratio.Ratio);
                EXPECT_DOUBLE_EQ(row["ratio_low"].get<double>(), o.Ratio.Low);
                EXPECT_DOUBLE_EQ(row["ratio_high"].get<double>(), o.Ratio.High);
                EXPECT_EQ(row["verdict"], e == 0 ? "baseline" : "slower");
                EXPECT_EQ(row["baseline"], "base");
            }
            // The Bench row comes once per entry, after the aggregates of Sub3: at index 48 for
            // base and 97 for other.
            if (sub < 3)
                continue;
            // Bench: the sum of the three scores, its own ratio; every sub-benchmark is about
            // 1.1 times slower, so Bench is too.
            const nlohmann::json& bench = rows[k++];
            const std::string name = std::string(e == 0 ? "base" : "other") + "/Bench";
            EXPECT_EQ(bench["name"], name + "_median");
            EXPECT_EQ(bench["run_name"], name);
            EXPECT_EQ(bench["run_type"], "aggregate");
            EXPECT_EQ(bench["score"], result.Outcome(e, 1).Score + result.Outcome(e, 2).Score +
                                          result.Outcome(e, 3).Score);
            EXPECT_EQ(bench["verdict"], e == 0 ? "baseline" : "slower");
            EXPECT_EQ(bench["placement"], "in place"); // fixed turns, no code lengths
            if (e == 1) {
                // The rounds' own ratios run from 1100/1000 = 1.1 to 1149/1001, about 1.148, so
                // these bounds leave a little room on both sides.
                EXPECT_GT(bench["ratio"].get<double>(), 1.09);
                EXPECT_LT(bench["ratio"].get<double>(), 1.16);
                EXPECT_LE(bench["ratio_low"].get<double>(), bench["ratio"].get<double>());
                EXPECT_GE(bench["ratio_high"].get<double>(), bench["ratio"].get<double>());
            }
        }
}

TEST(ComparisonJson, GoogleBenchmarksCompareToolReadsTwoRuns) {
    // A missing tool fails the test here instead of skipping it, and before any file is written.
    ASSERT_TRUE(std::filesystem::exists(MERIDIAN_COMPARE_PY))
        << "scripts/setup.sh installs libbenchmark-tools";
    const TTemporaryFolder folder("meridian-compare");
    const std::string a = (folder.Path() / "a.json").string(),
                      b = (folder.Path() / "b.json").string();
    // The same comparison is written twice, the second time with every turn 300 ticks longer, so
    // the tool finds the same names in both files but different times.
    for (const auto& [path, offset] : {std::pair{a, std::int64_t(0)}, {b, std::int64_t(300)}}) {
        // Every element is a pair that begins with a string, which is why nlohmann builds an
        // object from the braces. One element of another shape would turn that whole level into an
        // array.
        const nlohmann::json document = {
            {"context",
             {{"date", "2026-12-21T10:00:00+00:00"},
              {"host_name", "test"},
              {"executable", "meridian_cli"},
              {"num_cpus", 1},
              {"mhz_per_cpu", 1000},
              {"cpu_scaling_enabled", false},
              {"caches", nlohmann::json::array()},
              {"library_build_type", "release"}}},
            {"benchmarks", RowsJson(ComparisonBenchmarkRows(SlowerOther(offset)))}};
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool opens it.
        std::ofstream(path) << document.dump(2);
    }
    const TRunResult run = RunProgram({MERIDIAN_PYTHON, MERIDIAN_COMPARE_PY, "benchmarks", a, b},
                                      {.ErrorsIntoOutput = true});
    const std::string& output = run.Out;
    ASSERT_TRUE(run.ExitedWith(0)) << run.Ending() << "\n" << output;
    // Both runs' repeats of every name are compared, with the U test over the repeats.
    for (const char* name : {"base/Sub1", "other/Sub3", "other/Sub2_median", "base/Sub1_cv",
                             "base/Sub1_pvalue", "OVERALL_GEOMEAN"})
        EXPECT_NE(output.find(name), std::string::npos) << name << " missing in\n" << output;
    // b's base takes 1300 ticks instead of 1000: +30 % on its median line.
    EXPECT_NE(output.find("+0.3"), std::string::npos) << output;
}

// A newline at the end of the text adds no empty last line, so the size can be compared directly
// with the number of rows expected.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ComparisonCsv, HeaderAndOneLinePerEntryAndSubBenchmarkWithTheSameFields) {
    const TComparisonResult result = SlowerOther();
    const std::vector<std::string> lines = Lines(ComparisonCsv(result));
    ASSERT_EQ(lines.size(), 1u + 6 + 2); // and a Bench line per entry
    EXPECT_EQ(lines[0], "entry,alignment,sub,repeats,ns_per_call,min,p10,median,mad,stddev,cv,"
                        "score,ratio,ratio_low,ratio_high,verdict,baseline,noisy");
    // Counting commas is enough only because neither name here contains one; a quoted name with a
    // comma would count as two fields.
    const auto fields = [](const std::string& Line) {
        return std::count(Line.begin(), Line.end(), ',') + 1;
    };
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(fields(lines[i]), fields(lines[0])) << lines[i];
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(lines[1].rfind("base,", 0), 0u);
    EXPECT_NE(lines[1].find(",baseline,base,no"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[4].rfind("other,", 0), 0u);
    EXPECT_NE(lines[4].find(",Sub1,12,"), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find(",slower,base,no"), std::string::npos) << lines[4];
    EXPECT_EQ(lines[8].rfind("other,0,Bench,", 0), 0u) << lines[8];
    EXPECT_NE(lines[8].find(",slower,base,no"), std::string::npos) << lines[8];
}

TEST(ComparisonCsv, NamesWithCommasAndQuotesStayOneField) {
    // An own routine may be given any name: RFC 4180 quotes it, quotes doubled.
    TComparisonResult result = SlowerOther();
    result.Entries[0].Name = "my,\"fast\" one";
    const std::vector<std::string> lines = Lines(ComparisonCsv(result));
    ASSERT_EQ(lines.size(), 1u + 6 + 2);
    const std::string quoted = "\"my,\"\"fast\"\" one\"";
    EXPECT_EQ(lines[1].rfind(quoted + ",", 0), 0u) << lines[1];
    EXPECT_NE(lines[4].find(",slower," + quoted + ",no"), std::string::npos) << lines[4];
    EXPECT_EQ(lines[7].rfind(quoted + ",0,Bench,", 0), 0u) << lines[7];
}

TEST(AlignedRows, PadsEachColumnToItsWidestCellTwoBlanksApart) {
    // The widths come to 11, 6 and 7. "entry" is filled to 11, then two blanks and " ratio"
    // follow, nine blanks in all. The empty last cell of the third row must leave no padding
    // behind "0.9".
    const std::vector<std::vector<std::string>> table = {
        {"entry", "ratio", "verdict"}, {"a", "1.0000", "same"}, {"longer_name", "0.9", ""}};
    // The middle column to the right, the others to the left; no blanks at the ends.
    EXPECT_EQ(AlignedRows(table, [](std::size_t Column, std::size_t) { return Column == 1; }),
              (std::vector<std::string>{"entry         ratio  verdict", "a            1.0000  same",
                                        "longer_name     0.9"}));
    // A table without rows has no cells to measure and must give no lines.
    EXPECT_TRUE(AlignedRows({}, [](std::size_t, std::size_t) { return false; }).empty());
}

TEST(ComparisonText, WarnsOfNoiseAndHintsAtTheBudgetOnlyWhenDue) {
    TComparisonResult result = SlowerOther();
    std::string text = ComparisonText(result);
    // Header, rows, a Bench row per entry, the note on ratios and the one on where the code ran.
    EXPECT_EQ(Lines(text).size(), 1u + 6 + 2 + 2) << text;
    EXPECT_NE(text.find("not from copies at random places: base, other;"), std::string::npos)
        << text;
    // Steady turns and a clear verdict give no reason for either message, so both must be absent
    // here before the second half expects them.
    EXPECT_EQ(text.find("Warning"), std::string::npos) << text;
    EXPECT_EQ(text.find("larger budget"), std::string::npos) << text;
    EXPECT_NE(text.find("slower"), std::string::npos) << text;

    // The baseline swings between 1000 and 2000 ticks; the other follows it, 0.5 % .. 1.5 %
    // slower, so the interval straddles the band's edge.
    std::vector<std::vector<std::int64_t>> rounds;
    // With r = 1 the base is 2000 and other 2000 + 2000 * 6 / 1000 = 2012, a ratio of 1.006. The
    // base is a multiple of 1000, so the division is exact. The swing cancels within a round,
    // leaving ratios of 1.005 to 1.015: the noise comes from the base, the doubt from the ratios.
    for (int r = 0; r < 12; ++r) {
        const std::int64_t base = r % 2 ? 2000 : 1000;
        rounds.push_back({base, base + base * (5 + r % 11) / 1000});
    }
    result = FixedTurns(rounds);
    EvaluateComparison(result, 200, 1);
    // The hint is expected only for an undecided verdict, so this stops the test if the rounds
    // above no longer produce one.
    ASSERT_EQ(result.Outcome(1, 1).Verdict, TVerdict::Unclear);
    text = ComparisonText(result);
    EXPECT_NE(text.find("Warning: the machine is noisy on Sub1"), std::string::npos) << text;
    EXPECT_NE(text.find("a larger budget may decide them"), std::string::npos) << text;
}

} // namespace

// Scores and times shown beside a ratio come from the rounds the ratio uses: an entry's score
// over the baseline's is its ratio, per sub-benchmark and for Bench, in the evaluation and in
// every rendering of it (comparison JSON, text and CSV; ranking JSON and CSV; the Bench that
// meridian_report shows of both JSON files).
#include "bench/Comparison.h"
#include "bench/ComparisonOutput.h"
#include "bench/Ranking.h"
#include "benchjson/BenchmarkJsonWriter.h"
#include "tests/bench/BenchTestSupport.h"
#include "tests/bench/ComparisonTestSupport.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The rows as compare and rank write them.
nlohmann::json RowsJson(const std::vector<benchjson::TBenchmarkRow>& Rows) {
    nlohmann::json rows = nlohmann::json::array();
    for (const benchjson::TBenchmarkRow& row : Rows)
        rows.push_back(nlohmann::json(benchjson::RowJson(row, benchjson::TKeyOrder::Alphabetical)));
    return rows;
}

// Rounds of a ranking, one worker, a 1 GHz counter, 10 passes a repeat, and a full repeat of
// 500000 passes (50000 times a short one). Each round is the baseline and one other entry:
// rounds 0, 2, .. 10 pair "base" at 1000 ticks with "quick" (2000, 1400, 1200 ticks in Sub1,
// Sub2, Sub3), rounds 1, 3, .. 11 pair "base" at 3000 ticks with "level" at 3000. Round 12 has
// the baseline disturbed at 9000 ticks beside "quick" at 9000: it is left out.
//
// Worked out by hand:
// - the baseline's kept repeats are six of 1000 and six of 3000 ticks, median 2000; a full
//   repeat at that pace takes 2000 x 50000 ns = 0.1 s: scores 2500 x 0.1 = 250, 530 x 0.1 = 53,
//   6000 x 0.1 = 600, Bench 903. (Counting the disturbed round, the median would be 3000.)
// - quick's ratios are 2000 / 1000 = 2, 1.4 and 1.2; its scores 250 x 2 = 500, 53 x 1.4 = 74.2,
//   so 74, and 600 x 1.2 = 720; Bench 1294, Bench ratio (500 + 74.2 + 720) / 903 = 1.43322.
//   Its own median of 2000 ticks in Sub1 would have given the baseline's score, 250.
// - level's ratios are 1: scores 250, 53, 600, Bench 903. Its own median of 3000 ticks would
//   have given 375 in Sub1.
struct TExpected {
    const char* Entry;
    int Sub; // 4: Bench
    unsigned Score;
    double Ratio;
};
const TExpected Expected[] = {
    {"base", 1, 250, 1},    {"base", 2, 53, 1},
    {"base", 3, 600, 1},    {"base", 4, 903, 1},
    {"quick", 1, 500, 2},   {"quick", 2, 74, 1.4},
    {"quick", 3, 720, 1.2}, {"quick", 4, 1294, 1294.2 / 903},
    {"level", 1, 250, 1},   {"level", 2, 53, 1},
    {"level", 3, 600, 1},   {"level", 4, 903, 1},
};

class ScoresFromKeptRounds : public TBenchTest {
protected:
    void SetUp() override {
        TBenchTest::SetUp();
        SetNoOfRuns(500000);
        Result = FixedTurns({});
        Result.Entries.push_back(Entry("level", &StrCopy));
        Result.Entries[1].Name = "quick";
        Result.Entries[0].Name = "base";
        Result.GroupSize = 1;
        const std::int64_t quick[] = {2000, 1400, 1200};
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            std::vector<TComparisonTurn>& turns = Result.Turns[sub - 1];
            for (int round = 0; round < 12; ++round) {
                const bool even = round % 2 == 0;
                turns.push_back({0, round, 0, 0, even ? 1000 : 3000});
                turns.push_back({0, round, 1, even ? 1 : 2, even ? quick[sub - 1] : 3000});
            }
            turns.push_back({0, 12, 0, 0, 9000, true});
            turns.push_back({0, 12, 1, 1, 9000});
        }
        EvaluateComparison(Result, 200, 1);
    }

    TComparisonResult Result;
};

// A rendering's score and ratio per entry and sub-benchmark (4: Bench).
using TFigures = std::map<std::pair<std::string, int>, std::pair<unsigned, double>>;

void ExpectFigures(const TFigures& Figures, const char* Rendering) {
    for (const TExpected& x : Expected) {
        const auto found = Figures.find({x.Entry, x.Sub});
        ASSERT_NE(found, Figures.end()) << Rendering << ": " << x.Entry << " sub " << x.Sub;
        EXPECT_EQ(found->second.first, x.Score) << Rendering << ": " << x.Entry << " sub " << x.Sub;
        EXPECT_NEAR(found->second.second, x.Ratio, 5e-5)
            << Rendering << ": " << x.Entry << " sub " << x.Sub;
        // What a reader divides: the entry's score over the baseline's, within 1 % of the ratio.
        const unsigned baseline = Figures.at({"base", x.Sub}).first;
        EXPECT_NEAR(double(found->second.first) / baseline / found->second.second, 1, 0.01)
            << Rendering << ": " << x.Entry << " sub " << x.Sub;
    }
}

int SubOf(const std::string& Text) {
    return Text == "Bench" ? 4 : Text[3] - '0';
}

TEST_F(ScoresFromKeptRounds, TheEvaluationDerivesTimesAndScoresFromTheRatios) {
    TFigures figures;
    for (int e = 0; e < 3; ++e) {
        const std::string name = Result.Entries[std::size_t(e)].Name;
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            const TEntryOutcome& o = Result.Outcome(e, sub);
            figures[{name, sub}] = {o.Score, o.Ratio.Ratio};
        }
        figures[{name, 4}] = {Result.Bench[std::size_t(e)].Score,
                              Result.Bench[std::size_t(e)].Ratio.Ratio};
    }
    ExpectFigures(figures, "evaluation");
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        const double calls = SubBenchmarkCalls(sub, 10);
        EXPECT_DOUBLE_EQ(Result.Outcome(0, sub).TimePerCall, 2000 / calls);
        const double quick[] = {2000, 1400, 1200};
        EXPECT_DOUBLE_EQ(Result.Outcome(1, sub).TimePerCall, 2000 / calls * quick[sub - 1] / 1000);
        EXPECT_DOUBLE_EQ(Result.Outcome(2, sub).TimePerCall, 2000 / calls);
        // The entry's own repeats are still described as they were taken.
        EXPECT_DOUBLE_EQ(Result.Outcome(2, sub).Summary.Median, 3000 / calls);
        EXPECT_EQ(Result.Outcome(1, sub).Times.size(), 6u); // round 12 is left out for it too
    }
}

TEST_F(ScoresFromKeptRounds, ComparisonJsonShowsTheSameFigures) {
    TFigures figures;
    for (const nlohmann::json& row : RowsJson(ComparisonBenchmarkRows(Result))) {
        const std::string name = row["name"];
        const std::size_t slash = name.find('/');
        const std::string what = name.substr(slash + 1);
        if (what != "Sub1_median" && what != "Sub2_median" && what != "Sub3_median" &&
            what != "Bench_median")
            continue;
        const std::string entry = name.substr(0, slash);
        const int sub = SubOf(what.substr(0, what.find('_')));
        figures[{entry, sub}] = {row["score"].get<unsigned>(), row["ratio"].get<double>()};
        if (sub == 4)
            continue;
        // real_time is the time the score rests on: entry / baseline is the ratio exactly.
        const double base = Result.Outcome(0, sub).TimePerCall;
        EXPECT_NEAR(row["real_time"].get<double>() / base, row["ratio"].get<double>(), 1e-12)
            << name;
    }
    ExpectFigures(figures, "comparison JSON");
}

// The cells of a rendering's table by its header's names; Split cuts a line into cells.
TFigures TableFigures(const std::string& Text,
                      const std::function<std::vector<std::string>(const std::string&)>& Split) {
    std::istringstream in(Text);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = Split(line);
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < header.size(); ++i)
        column[header[i]] = i;
    TFigures figures;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = Split(line);
        if (cells.size() != header.size())
            break; // the notes below the table
        figures[{cells[column.at("entry")], SubOf(cells[column.at("sub")])}] = {
            static_cast<unsigned>(std::stoul(cells[column.at("score")])),
            std::stod(cells[column.at("ratio")])};
    }
    return figures;
}

std::vector<std::string> CommaCells(const std::string& Line) {
    std::vector<std::string> cells(1);
    for (char c : Line)
        if (c == ',')
            cells.emplace_back();
        else
            cells.back() += c;
    return cells;
}

TEST_F(ScoresFromKeptRounds, ComparisonTextAndCsvShowTheSameFigures) {
    ExpectFigures(TableFigures(ComparisonCsv(Result), CommaCells), "comparison CSV");
    // The text's columns: names and words left-aligned, figures right-aligned, so each figure
    // ends where its header does; a Bench line leaves the repeats' columns blank.
    const std::string text = ComparisonText(Result);
    const std::string header = text.substr(0, text.find('\n'));
    const auto endOf = [&](const std::string& Name) {
        const std::size_t at = header.find("  " + Name + "  ");
        return at + 2 + Name.size();
    };
    const std::size_t scoreEnd = endOf("score"), ratioEnd = endOf("ratio");
    const auto cellEndingAt = [](const std::string& Line, std::size_t End) {
        const std::string before = Line.substr(0, End);
        return before.substr(before.rfind(' ') + 1);
    };
    TFigures figures;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("Ratios are", 0) != 0) {
        std::istringstream words(line);
        std::string entry, alignment, sub;
        words >> entry >> alignment >> sub;
        figures[{entry, SubOf(sub)}] = {
            static_cast<unsigned>(std::stoul(cellEndingAt(line, scoreEnd))),
            std::stod(cellEndingAt(line, ratioEnd))};
    }
    ExpectFigures(figures, "comparison text");
}

TRanking RankingOf(const TComparisonResult& Result) {
    TRanking ranking;
    ranking.Comparison = Result;
    for (int e = 0; e < 3; ++e) {
        TRankedEntry entry;
        entry.Name = Result.Entries[std::size_t(e)].Name;
        entry.Measured = e;
        ranking.Entries.push_back(entry);
    }
    RankEntries(ranking);
    return ranking;
}

TEST_F(ScoresFromKeptRounds, RankingJsonAndCsvShowTheSameFigures) {
    const TRanking ranking = RankingOf(Result);
    TFigures figures;
    for (const nlohmann::json& row : RowsJson(RankingBenchmarkRows(ranking))) {
        const std::string name = row["name"];
        const std::size_t slash = name.find('/');
        const std::string what = name.substr(slash + 1);
        if (what.size() > 7 && what.substr(what.size() - 7) == "_median")
            figures[{name.substr(0, slash), SubOf(what.substr(0, what.size() - 7))}] = {
                row["score"].get<unsigned>(), row["ratio"].get<double>()};
    }
    ExpectFigures(figures, "ranking JSON");
    ExpectFigures(TableFigures(RankingCsv(ranking), CommaCells), "ranking CSV");
    // quick is the slowest of the three; base and level share ranks 1-2.
    EXPECT_EQ(ranking.Entries[1].Range.Rank, 3);
}

// meridian_report reads the Bench row of either JSON file: its table's bench and relative
// columns (CSV: Table, Entry, bench, rank, rank_low, rank_high, relative, ...) are the figures
// above.
TEST_F(ScoresFromKeptRounds, TheReportShowsTheSameBench) {
#ifndef MERIDIAN_REPORT
    GTEST_SKIP() << "meridian_report is not built here";
#else
    const TTemporaryFolder folder("meridian-scores");
    const std::pair<const char*, nlohmann::json> files[] = {
        {"rank", RowsJson(RankingBenchmarkRows(RankingOf(Result)))},
        {"compare", RowsJson(ComparisonBenchmarkRows(Result))}};
    for (const auto& [command, rows] : files) {
        const std::string path = (folder.Path() / (std::string(command) + ".json")).string();
        std::ofstream(path) << nlohmann::json{
            {"context", {{"meridian_command", command}}},
            {"benchmarks", rows}}.dump();
        const TRunResult run = RunProgram({MERIDIAN_REPORT, "--format", "csv", path});
        ASSERT_TRUE(run.ExitedWith(0)) << run.Ending() << "\n" << run.Err;
        TFigures figures;
        std::istringstream in(run.Out);
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::vector<std::string> cells = CommaCells(line);
            // The entries' lines; the closing "Best entry" line names the fastest instead.
            if (cells.size() > 6 && cells[0] == "benchmark" &&
                (cells[1] == "base" || cells[1] == "quick" || cells[1] == "level"))
                figures[{cells[1], 4}] = {static_cast<unsigned>(std::stoul(cells[2])),
                                          std::stod(cells[6])};
        }
        for (const TExpected& x : Expected)
            if (x.Sub == 4) {
                const auto found = figures.find({x.Entry, 4});
                ASSERT_NE(found, figures.end()) << command << ": " << x.Entry << "\n" << run.Out;
                EXPECT_EQ(found->second.first, x.Score) << command << ": " << x.Entry;
                EXPECT_NEAR(found->second.second, x.Ratio, 5e-5) << command << ": " << x.Entry;
            }
    }
#endif
}

} // namespace

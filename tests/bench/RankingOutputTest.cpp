// The ranking's renderings (text, CSV, JSON, warnings) over one fixed ranking whose ranges are
// worked out by hand from the rule users are given: rank_low = 1 + the entries whose Bench
// interval lies wholly below, rank_high = n - the entries whose interval lies wholly above.
#include "bench/Ranking.h"
#include "benchjson/BenchmarkJsonWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <sstream>

namespace {

// The rows as compare and rank write them.
nlohmann::json RowsJson(const std::vector<benchjson::TBenchmarkRow>& Rows) {
    nlohmann::json rows = nlohmann::json::array();
    for (const benchjson::TBenchmarkRow& row : Rows)
        rows.push_back(nlohmann::json(benchjson::RowJson(row, benchjson::TKeyOrder::Alphabetical)));
    return rows;
}

struct TFixedEntry {
    const char* Name;
    char Alignment;
    TRatioInterval Bench; // {ratio, low, high}
    TVerdict Verdict;
};

// Measured: base (the baseline), A, B, C, E. D failed test 16 of the suite.
//   A [0.78, 0.83]: nothing below; C, base and E wholly above: 1-2
//   B [0.79, 0.86]: nothing below; base and E above (C starts at 0.84, inside B): 1-3
//   C [0.84, 0.97]: A below (0.83 < 0.84); base and E above: 2-3
//   base [1, 1]: A, B, C below; E above: 4
//   E [1.10, 1.30]: four below: 5
// A and B are the entries that no other entry beats decisively.
const TFixedEntry Measured[] = {
    {"base", '0', {1, 1, 1}, TVerdict::Baseline},
    {"A", '4', {0.80, 0.78, 0.83}, TVerdict::Faster},
    {"B", '8', {0.82, 0.79, 0.86}, TVerdict::Faster},
    {"C", 'C', {0.95, 0.84, 0.97}, TVerdict::Faster},
    {"E", '0', {1.20, 1.10, 1.30}, TVerdict::Slower},
};

TRanking FixedRanking() {
    TRanking ranking;
    TComparisonResult& r = ranking.Comparison;
    r.Baseline = 0;
    r.Workers = 64;
    r.Jobs = 8;
    r.GroupSize = 3;
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        r.CallsPerRepeat[sub - 1] = 1000;
    int index = 0;
    for (const TFixedEntry& f : Measured) {
        r.Entries.push_back(TComparisonEntry{f.Name, nullptr, f.Alignment});
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            TEntryOutcome o{};
            o.Entry = index;
            o.SubBenchmark = sub;
            o.Score = static_cast<std::uint32_t>(100 * sub + index);
            o.Ratio = f.Bench;
            o.Verdict = f.Verdict;
            r.Outcomes.push_back(o);
        }
        r.Bench.push_back(
            TBenchOutcome{index, static_cast<std::uint32_t>(600 + 3 * index), f.Bench, f.Verdict});
        ++index;
    }
    // The selection: the baseline first, D (failed) between C and E.
    const auto measured = [&](int Index) {
        TRankedEntry e;
        e.Name = Measured[Index].Name;
        e.Alignment = Measured[Index].Alignment;
        e.Measured = Index;
        e.Copied = true;
        return e;
    };
    for (int i = 0; i < 4; ++i)
        ranking.Entries.push_back(measured(i));
    TRankedEntry failed;
    failed.Name = "D";
    failed.Alignment = '4';
    failed.Failed = true;
    failed.FailingTest = 16;
    failed.Message = "access violation";
    ranking.Entries.push_back(failed);
    ranking.Entries.push_back(measured(4));
    ranking.Entries.back().Copied = false;
    ranking.Entries.back().InPlaceReason = "a relocation in its bytes";
    RankEntries(ranking);
    return ranking;
}

struct TExpectedRank {
    const char* Name;
    int Rank, Low, High;
    const char* RangeText;
};

// Fastest first, as the text lists them.
const TExpectedRank Ranks[] = {
    {"A", 1, 1, 2, "1-2"},  {"B", 2, 1, 3, "1-3"}, {"C", 3, 2, 3, "2-3"},
    {"base", 4, 4, 4, "4"}, {"E", 5, 5, 5, "5"},
};

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Words(const std::string& Line) {
    std::vector<std::string> words;
    std::istringstream in(Line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

TEST(RankingOutput, RangesFollowTheIntervalsByHand) {
    const TRanking ranking = FixedRanking();
    const std::vector<const TRankedEntry*> order = RankingOrder(ranking);
    ASSERT_EQ(order.size(), std::size(Ranks));
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i]->Name, Ranks[i].Name) << "place " << i + 1;
        EXPECT_EQ(order[i]->Range.Rank, Ranks[i].Rank) << Ranks[i].Name;
        EXPECT_EQ(order[i]->Range.Low, Ranks[i].Low) << Ranks[i].Name;
        EXPECT_EQ(order[i]->Range.High, Ranks[i].High) << Ranks[i].Name;
    }
}

TEST(RankingOutput, TextListsTheRangesTheFailedEntryAndTheFastest) {
    const std::vector<std::string> lines = Lines(RankingText(FixedRanking()));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"rank", "entry", "alignment",
                                                         "bench_ratio", "interval", "verdict"}));
    const std::vector<std::vector<std::string>> rows = {
        {"1-2", "A", "4", "0.8000", "[0.7800,", "0.8300]", "faster"},
        {"1-3", "B", "8", "0.8200", "[0.7900,", "0.8600]", "faster"},
        {"2-3", "C", "C", "0.9500", "[0.8400,", "0.9700]", "faster"},
        {"4", "base", "0", "1.0000", "[1.0000,", "1.0000]", "baseline"},
        {"5", "E", "0", "1.2000", "[1.1000,", "1.3000]", "slower"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(Words(lines[i + 1]), rows[i]) << lines[i + 1];
    // The failed entry after the ranked ones, with its reason, without a rank.
    EXPECT_EQ(Words(lines[6]), (std::vector<std::string>{"-", "D", "4", "Failed", "test",
                                                         "16:", "access", "violation"}))
        << lines[6];
    // Every entry with rank_low 1, the overlapping B included.
    EXPECT_EQ(lines[7], "Fastest (no other entry beats them decisively): A, B");
}

TEST(RankingOutput, CsvHoldsRankLowAndRankHighInTheirColumns) {
    const std::vector<std::string> lines = Lines(RankingCsv(FixedRanking()));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "entry,alignment,sub,score,ratio,ratio_low,ratio_high,verdict,rank,"
                        "rank_low,rank_high,placement,failing_test,failing_check,error_message");
    std::map<std::string, std::string> bench;
    for (const std::string& line : lines)
        if (line.find(",Bench,") != std::string::npos)
            bench[line.substr(0, line.find(','))] = line;
    const std::map<std::string, std::string> expected = {
        {"base", "base,0,Bench,600,1.0000,1.0000,1.0000,baseline,4,4,4,copied,,,"},
        {"A", "A,4,Bench,603,0.8000,0.7800,0.8300,faster,1,1,2,copied,,,"},
        {"B", "B,8,Bench,606,0.8200,0.7900,0.8600,faster,2,1,3,copied,,,"},
        {"C", "C,C,Bench,609,0.9500,0.8400,0.9700,faster,3,2,3,copied,,,"},
        {"D", "D,4,Bench,,,,,Failed,,,,,16,,access violation"},
        {"E", "E,0,Bench,612,1.2000,1.1000,1.3000,slower,5,5,5,in place,,,"},
    };
    EXPECT_EQ(bench, expected);
    // One line per measured entry and sub-benchmark beside its Bench line.
    EXPECT_EQ(lines.size(), 1 + 5 * 4 + 1u);
}

TEST(RankingOutput, JsonCarriesTheRangesAndTheFailure) {
    const nlohmann::json rows = RowsJson(RankingBenchmarkRows(FixedRanking()));
    std::map<std::string, nlohmann::json> byName;
    for (const auto& row : rows)
        byName[row["name"].get<std::string>()] = row;
    for (const TExpectedRank& e : Ranks) {
        const std::string name = std::string(e.Name) + "/Bench_median";
        ASSERT_EQ(byName.count(name), 1u) << name;
        EXPECT_EQ(byName[name]["rank"], e.Rank) << name;
        EXPECT_EQ(byName[name]["rank_low"], e.Low) << name;
        EXPECT_EQ(byName[name]["rank_high"], e.High) << name;
    }
    EXPECT_EQ(byName["E/Bench_median"]["placement"], "in place");
    EXPECT_EQ(byName["A/Bench_median"]["placement"], "copied");
    ASSERT_EQ(byName.count("D/Bench"), 1u);
    EXPECT_EQ(byName.count("D/Bench_median"), 0u);
    EXPECT_EQ(byName["D/Bench"]["error_occurred"], true);
    EXPECT_EQ(byName["D/Bench"]["failing_test"], 16);
    EXPECT_EQ(byName["D/Bench"]["error_message"], "access violation");
}

TEST(RankingOutput, WarningsNameTheSubBenchmarkAndTheEntryInPlace) {
    TRanking ranking = FixedRanking();
    ranking.Comparison.DisturbedShare[1] = 0.30;        // Sub2 beyond the 20 % limit
    ranking.Comparison.Outcomes[2].WorkerSpread = 0.15; // the baseline's Sub3
    ranking.Comparison.Outcomes[2].Noisy = true;
    const std::vector<benchjson::TJsonWarning> warnings = RankingWarnings(ranking);
    std::vector<std::pair<std::string, std::uint64_t>> codes;
    for (const auto& w : warnings)
        codes.emplace_back(w.Code, w.Sub);
    EXPECT_EQ(codes, (std::vector<std::pair<std::string, std::uint64_t>>{
                         {"busy", 2}, {"noisy", 3}, {"in_place", 0}}));
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[2].Text.find("E ran where it was loaded"), std::string::npos)
        << warnings[2].Text;
    const std::string text = RankingText(ranking);
    EXPECT_NE(text.find("Warning: Sub2: 30 % of the turns were switched out or moved"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Warning: Sub3: the baseline's repeats spread beyond 10.0 %"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Warning: E ran where it was loaded, not from copies (a relocation in "
                        "its bytes)"),
              std::string::npos)
        << text;
    // Without any of it, no warning at all.
    TRanking quiet = FixedRanking();
    quiet.Entries.back().Copied = true;
    EXPECT_TRUE(RankingWarnings(quiet).empty());
    EXPECT_EQ(RankingText(quiet).find("Warning"), std::string::npos);
}

} // namespace

// A ranking: every selected entry against a baseline on the comparison's method, sorted by its
// Bench ratio, each with the range of ranks its interval allows.
//
// Entries that failed the validation gate (the suite, the contract check, the pre-measurement
// pass) or their measurement are listed as Failed with the reason and get no ratio and no rank.
// Rank ranges follow RankRanges: an entry whose interval overlaps its neighbours' shares their
// range; the fastest entries are those that no other entry beats decisively (rank_low 1).
#pragma once

#include "bench/Comparison.h"
#include "bench/ComparisonStatistics.h"
#include "benchjson/BenchmarkJson.h"

#include <string>
#include <vector>

struct TRankedEntry {
    std::string Name;
    char Alignment = '0';
    bool Failed = false;
    int FailingTest = 0;      // 1 .. 17 when the validation suite failed it
    std::string FailingCheck; // the contract's check, or "pre-measurement pass", "measurement"
    std::string Message;
    int Measured = -1; // index into Comparison's entries when it was measured
    bool Copied = false;
    std::string InPlaceReason; // why it ran where it was loaded
    TRankRange Range{0, 0, 0};
};

struct TRanking {
    std::vector<TRankedEntry> Entries; // as selected, the baseline first
    TComparisonResult Comparison;      // of the measured entries
    bool Validated = true;             // false: the validation suite was skipped
    bool Iterations = false;           // JSON also holds every short repeat
};

// Fills every measured entry's Range from the Bench intervals of all measured entries.
void RankEntries(TRanking& Ranking);

// The measured entries, fastest first (by Bench ratio, then by name).
std::vector<const TRankedEntry*> RankingOrder(const TRanking& Ranking);

// The run's warnings: "noisy" and "busy" per sub-benchmark (sub 1 .. 3), "unsettled" when a run
// to a precision reached its cap with entries unsettled (sub 0), "in_place" per entry that ran
// where it was loaded (sub 0).
std::vector<benchjson::TJsonWarning> RankingWarnings(const TRanking& Ranking);

// The rows of Google Benchmark's "benchmarks" array: per measured entry the aggregates of its three
// sub-benchmarks as the comparison writes them (their iterations only with Iterations) and the
// row "<entry>/Bench_median" with score, ratio, interval, verdict, rank, rank_low, rank_high,
// baseline and placement; per failed entry a row "<entry>/Bench" with error_occurred,
// error_message and failing_test or failing_check.
std::vector<benchjson::TBenchmarkRow> RankingBenchmarkRows(const TRanking& Ranking);

// One line per entry, fastest first, then the failed entries, the closing line naming the
// fastest entries and the notes.
std::string RankingText(const TRanking& Ranking);

// A header line, then per entry one line per sub-benchmark and one for Bench.
std::string RankingCsv(const TRanking& Ranking);

// The row "<entry>/Bench" of an entry that failed, and its text line.
benchjson::TBenchmarkRow FailedRow(const TRankedEntry& Entry);
std::string FailedLine(const TRankedEntry& Entry);

// The Bench row of a comparison's entry ("<entry>/Bench_median"), without the rank fields.
benchjson::TBenchmarkRow BenchRow(const TComparisonResult& Result, int Entry,
                                  const std::string& Placement);

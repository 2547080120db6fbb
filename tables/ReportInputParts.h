// What the readers of the report's inputs share: the rows or lines of a file that are left out,
// counted into one warning; and the two kinds of rows a benchmarks array holds, a benchmark's
// sub-benchmark rows and a ranking's Bench rows. Every row of the array is offered to both; the
// file's context and rows decide at the end which of the two it was. Internal to the report's
// input.
#pragma once

#include "benchjson/BenchmarkJson.h"
#include "tables/ReportInput.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace report::input {

// The rows or lines of one file that cannot be used: the first is named, the rest counted, so
// that a file of thousands of bad rows gives one warning, not thousands.
class TLeftOut {
public:
    TLeftOut(std::string FileName, const char* What)
        : FFileName(std::move(FileName)), FWhat(What) {}
    void Add(int Line, const std::string& Text) {
        if (FCount++ == 0) {
            FLine = Line;
            FText = Text;
        }
    }
    void Flush(std::vector<TReadWarning>& Warnings) const {
        if (FCount == 0)
            return;
        std::string text = FText;
        if (FCount > 1)
            text += " (" + std::to_string(FCount) + " " + FWhat + " left out in all)";
        Warnings.push_back({FFileName, FLine, text});
    }

private:
    std::string FFileName;
    const char* FWhat;
    std::size_t FCount = 0;
    int FLine = 0;
    std::string FText;
};

// The report's own reading of the typed fields: an alignment digit it could not read is '?'; a
// rank beyond 1000000 is no rank (0).
char AlignmentOf(const std::optional<char>& Alignment);
int RankOf(const std::optional<std::uint64_t>& Rank);
bool EndsWith(const std::string& Text, const std::string& End);
bool IsRankingCommand(const std::string& Command);

// Benchmark JSON: "<entry>/Sub1" ... "/Sub3" with a score (ReportBenchmarkInput.cpp).
class TBenchmarkRows {
public:
    explicit TBenchmarkRows(const std::string& FileName) : FLeftOut(FileName, "rows") {}
    // The row at Where ("benchmarks[3]"); null when it is no object.
    void Row(const std::string& Where, const benchjson::TBenchmarkRow* Row);
    // The entries with all three sub-benchmarks into Machine, and the verdicts of the run's
    // validation gate; the warning about the rows left out.
    void Finish(TMachineResults& Machine, std::vector<TReadWarning>& Warnings);

private:
    struct TScores {
        char Alignment = '?';
        bool Has[3] = {false, false, false};
        std::uint32_t Score[3] = {0, 0, 0};
        bool Failed = false;    // a sub-benchmark row with error_occurred
        std::string Validation; // the row's "validation": "Passed", "Failed", "not validated"
        std::string Message;
    };
    std::vector<std::string> FOrder;
    std::unordered_map<std::string, TScores> FScores;
    TLeftOut FLeftOut;
};

// Ranking JSON: "<entry>/Bench_median" and "<entry>/Bench" with error_occurred
// (ReportRankingInput.cpp).
class TRankingRows {
public:
    explicit TRankingRows(const std::string& FileName) : FLeftOut(FileName, "rows") {}
    void Row(const std::string& Where, const benchjson::TBenchmarkRow* Row);
    // True once a Bench_median row came by: a ranking even where the context does not say so.
    bool SawBenchMedian() const { return FSawBenchMedian; }
    // The ranked entries into Machine; the warning about the rows left out.
    void Finish(TMachineResults& Machine, std::vector<TReadWarning>& Warnings);

private:
    std::vector<TRankedEntry> FRanked;
    std::unordered_map<std::string, std::size_t> FRankedIndex;
    bool FSawBenchMedian = false;
    TLeftOut FLeftOut;
};

} // namespace report::input

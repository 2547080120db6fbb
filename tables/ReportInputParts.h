// What the readers of the report's inputs share: the rows or lines of a file that are left out,
// counted into one warning; a JSON row as its scalar fields; and the two kinds of rows a
// benchmarks array holds, a benchmark's sub-benchmark rows and a ranking's Bench rows. Every
// row of the array is offered to both; the file's context and rows decide at the end which of
// the two it was. Internal to the report's input.
#pragma once

#include "ReportInput.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// A JSON input is read as a stream of events (SAX), not into a document: of a row only its
// own scalar fields are kept, and only until the row is read. The memory a file costs is then
// that of its results, not of its text; and nothing the reader holds needs memory to be
// released, so a file too large for the memory left is given up cleanly (std::bad_alloc).
struct TScalar {
    enum TKind { skNull, skBool, skUnsigned, skInteger, skFloat, skString } Kind = skNull;
    bool Bool = false;
    std::uint64_t Unsigned = 0;
    double Number = 0;
    std::string Text;
};
using TFlatObject = std::vector<std::pair<std::string, TScalar>>;

const TScalar* Find(const TFlatObject& Object, const char* Key);
std::string TextOf(const TFlatObject& Object, std::initializer_list<const char*> Keys);
std::optional<double> NumberOf(const TFlatObject& Object, const char* Key);
std::optional<std::uint64_t> UnsignedOf(const TFlatObject& Object, const char* Key);
int RankOf(const TFlatObject& Object, const char* Key);
char AlignmentOf(const TFlatObject& Row);
bool EndsWith(const std::string& Text, const std::string& End);
bool IsRankingCommand(const std::string& Command);

// Benchmark JSON: "<entry>/Sub1" ... "/Sub3" with a score (ReportBenchmarkInput.cpp).
class TBenchmarkRows {
public:
    explicit TBenchmarkRows(const std::string& FileName) : FLeftOut(FileName, "rows") {}
    // The row at Where ("benchmarks[3]"); null when it is no object.
    void Row(const std::string& Where, const TFlatObject* Row);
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
    void Row(const std::string& Where, const TFlatObject* Row);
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

// The rows of the command-line program's benchmark JSON: per entry its three sub-benchmarks'
// scores, whether its measurement failed, and the verdict of the run's validation gate.
#include "tables/ReportInputParts.h"

namespace report::input {

void TBenchmarkRows::Row(const std::string& Where, const benchjson::TBenchmarkRow* Row) {
    if (!Row) {
        FLeftOut.Add(0, Where + " is not an object");
        return;
    }
    const std::string name = Row->Name.value_or("");
    const std::size_t slash = name.rfind("/Sub");
    const auto& score = Row->Score;
    if (slash == std::string::npos || slash == 0 || name.size() != slash + 5 ||
        name[slash + 4] < '1' || name[slash + 4] > '3' || !score || *score > 0xFFFFFFFFu) {
        FLeftOut.Add(0, Where + " is not a sub-benchmark row with a numeric score");
        return;
    }
    const std::string entryName = name.substr(0, slash);
    auto [found, added] = FScores.try_emplace(entryName);
    if (added)
        FOrder.push_back(entryName);
    TScores& scores = found->second;
    const int sub = name[slash + 4] - '1';
    scores.Alignment = AlignmentOf(Row->Alignment);
    scores.Has[sub] = true;
    scores.Score[sub] = static_cast<std::uint32_t>(*score);
    if (Row->ErrorOccurred.value_or(false)) {
        scores.Failed = true;
        scores.Message = Row->ErrorMessage.value_or("");
    }
    if (const std::string validation = Row->Validation.value_or(""); !validation.empty())
        scores.Validation = validation;
}

void TBenchmarkRows::Finish(TMachineResults& Machine, std::vector<TReadWarning>& Warnings) {
    for (const std::string& entry : FOrder) {
        const TScores& s = FScores[entry];
        if (!(s.Has[0] && s.Has[1] && s.Has[2])) {
            FLeftOut.Add(0, entry + " lacks one of Sub1, Sub2, Sub3");
            continue;
        }
        TBenchmarkLine line;
        line.Name = entry;
        line.Alignment = s.Alignment;
        line.Sub1 = s.Score[0];
        line.Sub2 = s.Score[1];
        line.Sub3 = s.Score[2];
        // The line's Bench field is 32 bits like the result files'; the tables sum the
        // scores in 64 bits themselves.
        const std::uint64_t bench = std::uint64_t(line.Sub1) + line.Sub2 + line.Sub3;
        line.Bench = bench > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bench);
        line.Failed = s.Failed;
        Machine.Benchmarks.push_back(line);
        // The verdicts of the run's validation gate, which validated its own routines.
        if (s.Validation == "Passed" || s.Validation == "Failed") {
            TValidationLine verdict;
            verdict.Name = entry;
            verdict.Alignment = s.Alignment;
            verdict.Passed = s.Validation == "Passed";
            verdict.Message = s.Message;
            Machine.Validations.push_back(verdict);
        }
    }
    FLeftOut.Flush(Warnings);
}

} // namespace report::input

// The rows of a ranking's or comparison's JSON (rank, compare): per entry its Bench against
// the baseline with the 95 % interval and its ranks, or why it was not measured.
#include "tables/ReportInputParts.h"

namespace report::input {

// Sorts a row by its name: a /Bench_median row is a measurement, a /Bench row a failure, and the
// rest is skipped or reported. Where, such as benchmarks[4], leads the texts of the left-out list.
void TRankingRows::Row(const std::string& Where, const benchjson::TBenchmarkRow* Row) {
    if (!Row) {
        FLeftOut.Add(0, Where + " is not an object");
        return;
    }
    const std::string name = Row->Name.value_or("");
    const std::string runType = Row->RunType.value_or("");

    TRankedEntry entry;
    bool ranked = false;
    // The suffix has 13 characters; asking for more keeps the entry name from being empty.
    if (EndsWith(name, "/Bench_median") && name.size() > 13 && runType != "iteration") {
        // Set before the ratio is checked, so a file whose median rows are unusable is still
        // finished as a ranking.
        FSawBenchMedian = true;
        entry.Name = name.substr(0, name.size() - 13);
        entry.Score = Row->Score;
        const auto& ratio = Row->Ratio;
        const auto& low = Row->RatioLow;
        const auto& high = Row->RatioHigh;
        // The negated range test also turns away NaN, for which both comparisons are false.
        if (!ratio || !low || !high || *ratio <= 0 || !(*low <= *ratio && *ratio <= *high)) {
            FLeftOut.Add(0, Where + " (" + entry.Name +
                                ") has no ratio inside its interval ratio_low..ratio_high");
        } else {
            entry.Ratio = *ratio;
            entry.Low = *low;
            entry.High = *high;
            entry.Verdict = Row->Verdict.value_or("");
            // RankOf gives 0 for a rank that is missing or above 1000000, and RankMachine then
            // computes the ranks itself.
            entry.Rank = RankOf(Row->Rank);
            entry.RankLow = RankOf(Row->RankLow);
            entry.RankHigh = RankOf(Row->RankHigh);
            entry.Baseline = Row->Baseline.value_or("");
            entry.Placement = Row->Placement.value_or("");
            ranked = true;
        }
    } else if (EndsWith(name, "/Bench") && name.size() > 6) {
        if (!Row->ErrorOccurred.value_or(false)) {
            FLeftOut.Add(0, Where + " (" + name + ") is a Bench row without error_occurred");
        } else {
            entry.Name = name.substr(0, name.size() - 6);
            entry.Failed = true;
            entry.Message = Row->ErrorMessage.value_or("");
            // A number from 1 to 17 becomes a name such as Validate16; otherwise the named check
            // is taken, which may be empty.
            const auto& test = Row->FailingTest;
            if (test && *test >= 1 && *test <= 17)
                entry.FailingTest = "Validate" + std::to_string(*test);
            else
                entry.FailingTest = Row->FailingCheck.value_or("");
            ranked = true;
        }
    } else if (runType != "iteration" && runType != "aggregate" &&
               name.find("/Sub") == std::string::npos) {
        // The details behind a ranking's Bench rows are skipped without a word; anything else
        // is a row the ranking cannot use.
        FLeftOut.Add(0, Where + " is neither a Bench row nor a sub-benchmark row");
    }
    if (ranked) {
        entry.Alignment = AlignmentOf(Row->Alignment);
        // The first row of an entry wins, measured or failed. The index copies the name before
        // push_back moves the entry away.
        if (FRankedIndex.emplace(entry.Name, FRanked.size()).second)
            FRanked.push_back(std::move(entry));
        else
            FLeftOut.Add(0, Where + ": a second row for " + entry.Name);
    }
}

// Moves the gathered entries out, so it serves one machine per reader.
void TRankingRows::Finish(TMachineResults& Machine, std::vector<TReadWarning>& Warnings) {
    Machine.Ranked = std::move(FRanked);
    FLeftOut.Flush(Warnings);
}

} // namespace report::input

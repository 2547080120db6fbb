// The rows of a ranking's or comparison's JSON (rank, compare): per entry its Bench against
// the baseline with the 95 % interval and its ranks, or why it was not measured.
#include "ReportInputParts.h"

namespace report::input {

void TRankingRows::Row(const std::string& Where, const TFlatObject* Row) {
    if (!Row) {
        FLeftOut.Add(0, Where + " is not an object");
        return;
    }
    const std::string name = TextOf(*Row, {"name"});
    const std::string runType = TextOf(*Row, {"run_type"});

    TRankedEntry entry;
    bool ranked = false;
    if (EndsWith(name, "/Bench_median") && name.size() > 13 && runType != "iteration") {
        FSawBenchMedian = true;
        entry.Name = name.substr(0, name.size() - 13);
        entry.Score = UnsignedOf(*Row, "score");
        const auto ratio = NumberOf(*Row, "ratio");
        const auto low = NumberOf(*Row, "ratio_low");
        const auto high = NumberOf(*Row, "ratio_high");
        if (!ratio || !low || !high || *ratio <= 0 || !(*low <= *ratio && *ratio <= *high)) {
            FLeftOut.Add(0, Where + " (" + entry.Name +
                                ") has no ratio inside its interval ratio_low..ratio_high");
        } else {
            entry.Ratio = *ratio;
            entry.Low = *low;
            entry.High = *high;
            entry.Verdict = TextOf(*Row, {"verdict"});
            entry.Rank = RankOf(*Row, "rank");
            entry.RankLow = RankOf(*Row, "rank_low");
            entry.RankHigh = RankOf(*Row, "rank_high");
            entry.Baseline = TextOf(*Row, {"baseline"});
            entry.Placement = TextOf(*Row, {"placement"});
            ranked = true;
        }
    } else if (EndsWith(name, "/Bench") && name.size() > 6) {
        const TScalar* error = Find(*Row, "error_occurred");
        if (!error || error->Kind != TScalar::skBool || !error->Bool) {
            FLeftOut.Add(0, Where + " (" + name + ") is a Bench row without error_occurred");
        } else {
            entry.Name = name.substr(0, name.size() - 6);
            entry.Failed = true;
            entry.Message = TextOf(*Row, {"error_message"});
            const auto test = UnsignedOf(*Row, "failing_test");
            if (test && *test >= 1 && *test <= 17)
                entry.FailingTest = "Validate" + std::to_string(*test);
            else
                entry.FailingTest = TextOf(*Row, {"failing_check", "failing_test"});
            ranked = true;
        }
    } else if (runType != "iteration" && runType != "aggregate" &&
               name.find("/Sub") == std::string::npos) {
        // The details behind a ranking's Bench rows are skipped without a word; anything else
        // is a row the ranking cannot use.
        FLeftOut.Add(0, Where + " is neither a Bench row nor a sub-benchmark row");
    }
    if (ranked) {
        entry.Alignment = AlignmentOf(*Row);
        if (FRankedIndex.emplace(entry.Name, FRanked.size()).second)
            FRanked.push_back(std::move(entry));
        else
            FLeftOut.Add(0, Where + ": a second row for " + entry.Name);
    }
}

void TRankingRows::Finish(TMachineResults& Machine, std::vector<TReadWarning>& Warnings) {
    Machine.Ranked = std::move(FRanked);
    FLeftOut.Flush(Warnings);
}

} // namespace report::input

#include "bench/Ranking.h"

#include "bench/ComparisonOutput.h"
#include "bench/CsvField.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

std::string Fixed(double Value, int Decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", Decimals, Value);
    return buffer;
}

std::string RangeText(const TRankRange& Range) {
    return Range.Low == Range.High ? std::to_string(Range.Low)
                                   : std::to_string(Range.Low) + "-" + std::to_string(Range.High);
}

const TBenchOutcome& BenchOf(const TRanking& Ranking, const TRankedEntry& Entry) {
    return Ranking.Comparison.Bench[static_cast<std::size_t>(Entry.Measured)];
}

std::string FailureText(const TRankedEntry& Entry) {
    std::string text = "Failed";
    // The suite's messages name their test already ("Validate16: ...").
    const std::string test = "Validate" + std::to_string(Entry.FailingTest);
    const bool named =
        Entry.Message.rfind(test + ":", 0) == 0 || Entry.Message.rfind(test + " ", 0) == 0;
    if (Entry.FailingTest > 0 && !named)
        text += " test " + std::to_string(Entry.FailingTest);
    else if (!Entry.FailingCheck.empty())
        text += " " + Entry.FailingCheck;
    if (!Entry.Message.empty())
        text += ": " + Entry.Message;
    return text;
}

// Control characters of a name or message shown as \xNN, so a line stays one line.
std::string Printable(const std::string& Text) {
    std::string out;
    for (unsigned char c : Text) {
        if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

nlohmann::json FailedRow(const TRankedEntry& e) {
    nlohmann::json row = {
        {"name", e.Name + "/Bench"},
        {"run_name", e.Name + "/Bench"},
        {"run_type", "iteration"},
        {"repetitions", 0},
        {"threads", 1},
        {"error_occurred", true},
        {"error_message", e.Message.empty() ? std::string("Failed") : e.Message},
        {"alignment", std::string(1, e.Alignment)},
    };
    if (e.FailingTest > 0)
        row["failing_test"] = e.FailingTest;
    else
        row["failing_check"] = e.FailingCheck;
    return row;
}

std::string FailedLine(const TRankedEntry& e) {
    return "-  " + Printable(e.Name) + "  " + std::string(1, e.Alignment) + "  " +
           Printable(FailureText(e));
}

void RankEntries(TRanking& Ranking) {
    std::vector<TRatioInterval> intervals;
    std::vector<TRankedEntry*> measured;
    for (TRankedEntry& e : Ranking.Entries)
        if (!e.Failed && e.Measured >= 0) {
            intervals.push_back(BenchOf(Ranking, e).Ratio);
            measured.push_back(&e);
        }
    const std::vector<TRankRange> ranges = RankRanges(intervals);
    for (std::size_t i = 0; i < measured.size(); ++i)
        measured[i]->Range = ranges[i];
}

std::vector<const TRankedEntry*> RankingOrder(const TRanking& Ranking) {
    std::vector<const TRankedEntry*> order;
    for (const TRankedEntry& e : Ranking.Entries)
        if (!e.Failed && e.Measured >= 0)
            order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](const TRankedEntry* a, const TRankedEntry* b) {
        return a->Range.Rank < b->Range.Rank;
    });
    return order;
}

nlohmann::json RankingWarnings(const TRanking& Ranking) {
    const TComparisonResult& r = Ranking.Comparison;
    nlohmann::json warnings = nlohmann::json::array();
    if (!r.Bench.empty()) {
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            if (r.Outcome(r.Baseline, sub).Noisy)
                warnings.push_back(
                    {{"code", "noisy"},
                     {"sub", sub},
                     {"text", "the baseline's repeats spread beyond " +
                                  Fixed(r.NoiseLimit * 100, 1) +
                                  " % within a worker process; intervals are wider"}});
            if (r.Busy(sub))
                warnings.push_back(
                    {{"code", "busy"},
                     {"sub", sub},
                     {"text", Fixed(r.DisturbedShare[sub - 1] * 100, 0) +
                                  " % of the turns were switched out or moved; the ratio of "
                                  "different routines can change with the load"}});
        }
    }
    if (const std::string text = UnsettledWarning(r); !text.empty())
        warnings.push_back({{"code", "unsettled"}, {"sub", 0}, {"text", text}});
    for (const TRankedEntry& e : Ranking.Entries)
        if (!e.Failed && e.Measured >= 0 && !e.Copied)
            warnings.push_back(
                {{"code", "in_place"},
                 {"sub", 0},
                 {"text", e.Name + " ran where it was loaded, not from copies" +
                              (e.InPlaceReason.empty() ? "" : " (" + e.InPlaceReason + ")") +
                              "; its ratios hold for this placement only"}});
    return warnings;
}

nlohmann::json RankingBenchmarksJson(const TRanking& Ranking) {
    nlohmann::json rows = nlohmann::json::array();
    const TComparisonResult& r = Ranking.Comparison;
    const nlohmann::json measured =
        r.Bench.empty() ? nlohmann::json::array() : ComparisonBenchmarksJson(r, Ranking.Iterations);
    for (const TRankedEntry& e : Ranking.Entries) {
        if (e.Failed || e.Measured < 0) {
            rows.push_back(FailedRow(e));
            continue;
        }
        const std::string prefix = e.Name + "/";
        for (const auto& row : measured) {
            const std::string runName = row.value("run_name", std::string());
            if (runName.rfind(prefix, 0) != 0 ||
                runName.find('/', prefix.size()) != std::string::npos)
                continue;
            nlohmann::json copy = row;
            if (runName == prefix + "Bench") {
                copy["placement"] = e.Copied ? "copied" : "in place";
                copy["rank"] = e.Range.Rank;
                copy["rank_low"] = e.Range.Low;
                copy["rank_high"] = e.Range.High;
            }
            rows.push_back(copy);
        }
    }
    return rows;
}

std::string RankingText(const TRanking& Ranking) {
    const TComparisonResult& r = Ranking.Comparison;
    std::vector<std::vector<std::string>> table = {
        {"rank", "entry", "alignment", "bench_ratio", "interval", "verdict"}};
    std::vector<std::string> fastest;
    for (const TRankedEntry* e : RankingOrder(Ranking)) {
        const TBenchOutcome& b = BenchOf(Ranking, *e);
        std::string interval = "[";
        interval += Fixed(b.Ratio.Low, 4);
        interval += ", ";
        interval += Fixed(b.Ratio.High, 4);
        interval += "]";
        table.push_back({RangeText(e->Range), Printable(e->Name), std::string(1, e->Alignment),
                         Fixed(b.Ratio.Ratio, 4), interval, VerdictName(b.Verdict)});
        if (e->Range.Low == 1)
            fastest.push_back(Printable(e->Name));
    }
    std::ostringstream out;
    // The ratio to the right, everything else to the left.
    for (const std::string& line :
         AlignedRows(table, [](std::size_t Column, std::size_t) { return Column == 3; }))
        out << line << '\n';
    for (const TRankedEntry& e : Ranking.Entries)
        if (e.Failed || e.Measured < 0)
            out << FailedLine(e) << '\n';
    if (!fastest.empty()) {
        out << "Fastest (no other entry beats them decisively): ";
        for (std::size_t i = 0; i < fastest.size(); ++i)
            out << (i ? ", " : "") << fastest[i];
        out << '\n';
    }
    if (!r.Entries.empty())
        out << "Bench ratios are the entry's summed score over the baseline's ("
            << Printable(r.Entries[static_cast<std::size_t>(r.Baseline)].Name)
            << "), 95 % intervals over " << r.Workers << " worker processes, " << r.Jobs
            << " at a time; a rank range holds every rank the intervals allow; same = within +-"
            << Fixed(r.Tolerance * 100, 1) << " %.\n";
    if (!Ranking.Validated)
        out << "Not validated: the validation suite was skipped (--no-validate); the ranking may "
               "hold entries that copy wrongly.\n";
    for (const auto& w : RankingWarnings(Ranking)) {
        const int sub = w["sub"].get<int>();
        out << "Warning: ";
        if (sub > 0)
            out << "Sub" << sub << ": ";
        out << Printable(w["text"].get<std::string>()) << ".\n";
    }
    return out.str();
}

std::string RankingCsv(const TRanking& Ranking) {
    const TComparisonResult& r = Ranking.Comparison;
    std::ostringstream out;
    out << "entry,alignment,sub,score,ratio,ratio_low,ratio_high,verdict,rank,rank_low,rank_high,"
           "placement,failing_test,failing_check,error_message\n";
    for (const TRankedEntry& e : Ranking.Entries) {
        const std::string start = QuoteCsvField(e.Name) + "," + std::string(1, e.Alignment) + ",";
        if (e.Failed || e.Measured < 0) {
            out << start << "Bench,,,,,Failed,,,,,"
                << (e.FailingTest > 0 ? std::to_string(e.FailingTest) : "") << ","
                << QuoteCsvField(e.FailingTest > 0 ? "" : e.FailingCheck) << ","
                << QuoteCsvField(e.Message) << '\n';
            continue;
        }
        const std::string placement = e.Copied ? "copied" : "in place";
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            const TEntryOutcome& o = r.Outcome(e.Measured, sub);
            out << start << "Sub" << sub << "," << o.Score << "," << Fixed(o.Ratio.Ratio, 4) << ","
                << Fixed(o.Ratio.Low, 4) << "," << Fixed(o.Ratio.High, 4) << ","
                << VerdictName(o.Verdict) << ",,,," << placement << ",,,\n";
        }
        const TBenchOutcome& b = BenchOf(Ranking, e);
        out << start << "Bench," << b.Score << "," << Fixed(b.Ratio.Ratio, 4) << ","
            << Fixed(b.Ratio.Low, 4) << "," << Fixed(b.Ratio.High, 4) << ","
            << VerdictName(b.Verdict) << "," << e.Range.Rank << "," << e.Range.Low << ","
            << e.Range.High << "," << placement << ",,,\n";
    }
    return out.str();
}

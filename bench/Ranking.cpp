/*
 * Turns a finished comparison into ranks and then into a text table, CSV or benchmark rows.
 * RankEntries must run first: it writes each measured entry's Range, which the table, the CSV and
 * the rows only read. An entry counts as measured when it has not failed and its Measured index is
 * not negative; that index leads into the comparison's results, and any other entry gets a failure
 * line or row instead. The text table goes by rank, while the CSV and the benchmark rows keep the
 * order of Ranking.Entries.
 */
#include "bench/Ranking.h"

#include "bench/ComparisonOutput.h"
#include "bench/CsvField.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

std::string Fixed(double Value, int Decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", Decimals, Value);
    return buffer;
}

// Ranks 2 to 4 give "2-4", a single rank just "2".
std::string RangeText(const TRankRange& Range) {
    return Range.Low == Range.High ? std::to_string(Range.Low)
                                   : std::to_string(Range.Low) + "-" + std::to_string(Range.High);
}

// Measured is used as an index here, so callers have to rule out a negative one first.
const TBenchOutcome& BenchOf(const TRanking& Ranking, const TRankedEntry& Entry) {
    return Ranking.Comparison.Bench[static_cast<std::size_t>(Entry.Measured)];
}

// Builds the reason from whichever parts are set. Test 16 with the message "wrong end" gives
// "Failed test 16: wrong end"; with "Validate16: wrong end" and no failing check it gives "Failed:
// Validate16: wrong end", so the test is not named twice.
std::string FailureText(const TRankedEntry& Entry) {
    std::string text = "Failed";
    // The suite's messages name their test already ("Validate16: ...").
    const std::string test = "Validate" + std::to_string(Entry.FailingTest);
    // The colon or space after the number keeps test 1 from matching a message of test 16.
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
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and pass for
    // control characters.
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

// A row for an entry without results: zero repetitions, the error flag, and either the failing
// test's number or, when there is none, the failing check. Name and message go in as they are,
// without Printable.
benchjson::TBenchmarkRow FailedRow(const TRankedEntry& e) {
    benchjson::TBenchmarkRow row;
    row.Name = e.Name + "/Bench";
    row.RunName = e.Name + "/Bench";
    row.RunType = "iteration";
    row.Repetitions = 0;
    row.Threads = 1;
    row.ErrorOccurred = true;
    row.ErrorMessage = e.Message.empty() ? std::string("Failed") : e.Message;
    row.Alignment = e.Alignment;
    if (e.FailingTest > 0)
        row.FailingTest = static_cast<std::uint64_t>(e.FailingTest);
    else
        row.FailingCheck = e.FailingCheck;
    return row;
}

// The dash stands where the table has the rank.
std::string FailedLine(const TRankedEntry& e) {
    return "-  " + Printable(e.Name) + "  " + std::string(1, e.Alignment) + "  " +
           Printable(FailureText(e));
}

// intervals and measured grow in step, so ranges[i] belongs to measured[i]. The pointers lead into
// Ranking.Entries, which must not be resized in between. Entries without results keep the Range
// they had.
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

// The pointers returned are valid only as long as Ranking.Entries is not resized or destroyed. The
// stable sort keeps entries of equal rank in their original order.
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

// Sub 0 marks a warning about the whole comparison or one entry; 1 and up name a sub-benchmark,
// which RankingText then prints in front of the text.
std::vector<benchjson::TJsonWarning> RankingWarnings(const TRanking& Ranking) {
    const TComparisonResult& r = Ranking.Comparison;
    std::vector<benchjson::TJsonWarning> warnings;
    // Without results there is no baseline outcome to ask for.
    if (!r.Bench.empty()) {
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            const auto at = static_cast<std::uint64_t>(sub);
            if (r.Outcome(r.Baseline, sub).Noisy)
                warnings.push_back({"noisy", at,
                                    "the baseline's repeats spread beyond " +
                                        Fixed(r.NoiseLimit * 100, 1) +
                                        " % within a worker process; intervals are wider"});
            if (r.Busy(sub))
                warnings.push_back({"busy", at,
                                    Fixed(r.DisturbedShare[sub - 1] * 100, 0) +
                                        " % of the turns were switched out or moved; the ratio "
                                        "of different routines can change with the load"});
        }
    }
    if (const std::string text = UnsettledWarning(r); !text.empty())
        warnings.push_back({"unsettled", 0, text});
    for (const TRankedEntry& e : Ranking.Entries)
        if (!e.Failed && e.Measured >= 0 && !e.Copied)
            warnings.push_back({"in_place", 0,
                                e.Name + " ran where it was loaded, not from copies" +
                                    (e.InPlaceReason.empty() ? "" : " (" + e.InPlaceReason + ")") +
                                    "; its ratios hold for this placement only"});
    return warnings;
}

// Regroups the comparison's rows under each entry, in the order of Ranking.Entries, and puts a
// failure row where an entry has no results.
std::vector<benchjson::TBenchmarkRow> RankingBenchmarkRows(const TRanking& Ranking) {
    std::vector<benchjson::TBenchmarkRow> rows;
    const TComparisonResult& r = Ranking.Comparison;
    const std::vector<benchjson::TBenchmarkRow> measured =
        r.Bench.empty() ? std::vector<benchjson::TBenchmarkRow>()
                        : ComparisonBenchmarkRows(r, Ranking.Iterations);
    for (const TRankedEntry& e : Ranking.Entries) {
        if (e.Failed || e.Measured < 0) {
            rows.push_back(FailedRow(e));
            continue;
        }
        const std::string prefix = e.Name + "/";
        for (const benchjson::TBenchmarkRow& row : measured) {
            // Takes only names exactly one level below the entry: for entry "A" that includes
            // "A/Bench", while "A/B/Bench" belongs to an entry "A/B" and is passed over.
            const std::string runName = row.RunName.value_or(std::string());
            if (runName.rfind(prefix, 0) != 0 ||
                runName.find('/', prefix.size()) != std::string::npos)
                continue;
            benchjson::TBenchmarkRow copy = row;
            // Placement and rank describe the entry as a whole and go on its Bench row alone; they
            // are set on a copy, so measured stays as it was for the next entry.
            if (runName == prefix + "Bench") {
                copy.Placement = e.Copied ? "copied" : "in place";
                copy.Rank = static_cast<std::uint64_t>(e.Range.Rank);
                copy.RankLow = static_cast<std::uint64_t>(e.Range.Low);
                copy.RankHigh = static_cast<std::uint64_t>(e.Range.High);
            }
            rows.push_back(std::move(copy));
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
        // A low end of 1 means the intervals do not rule out first place, so several entries can
        // be listed.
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
    // The baseline's name is looked up by index, which needs a filled list.
    if (!r.Entries.empty())
        out << "Bench ratios are the entry's summed score over the baseline's ("
            << Printable(r.Entries[static_cast<std::size_t>(r.Baseline)].Name)
            << "), 95 % intervals over " << r.Workers << " worker processes, " << r.Jobs
            << " at a time; a rank range holds every rank the intervals allow; same = within +-"
            << Fixed(r.Tolerance * 100, 1) << " %.\n";
    if (!Ranking.Validated)
        out << "Not validated: the validation suite was skipped (--no-validate); the ranking may "
               "hold entries that copy wrongly.\n";
    for (const benchjson::TJsonWarning& w : RankingWarnings(Ranking)) {
        out << "Warning: ";
        if (w.Sub > 0)
            out << "Sub" << w.Sub << ": ";
        out << Printable(w.Text) << ".\n";
    }
    return out.str();
}

// Each row has the header's 15 fields, whichever of the three statements below writes it, so a new
// column needs its comma in all of them.
std::string RankingCsv(const TRanking& Ranking) {
    const TComparisonResult& r = Ranking.Comparison;
    std::ostringstream out;
    out << "entry,alignment,sub,score,ratio,ratio_low,ratio_high,verdict,rank,rank_low,rank_high,"
           "placement,failing_test,failing_check,error_message\n";
    for (const TRankedEntry& e : Ranking.Entries) {
        const std::string start = QuoteCsvField(e.Name) + "," + std::string(1, e.Alignment) + ",";
        if (e.Failed || e.Measured < 0) {
            // Four empty fields for score and ratios, the verdict Failed, then four more for ranks
            // and placement.
            out << start << "Bench,,,,,Failed,,,,,"
                << (e.FailingTest > 0 ? std::to_string(e.FailingTest) : "") << ","
                << QuoteCsvField(e.FailingTest > 0 ? "" : e.FailingCheck) << ","
                << QuoteCsvField(e.Message) << '\n';
            continue;
        }
        const std::string placement = e.Copied ? "copied" : "in place";
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            const TEntryOutcome& o = r.Outcome(e.Measured, sub);
            // Ranks exist only for Bench, so the three rank fields stay empty here, as do the
            // three failure fields at the end.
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

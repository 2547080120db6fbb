/*
 * Turns the results read from files into a benchmark table, a validation table and a summary, and
 * words ratios, ranks and machines for display. MakeBenchmarkTable groups runs into columns, gives
 * each entry a row, fills a column's cells, applies the validation verdicts and then ranks,
 * because the verdicts decide which entries may be best. A column of several rankings is filled
 * and validated run by run before PoolCells and PoolRatios join the outcomes. Machines, Best,
 * Validation, Baseline, Intervals and the cells of a row share one column index. MakeSummaryTable
 * reads the finished table and relies on its baselines, ratios and verdict marks.
 */
#include "tables/ReportTables.h"

#include "bench/ComparisonStatistics.h"
#include "candidates/Catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace report {

// The entry that runs without intervals are related to. MakeSummaryTable also compares a column's
// baseline with it, so a ranking against another baseline stays out of the summary.
const char* const ReferenceEntryName = "StrCopy_RTL_IA32";

namespace {

const char* const AllMachinesName = "all machines";
const char* const EnDash = "\xE2\x80\x93";

// Catalogue order first, then the other names in order of first occurrence.
std::vector<std::string> EntryOrder(const std::vector<std::string>& Names) {
    // Names may hold duplicates; taken lets each name through once. With a catalogue of A, B and
    // the names X, B, X the order is B, X: A is not in seen, and the second X is already taken.
    std::vector<std::string> order;
    const std::unordered_set<std::string> seen(Names.begin(), Names.end());
    std::unordered_set<std::string> taken;
    for (int i = 0; i < CatalogueCount; ++i) {
        const std::string name = CatalogueEntry(i).Name;
        if (seen.count(name) && taken.insert(name).second)
            order.push_back(name);
    }
    for (const std::string& name : Names)
        if (taken.insert(name).second)
            order.push_back(name);
    return order;
}

// Makes the column headings unique: a CPU tag that occurs again gets a running number, so the tags
// a, b, a become a, b, a#2. The column holds a copy of the run, which MakeBenchmarkTable may
// change without touching the input.
std::vector<TMachineColumn> Columns(const std::vector<const TMachineResults*>& Runs) {
    std::vector<TMachineColumn> columns;
    std::map<std::string, int> uses;
    for (const TMachineResults* run : Runs) {
        const int n = ++uses[run->CpuTag];
        columns.push_back({n == 1 ? run->CpuTag : run->CpuTag + "#" + std::to_string(n), *run, {}});
    }
    return columns;
}

// The pointers lead into Runs, so they hold only while that vector lives and is not changed.
std::vector<const TMachineResults*> OfKind(const std::vector<TMachineResults>& Runs,
                                           TResultKind Kind) {
    std::vector<const TMachineResults*> runs;
    for (const TMachineResults& run : Runs)
        if (run.Kind == Kind)
            runs.push_back(&run);
    return runs;
}

// One machine is one CPU tag on one host; result files name no host and match any.
bool SameMachine(const TMachineResults& A, const TMachineResults& B) {
    // An empty host matches in both directions, so this is no grouping rule: a run without a host
    // matches hosts h1 and h2, which do not match each other. The summary groups by MachineKey
    // instead.
    return A.CpuTag == B.CpuTag &&
           (A.HostName.empty() || B.HostName.empty() || A.HostName == B.HostName);
}

// The line break keeps tag and host apart, so that a + bc and ab + c give different keys. Here an
// empty host is a key of its own, unlike in SameMachine.
std::string MachineKey(const TMachineResults& Run) {
    return Run.CpuTag + '\n' + Run.HostName;
}

// A ranking whose entries passed its validation gate is validation input of its own machine.
bool RankingValidated(const TMachineResults& Run) {
    // A rank file that says nothing about its validation counts as validated; one that says false
    // does not, and a comparison does not either.
    return Run.Command == "rank" && Run.Validated.value_or(true);
}

// The failing test or check, then the message, which may name the test itself ("Validate16:
// ..."): then it is not named twice.
std::string FailureText(const TRankedEntry& Entry) {
    // rfind with position 0 tests the start of the message. The colon or blank after the name
    // matters: without it Validate1 would match a message that begins with Validate16.
    if (Entry.FailingTest.empty() || Entry.Message.rfind(Entry.FailingTest + ":", 0) == 0 ||
        Entry.Message.rfind(Entry.FailingTest + " ", 0) == 0)
        return Entry.Message;
    return Entry.Message.empty() ? Entry.FailingTest : Entry.FailingTest + ": " + Entry.Message;
}

// Writes one ranking into column M. RowOf must hold each name of the run, else at() throws.
// Baseline receives the first non-empty baseline of a measured entry and keeps a value it already
// has.
void FillFromRanking(const TMachineResults& Run, std::vector<TBenchmarkRow>& Rows,
                     const std::unordered_map<std::string, std::size_t>& RowOf, std::size_t M,
                     std::string& Baseline) {
    for (const TRankedEntry& entry : Run.Ranked) {
        TBenchmarkCell& cell = Rows[RowOf.at(entry.Name)].Cells[M];
        cell = TBenchmarkCell{};
        cell.Present = true;
        if (entry.Failed) {
            cell.Failed = true;
            cell.Message = FailureText(entry);
            continue;
        }
        cell.Bench = entry.Score;
        cell.Relative = entry.Ratio;
        cell.RelativeLow = entry.Low;
        cell.RelativeHigh = entry.High;
        cell.Verdict = entry.Verdict;
        cell.Rank = entry.Rank;
        cell.RankLow = entry.RankLow;
        cell.RankHigh = entry.RankHigh;
        if (Baseline.empty())
            Baseline = entry.Baseline;
        // The pass is preliminary: ApplyValidation, which has to run afterwards, takes it back
        // when a validation input says the entry failed.
        if (RankingValidated(Run))
            cell.ValidationPassed = true;
    }
}

// Writes a run without intervals into column M, reducing repeated lines of an entry to one.
// Benches of 300, a failure and 280 leave 280; equal Benches leave the first line in place.
void FillFromLines(const TMachineResults& Run, std::vector<TBenchmarkRow>& Rows,
                   const std::unordered_map<std::string, std::size_t>& RowOf, std::size_t M) {
    for (const TBenchmarkLine& line : Run.Benchmarks) {
        TBenchmarkCell& cell = Rows[RowOf.at(line.Name)].Cells[M];
        // Widening the first operand makes the whole sum 64-bit, so three large scores do not
        // overflow a narrower type.
        const std::uint64_t bench = std::uint64_t(line.Sub1) + line.Sub2 + line.Sub3;
        // A measurement beats a failure; of two measurements the smaller Bench counts.
        const bool better = !cell.Present || (cell.Failed && !line.Failed) ||
                            (!line.Failed && cell.Bench && bench < *cell.Bench);
        if (!better)
            continue;
        // Starts from an empty cell, so that nothing of the line it replaces, such as its failure
        // mark, is left behind.
        cell = TBenchmarkCell{};
        cell.Present = true;
        cell.Failed = line.Failed;
        if (line.Failed)
            continue;
        cell.HasScores = true;
        cell.Sub1 = line.Sub1;
        cell.Sub2 = line.Sub2;
        cell.Sub3 = line.Sub3;
        cell.Bench = bench;
    }
}

// Marks the entries that a validation input of the same machine holds.
void ApplyValidation(const TMachineResults& Run, const std::vector<const TMachineResults*>& Inputs,
                     std::vector<TBenchmarkRow>& Rows,
                     const std::unordered_map<std::string, std::size_t>& RowOf, std::size_t M,
                     TValidationState& State) {
    // The starting state comes from the run alone; a validation input of the same machine raises
    // it below, even if it names none of the run's entries.
    State = RankingValidated(Run) ? vsValidated : vsNotValidated;
    // A benchmark run's own verdicts (its gate, which validates its own routines only) come
    // first; they mark those entries but do not make the machine validated.
    std::vector<const TMachineResults*> inputs;
    if (!Run.Validations.empty())
        inputs.push_back(&Run);
    for (const TMachineResults* input : Inputs)
        if (SameMachine(Run, *input))
            inputs.push_back(input);
    for (const TMachineResults* input : inputs) {
        if (input != &Run)
            State = vsValidated;
        for (const TValidationLine& line : input->Validations) {
            const auto row = RowOf.find(line.Name);
            // A validation may cover routines that were not benchmarked; they have no row in this
            // table.
            if (row == RowOf.end())
                continue;
            TBenchmarkCell& cell = Rows[row->second].Cells[M];
            // An entry that failed in the benchmark without a message borrows the reason from its
            // failed verdict.
            if (cell.Present && cell.Failed && !line.Passed && cell.Message.empty())
                cell.Message = line.Message;
            // Verdicts mark measured cells only; an absent or failed cell has no number to vouch
            // for.
            if (!cell.Present || cell.Failed)
                continue;
            if (line.Passed) {
                // A failure outweighs a pass in either order: a later pass does not clear it, and
                // a later failure withdraws an earlier pass. The message of the first failure that
                // has one is kept.
                if (!cell.ValidationFailed)
                    cell.ValidationPassed = true;
            } else {
                cell.ValidationFailed = true;
                cell.ValidationPassed = false;
                if (cell.Message.empty())
                    cell.Message = line.Message;
            }
        }
    }
}

bool InCatalogue(const std::string& Entry) {
    for (int i = 0; i < CatalogueCount; ++i)
        if (Entry == CatalogueEntry(i).Name)
            return true;
    return false;
}

// The machine's best entries among the ranked rows Ranked: only an entry that passed the
// machine's validation may be best; where the machine has no validation input, a catalogue
// entry or an own routine that its benchmark's gate passed (an own routine that nobody
// validated is never best). Of those, the ones no other candidate beats: with intervals none
// lies wholly below theirs, else the smallest Bench.
void ChooseBest(const std::vector<TBenchmarkRow>& Rows, std::size_t M,
                const std::vector<std::size_t>& Ranked, TValidationState State, bool Intervals,
                std::vector<int>& Best) {
    // Ranked must hold rows whose cells have the values compared below: both interval ends when
    // Intervals is set, else a Bench. The optionals are read without a further test.
    std::vector<std::size_t> candidates;
    for (std::size_t r : Ranked) {
        const TBenchmarkCell& cell = Rows[r].Cells[M];
        // Membership in the catalogue counts only while the machine has no validation; once it has
        // one, an entry without a passed verdict drops out.
        if (cell.ValidationPassed || (State == vsNotValidated && InCatalogue(Rows[r].Entry)))
            candidates.push_back(r);
    }
    for (std::size_t r : candidates) {
        const TBenchmarkCell& cell = Rows[r].Cells[M];
        bool beaten = false;
        // A cell is also compared with itself, which does no harm because neither test is true for
        // equal values. With intervals 0.90 to 0.95, 0.94 to 0.99 and 0.96 to 1.01 the first two
        // are best: 0.95 lies below 0.96 and beats the third, but not below 0.94.
        for (std::size_t o : candidates) {
            const TBenchmarkCell& other = Rows[o].Cells[M];
            beaten |=
                Intervals ? *other.RelativeHigh < *cell.RelativeLow : *other.Bench < *cell.Bench;
        }
        if (!beaten)
            Best.push_back(static_cast<int>(r));
    }
}

// Ranks of the cells that are ranked, and the best entries of the machine.
void RankMachine(std::vector<TBenchmarkRow>& Rows, std::size_t M, bool Intervals,
                 const std::string& Baseline, TValidationState State, std::vector<int>& Best) {
    // Row indexes of the cells that take part, in table order. The lists built from it below run
    // parallel to it.
    std::vector<std::size_t> ranked;
    bool excluded = false, givenRanges = true;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const TBenchmarkCell& cell = Rows[r].Cells[M];
        if (cell.Ranked() && (Intervals || cell.Bench))
            ranked.push_back(r);
        else if (cell.Present && !cell.Failed)
            excluded = true; // failed the machine's validation, or measured without a Bench
        // A rank of 0 means that none was given. One such cell is enough to compute the ranges of
        // the whole column anew, as given and computed ranks would not fit together.
        if (cell.Ranked() && (cell.RankLow == 0 || cell.RankHigh == 0 || cell.Rank == 0))
            givenRanges = false;
    }
    auto cellOf = [&](std::size_t r) -> TBenchmarkCell& { return Rows[r].Cells[M]; };
    if (Intervals) {
        // The ranking's own ranges hold as long as all of its entries are still ranked.
        if (!givenRanges || excluded) {
            // The comparison's own rule for the ranges; the rank is shared by equal ratios.
            std::vector<TRatioInterval> intervals;
            std::vector<double> ratios;
            for (std::size_t r : ranked) {
                intervals.push_back(TRatioInterval{*cellOf(r).Relative, *cellOf(r).RelativeLow,
                                                   *cellOf(r).RelativeHigh});
                ratios.push_back(*cellOf(r).Relative);
            }
            const std::vector<TRankRange> ranges = RankRanges(intervals);
            // Sorting ratios breaks its pairing with ranked, which is why each cell looks its own
            // ratio up again. Sorted ratios 0.90, 0.95, 0.95, 1.00 give the ranks 1, 2, 2, 4,
            // since lower_bound finds the first of equal values.
            std::sort(ratios.begin(), ratios.end());
            for (std::size_t k = 0; k < ranked.size(); ++k) {
                TBenchmarkCell& cell = cellOf(ranked[k]);
                cell.RankLow = ranges[k].Low;
                cell.RankHigh = ranges[k].High;
                cell.Rank = 1 + static_cast<int>(
                                    std::lower_bound(ratios.begin(), ratios.end(), *cell.Relative) -
                                    ratios.begin());
            }
        }
        ChooseBest(Rows, M, ranked, State, true, Best);
        return;
    }
    // Stays empty when the baseline was not measured, is not ranked or has a Bench of 0, which
    // could not serve as a divisor. The column then gets ranks but no ratios.
    std::optional<double> reference;
    for (std::size_t r : ranked)
        if (Rows[r].Entry == Baseline && *cellOf(r).Bench > 0)
            reference = static_cast<double>(*cellOf(r).Bench);
    std::vector<std::uint64_t> benches;
    for (std::size_t r : ranked)
        benches.push_back(*cellOf(r).Bench);
    std::sort(benches.begin(), benches.end());
    // Equal Benches share the smaller rank: 200, 210, 210, 250 give 1, 2, 2, 4. Without intervals
    // the range is that single rank.
    for (std::size_t r : ranked) {
        TBenchmarkCell& cell = cellOf(r);
        cell.Rank =
            1 + static_cast<int>(std::lower_bound(benches.begin(), benches.end(), *cell.Bench) -
                                 benches.begin());
        cell.RankLow = cell.RankHigh = cell.Rank;
    }
    ChooseBest(Rows, M, ranked, State, false, Best);
    // Ratios also for the entries that failed validation: their numbers stay visible, marked.
    if (reference)
        for (TBenchmarkRow& row : Rows) {
            // With a reference Bench of 200, a Bench of 210 gives the ratio 1.05. The interval
            // ends stay unset.
            TBenchmarkCell& cell = row.Cells[M];
            if (cell.Present && !cell.Failed && cell.Bench)
                cell.Relative = static_cast<double>(*cell.Bench) / *reference;
        }
}

} // namespace

// Pools the ratios of several runs with the random-effects method of DerSimonian and Laird, on
// logarithms, so that 0.5 and 2 lie equally far from 1. The ratios and interval ends must be
// positive, which PoolCells checks before it calls. An empty list gives a default result.
TPooledRatio PoolRatios(const std::vector<TRatioInterval>& Runs) {
    TPooledRatio pooled;
    const std::size_t k = Runs.size();
    if (k == 0)
        return pooled;
    const double z = 1.959964;
    std::vector<double> y(k), se(k);
    double smallest = 0;
    for (std::size_t i = 0; i < k; ++i) {
        y[i] = std::log(Runs[i].Ratio);
        // Recovers the standard error from a 95 % interval, which spans 2 * z standard errors on
        // the log scale. An interval of 0.96 to 1.04 gives about 0.080 / 3.92 = 0.0204.
        se[i] = (std::log(Runs[i].High) - std::log(Runs[i].Low)) / (2 * z);
        // Zero marks an interval without width; the negated test also brings a NaN here. Such runs
        // do not count for smallest, so 0 there means that no run has a usable error.
        if (!(se[i] > 0))
            se[i] = 0;
        else if (smallest == 0 || se[i] < smallest)
            smallest = se[i];
    }
    // Without any error there are no weights: the result is the plain geometric mean, with the
    // lowest and highest ratio as its interval. Ratios 0.9 and 1.0 give about 0.949, from 0.900 to
    // 1.000.
    if (smallest == 0) {
        double sum = 0;
        pooled.Low = Runs[0].Ratio;
        pooled.High = Runs[0].Ratio;
        for (std::size_t i = 0; i < k; ++i) {
            sum += y[i];
            pooled.Low = std::min(pooled.Low, Runs[i].Ratio);
            pooled.High = std::max(pooled.High, Runs[i].Ratio);
        }
        pooled.Ratio = std::exp(sum / static_cast<double>(k));
    } else {
        double sw = 0, sw2 = 0, swy = 0;
        for (std::size_t i = 0; i < k; ++i) {
            // An error of 0 would give an infinite weight, so the run counts as precisely as the
            // most precise of the others.
            if (se[i] == 0)
                se[i] = smallest;
            const double w = 1 / (se[i] * se[i]);
            sw += w;
            sw2 += w * w;
            swy += w * y[i];
        }
        // The mean weighted by the runs' own errors; q sums how far the runs stray from it,
        // measured in those errors. Runs that differ by chance alone give a q near k - 1.
        const double fixed = swy / sw;
        double q = 0;
        for (std::size_t i = 0; i < k; ++i)
            q += (y[i] - fixed) * (y[i] - fixed) / (se[i] * se[i]);
        const double c = sw - sw2 / sw;
        // The variance between runs, cut off at 0 when they agree better than chance. Ratios 0.9
        // and 1.0 with errors of 0.02 give q = 13.88 and c = 2500, hence Tau2 = 12.88 / 2500 =
        // 0.00515. A single run has no spread to estimate and keeps 0.
        pooled.Tau2 = c > 0 ? std::max(0.0, (q - static_cast<double>(k - 1)) / c) : 0;
        double sr = 0, sry = 0;
        for (std::size_t i = 0; i < k; ++i) {
            // Adding Tau2 evens out the weights and widens the interval when runs disagree. The
            // example above gives 0.949 with 0.856 to 1.052; with Tau2 at 0 it would be 0.923 to
            // 0.975.
            const double w = 1 / (se[i] * se[i] + pooled.Tau2);
            sr += w;
            sry += w * y[i];
        }
        const double mean = sry / sr, half = z * std::sqrt(1 / sr);
        pooled.Ratio = std::exp(mean);
        pooled.Low = std::exp(mean - half);
        pooled.High = std::exp(mean + half);
    }
    // Lists the runs, counted from 0, whose own interval misses the pooled ratio. They stay part
    // of the result; the list merely points them out.
    for (std::size_t i = 0; i < k; ++i)
        if (pooled.Ratio < Runs[i].Low || pooled.Ratio > Runs[i].High)
            pooled.Outside.push_back(static_cast<int>(i));
    return pooled;
}

namespace {

// Which rankings are pooled into one column: same CPU tag, command, program version and format.
std::string PoolKey(const TMachineResults& Run) {
    // The host is not part of the key, so rankings from several hosts with the same CPU tag share
    // a column.
    return Run.CpuTag + '\n' + Run.Command + '\n' + Run.ProgramVersion + '\n' +
           std::to_string(Run.FormatVersion);
}

std::string VersionText(const TMachineResults& Run) {
    std::string text = "program version " +
                       (Run.ProgramVersion.empty() ? std::string("(none)") : Run.ProgramVersion);
    text += ", format " + std::to_string(Run.FormatVersion);
    if (!Run.Command.empty())
        text += ", " + Run.Command;
    return text;
}

// The column groups: each run of its own, or (unless PerRun) the rankings of one pool key
// together, in the order the groups first occur.
std::vector<std::vector<const TMachineResults*>>
ColumnRuns(const std::vector<const TMachineResults*>& Runs, bool PerRun,
           std::vector<TReadWarning>& Warnings) {
    // groupOf and firstOfTag hold indexes into groups rather than pointers, because push_back may
    // move the groups. In each case groups.size() is taken before the new group is appended and so
    // is its index.
    std::vector<std::vector<const TMachineResults*>> groups;
    std::map<std::string, std::size_t> groupOf;
    std::map<std::string, std::size_t> firstOfTag; // the first pooled group of each CPU tag
    for (const TMachineResults* run : Runs) {
        // A run without ranked entries has no intervals to pool and keeps its own column, as does
        // each run under PerRun; neither leads to a warning.
        if (PerRun || run->Ranked.empty()) {
            groups.push_back({run});
            continue;
        }
        const auto found = groupOf.find(PoolKey(*run));
        if (found != groupOf.end()) {
            groups[found->second].push_back(run);
            continue;
        }
        groupOf.emplace(PoolKey(*run), groups.size());
        // A further key for a known tag is reported once, when its group is opened, and compared
        // with the tag's first group. Later runs with that key join it silently above.
        const auto first = firstOfTag.find(run->CpuTag);
        if (first == firstOfTag.end())
            firstOfTag.emplace(run->CpuTag, groups.size());
        else
            Warnings.push_back({run->FileName, 0,
                                "runs of " + run->CpuTag + " with " + VersionText(*run) +
                                    " are not pooled with those with " +
                                    VersionText(*groups[first->second].front()) +
                                    "; they get a column group of their own"});
        groups.push_back({run});
    }
    return groups;
}

// One column's cell from the cells its runs gave the entry: failed when it failed in any run,
// else the pooled ratio of the runs that measured it.
TBenchmarkCell PoolCells(const std::vector<TBenchmarkCell>& Cells) {
    // Cells must hold one cell per run of the group, absent ones included, because a run's number
    // is taken from its position.
    TBenchmarkCell pooled;
    std::vector<TRatioInterval> intervals;
    std::vector<int> runOf;
    bool allPassed = true;
    double logBench = 0;
    bool allBench = true;
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        const TBenchmarkCell& cell = Cells[i];
        if (!cell.Present)
            continue;
        if (!pooled.Present) {
            pooled.Present = true;
        }
        if (cell.Failed) {
            // The message of the first failed run replaces a validation message taken earlier,
            // since the failure is what the column will show.
            if (!pooled.Failed)
                pooled.Message = cell.Message;
            pooled.Failed = true;
            continue;
        }
        if (cell.ValidationFailed && !pooled.ValidationFailed) {
            pooled.ValidationFailed = true;
            if (pooled.Message.empty())
                pooled.Message = cell.Message;
        }
        // Runs that lack the entry or failed do not reach this line, so they do not prevent a
        // pass; one measured run without a verdict does.
        allPassed = allPassed && cell.ValidationPassed;
        if (cell.Relative && cell.RelativeLow && cell.RelativeHigh && *cell.Relative > 0 &&
            *cell.RelativeLow > 0 && *cell.RelativeHigh > 0) {
            intervals.push_back({*cell.Relative, *cell.RelativeLow, *cell.RelativeHigh});
            // Ties an interval back to its run, counted from 1. If run 1 lacks the entry, the
            // first interval belongs to run 2, and an index of 0 in Outside must become 2.
            runOf.push_back(static_cast<int>(i) + 1);
            if (cell.Bench && *cell.Bench > 0)
                logBench += std::log(static_cast<double>(*cell.Bench));
            else
                allBench = false;
        }
    }
    if (!pooled.Present || pooled.Failed) {
        // A failure in any run is reported as such and drops the validation mark.
        pooled.ValidationFailed = false;
        return pooled;
    }
    pooled.ValidationPassed = allPassed && !pooled.ValidationFailed;
    if (intervals.empty()) {
        // Measured, but with nothing to pool: shown as failed, so that RankMachine does not read
        // an interval that is not there.
        pooled.Failed = true;
        pooled.Message = "no run measured it with an interval";
        return pooled;
    }
    const TPooledRatio ratio = PoolRatios(intervals);
    pooled.Relative = ratio.Ratio;
    pooled.RelativeLow = ratio.Low;
    pooled.RelativeHigh = ratio.High;
    // Decided afresh from the pooled interval, as the verdicts of the single runs may contradict
    // each other.
    pooled.Verdict = VerdictName(DecideVerdict(ratio.Low, ratio.High));
    pooled.Runs = static_cast<int>(intervals.size());
    for (int i : ratio.Outside)
        pooled.Outside.push_back(runOf[static_cast<std::size_t>(i)]);
    // The geometric mean, in keeping with the ratios: 200 and 242 give 220. One pooled run without
    // a positive Bench leaves it unset, for the mean would then cover other runs than the ratio
    // does.
    if (allBench)
        pooled.Bench = static_cast<std::uint64_t>(
            std::llround(std::exp(logBench / static_cast<double>(intervals.size()))));
    return pooled;
}

} // namespace

// Builds the columns first, then the rows, then fills column by column. Each later step uses
// groups[m] and table.Machines[m] as the same column, so neither may be reordered.
TBenchmarkTable MakeBenchmarkTable(const std::vector<TMachineResults>& Runs, bool PerRun) {
    TBenchmarkTable table;
    const std::vector<std::vector<const TMachineResults*>> groups =
        ColumnRuns(OfKind(Runs, rkBenchmark), PerRun, table.Warnings);
    {
        // The first run of a group stands for its column, which also makes the numbering of equal
        // CPU tags count columns and not runs.
        std::vector<const TMachineResults*> firsts;
        for (const auto& group : groups)
            firsts.push_back(group.front());
        table.Machines = Columns(firsts);
    }
    for (std::size_t m = 0; m < groups.size(); ++m) {
        if (groups[m].size() < 2)
            continue;
        TMachineColumn& column = table.Machines[m];
        for (const TMachineResults* run : groups[m])
            column.Pooled.push_back(*run);
        // Host, time and file of the first run would be wrong for the pool. The rest of the run
        // stays, and its ranked entries are what marks the column as one with intervals below.
        column.Run.HostName.clear();
        column.Run.When.clear();
        column.Run.FileName = std::to_string(groups[m].size()) + " runs pooled";
    }
    const std::vector<const TMachineResults*> validations = OfKind(Runs, rkValidation);
    // The names of all runs, pooled ones too, so that the lookups with at() in the fill functions
    // find a row for each entry.
    std::vector<std::string> names;
    for (const auto& group : groups)
        for (const TMachineResults* run : group) {
            for (const TBenchmarkLine& line : run->Benchmarks)
                names.push_back(line.Name);
            for (const TRankedEntry& entry : run->Ranked)
                names.push_back(entry.Name);
        }
    std::unordered_map<std::string, std::size_t> rowOf;
    for (const std::string& entry : EntryOrder(names)) {
        // The index has to be taken before push_back, while the size still equals the place of the
        // coming row.
        rowOf.emplace(entry, table.Rows.size());
        table.Rows.push_back({entry, std::vector<TBenchmarkCell>(table.Machines.size())});
    }

    for (std::size_t m = 0; m < table.Machines.size(); ++m) {
        const TMachineResults& run = table.Machines[m].Run;
        const bool intervals = !run.Ranked.empty();
        std::string baseline;
        TValidationState state = vsNotValidated;
        if (groups[m].size() > 1) {
            // Each run's cells as a column of their own, validated on its own machine, then
            // pooled; the ranks come from the pooled intervals.
            std::vector<std::vector<TBenchmarkCell>> cells(table.Rows.size());
            for (const TMachineResults* member : groups[m]) {
                // A scratch table with one column but the same row order as table.Rows, so rowOf
                // serves for both and the column index is 0.
                std::vector<TBenchmarkRow> rows;
                for (const TBenchmarkRow& row : table.Rows)
                    rows.push_back({row.Entry, std::vector<TBenchmarkCell>(1)});
                std::string memberBaseline;
                TValidationState memberState = vsNotValidated;
                FillFromRanking(*member, rows, rowOf, 0, memberBaseline);
                ApplyValidation(*member, validations, rows, rowOf, 0, memberState);
                if (baseline.empty())
                    baseline = memberBaseline;
                // One validated member makes the whole column validated, which closes the
                // catalogue exception in ChooseBest for it.
                if (memberState == vsValidated)
                    state = vsValidated;
                // Adds a cell even where the run lacks the entry, to keep the run numbers of
                // PoolCells right.
                for (std::size_t r = 0; r < rows.size(); ++r)
                    cells[r].push_back(rows[r].Cells[0]);
            }
            for (std::size_t r = 0; r < table.Rows.size(); ++r)
                table.Rows[r].Cells[m] = PoolCells(cells[r]);
        } else {
            if (intervals)
                FillFromRanking(run, table.Rows, rowOf, m, baseline);
            else
                FillFromLines(run, table.Rows, rowOf, m);
            ApplyValidation(run, validations, table.Rows, rowOf, m, state);
        }
        if (!intervals) {
            // Where the reference entry has no usable Bench, the baseline stays empty: the column
            // shows no ratios and the summary passes over it.
            const auto reference = rowOf.find(ReferenceEntryName);
            if (reference != rowOf.end() && table.Rows[reference->second].Cells[m].Ranked() &&
                table.Rows[reference->second].Cells[m].Bench)
                baseline = ReferenceEntryName;
        }
        // Has to follow the validation and pooling, which set the marks read here.
        for (TBenchmarkRow& row : table.Rows) {
            TBenchmarkCell& cell = row.Cells[m];
            cell.OwnNotValidated =
                cell.Ranked() && !cell.ValidationPassed && !InCatalogue(row.Entry);
        }
        // The five vectors of the table grow by one entry per column here or in Columns, so each
        // column must pass through these lines exactly once.
        std::vector<int> best;
        RankMachine(table.Rows, m, intervals, baseline, state, best);
        table.Best.push_back(std::move(best));
        table.Validation.push_back(state);
        table.Baseline.push_back(baseline);
        table.Intervals.push_back(intervals);
    }
    return table;
}

// Gives each validation run a column of its own, without pooling; a second run of a machine
// appears with a numbered tag.
TValidationTable MakeValidationTable(const std::vector<TMachineResults>& Runs) {
    TValidationTable table;
    table.Machines = Columns(OfKind(Runs, rkValidation));
    std::vector<std::string> names;
    for (const TMachineColumn& column : table.Machines)
        for (const TValidationLine& line : column.Run.Validations)
            names.push_back(line.Name);
    std::unordered_map<std::string, std::size_t> rowOf;
    for (const std::string& entry : EntryOrder(names)) {
        rowOf.emplace(entry, table.Rows.size());
        table.Rows.push_back({entry, std::vector<TValidationCell>(table.Machines.size())});
    }
    for (std::size_t m = 0; m < table.Machines.size(); ++m)
        for (const TValidationLine& line : table.Machines[m].Run.Validations) {
            TValidationCell& cell = table.Rows[rowOf.at(line.Name)].Cells[m];
            // Where a run names an entry twice, a failure beats a pass, and the first failure
            // keeps its message.
            if (!cell.Present) {
                cell = {true, line.Passed, line.Message};
            } else if (!line.Passed && cell.Passed) {
                cell.Passed = false;
                cell.Message = line.Message;
            }
        }
    return table;
}

// Averages the ratios to the reference entry per code target and over all machines, and names the
// entries to recommend. Columns with another baseline are left out, because their ratios do not
// compare.
TSummaryTable MakeSummaryTable(const TBenchmarkTable& Table) {
    TSummaryTable summary;
    // The groups: each code target in order of first occurrence, then all machines.
    std::vector<std::string> groupOfColumn(Table.Machines.size());
    std::vector<std::string> groups;
    std::vector<std::size_t> columns; // the columns whose ratios are to the reference
    for (std::size_t m = 0; m < Table.Machines.size(); ++m) {
        if (Table.Baseline[m] != ReferenceEntryName)
            continue;
        columns.push_back(m);
        std::string target = Table.Machines[m].Run.CodeTarget;
        if (target.empty())
            target = "(unknown code target)";
        groupOfColumn[m] = target;
        if (std::find(groups.begin(), groups.end(), target) == groups.end())
            groups.push_back(target);
    }
    // Without a comparable column the summary has neither groups nor rows.
    if (columns.empty())
        return summary;
    // Over all machines, unless that is the one code target's group again.
    std::size_t all = std::string::npos;
    // With a single code target the overall group would repeat it, so all keeps npos and the loops
    // below skip it.
    if (groups.size() > 1) {
        all = groups.size();
        groups.push_back(AllMachinesName);
    }

    // The machines of each group.
    std::vector<std::vector<std::string>> machinesOf(groups.size());
    // Valid just for the indexes in columns; the other columns have an empty name that is not
    // among the groups.
    auto groupIndex = [&](std::size_t m) {
        return static_cast<std::size_t>(std::find(groups.begin(), groups.end(), groupOfColumn[m]) -
                                        groups.begin());
    };
    for (std::size_t m : columns)
        for (std::size_t g : {groupIndex(m), all}) {
            if (g == std::string::npos)
                continue;
            // Counts machines, not columns: two runs with the same tag and host add one key.
            const std::string key = MachineKey(Table.Machines[m].Run);
            if (std::find(machinesOf[g].begin(), machinesOf[g].end(), key) == machinesOf[g].end())
                machinesOf[g].push_back(key);
        }
    for (std::size_t g = 0; g < groups.size(); ++g)
        summary.Groups.push_back({groups[g], static_cast<int>(machinesOf[g].size()), {}});

    for (const TBenchmarkRow& row : Table.Rows) {
        TSummaryRow out{row.Entry, std::vector<TSummaryCell>(groups.size()),
                        std::vector<bool>(groups.size(), false)};
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // Per machine of the group: the log ratios of its runs, and whether it passed there.
            std::map<std::string, std::vector<double>> logs;
            std::map<std::string, bool> passed;
            for (std::size_t m : columns) {
                if (g != all && groupIndex(m) != g)
                    continue;
                const std::string key = MachineKey(Table.Machines[m].Run);
                const TBenchmarkCell& cell = row.Cells[m];
                if (cell.Ranked() && cell.Relative && *cell.Relative > 0)
                    logs[key].push_back(std::log(*cell.Relative));
                // A pass is entered only where nothing stands yet, while a failure overwrites it,
                // so one failure on a machine holds whatever the order of its columns.
                if (cell.ValidationPassed && !passed.count(key))
                    passed[key] = true;
                if (cell.ValidationFailed || cell.Failed)
                    passed[key] = false;
            }
            TSummaryCell& s = out.Cells[g];
            double sum = 0;
            // Averages within a machine first, then across machines, so that many runs do not give
            // one machine more weight. Ratios 0.9 and 1.0 on one and 1.1 on another give 0.949 and
            // 1.1, together 1.022; taken as three equal values they would give 0.997.
            for (const auto& [key, values] : logs) {
                double mean = 0;
                for (double v : values)
                    mean += v;
                mean /= static_cast<double>(values.size());
                const double ratio = std::exp(mean);
                // Machines is still 0 for the first machine, which sets both ends; hence it is
                // counted up afterwards.
                s.Lowest = s.Machines == 0 ? ratio : std::min(s.Lowest, ratio);
                s.Highest = s.Machines == 0 ? ratio : std::max(s.Highest, ratio);
                ++s.Machines;
                sum += mean;
            }
            if (s.Machines > 0)
                s.GeometricMean = std::exp(sum / s.Machines);
            // Asks for a pass on each machine of the group, also on those without a ratio for this
            // entry: a machine that did not measure it prevents the mark.
            bool everywhere = s.Machines > 0;
            for (const std::string& key : machinesOf[g])
                if (!passed.count(key) || !passed[key])
                    everywhere = false;
            out.ValidatedEverywhere[g] = everywhere;
        }
        summary.Rows.push_back(std::move(out));
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        int best = -1;
        // The strict comparison gives a tie to the earlier row, so catalogue order decides.
        for (std::size_t r = 0; r < summary.Rows.size(); ++r)
            if (summary.Rows[r].ValidatedEverywhere[g] &&
                (best < 0 || summary.Rows[r].Cells[g].GeometricMean <
                                 summary.Rows[best].Cells[g].GeometricMean))
                best = static_cast<int>(r);
        if (best < 0)
            continue;
        std::vector<int>& recommended = summary.Groups[g].Recommended;
        recommended.push_back(best);
        // Entries up to 1 % slower than the best are recommended too, after it and in row order. A
        // best of 0.900 sets the limit 0.909, which lets in 0.905 but not 0.912.
        const double limit = summary.Rows[best].Cells[g].GeometricMean * 1.01;
        for (std::size_t r = 0; r < summary.Rows.size(); ++r)
            if (static_cast<int>(r) != best && summary.Rows[r].ValidatedEverywhere[g] &&
                summary.Rows[r].Cells[g].GeometricMean <= limit)
                recommended.push_back(static_cast<int>(r));
    }
    return summary;
}

// Leaves out what is empty, so a pooled column, whose host and time were cleared, is described by
// its CPU alone.
std::string MachineDescription(const TMachineColumn& Column) {
    std::string text = Column.Run.CPU.empty() ? "(no CPU text)" : Column.Run.CPU;
    if (!Column.Run.HostName.empty())
        text += " on " + Column.Run.HostName;
    if (!Column.Run.When.empty())
        text += ", run of " + Column.Run.When;
    return text;
}

// Rounds to three decimals, so 0.94868 becomes 0.949. snprintf keeps within the buffer by cutting
// off a longer text.
std::string RatioText(double Ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", Ratio);
    return text;
}

// Gives texts such as 0.949 (0.856–1.052).
std::string IntervalText(double Ratio, double Low, double High) {
    return RatioText(Ratio) + " (" + RatioText(Low) + EnDash + RatioText(High) + ")";
}

// Equal ends give one number, such as 3; otherwise the range is written out, such as 2–4.
std::string RankText(int Low, int High) {
    if (Low == High)
        return std::to_string(Low);
    return std::to_string(Low) + EnDash + std::to_string(High);
}

} // namespace report

/*
 * Takes a comparison of entries from its options to a ranked result and its report.
 * RunGatedComparison puts the baseline first, announces an estimate, has a background gate check
 * the entries, and calls RunComparison on those not failed, again whenever a measurement fault
 * names one. The gate's events reach the ranking through one lambda, called before measuring and
 * from the admission callback during it. Gate and ranking count positions among all entries, the
 * comparison result only among the measured ones, so indices must be mapped between them. Options
 * are bound first, then completed from the environment, then read by the run; reporting comes
 * last.
 */
#include "cli/ComparisonRun.h"

#include "bench/BenchmarkData.h"
#include "bench/ComparisonGate.h"
#include "bench/ComparisonStopping.h"
#include "bench/ComparisonTurns.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "cli/BackgroundGate.h"
#include "cli/EntrySelection.h"
#include "cli/OptionValues.h"
#include "cli/Progress.h"
#include "validation/ParallelValidation.h"
#include "workers/ForkedWorkers.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace cli {

// Compares whole names exactly over the full table of entries, not just the selected ones, so a
// baseline outside the filter is found too. Option serves only to word the error.
int EntryNamed(const std::string& Name, const char* Option) {
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryName(i) == Name)
            return i;
    throw EUsageError(std::string(Option) + " " + Name + ": no such entry");
}

namespace {

// The number of batches when SideBySide items run at once: 10 items by 4 give ceil(2.5) = 3. A
// SideBySide below 1 counts as 1, which avoids a division by zero.
double Batches(int Count, int SideBySide) {
    return Count <= 0 ? 0 : std::ceil(double(Count) / std::max(SideBySide, 1));
}

} // namespace

// Drops the first Jobs CPUs, which the measuring workers take: of 8 CPUs with 3 jobs, the last 5
// are returned. With no CPU left the result is empty, and the caller then runs the gate before the
// measuring.
std::vector<int> GateCpusBeside(const std::vector<int>& Cpus, int Jobs) {
    const auto first = static_cast<std::size_t>(std::max(Jobs, 0));
    if (first >= Cpus.size())
        return {};
    return std::vector<int>(Cpus.begin() + static_cast<std::ptrdiff_t>(first), Cpus.end());
}

// The figures feed the plan line and the progress display; they do not limit the run. A
// PrecisionPercent above zero selects the model in stages, anything else the fixed budget.
TRunEstimate EstimateRun(const TRunShape& Shape) {
    TRunEstimate estimate;
    if (Shape.Validators > 0)
        estimate.Validation = Batches(Shape.Entries, Shape.Validators) * ValidationSecondsPerEntry;
    estimate.Checks = Batches(Shape.Entries, Shape.Checkers) * CheckSecondsPerEntry;
    const int workers = std::max(Shape.Workers, 1);
    // More jobs than workers bring nothing, so the smaller number decides how many batches there
    // are.
    const int jobs = std::min(std::max(Shape.Jobs, 1), workers);
    // A single worker is counted as free to start. Otherwise a whole batch costs one start time: 8
    // workers with 3 jobs are 3 batches, so 3 times WorkerStartSeconds.
    estimate.Starts = workers == 1 ? 0 : Batches(workers, jobs) * WorkerStartSeconds;
    // A round: every entry, or the baseline and a group dealt from the others.
    const int others = std::max(Shape.Entries - 1, 0);
    // A group as large as all the others is no deal at all: every entry then takes part in every
    // round, just as with a group size of 0.
    const bool dealt = Shape.GroupSize > 0 && Shape.GroupSize < others;
    const int perRound = dealt ? Shape.GroupSize + 1 : Shape.Entries;
    // Rounds until each of the others has had a turn, rounded up. With 10 others and groups of 4 a
    // round holds 5 entries, baseline included, and a whole deal takes (10 + 3) / 4 = 3 rounds.
    const int deal = dealt ? (others + Shape.GroupSize - 1) / Shape.GroupSize : 1;
    const double repeat = TComparisonRequest().RepeatMilliseconds * 1e-3;
    estimate.Beside = Shape.Beside;
    // Measuring waits for the baseline alone, so the delay before it is the gate time of one
    // entry, with validation counted only when the suite runs.
    if (Shape.Beside)
        estimate.FirstGate =
            (Shape.Validators > 0 ? ValidationSecondsPerEntry : 0) + CheckSecondsPerEntry;
    if (Shape.PrecisionPercent > 0) {
        // Stage s: s batches of min(workers, jobs) fresh workers, each a whole deal of the
        // entries (at least StageRounds rounds) per sub-benchmark.
        const int batch = std::min(std::max(Shape.Jobs, 1), workers);
        const int rounds = std::max(StageRounds, deal);
        // In percent, for one worker. When every entry is in every round, the spread of a single
        // turn shrinks with the square root of the turns averaged; the dealt design uses a fixed
        // figure instead.
        estimate.Spread = dealt ? WorkerSpreadPercent
                                : TurnSpreadPercent / std::sqrt(ComparisonSubBenchmarks * rounds);
        // Workers needed for the interval to reach the asked half-width. The square makes
        // precision costly: if quantile times spread is 6, a precision of 2 % needs 9 workers and
        // one of 1 % needs 36.
        const double needed = std::pow(LookQuantile * estimate.Spread / Shape.PrecisionPercent, 2);
        // Seconds one batch takes: its workers run side by side, so their number does not enter.
        // The start time is included here, which is why Starts is set to zero below.
        const double stage = ComparisonSubBenchmarks * rounds * perRound * repeat +
                             (workers > 1 ? WorkerStartSeconds : 0);
        const double look = LookSecondsPerEntry * Shape.Entries;
        estimate.Starts = 0;
        double seconds = 0;
        int looks = 0;
        // After n looks, 1 + 2 + ... + n batches have run, hence n(n + 1) / 2. With batches of 4
        // and 20 workers needed, two looks give 12 and three give 24, so the estimate stops at 3.
        // The test for look 0 plans a first look even when hardly any workers are needed.
        while (looks < MaxLooks && seconds < Shape.MaxSeconds &&
               (looks == 0 || batch * looks * (looks + 1) / 2.0 < needed)) {
            ++looks;
            // Stage s runs s batches one after another but is evaluated once, so the third look
            // adds three stage times and one look time.
            seconds += looks * stage + look;
        }
        estimate.Looks = looks;
        // The cap ends the run at the look after it has passed, not at the cap itself.
        estimate.Measuring = seconds;
        return estimate;
    }
    // However small the budget, a worker is planned to take at least MinimumRounds and at least
    // one whole deal, so that no entry goes without a turn.
    const double leastRounds = std::max(MinimumRounds, deal);
    // The budget is per entry and sub-benchmark and is split over the workers: 2 s for 6 entries
    // on 4 workers are 3 s each. The floor of least rounds replaces this share when it is longer.
    const double share = Shape.BudgetSeconds * Shape.Entries / workers;
    const double perWorker = std::max(share, leastRounds * perRound * repeat);
    estimate.Measuring = ComparisonSubBenchmarks * perWorker * Batches(workers, jobs);
    return estimate;
}

namespace {

// Test is above zero only for a failed validation test; other failures pass 0 and are told apart
// by Check. FailureOf relies on this to choose its wording.
void Fail(TRankedEntry& Entry, int Test, const std::string& Check, const std::string& Message) {
    Entry.Failed = true;
    Entry.FailingTest = Test;
    Entry.FailingCheck = Check;
    Entry.Message = Message;
}

// Gives for example "validation test 3: ..." when a test number is set, and "measurement: ..." for
// an entry that faulted while being measured.
std::string FailureOf(const TRankedEntry& Entry) {
    return Entry.FailingTest > 0
               ? "validation test " + std::to_string(Entry.FailingTest) + ": " + Entry.Message
               : Entry.FailingCheck + ": " + Entry.Message;
}

// The entries at Positions (of the ranking; 0 is the baseline) as not judged: the run ends,
// incomplete, and says why and to run it again.
[[noreturn]] void RaiseNotJudged(const TRanking& Ranking, const std::vector<int>& Positions,
                                 const std::string& Why) {
    // Positions count among all entries of the ranking. An index from the comparison must be
    // mapped back before it comes here, or the wrong entry is named.
    std::string names;
    for (int k : Positions)
        names += (names.empty() ? "" : ", ") + Ranking.Entries[static_cast<std::size_t>(k)].Name +
                 (k == 0 ? " (the baseline)" : "");
    throw std::runtime_error("not judged: " + names + " (" + Why +
                             "): the run is incomplete; run it again");
}

// The line printed at the start: what the run will take, part by part.
std::string PlanText(const TComparisonOptions& Options, const TRunShape& Shape,
                     const TRunEstimate& Estimate) {
    // The validation part is left out when no validators are planned, so the line does not
    // announce a step that will not run.
    const std::string gate =
        (Shape.Validators > 0 ? FormatDuration(Estimate.Validation) + " validating, " : "") +
        FormatDuration(Estimate.Checks) + " checking";
    // The strings made by FormatDuration in the calls below live until the end of the full
    // statement, so their c_str() pointers hold while snprintf reads them. Storing such a pointer
    // for later would leave it dangling. A line longer than the buffer is cut off.
    char text[600];
    if (Shape.PrecisionPercent > 0) {
        char where[160];
        if (Shape.Beside)
            std::snprintf(where, sizeof where,
                          " on %d CPUs beside the measuring, which starts once the baseline has "
                          "passed (about %s)",
                          Shape.Checkers, FormatDuration(Estimate.FirstGate).c_str());
        else
            std::snprintf(where, sizeof where, " first%s",
                          Shape.Entries > 1 ? " (no CPU left beside the measuring ones)" : "");
        std::snprintf(text, sizeof text,
                      "meridian_cli: %s: %d entries, about %s in all (%s%s; %s measuring in stages "
                      "of %d workers a batch until each Bench interval is within +-%g %% or fixes "
                      "its rank: %d looks for a spread of +-%.3g %% a worker, at most %s)",
                      Options.Command, Shape.Entries, FormatDuration(Estimate.Total()).c_str(),
                      gate.c_str(), where, FormatDuration(Estimate.Measuring).c_str(),
                      std::min(Shape.Jobs, Shape.Workers), Shape.PrecisionPercent, Estimate.Looks,
                      Estimate.Spread, FormatDuration(Shape.MaxSeconds).c_str());
    } else {
        std::snprintf(text, sizeof text,
                      "meridian_cli: %s: %d entries, about %s in all (%s, %s starting %d workers, "
                      "%s measuring: 3 x %d entries x %g s budget / %d jobs)",
                      Options.Command, Shape.Entries, FormatDuration(Estimate.Total()).c_str(),
                      gate.c_str(), FormatDuration(Estimate.Starts).c_str(), Shape.Workers,
                      FormatDuration(Estimate.Measuring).c_str(), Shape.Entries,
                      Shape.BudgetSeconds, Shape.Jobs);
    }
    return text;
}

// Result without the entries whose Keep is false (none of them the baseline), its turns and
// placements renumbered; to be evaluated again.
void KeepEntries(TComparisonResult& Result, const std::vector<bool>& Keep) {
    // Maps old positions to new ones, -1 for a dropped entry: Keep {true, false, true} gives {0,
    // -1, 1}. Everything below that stores an entry number has to go through this table.
    std::vector<int> to(Keep.size(), -1);
    int next = 0;
    for (std::size_t e = 0; e < Keep.size(); ++e)
        if (Keep[e])
            to[e] = next++;
    std::vector<TComparisonEntry> entries;
    std::vector<bool> unsettled;
    for (std::size_t e = 0; e < Keep.size(); ++e)
        if (Keep[e]) {
            entries.push_back(Result.Entries[e]);
            // Unsettled may be shorter than the entries or empty, so the index is tested first. An
            // empty one stays empty.
            if (e < Result.Unsettled.size())
                unsettled.push_back(Result.Unsettled[e]);
        }
    Result.Entries = entries;
    if (!Result.Unsettled.empty())
        Result.Unsettled = unsettled;
    // If the baseline were dropped, -1 would be stored here; the caller therefore gives up on a
    // failed baseline before it gets this far.
    Result.Baseline = to[static_cast<std::size_t>(Result.Baseline)];
    for (std::vector<TComparisonTurn>& turns : Result.Turns) {
        std::vector<TComparisonTurn> kept;
        // Each turn is copied by value, so the renumbering touches only the kept copy. The order
        // of the turns within a worker is preserved.
        for (TComparisonTurn t : turns)
            if (Keep[static_cast<std::size_t>(t.Entry)]) {
                t.Entry = to[static_cast<std::size_t>(t.Entry)];
                kept.push_back(t);
            }
        turns = kept;
    }
    // Placements carry no entry number: the position in the list is the entry. Removing the
    // dropped positions is therefore all the renumbering they need.
    for (std::vector<std::uint32_t>& placed : Result.Placements) {
        std::vector<std::uint32_t> kept;
        for (std::size_t e = 0; e < placed.size() && e < Keep.size(); ++e)
            if (Keep[e])
                kept.push_back(placed[e]);
        placed = kept;
    }
}

} // namespace

// Throws when the baseline fails or when an entry ends without a verdict; a failure of another
// entry is recorded in the ranking and the run goes on. Until RankEntries is called, position 0 is
// the baseline, and the code below depends on that.
TRanking RunGatedComparison(TRun& Run, const TComparisonOptions& Options) {
    // The entries, the baseline first: the one named (added when the filter left it out), else
    // the first selected.
    std::vector<int> indices = Run.Entries;
    if (!Options.Baseline.empty()) {
        const int baseline = EntryNamed(Options.Baseline, "--baseline");
        // Erasing before inserting keeps a selected baseline from appearing twice: {4, 7, 9} with
        // baseline 7 becomes {7, 4, 9}, and with baseline 2 it becomes {2, 4, 7, 9}.
        indices.erase(std::remove(indices.begin(), indices.end(), baseline), indices.end());
        indices.insert(indices.begin(), baseline);
    }
    const int jobs = MeasuringJobs(Options.Jobs, Options.DefaultJobs);
    const int count = static_cast<int>(indices.size());
    const bool toPrecision = !Options.BudgetGiven;
    // The measuring workers take the first --jobs CPUs; the gate runs beside them on the rest,
    // when there are any and the run measures to a precision (a fixed budget is dealt to all
    // the entries from its start). Otherwise the gate takes every CPU before the measuring.
    const std::vector<int> cpus = AffinityCpus();
    const std::vector<int> besideCpus = GateCpusBeside(cpus, jobs);
    // With the baseline as the only entry there is nothing to measure while others are gated, so
    // the gate then runs first on all the CPUs.
    const bool beside = toPrecision && count > 1 && !besideCpus.empty();
    const int gateCpus = static_cast<int>(beside ? besideCpus.size() : cpus.size());
    const unsigned validators = ValidationJobs(static_cast<unsigned>(count), unsigned(gateCpus));
    TRunShape shape;
    shape.Entries = count;
    shape.BudgetSeconds = Options.BudgetSeconds;
    shape.Jobs = jobs;
    shape.Workers = Options.Workers;
    shape.GroupSize = Options.GroupSize;
    // Zero tells EstimateRun and PlanText that no validation runs, so a suite that does run must
    // count at least one validator.
    shape.Validators = Options.ValidationSuite ? static_cast<int>(std::max(validators, 1u)) : 0;
    shape.Checkers = gateCpus;
    shape.Beside = beside;
    if (toPrecision) {
        shape.PrecisionPercent = Options.PrecisionPercent;
        shape.MaxSeconds = Options.MaxSeconds;
    }
    const TRunEstimate estimate = EstimateRun(shape);
    Run.Progress.Note(PlanText(Options, shape, estimate));

    TRanking ranking;
    ranking.Validated = Options.ValidationSuite;
    ranking.Iterations = Options.Iterations;
    for (int index : indices) {
        TRankedEntry e;
        e.Name = EntryName(index);
        e.Alignment = EntryAlignmentDigit(index);
        ranking.Entries.push_back(e);
    }

    // 1. The gate: the validation suite (in worker processes of this program, as validate runs
    // it), then the contract check's first violation and the pre-measurement pass with its
    // copies checked, and where each entry may run. It runs in a process of its own on the CPUs
    // the measuring workers leave, and the entries that pass are measured while the others are
    // still gated; or, without such CPUs or for a fixed budget, before any measuring.
    TBenchmarkDataScope data;
    // Indices, Entries and Own are filled in step, one element per entry in ranking order. The
    // Position of a gate event is used as an index into that same order.
    TGateWork work;
    work.Suite = Options.ValidationSuite;
    for (int index : indices) {
        const bool own = EntryAt(index).IsOwn();
        TComparisonEntry entry = ComparisonEntryOf(index);
        if (own)
            entry.CodeLength = EntryCodeLength(index);
        work.Indices.push_back(index);
        work.Entries.push_back(entry);
        work.Own.push_back(own);
    }
    std::vector<TComparisonEntry> entries = work.Entries;
    // Declared after data and work, so it is destroyed before them, also when an exception leaves
    // this function.
    TBackgroundGate gate(work, beside ? besideCpus : cpus);
    // Per entry: Waiting until the gate has passed (Admitted) or failed it (Withdrawn).
    std::vector<TAdmission> gated(static_cast<std::size_t>(count), TAdmission::Waiting);
    std::vector<int> notValidated, notChecked;
    // The baseline is left out of this count as it is of the total given to the progress display;
    // counting it would let the number settled pass the total.
    int settled = 0; // entries whose gate failed, or that stopped taking rounds
    // At least 1, so that a run of the baseline alone does not give the progress display a total
    // of zero.
    const int others = std::max(count - 1, 1);
    // Validated and Passed leave the switch with continue. Only Failed and NotJudged reach the
    // code after it, which withdraws the entry and counts it as settled.
    const auto absorb = [&](const std::vector<TGateEvent>& Events) {
        for (const TGateEvent& event : Events) {
            const auto k = static_cast<std::size_t>(event.Position);
            TRankedEntry& e = ranking.Entries[k];
            switch (event.Kind) {
            case TGateEvent::Validated:
                Run.Progress.Settled(settled, "validated " + e.Name);
                continue;
            case TGateEvent::Passed:
                // This is what lets the entry into the measuring: the admission callback hands
                // these states to RunComparison.
                gated[k] = TAdmission::Admitted;
                e.Copied = event.Copied;
                e.InPlaceReason = event.InPlaceReason;
                if (!e.Copied)
                    entries[k].CodeLength = 0;
                Run.Progress.Settled(settled, "passed " + e.Name);
                continue;
            case TGateEvent::Failed:
                Fail(e, event.FailedTest, event.Check, event.Message);
                break;
            // Not judged is kept apart from Failed: the entry is withdrawn but not marked, and
            // gateEnded later ends the run because of it.
            case TGateEvent::NotJudged:
                (event.Check == "validation" ? notValidated : notChecked).push_back(event.Position);
                break;
            }
            gated[k] = TAdmission::Withdrawn;
            if (event.Position != 0)
                ++settled;
            Run.Progress.Settled(settled, e.Name + (e.Failed ? " failed" : " not judged"));
        }
    };
    // Once the gate is done: an entry without a verdict can be neither ranked nor left out as
    // Failed; and a baseline that failed leaves no ratio.
    const auto gateEnded = [&] {
        // Entries without a validation verdict are reported first. Sorting puts the names in
        // ranking order, whatever the order of the events.
        if (!notValidated.empty()) {
            std::sort(notValidated.begin(), notValidated.end());
            RaiseNotJudged(ranking, notValidated,
                           "their validation workers were ended by a signal from outside, twice");
        }
        if (!notChecked.empty()) {
            std::sort(notChecked.begin(), notChecked.end());
            RaiseNotJudged(ranking, notChecked,
                           "their checking workers were ended by a signal from outside, twice");
        }
    };
    // Takes events until the gate is done, then raises for any entry left without a verdict. No
    // measuring goes on meanwhile, so this is for runs without spare CPUs and for runs about to
    // end.
    const auto drain = [&] {
        while (!gate.Done())
            absorb(gate.Take(true));
        gateEnded();
    };
    // Builds the exception and leaves the throw to the caller. It must be called only after the
    // baseline has been marked as failed, since it quotes the recorded reason.
    const auto baselineFailed = [&] {
        return std::runtime_error("the baseline " + ranking.Entries[0].Name + " failed (" +
                                  FailureOf(ranking.Entries[0]) + "): no ratio can be given");
    };
    Run.Progress.Start(others, estimate.Total());
    // After this, every entry has its gate result, so the loop below needs no admission callback.
    if (!beside)
        drain();
    // Nothing of the measuring, not even the baseline's calibration, runs before the baseline
    // has passed its gate.
    while (gated[0] == TAdmission::Waiting && !gate.Done())
        absorb(gate.Take(true));
    if (gate.Done())
        gateEnded();

    // 2. The measurement of the entries that passed; one that faults is Failed and the rest are
    // measured again without it, on the same seed.
    const std::uint64_t seed = Options.SeedGiven ? Options.Seed : std::random_device()();
    // Each new pass comes after marking at least one more measured entry as failed, so the loop
    // ends: in a result, in an exception, or with the baseline failed and the throw below.
    while (true) {
        if (ranking.Entries[0].Failed) {
            // Draining first lets an entry that was not judged end the run with its own message,
            // ahead of the baseline's failure.
            drain();
            throw baselineFailed();
        }
        TComparisonRequest request;
        // Ranking positions of the entries in the request. If position 2 of four has failed, this
        // is {0, 1, 3}, and the request's entry 2 is the ranking's position 3.
        std::vector<int> measured;
        for (int k = 0; k < count; ++k)
            if (!ranking.Entries[static_cast<std::size_t>(k)].Failed) {
                request.Entries.push_back(entries[static_cast<std::size_t>(k)]);
                measured.push_back(k);
            }
        // Holds because a failed baseline has already thrown above, so position 0 is the first one
        // pushed.
        request.Baseline = 0;
        request.BudgetSeconds = Options.BudgetSeconds;
        if (toPrecision) {
            request.PrecisionPercent = Options.PrecisionPercent;
            request.MaxSeconds = Options.MaxSeconds;
        }
        request.Workers = Options.Workers;
        request.Jobs = jobs;
        request.GroupSize = Options.GroupSize;
        request.Seed = seed;
        int look = 0;
        std::vector<bool> active(measured.size(), true);
        std::string shown;
        // Entries settled: those the gate failed, and those no longer taking rounds; a line
        // when that or the look changes.
        const auto showMeasuring = [&] {
            // Starts at 1 to skip the baseline. An inactive entry counts only if it was admitted:
            // a withdrawn one is already in settled, and a waiting one has not begun.
            int stopped = 0;
            for (std::size_t m = 1; m < measured.size(); ++m)
                stopped += !active[m] && gated[std::size_t(measured[m])] == TAdmission::Admitted;
            const std::string what = "measuring, look " + std::to_string(look) + " (at most " +
                                     std::to_string(MaxLooks) + ")";
            // Count and look together form the key: the callbacks may call this often, but a line
            // appears only when one of the two has changed.
            const std::string state = std::to_string(settled + stopped) + what;
            if (state != shown)
                Run.Progress.Settled(settled + stopped, what);
            shown = state;
        };
        if (beside)
            request.Admission = [&](const std::vector<bool>& Active, bool Wait) {
                // Stored before the events are taken in, because showMeasuring below counts the
                // stopped entries from it.
                active = Active;
                absorb(gate.Take(Wait));
                // The baseline can still fail here in its gate's later events, and every ratio
                // depends on it, so the exception is thrown out through RunComparison.
                if (ranking.Entries[0].Failed) {
                    drain();
                    throw baselineFailed();
                }
                if (gate.Done())
                    gateEnded();
                showMeasuring();
                // One state per entry of the request, in the request's order. Withdrawn entries
                // must stay in the list, or the states after them would shift to the wrong
                // entries.
                std::vector<TAdmission> states;
                for (int k : measured)
                    states.push_back(gated[static_cast<std::size_t>(k)]);
                return states;
            };
        request.Progress = [&](const TComparisonProgress& P) {
            if (toPrecision) {
                // In a run to a precision, the Worker field is read as the number of the look.
                look = P.Worker;
                showMeasuring();
            } else {
                Run.Progress.Settled(settled, "measuring, worker " + std::to_string(P.Worker) +
                                                  " of " + std::to_string(P.Workers) + " done");
            }
        };
        try {
            ranking.Comparison = RunComparison(request);
        } catch (const EComparisonNotJudged& Incomplete) {
            Run.Progress.Finish();
            // The exception counts among the measured entries, while RaiseNotJudged expects
            // ranking positions; numbers out of range are skipped.
            std::vector<int> notJudged;
            for (int m : Incomplete.Entries)
                if (m >= 0 && m < static_cast<int>(measured.size()))
                    notJudged.push_back(measured[static_cast<std::size_t>(m)]);
            std::string why = Incomplete.what();
            // The text lands in the middle of a sentence, hence the small first letter. The cast
            // to unsigned char is needed because std::tower is undefined for negative char values.
            if (!why.empty())
                why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
            RaiseNotJudged(ranking, notJudged, why);
        } catch (const EComparisonFailure& Failure) {
            Run.Progress.Finish();
            const std::string message = Failure.what();
            bool named = false;
            // A valid entry number decides; only without one is the entry looked up by the name at
            // the start of the message.
            if (Failure.Entry >= 0 && Failure.Entry < static_cast<int>(measured.size())) {
                TRankedEntry& e =
                    ranking.Entries[static_cast<std::size_t>(measured[std::size_t(Failure.Entry)])];
                // The entry already carries its name, so the prefix is cut: "abc: stopped" becomes
                // "stopped". The 2 stands for the colon and the space.
                Fail(e, 0, "measurement",
                     message.rfind(e.Name + ": ", 0) == 0 ? message.substr(e.Name.size() + 2)
                                                          : message);
                continue;
            }
            for (int k : measured) {
                TRankedEntry& e = ranking.Entries[static_cast<std::size_t>(k)];
                // The colon and space belong to the comparison: without them an entry "copy" would
                // also match a message that begins with "copy2: ".
                if (message.rfind(e.Name + ": ", 0) == 0) {
                    Fail(e, 0, "measurement", message.substr(e.Name.size() + 2));
                    named = true;
                    break;
                }
            }
            // A failure that names no entry cannot be cured by leaving one out. The bare throw
            // passes on the original exception with its type.
            if (!named)
                throw;
            continue;
        }
        Run.Progress.Finish();
        // The entries the gate failed while the others were measured leave the result.
        std::vector<int> kept;
        // One flag per measured entry, in the result's order, which is the order KeepEntries
        // expects.
        std::vector<bool> keep;
        for (int k : measured) {
            keep.push_back(!ranking.Entries[static_cast<std::size_t>(k)].Failed);
            if (keep.back())
                kept.push_back(k);
        }
        // The figures were computed with the dropped entries present, so they are computed again
        // from the turns that remain, with the same resample count and seed.
        if (kept.size() != measured.size()) {
            KeepEntries(ranking.Comparison, keep);
            EvaluateComparison(ranking.Comparison, request.Resamples, request.Seed);
        }
        // Links the ranking to the shortened result: with {0, 1, 3} kept, position 3 gets Measured
        // 2. It has to follow KeepEntries, whose renumbering it mirrors.
        for (std::size_t m = 0; m < kept.size(); ++m)
            ranking.Entries[static_cast<std::size_t>(kept[m])].Measured = static_cast<int>(m);
        break;
    }
    RankEntries(ranking);
    return ranking;
}

// The parser keeps references to Options, also inside the callbacks, so the object must outlive
// parsing. The help texts are built now from its current values; defaults must therefore be set
// before this call.
void AddComparisonOptions(CLI::App& Subcommand, TComparisonOptions& Options,
                          const TComparisonOptionTexts& Texts) {
    char budget[32];
    std::snprintf(budget, sizeof budget, "%g", Options.BudgetSeconds);
    Subcommand
        .add_option("--baseline", Options.Baseline,
                    std::string("The entry the others are compared with (") +
                        Texts.BaselineDefault + ")")
        ->option_text("NAME");
    Subcommand
        .add_option_function<double>(
            "--budget",
            [&Options](const double& Seconds) {
                // A callback instead of a plain binding, so that giving the budget is itself
                // recorded. Even --budget with the default value switches the run away from
                // --precision.
                Options.BudgetSeconds = Seconds;
                Options.BudgetGiven = true;
            },
            std::string("A fixed budget instead of --precision: seconds of turns per entry and "
                        "sub-benchmark, e.g. ") +
                budget + ": " + Texts.BudgetCovers +
                "; a larger budget narrows the intervals. Given, it overrides --precision and "
                "--max-time")
        ->option_text("SECONDS")
        ->check(DecimalNumber(0.01, 3600.0));
    char precision[32];
    std::snprintf(precision, sizeof precision, "%g", Options.PrecisionPercent);
    Subcommand
        .add_option("--precision", Options.PrecisionPercent,
                    std::string("Measure until each entry's Bench interval is within +-P % of its "
                                "ratio (its half-width, relative), or overlaps no other entry's "
                                "(default ") +
                        precision + Texts.PrecisionReason +
                        "). The rounds are taken in stages: stage s is s batches of --jobs fresh "
                        "workers, each taking " +
                        std::to_string(StageRounds) +
                        " rounds per sub-benchmark (or one whole deal of the entries left, when "
                        "longer); after "
                        "each stage the intervals are computed again, and from look " +
                        std::to_string(LeastLooks) +
                        " on an entry that meets the precision or whose rank is fixed takes no "
                        "more rounds (the baseline takes rounds while any entry does). Each of "
                        "the at most " +
                        std::to_string(MaxLooks) +
                        " looks judges at the 99.75 % level (5 % shared among the looks), so "
                        "the 95 % intervals reported are narrower than P. Ignored when --budget "
                        "is given")
        ->option_text("P")
        ->check(DecimalNumber(0.01, 100.0));
    Subcommand
        .add_option("--max-time", Options.MaxSeconds,
                    "The cap on measuring to --precision, in seconds (default " +
                        std::to_string(static_cast<int>(DefaultMaxSeconds)) +
                        "): the look after which it has passed, or the " +
                        std::to_string(MaxLooks) +
                        "th look, ends the run; an entry not settled then gets the verdict "
                        "\"unsettled\" and a warning naming the load. Ignored when --budget is "
                        "given")
        ->option_text("SECONDS")
        ->check(DecimalNumber(1.0, 86400.0));
    // The range starts at 1, which keeps 0 free to mean that the option was not given;
    // TakeJobsFromEnvironment tests for it.
    Subcommand
        .add_option("--jobs", Options.Jobs,
                    "Worker processes that measure side by side, each pinned to a CPU of its own "
                    "(default: MERIDIAN_JOBS, else " +
                        std::to_string(Options.DefaultJobs) +
                        "; never more than the CPUs). The gate (the checks before measuring" +
                        Texts.JobsTail +
                        ") runs beside them on the CPUs they leave, and an entry is measured as "
                        "soon as it has passed; with no CPU left, or with --budget, the gate "
                        "takes every CPU before the measuring starts")
        ->option_text("N")
        ->check(WholeNumber(1, MaxJobs));
    Subcommand
        .add_option("--workers", Options.Workers,
                    "Worker processes the turns are shared among, each placing the code and its "
                    "stack afresh (default " +
                        std::to_string(Options.Workers) +
                        "); fewer start sooner but sample fewer code placements and stack "
                        "offsets, so an interval can miss what placement does to a routine")
        ->option_text("N")
        ->check(WholeNumber(1, MaxWorkers));
    // The design both commands share is a few entries beside the baseline a round; 0 deals the
    // other design, every entry in every round, which the study in perf/compare measures against.
    Subcommand
        .add_option("--round-size", Options.GroupSize,
                    "Entries dealt beside the baseline in each round (default " +
                        std::to_string(Options.GroupSize) + "; 0: every entry in every round)")
        ->option_text("N")
        ->check(WholeNumber(0, MaxWorkers));
    Subcommand
        .add_option_function<std::uint32_t>(
            "--seed",
            [&Options](const std::uint32_t& Seed) {
                // SeedGiven is kept separately so that 0 is an ordinary seed and not a sign for a
                // random one.
                Options.Seed = Seed;
                Options.SeedGiven = true;
            },
            "The seed of every random choice: how the rounds are dealt and ordered, where each "
            "worker places the code and its stack, the bootstrap's resamples (default: a fresh "
            "one each run; the JSON context's seed says which). The same seed repeats those "
            "choices, not the machine's timing: the passes a repeat takes, the times themselves, "
            "which turns are disturbed and how many rounds the budget holds still differ, and so "
            "do the figures")
        ->option_text("N")
        ->check(WholeNumber(0, MaxSeed));
}

// A number from the command line wins over the environment, which is not even read then, so a bad
// value there does no harm to a run with --jobs.
void TakeJobsFromEnvironment(TComparisonOptions& Options) {
    if (Options.Jobs == 0)
        Options.Jobs = static_cast<int>(JobsFromEnvironmentOrUsageError());
}

// Moves the lines and rows of a finished ranking into the run's report. One failed entry makes the
// result false, but the report is complete either way.
bool ReportRanking(TRun& Run, const TRanking& Ranking,
                   const std::vector<benchjson::TBenchmarkRow>& Rows, TTextLines TextLines,
                   TTextLines CsvLines, const char* Command) {
    Run.Report.Array = benchjson::TRowArray::Benchmarks;
    // compare's and rank's rows keep their keys in alphabetical order.
    for (const benchjson::TBenchmarkRow& row : Rows)
        Run.Report.Records.push_back(benchjson::RowJson(row, benchjson::TKeyOrder::Alphabetical));
    Run.Report.TextLines = std::move(TextLines);
    Run.Report.Csv = std::move(CsvLines);
    Run.Report.Context = ComparisonContext(Ranking, Command);
    bool all = true;
    for (const TRankedEntry& e : Ranking.Entries)
        all &= !e.Failed;
    return all;
}

// Precision, maximum time and looks are set only for a run to a precision; the seed and the load
// are recorded for both kinds.
benchjson::TJsonContext ComparisonContext(const TRanking& Ranking, const char* Command) {
    benchjson::TJsonContext context;
    context.MeridianCommand = Command;
    context.FormatVersion = 1;
    // A run to a precision: what was asked and how many looks it took; null for a fixed budget.
    const TComparisonResult& result = Ranking.Comparison;
    benchjson::TJsonMeasuring measuring;
    measuring.Seed = Ranking.Comparison.Seed;
    if (result.PrecisionPercent > 0) {
        measuring.Precision = result.PrecisionPercent;
        measuring.MaxTime = result.MaxSeconds;
        measuring.Looks = static_cast<std::uint64_t>(result.Looks);
    }
    double load[3] = {0, 0, 0};
    // Read when the report is made, so after the measuring. getloadavg returns how many averages
    // it filled in, or -1 on failure; the clamp to 0 then leaves the list empty.
    const int got = ::getloadavg(load, 3);
    for (int i = 0; i < std::max(got, 0); ++i)
        measuring.LoadAverage.push_back(load[i]);
    context.Measuring = measuring;
    context.Validated = Ranking.Validated;
    context.Warnings = RankingWarnings(Ranking);
    return context;
}

} // namespace cli

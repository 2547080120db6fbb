/*
 * Takes two benchmark rankings, decides for each entry name whether it became slower or faster,
 * and words the outcome as text. GateRefusal belongs before CompareRankings, which matches entries
 * by name alone and does not check that machine and baseline agree. CompareRankings then builds
 * the TGateResult that AnySlower, SlowerEntriesText and GateText read. GateText relies on the Old
 * and New fields being filled as CompareRankings fills them for each verdict. The functions keep
 * no state between calls.
 */
#include "report/RegressionGate.h"

#include <cstdio>
#include <unordered_map>

namespace report {

namespace {

// An empty ranking is refused along with other commands, so a run that passes has at least one
// entry.
bool IsRanking(const TMachineResults& Run) {
    return (Run.Command == "rank" || Run.Command == "compare") && !Run.Ranked.empty();
}

// The baseline the run's ratios are relative to: every measured entry names it.
std::string BaselineOf(const TMachineResults& Run) {
    // The first entry that qualifies decides; later ones are not checked against it. When none
    // does, the result is "", and two such runs count as having the same baseline.
    for (const TRankedEntry& entry : Run.Ranked)
        if (!entry.Failed && !entry.Baseline.empty())
            return entry.Baseline;
    return "";
}

std::string MachineText(const TMachineResults& Run) {
    return (Run.HostName.empty() ? std::string("an unnamed host") : Run.HostName) + " (" +
           (Run.CpuTag.empty() ? std::string("no CPU tag") : Run.CpuTag) + ")";
}

std::string RatioText(const TRankedEntry& Entry) {
    char text[96];
    // snprintf cuts a text that is too long for the buffer instead of writing past it.
    std::snprintf(text, sizeof text, "%.3f [%.3f, %.3f]", Entry.Ratio, Entry.Low, Entry.High);
    return text;
}

std::string ChangeText(double Change) {
    char text[48];
    // Change is a fraction, so 0.12 becomes "+12.0 %"; the plus flag writes the sign of a rise as
    // well as of a fall.
    std::snprintf(text, sizeof text, "%+.1f %%", Change * 100);
    return text;
}

std::string PercentText(double Percent) {
    char text[48];
    // %g drops trailing zeros: 5.0 reads "5 %" and 2.5 reads "2.5 %".
    std::snprintf(text, sizeof text, "%g %%", Percent);
    return text;
}

const char* VerdictWord(TGateVerdict Verdict) {
    switch (Verdict) {
    case gvSlower:
        return "slower";
    case gvFaster:
        return "faster";
    case gvWithin:
        return "within";
    // Covers gvOnlyOld, gvOnlyNew and gvFailed; GateText writes the particular reason after this
    // word.
    default:
        return "not compared";
    }
}

// Why a Failed entry has no ratio: its message, else its failing test or check.
std::string FailureText(const TRankedEntry& Entry) {
    return Entry.Message.empty() ? Entry.FailingTest : Entry.Message;
}

} // namespace

// Entries that failed or stand in one run only do not count here.
bool TGateResult::AnySlower() const {
    for (const TGateEntry& entry : Entries)
        if (entry.Verdict == gvSlower)
            return true;
    return false;
}

std::string GateRefusal(const std::vector<TMachineResults>& Old,
                        const std::vector<TMachineResults>& New, const std::string& OldName,
                        const std::string& NewName) {
    const std::string old = "OLD (" + OldName + ")", now = "NEW (" + NewName + ")";
    // OLD is checked first, so when both are unusable the reason names OLD.
    for (const auto* runs : {&Old, &New}) {
        const std::string& which = runs == &Old ? old : now;
        if (runs->empty())
            return which + " holds no results";
        // The size test comes after the test for empty and before front(), which needs an element.
        if (runs->size() != 1 || !IsRanking(runs->front()))
            return which + " is no rank or compare JSON of meridian_cli";
    }
    // From here on both vectors hold exactly one run, so front() is the whole input.
    if (Old.front().HostName != New.front().HostName || Old.front().CpuTag != New.front().CpuTag)
        return old + " is of " + MachineText(Old.front()) + ", " + now + " of " +
               MachineText(New.front()) + ": ratios of two machines are not compared";
    const std::string oldBaseline = BaselineOf(Old.front()), newBaseline = BaselineOf(New.front());
    if (oldBaseline != newBaseline)
        return old + " is relative to the baseline " + oldBaseline + ", " + now + " to " +
               newBaseline + ": ratios to two baselines are not compared";
    return "";
}

TGateResult CompareRankings(const TMachineResults& Old, const TMachineResults& New,
                            double TolerancePercent) {
    // From percent to the fraction that Change is measured in: 5 becomes 0.05.
    const double tolerance = TolerancePercent / 100;
    // The maps point into the Ranked vectors of the arguments, which stay unchanged during the
    // call. emplace keeps the first entry of a repeated name, so a name that occurs twice in New
    // gives two result rows, both compared with Old's first.
    std::unordered_map<std::string, const TRankedEntry*> olds, news;
    for (const TRankedEntry& entry : Old.Ranked)
        olds.emplace(entry.Name, &entry);
    for (const TRankedEntry& entry : New.Ranked)
        news.emplace(entry.Name, &entry);

    TGateResult result;
    for (const TRankedEntry& now : New.Ranked) {
        TGateEntry gate;
        gate.Name = now.Name;
        gate.New = now;
        const auto old = olds.find(now.Name);
        if (old == olds.end()) {
            gate.Verdict = gvOnlyNew;
        } else {
            gate.Old = *old->second;
            const TRankedEntry& before = *old->second;
            // Tested before the division, so the ratio of a failed entry is never used. Old and
            // New are both set by now, which GateText needs for this verdict.
            if (before.Failed || now.Failed) {
                gate.Verdict = gvFailed;
            } else {
                gate.Change = now.Ratio / before.Ratio - 1;
                // Both comparisons are strict: bounds that touch, or a change of just the
                // tolerance, stay within. With 5 percent, 1.00 [0.99, 1.01] against 1.08 [1.06,
                // 1.10] is slower, since 1.06 > 1.01 and 0.08 > 0.05. The faster case divides the
                // other way round, so a fall from 1.00 to 0.95 counts as 1 / 0.95 - 1, about
                // 0.053, and passes the tolerance although Change is -0.05.
                if (now.Low > before.High && gate.Change > tolerance)
                    gate.Verdict = gvSlower;
                else if (now.High < before.Low && before.Ratio / now.Ratio - 1 > tolerance)
                    gate.Verdict = gvFaster;
                else
                    gate.Verdict = gvWithin;
            }
        }
        result.Entries.push_back(std::move(gate));
    }
    // The loop above walks New and so cannot meet entries that were dropped since Old; this pass
    // appends them.
    for (const TRankedEntry& before : Old.Ranked)
        if (news.find(before.Name) == news.end()) {
            TGateEntry gate;
            gate.Name = before.Name;
            gate.Verdict = gvOnlyOld;
            gate.Old = before;
            result.Entries.push_back(std::move(gate));
        }
    return result;
}

std::string SlowerEntriesText(const TGateResult& Result) {
    std::string text;
    for (const TGateEntry& entry : Result.Entries)
        if (entry.Verdict == gvSlower)
            text += (text.empty() ? "" : ", ") + entry.Name + " (" + ChangeText(entry.Change) + ")";
    return text;
}

std::string GateText(const TGateResult& Result, const std::string& OldName,
                     const std::string& NewName, double TolerancePercent) {
    const std::string tolerance = PercentText(TolerancePercent);
    std::string text = "Bench ratios of " + NewName + " against " + OldName +
                       ": slower or faster where the intervals do not overlap and the ratio "
                       "changed by more than " +
                       tolerance + "\n";
    for (const TGateEntry& entry : Result.Entries) {
        text += entry.Name + "\t" + VerdictWord(entry.Verdict) + "\t";
        switch (entry.Verdict) {
        case gvOnlyOld:
            text += "only in " + OldName;
            break;
        case gvOnlyNew:
            text += "only in " + NewName;
            break;
        case gvFailed: {
            // Dereferenced without a check: a gvFailed entry must carry both sides, as
            // CompareRankings gives it.
            const bool oldFailed = entry.Old->Failed, newFailed = entry.New->Failed;
            if (oldFailed)
                text += "Failed in " + OldName + ": " + FailureText(*entry.Old);
            if (oldFailed && newFailed)
                text += "; ";
            if (newFailed)
                text += "Failed in " + NewName + ": " + FailureText(*entry.New);
            break;
        }
        // Slower, faster and within, the verdicts for which both ratios and Change are set.
        default:
            text += RatioText(*entry.Old) + "\t" + RatioText(*entry.New) + "\t" +
                    ChangeText(entry.Change);
        }
        text += "\n";
    }
    const std::string slower = SlowerEntriesText(Result);
    text += slower.empty()
                ? "No entry slower than in " + OldName + " by more than " + tolerance
                : "Slower than in " + OldName + " by more than " + tolerance + ": " + slower;
    return text + "\n";
}

} // namespace report

// The regression gate of an author's CI: two rankings (rank or compare JSON) of one machine,
// an earlier run OLD and a later run NEW, compared entry by entry.
//
// An entry is slower when NEW's Bench interval lies wholly above OLD's (NEW's ratio_low above
// OLD's ratio_high) and NEW's ratio exceeds OLD's by more than the tolerance
// (NEW ratio / OLD ratio - 1 > P / 100); faster when the same holds the other way round (NEW's
// ratio_high below OLD's ratio_low and OLD ratio / NEW ratio - 1 > P / 100); within otherwise.
// Both conditions are needed: the intervals alone separate drifts of a fraction of a percent on a
// quiet machine, the percentage alone would take noise for a change.
#pragma once

#include "tables/ReportInput.h"

#include <optional>
#include <string>
#include <vector>

namespace report {

// The tolerance P in percent when none is given: above the run-to-run drift of the Bench ratio
// on a shared machine (2-3 points, docs/ranking.md) with room to spare.
constexpr double DefaultGateTolerance = 5.0;

enum TGateVerdict {
    gvSlower,  // beyond both intervals and the tolerance: the gate fails
    gvFaster,  // the same the other way round
    gvWithin,  // intervals that overlap, or a change within the tolerance
    gvOnlyOld, // not in NEW: not compared
    gvOnlyNew, // not in OLD: not compared
    gvFailed,  // Failed in either run: not compared
};

struct TGateEntry {
    std::string Name;
    TGateVerdict Verdict = gvWithin;
    std::optional<TRankedEntry> Old, New;
    double Change = 0; // NEW ratio / OLD ratio - 1, where both have a ratio
};

struct TGateResult {
    std::vector<TGateEntry> Entries; // in NEW's order, then those only in OLD in OLD's order
    bool AnySlower() const;
};

// Why OLD and NEW (the runs read from the files OldName and NewName) cannot be compared, or ""
// when they can: each must be one rank or compare run of meridian_cli, both of one machine
// (host name and CPU tag) and one baseline.
std::string GateRefusal(const std::vector<TMachineResults>& Old,
                        const std::vector<TMachineResults>& New, const std::string& OldName,
                        const std::string& NewName);

// Entry by entry, with the tolerance P in percent.
TGateResult CompareRankings(const TMachineResults& Old, const TMachineResults& New,
                            double TolerancePercent);

// The gate's report: a heading line, one tab-separated line per entry (name, verdict, OLD's
// ratio and interval, NEW's, the change in percent; or why it was not compared) and a closing
// line that names every slower entry.
std::string GateText(const TGateResult& Result, const std::string& OldName,
                     const std::string& NewName, double TolerancePercent);

// The slower entries with their changes ("StrCopy_X (+7.5 %), MyCopy (+12.0 %)"), "" for none.
std::string SlowerEntriesText(const TGateResult& Result);

} // namespace report

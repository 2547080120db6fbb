// Comparison results made from fixed turns, for the tests of evaluation and rendering.
#pragma once

#include "bench/Comparison.h"
#include "candidates/Catalogue.h"

#include <cstdint>
#include <vector>

inline TComparisonEntry Entry(const char* Name, TStrCopyFunction Routine) {
    return TComparisonEntry{Name, Routine, AlignmentDigit(Routine)};
}

// Entries "base" (the baseline) and "other", one worker, a 1 GHz counter and 10 passes a
// repeat; Rounds[r] holds the ticks of base and other in round r, the same in every
// sub-benchmark. Not yet evaluated.
inline TComparisonResult FixedTurns(const std::vector<std::vector<std::int64_t>>& Rounds) {
    TComparisonResult r;
    r.Entries = {Entry("base", &StrCopy), Entry("other", &StrCopy)};
    r.Baseline = 0;
    r.Workers = 1;
    r.Frequency = 1000000000;
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        r.PassesPerRepeat[sub - 1] = 10;
        r.CallsPerRepeat[sub - 1] = SubBenchmarkCalls(sub, 10);
        for (std::size_t round = 0; round < Rounds.size(); ++round)
            for (std::size_t e = 0; e < 2; ++e)
                r.Turns[sub - 1].push_back({0, int(round), int(e), int(e), Rounds[round][e]});
    }
    return r;
}

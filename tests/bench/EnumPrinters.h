// GoogleTest prints the comparison's and the report analysis's enums by name, so a failed
// expectation reads "faster" or "bcYellow" instead of the bytes of the value.
#pragma once

#include "bench/ComparisonStatistics.h"
#include "bench/pane/ResultBoxes.h"

#include <ostream>

inline void PrintTo(TVerdict Verdict, std::ostream* Out) {
    *Out << VerdictName(Verdict);
}

inline void PrintTo(TRatioEstimator Estimator, std::ostream* Out) {
    *Out << RatioEstimatorName(Estimator);
}

inline void PrintTo(TBoxColour Colour, std::ostream* Out) {
    static const char* const Names[] = {"bcNone", "bcGreen", "bcYellow", "bcRed"};
    if (Colour >= bcNone && Colour <= bcRed)
        *Out << Names[Colour];
    else
        *Out << "TBoxColour(" << static_cast<int>(Colour) << ")";
}

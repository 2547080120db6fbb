/*
 * Runs the three sub-benchmarks on the current candidate and turns a result into a tab-separated
 * report line. An exception from the contract check or a sub-benchmark becomes a result marked
 * Failed, so the caller tests that flag instead of catching.
 */
#include "BenchmarkMeasurement.h"

#include "SubBenchmarks.h"

#include <exception>

TBenchmarkResult MeasureCurrentCandidate() noexcept {
    try {
        // A candidate that breaks its register contract would corrupt the timed loops, which
        // call it directly; it fails here, untimed.
        CheckSubBenchmarkContract();
        // Separate statements fix the order of the measurements.
        const std::uint32_t Sub1 = SubBenchmark1();
        const std::uint32_t Sub2 = SubBenchmark2();
        const std::uint32_t Sub3 = SubBenchmark3();
        return {false, Sub1, Sub2, Sub3, Sub1 + Sub2 + Sub3};
    } catch (const std::exception& e) {
        return {true, 0, FailedScore, FailedScore, FailedScore, e.what()};
    } catch (...) {
        return {true, 0, FailedScore, FailedScore, FailedScore, "unknown exception"};
    }
}

std::string FormatBenchmarkLine(const std::string& Name, char AlignmentDigit,
                                const TBenchmarkResult& Result) {
    std::string line = Name;
    line += '\t';
    line += AlignmentDigit;
    line += '\t';
    if (Result.Failed) {
        // "Failed" takes the first score's column and three FailedScore values follow, so both
        // kinds of line have six columns. Scores 10, 20 and 30 would end in 60.
        line += "Failed";
        for (int k = 0; k < 3; ++k)
            line += '\t' + std::to_string(FailedScore);
        return line;
    }
    for (std::uint32_t score : {Result.Sub1, Result.Sub2, Result.Sub3}) {
        line += std::to_string(score);
        line += '\t';
    }
    line += std::to_string(Result.Bench);
    return line;
}

#include "bench/BenchmarkMeasurement.h"

#include "bench/SubBenchmarks.h"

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

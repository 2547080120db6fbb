// Runs the validation suite (or one of its tests) on catalogue entries, for timing and for
// instruction counts under callgrind:
//   suite_run [entry ...] [--test N] [--time-limit SECONDS]
// Prints one line per entry: index, name, verdict, wall seconds, seconds of processor time. Under
// callgrind the suite runs some fifty times slower, so give a larger time limit per guarded region
// (0: none).
#include "candidates/Catalogue.h"
#include "platform/FaultGuard.h"
#include "validation/ValidationSuite.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The processor time of this thread, the clock of the guard's time limit.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> entries;
    int test = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test") == 0 && i + 1 < argc)
            test = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--time-limit") == 0 && i + 1 < argc)
            SetGuardTimeLimit(static_cast<unsigned>(std::atoi(argv[++i])));
        else
            entries.push_back(std::atoi(argv[i]));
    }
    if (entries.empty())
        for (int i = 0; i < CatalogueCount; ++i)
            entries.push_back(i);
    for (int entry : entries) {
        SelectStrCopyFunction(entry);
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadSeconds();
        bool passed;
        try {
            passed = test >= 1 && test <= static_cast<int>(ValidationTests.size())
                         ? ValidationTests[test - 1]()
                         : ValidateComplete();
        } catch (...) {
            passed = false;
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%d\t%s\t%s\t%.3f\t%.3f\n", entry, CatalogueEntry(entry).Name,
                    passed ? "Passed" : "Failed", took.count(), ThreadSeconds() - cpuStart);
        std::fflush(stdout);
    }
    return 0;
}

/*
 * Prints catalogue names, the processor line and scores to stdout; Score turns any exception into
 * text, so one failing sub-benchmark still leaves the others their columns.
 */
#include "perf/crosscheck/CrosscheckScores.h"

#include "bench/SubBenchmarks.h"
#include "candidates/Catalogue.h"
#include "sysinfo/SystemInfoUnit.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string Score(std::uint32_t (*SubBenchmark)()) {
    try {
        return std::to_string(SubBenchmark());
    } catch (...) {
        return "Failed";
    }
}

} // namespace

void PrintBuiltInEntries() {
    for (const TCatalogueEntry& entry : Catalogue())
        std::printf("%d\t%s\n", entry.Index, entry.Name);
}

void PrintMachine() {
    std::printf("%s / %s\n", SystemInfoCPU().c_str(), SystemInfoCPUDetails().c_str());
}

void PrintScores(const std::vector<int>& Entries) {
    for (int entry : Entries) {
        // An index outside the catalogue gets no line, so output can be shorter than Entries.
        if (entry < 0 || entry >= CatalogueCount)
            continue;
        // The sub-benchmarks take no argument, so the routine must be selected before them.
        SelectStrCopyFunction(entry);
        const std::string Sub1 = Score(SubBenchmark1);
        const std::string Sub2 = Score(SubBenchmark2);
        const std::string Sub3 = Score(SubBenchmark3);
        std::printf("%d\t%s\t%s\t%s\t%s\n", entry, CatalogueEntry(entry).Name, Sub1.c_str(),
                    Sub2.c_str(), Sub3.c_str());
        // Flushed per entry so finished lines survive a later crash.
        std::fflush(stdout);
    }
}

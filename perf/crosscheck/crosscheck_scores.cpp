// The core's own scores of catalogue entries: SubBenchmark1, 2 and 3 as a benchmark run calls
// them, one line per entry.
//
//   crosscheck_scores [entry ...]       default: every built-in entry
//   crosscheck_scores --list            entry and name of every built-in entry, nothing measured
//   crosscheck_scores --machine         the processor as the benchmark file names it
//
// Prints entry, name, and the three scores (or "Failed" for a sub-benchmark that raised),
// separated by tabs.
#include "BenchmarkData.h"
#include "Catalogue.h"
#include "SubBenchmarks.h"
#include "SystemInfoUnit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Score(std::uint32_t (*SubBenchmark)()) {
    try {
        return std::to_string(SubBenchmark());
    } catch (...) {
        return "Failed";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (int i = 0; i < CatalogueCount; ++i)
            if (CatalogueEntry(i).Routine != nullptr)
                std::printf("%d\t%s\n", i, CatalogueEntry(i).Name);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--machine") == 0) {
        std::printf("%s / %s\n", SystemInfoCPU().c_str(), SystemInfoCPUDetails().c_str());
        return 0;
    }
    std::vector<int> entries;
    for (int i = 1; i < argc; ++i)
        entries.push_back(std::atoi(argv[i]));
    if (entries.empty())
        for (int i = 0; i < CatalogueCount; ++i)
            entries.push_back(i);
    CreateBenchmarkData();
    for (int entry : entries) {
        if (entry < 0 || entry >= CatalogueCount || CatalogueEntry(entry).Routine == nullptr)
            continue;
        SelectStrCopyFunction(entry);
        const std::string Sub1 = Score(SubBenchmark1);
        const std::string Sub2 = Score(SubBenchmark2);
        const std::string Sub3 = Score(SubBenchmark3);
        std::printf("%d\t%s\t%s\t%s\t%s\n", entry, CatalogueEntry(entry).Name, Sub1.c_str(),
                    Sub2.c_str(), Sub3.c_str());
        std::fflush(stdout);
    }
    ReleaseBenchmarkData();
    return 0;
}

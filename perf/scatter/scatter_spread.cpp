// One Spread Test of a catalogue entry, without the window: 21 measurements of the entry, each
// followed by the sort and the statistics of the report pane, so the spread printed is the text
// the "Spread [%]" box would show.
//
//   scatter_spread ENTRY [--pin] [--count N]
//
// --pin keeps the measuring thread on the processor it runs on for each measurement and gives
// it its affinity set back afterwards. Prints one tab-separated line: entry, name, "pinned" or
// "free", the spread text, smallest and largest Bench, the number of measurements that ended on
// another processor than they started on, then every Bench in measuring order.
#include "bench/BenchmarkData.h"
#include "bench/BenchmarkMeasurement.h"
#include "bench/pane/PaneAnalysis.h"
#include "candidates/Catalogue.h"
#include "perf/scatter/MeasurementAffinity.h"
#include "results/ReportLineShapes.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int SpreadTestRepeats = 21;

TBenchmarkResult Measure(bool Pin) {
    std::optional<TMeasurementAffinity> affinity;
    if (Pin) {
        affinity.emplace();
        if (!affinity->Pinned())
            std::fprintf(stderr, "scatter_spread: pinning refused, measuring unpinned\n");
    }
    return MeasureCurrentCandidate();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scatter_spread ENTRY [--pin] [--count N]\n");
        return 2;
    }
    const int entry = std::atoi(argv[1]);
    bool pin = false;
    int count = SpreadTestRepeats;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pin") == 0)
            pin = true;
        else if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc)
            count = std::atoi(argv[++i]);
    }
    if (entry < 0 || entry >= CatalogueCount) {
        std::fprintf(stderr, "scatter_spread: there is no catalogue entry %d\n", entry);
        return 2;
    }
    CreateBenchmarkData();
    SelectStrCopyFunction(entry);
    const TCatalogueEntry& e = CatalogueEntry(entry);

    TPaneLines pane;
    TResultBoxes boxes;
    std::vector<std::uint32_t> totals;
    int moves = 0;
    for (int i = 0; i < count; ++i) {
        const int before = sched_getcpu();
        const TBenchmarkResult result = Measure(pin);
        if (sched_getcpu() != before)
            ++moves;
        pane.Add(FormatBenchmarkLine(e.Name, AlignmentDigit(e.Routine), result));
        SortRichEdit(pane);
        BenchmarkStatistics(pane, boxes);
        totals.push_back(result.Bench);
    }
    std::printf("%d\t%s\t%s\t%s\t%s\t%s\t%d", entry, e.Name, pin ? "pinned" : "free",
                boxes.SpreadBenchPercentageEdit.c_str(), boxes.MinBenchEdit.c_str(),
                boxes.MaxBenchEdit.c_str(), moves);
    for (std::uint32_t total : totals)
        std::printf("\t%u", total);
    std::printf("\n");
    ReleaseBenchmarkData();
    return 0;
}

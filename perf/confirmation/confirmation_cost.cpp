// What the parent's checks cost, side by side with the path without them, in one process (the
// worker's side on a second mapping of the shared memory, as a worker has it):
//   confirmation_cost [entry] [--rounds N] [--runs N]
// Validation: the whole suite of the entry (default 0, StrCopy_RTL_IA32), and the confirmation
// of one entry (drawing the sample of the suite's cases, laying it out with fresh content, the
// calls, the parent's comparison) that follows it in a worker; the ratio is (suite +
// confirmation) / suite. Measuring: the three
// sub-benchmarks of the entry (--runs passes per repeat, default 75000) with every timed repeat
// checked and without, their Bench score and wall time. The two take turns, N rounds (default 8);
// printed per round, then the median and range of the ratios (checked / unchecked).
#include "bench/BenchmarkData.h"
#include "bench/CheckedRepeats.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/SubBenchmarks.h"
#include "candidates/Catalogue.h"
#include "candidates/ConfirmedCopies.h"
#include "candidates/StrCopyContract.h"
#include "validation/ConfirmationSamples.h"
#include "validation/ValidationSuite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point Since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

void Summary(const char* What, std::vector<double> Ratios) {
    std::sort(Ratios.begin(), Ratios.end());
    std::printf("%s: median ratio %.4f, range %.4f to %.4f over %zu rounds\n", What,
                Ratios[Ratios.size() / 2], Ratios.front(), Ratios.back(), Ratios.size());
}

} // namespace

int main(int argc, char** argv) {
    int entry = 0;
    int rounds = 8;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            SetNoOfRuns(static_cast<std::uint32_t>(std::atoi(argv[++i])));
        else
            entry = std::atoi(argv[i]);
    }
    if (entry < 0 || entry >= CatalogueCount || rounds < 1) {
        std::fprintf(stderr, "confirmation_cost [entry 0..%d] [--rounds N] [--runs N]\n",
                     CatalogueCount - 1);
        return 2;
    }
    StrCopyFunction = Catalogue()[static_cast<std::size_t>(entry)].Routine;
    std::printf("%s, %u passes per repeat\n", Catalogue()[static_cast<std::size_t>(entry)].Name,
                NoOfRuns());

    TConfirmationArea area;
    const auto map = [&] {
        if (::dup2(area.Descriptor(), ChildSharedMemoryFd) != ChildSharedMemoryFd ||
            !MapConfirmationArea()) {
            std::perror("the shared area");
            std::exit(3);
        }
    };
    TBenchmarkDataScope data;
    std::vector<double> suiteRatios, timeRatios, scoreRatios;
    std::printf("round\tsuite s\tconfirm ms\tratio\tmeasure s\tchecked s\tratio\tBench\tchecked "
                "Bench\n");
    for (int round = 1; round <= rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        const bool passed = ValidateComplete();
        const double suite = Seconds(start);

        map();
        start = std::chrono::steady_clock::now();
        area.Prepare(SuiteConfirmationSample(ConfirmationRandom()), ConfirmationRandom());
        MakeConfirmedCalls(StrCopyFunction);
        const bool confirmed = area.Confirm().empty();
        const double confirmation = Seconds(start);
        UnmapConfirmationArea();
        if (!passed || !confirmed) {
            std::fprintf(stderr, "the entry did not pass\n");
            return 1;
        }

        start = std::chrono::steady_clock::now();
        std::uint32_t bench = SubBenchmark1() + SubBenchmark2() + SubBenchmark3();
        const double plain = Seconds(start);

        PrepareRepeatChecks(area.RepeatSection(), ConfirmationRandom());
        map();
        start = std::chrono::steady_clock::now();
        std::uint32_t checkedBench = SubBenchmark1() + SubBenchmark2() + SubBenchmark3();
        const double checked = Seconds(start);
        UnmapConfirmationArea();
        if (const std::string reason = ConfirmRepeatChecks(area.RepeatSection(), 1);
            !reason.empty()) {
            std::fprintf(stderr, "the repeats were not confirmed: %s\n", reason.c_str());
            return 1;
        }
        suiteRatios.push_back((suite + confirmation) / suite);
        timeRatios.push_back(checked / plain);
        scoreRatios.push_back(static_cast<double>(checkedBench) / static_cast<double>(bench));
        std::printf("%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%u\t%u\n", round, suite,
                    confirmation * 1e3, suiteRatios.back(), plain, checked, timeRatios.back(),
                    bench, checkedBench);
    }
    // The checks' own work per repeat, outside the timed region: the parent's content put into
    // Source, Dest's digest recorded, the data put back; against the fastest repeat's time that
    // the scores give (score / scale seconds).
    PrepareRepeatChecks(area.RepeatSection(), ConfirmationRandom());
    map();
    const std::uint32_t scales[3] = {SUBBENCH1SCALE, SUBBENCH2SCALE, SUBBENCH3SCALE};
    const std::uint32_t scores[3] = {SubBenchmark1(), SubBenchmark2(), SubBenchmark3()};
    for (int sub = 1; sub <= 3; ++sub) {
        constexpr int Times = 1000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Times; ++i) {
            BeginCheckedRepeat(sub, 1 + static_cast<unsigned>(i) % NOOFREPEATS);
            EndCheckedRepeat(sub, 1 + static_cast<unsigned>(i) % NOOFREPEATS);
        }
        const double check = Seconds(start) / Times;
        const double repeat = static_cast<double>(scores[sub - 1]) / scales[sub - 1];
        std::printf(
            "Sub%d: the check of a repeat %.2f us, the fastest repeat %.2f ms: %.5f of it\n", sub,
            check * 1e6, repeat * 1e3, check / repeat);
    }
    UnmapConfirmationArea();
    // A comparison's turn: fresh content before it, Dest's digest after it.
    std::mt19937 content(1);
    for (int sub = 1; sub <= 3; ++sub) {
        constexpr int Times = 1000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Times; ++i) {
            FillTurnContent(sub, content);
            TurnContentKept(sub);
        }
        std::printf("Sub%d: the check of a comparison's turn %.2f us\n", sub,
                    Seconds(start) / Times * 1e6);
    }
    Summary("suite with confirmation / suite, wall time", suiteRatios);
    Summary("measurement with checked repeats / without, wall time", timeRatios);
    Summary("measurement with checked repeats / without, Bench", scoreRatios);
    return 0;
}

// What a confined worker's start costs against an unconfined one: this program started again
// (as every worker is, through /proc/self/exe) and waited for, in three ways taking turns, ROUNDS
// times STARTS starts each:
//   unconfined  no namespaces, no supervisor (a catalogue-only run's worker)
//   namespaces  user, network, IPC and PID namespaces and the supervisor, no mount namespace
//   confined    all of that and the mount namespace (what an own routine's worker gets)
//   worker_start [ROUNDS] [STARTS]
// Prints each round's mean start in milliseconds for each way and, over the rounds, the median
// and range of the ratios to the unconfined start.
#include "platform/ProcessHelper.h"
#include "platform/WorkerNamespaces.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// The mean milliseconds of Starts starts and waits.
double MeanStart(bool Namespaces, bool Mounts, int Starts) {
    SetWorkerMountNamespace(Mounts);
    TChildOptions options;
    options.CaptureErrors = false;
    options.Namespaces = Namespaces;
    const auto begin = TClock::now();
    for (int i = 0; i < Starts; ++i) {
        TChild child = StartChild(SelfChildCommand({"--exit"}), options);
        child.CloseRequests();
        if (!child.Wait(DeadlineIn(std::chrono::seconds(30))).ExitedWith(0)) {
            std::fprintf(stderr, "a worker did not end with exit code 0\n");
            std::exit(1);
        }
    }
    return std::chrono::duration<double, std::milli>(TClock::now() - begin).count() / Starts;
}

void Summary(const char* Name, std::vector<double> Ratios) {
    std::sort(Ratios.begin(), Ratios.end());
    const std::size_t n = Ratios.size();
    const double median = n % 2 ? Ratios[n / 2] : (Ratios[n / 2 - 1] + Ratios[n / 2]) / 2;
    std::printf("%-10s / unconfined: median %.2f, range %.2f .. %.2f over %zu rounds\n", Name,
                median, Ratios.front(), Ratios.back(), n);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--exit") == 0)
        return 0;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 8;
    const int starts = argc > 2 ? std::atoi(argv[2]) : 50;
    if (!WorkerNamespacesAvailable())
        return 1;
    std::printf("%-6s %11s %11s %11s   (ms per start, %d starts each)\n", "round", "unconfined",
                "namespaces", "confined", starts);
    std::vector<double> namespaces, confined;
    for (int round = 1; round <= rounds; ++round) {
        // The order turns with the round, so a drift of the machine favours none of them.
        double ms[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int way = (k + round) % 3;
            ms[way] = MeanStart(way > 0, way == 2, starts);
        }
        std::printf("%-6d %11.2f %11.2f %11.2f\n", round, ms[0], ms[1], ms[2]);
        namespaces.push_back(ms[1] / ms[0]);
        confined.push_back(ms[2] / ms[0]);
    }
    Summary("namespaces", namespaces);
    Summary("confined", confined);
    return 0;
}

/*
 * Swaps a recording counter in for the current one and derives each sub-benchmark's shortest
 * repeat from the readings kept. The counter is a pair of plain functions, so the recording lives
 * in one namespace-level object that every recorder shares. A frequency request opens a new list,
 * and the counter readings that follow fill it in start/end pairs.
 */
#include "bench/FastestRepeats.h"

#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "platform/PerformanceCounter.h"

#include <algorithm>
#include <stdexcept>

namespace {

struct TRecording {
    TPerformanceCounter Previous;
    std::int64_t Frequency = 0;
    std::vector<std::vector<std::int64_t>> Readings; // per sub-benchmark, in pairs
    bool Active = false;
};

TRecording Recording;

bool RecordFrequency(std::int64_t* Frequency) {
    if (!Recording.Previous.QueryFrequency(Frequency))
        return false;
    Recording.Frequency = *Frequency;
    Recording.Readings.emplace_back();
    Recording.Readings.back().reserve(2 * NOOFREPEATS + 2);
    return true;
}

bool RecordCounter(std::int64_t* Count) {
    if (!Recording.Previous.QueryCounter(Count))
        return false;
    auto& readings = Recording.Readings;
    // A full list drops further readings instead of growing, since a reallocation would fall
    // inside the timed region.
    if (!readings.empty() && readings.back().size() < readings.back().capacity())
        readings.back().push_back(*Count);
    return true;
}

} // namespace

TRepeatRecorder::TRepeatRecorder() {
    // A second recorder would save RecordCounter itself as Previous, which would then call itself
    // without end.
    if (Recording.Active)
        throw std::logic_error("one TRepeatRecorder at a time");
    Recording.Previous = CurrentPerformanceCounter();
    Recording.Active = true;
    Recording.Readings.clear();
    SetPerformanceCounter({RecordFrequency, RecordCounter});
}

TRepeatRecorder::~TRepeatRecorder() {
    SetPerformanceCounter(Recording.Previous);
    Recording.Active = false;
}

void TRepeatRecorder::Clear() {
    Recording.Readings.clear();
}

std::vector<std::int64_t> TRepeatRecorder::FastestTicks() const {
    std::vector<std::int64_t> fastest;
    for (const auto& readings : Recording.Readings) {
        if (readings.size() < 2)
            continue;
        // Readings 10, 25, 30, 42 are repeats of 15 and 12 ticks, giving 12; an unpaired last
        // reading is left out.
        std::int64_t best = readings[1] - readings[0];
        for (std::size_t i = 2; i + 1 < readings.size(); i += 2)
            best = std::min(best, readings[i + 1] - readings[i]);
        fastest.push_back(best);
    }
    return fastest;
}

std::int64_t TRepeatRecorder::Frequency() const {
    return Recording.Frequency;
}

std::uint64_t CallsPerRepeat(int SubBenchmark, std::uint32_t Runs) {
    if (SubBenchmark < 1 || SubBenchmark > 3)
        throw std::invalid_argument("no sub-benchmark " + std::to_string(SubBenchmark));
    return std::uint64_t{Runs} * SubBenchmarkDescriptor(SubBenchmark).CallsPerRun;
}

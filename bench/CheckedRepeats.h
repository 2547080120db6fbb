// Timed repeats on content the parent chose, their copies checked by the parent.
//
// A routine measured in a worker could copy only when it recognises a checker (the checked
// call's register keys, a return address) and return at once from the timed calls. So in a
// worker that shares memory with the parent (ConfirmedCopies.h), every timed repeat of the three
// sub-benchmarks runs on fresh non-zero content the parent wrote for it, of the lengths the
// repeat copies anyway: the same calls from the same call site, the same work for any routine
// that copies. After the repeat, outside the timed region, the worker records a digest of what
// Dest holds; the parent compares it with the digest of its own content before it believes the
// figures. Every repeat is checked, not a few: the score is the fastest repeat, and one repeat
// left unchecked would be enough to carry a forged figure. What is drawn at random per run is the
// content, so that no repeat can be recognised by what it copies.
#pragma once

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

// The parent's side, on TConfirmationArea::RepeatSection: new content for every repeat of every
// sub-benchmark, and nothing recorded yet.
void PrepareRepeatChecks(unsigned char* Section, std::mt19937& Random);
// After the worker's answer for Repetitions measurements (each of the three sub-benchmarks):
// "" when every repeat was recorded and copied the parent's content, else why not, a sentence
// after the routine's name ("answered before its checked timed repeats were made", "was timed
// without copying: Sub1, repetition 1, timed repeat 3: Dest does not hold the parent's
// content"). Repetitions beyond the first MaxCheckedRepetitions are not looked at.
std::string ConfirmRepeatChecks(const unsigned char* Section, unsigned Repetitions);
constexpr unsigned MaxCheckedRepetitions = 16;

// The parent's own clock around the repeats: while the worker runs, a thread of the parent
// looks at the repeat being timed every RepeatWatchInterval, so that for every repeat it knows a
// time the repeat took at least (between the first and the last look that found it running). A
// repeat the worker reports faster than that is refused: the reported figures come from the
// worker's memory, which the routine's code can write.
// Rarely enough that a worker sharing its CPU with the looking thread loses next to nothing
// (a wake-up every 5 ms), often enough to see a sub-benchmark's repeats (6 ms and more at the
// full 75000 passes) run.
constexpr std::chrono::milliseconds RepeatWatchInterval{5};

class TRepeatWatch {
public:
    // Looks by a thread of its own, or only when Look is called (Thread false).
    explicit TRepeatWatch(const unsigned char* Section, bool Thread = true);
    ~TRepeatWatch();
    TRepeatWatch(const TRepeatWatch&) = delete;
    TRepeatWatch& operator=(const TRepeatWatch&) = delete;
    // Ends the looking (before the results are read).
    void Stop();
    // One look.
    void Look();
    // The seconds repeat RepeatNo (1 ..) of SubBenchmark in repetition Repetition (from 0) took at
    // least by this clock; 0 when it was never seen running.
    double AtLeastSeconds(unsigned Repetition, int SubBenchmark, unsigned RepeatNo) const;

private:
    using TTime = std::chrono::steady_clock::time_point;
    const unsigned char* FSection;
    std::vector<TTime> FFirst, FLast;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// The margin a reported time is given against the parent's clock: the two clocks' rates
// (CLOCK_MONOTONIC_RAW in the worker, the steady clock here) and the moments of the looks.
constexpr double ParentClockTolerance = 0.02;
constexpr double ParentClockSlackSeconds = 0.002;

// "" when FastestRepeatSeconds, the fastest repeat the worker reports for SubBenchmark in
// Repetition (from 0), is no shorter than the shortest repeat the parent's clock saw (with the
// margin above), else why not, a sentence after the routine's name ("reported a timed repeat
// faster than the parent's clock allows: Sub1, repetition 1: 0.000 ms, while every repeat took
// at least 12.345 ms").
std::string BoundByTheParentsClock(const TRepeatWatch& Watch, unsigned Repetition, int SubBenchmark,
                                   double FastestRepeatSeconds);

// The worker's side: whether the parent prepared checks of timed repeats in the area this worker
// shares with it (WorkerRepeatSection).
bool RepeatChecksOn();
// Around timed repeat RepeatNo (1 ..) of SubBenchmark, inside its guarded region: Begin puts the
// parent's content into the sub-benchmark's Source strings (and the Dest strings back as the
// data has them), End records what Dest holds and puts the data back as it was built.
void BeginCheckedRepeat(int SubBenchmark, unsigned RepeatNo);
void EndCheckedRepeat(int SubBenchmark, unsigned RepeatNo);

// The turns of a comparison, in its forked workers: before each timed turn the sub-benchmark's
// Source strings get fresh non-zero content from Random (Dest as the data has it), the same
// work for every entry; TurnContentKept then says whether Dest holds what an honest turn leaves,
// and puts the data back as built. The worker compares itself here: its turns' figures go to the
// parent with its records.
void FillTurnContent(int SubBenchmark, std::mt19937& Random);
bool TurnContentKept(int SubBenchmark);

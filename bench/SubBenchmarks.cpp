#include "bench/SubBenchmarks.h"

#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarkFrame.h"
#include "candidates/CheckedStrCopy.h"
#include "candidates/StrCopyContract.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

std::uint32_t BenchmarkNoOfRuns = NOOFRUNS;

void NoPreparation() {}

} // namespace

std::uint32_t NoOfRuns() {
    return BenchmarkNoOfRuns;
}

void SetNoOfRuns(std::uint32_t Runs) {
    BenchmarkNoOfRuns = Runs;
}

std::uint32_t SubBenchmarkScore(std::uint32_t Scale, std::int64_t Ticks, std::int64_t Frequency) {
    // The x87 keeps intermediates in extended precision; the volatile store is what makes the
    // seconds a double.
    volatile double RunTimeSec =
        static_cast<long double>(Ticks) / static_cast<long double>(Frequency);
    // The product is rounded to a double once. 2500 x 0.025 s (0.025 as a double lies a hair
    // above it) then is exactly 62.5 and goes to the even neighbour 62; kept in extended
    // precision it would be a hair above 62.5 and become 63.
    const double product = std::fma(static_cast<double>(Scale), RunTimeSec, 0.0);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::llrint(product)));
}

namespace {

// The timed bodies are functions of their own so that the register allocator works on the
// loops alone and keeps their counters and pointers in the registers a candidate preserves
// (EBX, ESI, EDI, EBP) rather than on the stack.

// Every string once, in ascending length, there and back.
template <class TCopy>
void OnePassThereAndBack(const TBenchmarkStrings& SourceStrings,
                         const TBenchmarkStrings& DestinationStrings, std::uint32_t Count,
                         TCopy Copy) {
    for (std::uint32_t I1 = 0; I1 < Count; ++I1) {
        char* Source = SourceStrings.Items[I1];
        char* Dest = DestinationStrings.Items[I1];
        Copy(Dest, Source);
        Copy(Source, Dest);
    }
}

// Pass after pass over all strings. The buffer pointers are read from the arrays for every
// string of every pass: the calls go through the global StrCopyFunction, so the compiler has to
// assume that they may change the arrays and cannot hoist the loads.
[[gnu::noinline]] void ThereAndBack(const TBenchmarkStrings& SourceStrings,
                                    const TBenchmarkStrings& DestinationStrings,
                                    std::uint32_t Count, std::uint32_t Runs) {
    for (; Runs != 0; --Runs)
        OnePassThereAndBack(SourceStrings, DestinationStrings, Count,
                            [](char* Dest, const char* Source) { StrCopyFunction(Dest, Source); });
}

[[gnu::noinline]] void CopyRepeatedly(char* Dest, const char* Source, std::uint32_t Runs) {
    for (; Runs != 0; --Runs)
        StrCopyFunction(Dest, Source);
}

// The k-th string (from 0) starts at offset k of both buffers and ends with its terminator at
// index 49 - k: lengths 49, 47, ..., 11 at 20 alignments. Each step overwrites the terminator it
// placed, so the next, shorter string ends at its own terminator and nowhere earlier.
template <class TCopy> void EveryAlignment(TCopy Copy) {
    char* Dest = DestinationArraySubBench3;
    char* Source = SourceArraySubBench3;
    std::uint32_t I1 = MAXSTRLENSUBBENCH3 - 1;
    while (I1 > MINSTRLENSUBBENCH3) {
        Dest[I1] = 0;
        Source[I1] = 0;
        Copy(Dest, Source);
        Dest[I1] = 66;
        Source[I1] = 65;
        Dest[0] = 67;
        Source[0] = 68;
        ++Dest;
        ++Source;
        I1 -= 2;
    }
}

void AllAlignments(std::uint32_t Runs) {
    EveryAlignment([Runs](char* Dest, const char* Source) { CopyRepeatedly(Dest, Source, Runs); });
}

// Rewrites both buffers completely, so an interrupted repeat leaves nothing behind: no zero in
// either buffer, the source counting up from 1.
void PrepareAllAlignments() {
    for (std::uint32_t I3 = 0; I3 < MAXSTRLENSUBBENCH3; ++I3) {
        DestinationArraySubBench3[I3] = 88;
        SourceArraySubBench3[I3] = static_cast<char>(I3 + 1);
    }
}

void ShortStrings(std::uint32_t Runs) {
    ThereAndBack(SourceStringArraySubBench1, DestinationStringArraySubBench1, CROSSOVERLENGTH,
                 Runs);
}

void MediumStrings(std::uint32_t Runs) {
    ThereAndBack(SourceStringArraySubBench2, DestinationStringArraySubBench2,
                 MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH, Runs);
}

// Without the data the sub-benchmarks would read through null pointers, and that would look
// like a fault of the candidate.
void RequireBenchmarkData() {
    if (SourceStringArraySubBench1.Items == nullptr ||
        DestinationStringArraySubBench1.Items == nullptr ||
        SourceStringArraySubBench2.Items == nullptr ||
        DestinationStringArraySubBench2.Items == nullptr || SourceArraySubBench3 == nullptr ||
        DestinationArraySubBench3 == nullptr)
        throw EBenchmarkFailure("Benchmark data not created");
}

} // namespace

std::uint32_t SubBenchmark1() {
    RequireBenchmarkData();
    return RunSubBenchmark(1, SUBBENCH1SCALE, NoPreparation, ShortStrings);
}

std::uint32_t SubBenchmark2() {
    RequireBenchmarkData();
    return RunSubBenchmark(2, SUBBENCH2SCALE, NoPreparation, MediumStrings);
}

std::uint32_t SubBenchmark3() {
    RequireBenchmarkData();
    return RunSubBenchmark(3, SUBBENCH3SCALE, PrepareAllAlignments, AllAlignments);
}

void CheckSubBenchmarkContract() {
    RequireBenchmarkData();
    GuardProcessorFaults([] {
        OnePassThereAndBack(SourceStringArraySubBench1, DestinationStringArraySubBench1,
                            CROSSOVERLENGTH, CheckedStrCopy);
        OnePassThereAndBack(SourceStringArraySubBench2, DestinationStringArraySubBench2,
                            MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH, CheckedStrCopy);
        PrepareAllAlignments();
        EveryAlignment(CheckedStrCopy);
    });
}

void CheckSubBenchmarkCopies() {
    RequireBenchmarkData();
    int sub = 1;
    const auto checked = [&sub](char* Dest, const char* Source) {
        const std::size_t length = std::strlen(Source);
        char* const result = CheckedStrCopy(Dest, Source);
        const std::string where = "Sub" + std::to_string(sub) + ", a string of " +
                                  std::to_string(length) + " characters: ";
        if (result != Dest)
            throw ECopyCheckFailure(where + "returned another pointer than Dest");
        for (std::size_t i = 0; i <= length; ++i)
            if (Dest[i] != Source[i])
                throw ECopyCheckFailure(where + "byte " + std::to_string(i) +
                                        " of Dest differs from Source");
    };
    GuardProcessorFaults([&] {
        OnePassThereAndBack(SourceStringArraySubBench1, DestinationStringArraySubBench1,
                            CROSSOVERLENGTH, checked);
        sub = 2;
        OnePassThereAndBack(SourceStringArraySubBench2, DestinationStringArraySubBench2,
                            MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH, checked);
        sub = 3;
        PrepareAllAlignments();
        EveryAlignment(checked);
    });
}

void PrepareSubBenchmarkRepeat(int SubBenchmark) {
    RequireBenchmarkData();
    if (SubBenchmark == 3)
        PrepareAllAlignments();
}

void RunSubBenchmarkBody(int SubBenchmark, std::uint32_t Runs) {
    RequireBenchmarkData();
    switch (SubBenchmark) {
    case 1:
        ShortStrings(Runs);
        break;
    case 2:
        MediumStrings(Runs);
        break;
    default:
        AllAlignments(Runs);
        break;
    }
}

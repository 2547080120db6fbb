/*
 * Replaces the performance counter with a scripted one and supplies the candidates and fixture
 * that the benchmark tests share. Install hands both query functions to SetPerformanceCounter;
 * they work on static state, so a script stays in force until the fixture puts the platform
 * counter back. RecordingStrCopy logs to RecordedCalls, which SetUp and TearDown both clear.
 */
#include "tests/bench/BenchTestSupport.h"

#include <sys/mman.h>

void TScriptedCounter::Install(std::int64_t NewFrequency, std::vector<std::int64_t> NewDurations) {
    Frequency = NewFrequency;
    Durations = std::move(NewDurations);
    FrequencyFails = false;
    FailingRead = -1;
    Reads = 0;
    FrequencyReads = 0;
    Now = 1000;
    SetPerformanceCounter({&QueryFrequency, &QueryCounter});
}

bool TScriptedCounter::QueryFrequency(std::int64_t* Value) {
    ++FrequencyReads;
    if (FrequencyFails)
        return false;
    *Value = Frequency;
    return true;
}

bool TScriptedCounter::QueryCounter(std::int64_t* Value) {
    const int read = Reads++;
    if (read == FailingRead)
        return false;
    // Durations must not be empty, since its size is the divisor. With durations {5, 7} the reads
    // give 1000, 1005, 1005, 1012, and read 5 starts over with 5.
    if (read % 2 == 1) // as the counter's own arithmetic, wrapping at the top of the range
        Now = static_cast<std::int64_t>(static_cast<std::uint64_t>(Now) +
                                        Durations[(read / 2) % Durations.size()]);
    *Value = Now;
    return true;
}

std::vector<TCall> RecordedCalls;
bool RecordBuffers = false;

STRCOPY_ROUTINE RecordingStrCopy(char* Dest, const char* Source) {
    TCall call{Dest, Source, Source, {}, {}};
    if (RecordBuffers) {
        // Taken before the copy loop below, so the snapshots show both buffers as they were at
        // entry. They need existing benchmark data.
        call.DestBuffer.assign(DestinationArraySubBench3, MAXSTRLENSUBBENCH3);
        call.SourceBuffer.assign(SourceArraySubBench3, MAXSTRLENSUBBENCH3);
    }
    RecordedCalls.push_back(std::move(call));
    char* d = Dest;
    while ((*d++ = *Source++) != 0) {
    }
    return Dest;
}

namespace {

const volatile char* InaccessiblePage() {
    // Mapped once and kept for the whole process; PROT_NONE makes a read fault.
    static void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<const volatile char*>(page);
}

} // namespace

STRCOPY_ROUTINE FaultingStrCopy(char* Dest, const char*) {
    Dest[0] = InaccessiblePage()[0];
    return Dest;
}

STRCOPY_ROUTINE FaultingInSubBenchmark3StrCopy(char* Dest, const char* Source) {
    if (Source[0] != 'A')
        return FaultingStrCopy(Dest, Source);
    return StrCopy(Dest, Source);
}

void TBenchTest::SetUp() {
    CreateBenchmarkData();
    SetNoOfRuns(2);
    StrCopyFunction = &StrCopy;
    RestorePlatformPerformanceCounter();
    RecordedCalls.clear();
    RecordBuffers = false;
}

void TBenchTest::TearDown() {
    ReleaseBenchmarkData();
    SetNoOfRuns(NOOFRUNS);
    StrCopyFunction = &StrCopy;
    RestorePlatformPerformanceCounter();
    RecordedCalls.clear();
}

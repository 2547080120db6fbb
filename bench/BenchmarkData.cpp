/*
 * Builds and frees the six heap-backed globals that the sub-benchmarks copy between.
 * CreateBenchmarkData empties them, then fills them in turn through Build and BuildBuffer;
 * ReleaseBenchmarkData returns each to null, so both can be called repeatedly. Nothing here locks,
 * so neither may overlap with code still using the strings.
 */
#include "bench/BenchmarkData.h"

// Constant initialisation leaves these empty before any static constructor runs, so such a
// constructor may already build the data.
constinit TBenchmarkStrings SourceStringArraySubBench1;
constinit TBenchmarkStrings DestinationStringArraySubBench1;
constinit TBenchmarkStrings SourceStringArraySubBench2;
constinit TBenchmarkStrings DestinationStringArraySubBench2;
constinit char* SourceArraySubBench3 = nullptr;
constinit char* DestinationArraySubBench3 = nullptr;

namespace {

void Release(TBenchmarkStrings& Strings) noexcept {
    if (Strings.Items != nullptr) {
        // Goes by Count, not the planned size: slots from Count on are uninitialised after an
        // interrupted Build.
        for (std::uint32_t i = 0; i < Strings.Count; ++i)
            delete[] Strings.Items[i];
        delete[] Strings.Items;
    }
    Strings.Items = nullptr;
    Strings.Count = 0;
}

void Release(char*& Buffer) noexcept {
    delete[] Buffer;
    Buffer = nullptr;
}

// Element k holds FirstLength + k copies of Fill. Until every string exists the count stays at
// the number built so far, so a failed allocation leaves nothing that Release cannot free.
void Build(TBenchmarkStrings& Strings, std::uint32_t Count, std::uint32_t FirstLength, char Fill) {
    // Strings must be empty on entry, because Items is overwritten without being freed.
    Strings.Items = new char*[Count];
    for (std::uint32_t k = 0; k < Count; ++k) {
        const std::uint32_t length = FirstLength + k;
        char* text = new char[length + 1];
        for (std::uint32_t i = 0; i < length; ++i)
            text[i] = Fill;
        text[length] = 0;
        Strings.Items[k] = text;
        Strings.Count = k + 1;
    }
}

char* BuildBuffer(char Fill) {
    char* buffer = new char[MAXSTRLENSUBBENCH3];
    for (std::uint32_t i = 0; i < MAXSTRLENSUBBENCH3 - 1; ++i)
        buffer[i] = Fill;
    buffer[MAXSTRLENSUBBENCH3 - 1] = 0;
    return buffer;
}

} // namespace

void CreateBenchmarkData() {
    ReleaseBenchmarkData();
    try {
        Build(SourceStringArraySubBench1, CROSSOVERLENGTH, 1, 'A');
        Build(DestinationStringArraySubBench1, CROSSOVERLENGTH, 1, 'B');
        // Continues where the first pair ends: 100 - 30 = 70 strings, the first of 31 characters
        // and the last, k = 69, of 100.
        Build(SourceStringArraySubBench2, MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH, CROSSOVERLENGTH + 1,
              'A');
        Build(DestinationStringArraySubBench2, MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH,
              CROSSOVERLENGTH + 1, 'B');
        SourceArraySubBench3 = BuildBuffer('X');
        DestinationArraySubBench3 = BuildBuffer('Y');
    } catch (...) {
        // Frees whatever was built before the failure, so the exception leaves all six globals
        // empty.
        ReleaseBenchmarkData();
        throw;
    }
}

void ReleaseBenchmarkData() noexcept {
    Release(SourceStringArraySubBench1);
    Release(DestinationStringArraySubBench1);
    Release(SourceStringArraySubBench2);
    Release(DestinationStringArraySubBench2);
    Release(SourceArraySubBench3);
    Release(DestinationArraySubBench3);
}

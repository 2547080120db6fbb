// The fixed test strings of the three sub-benchmarks.
//
// Built once at start-up by CreateBenchmarkData and released at program end by
// ReleaseBenchmarkData. Every string is its own writable, zero-terminated heap buffer of exactly
// its length plus the terminator: the sub-benchmarks copy into source and destination alike, and
// the guarded build's memory manager then catches a candidate that writes behind one.
#pragma once

#include <cstdint>

constexpr std::uint32_t CROSSOVERLENGTH = 30;
constexpr std::uint32_t NOOFRUNS = 75000;
constexpr std::uint32_t NOOFREPEATS = 12;
constexpr std::uint32_t SUBBENCH1SCALE = 2500;
constexpr std::uint32_t SUBBENCH2SCALE = 530;
constexpr std::uint32_t SUBBENCH3SCALE = 6000;
constexpr std::uint32_t MAXSTRLENSUBBENCH2 = 100;
constexpr std::uint32_t MAXSTRLENSUBBENCH3 = 50;
constexpr std::uint32_t MINSTRLENSUBBENCH3 = 10;

// An array of separately allocated strings. It has no destructor of its own, so
// ReleaseBenchmarkData may run from an atexit handler or a static destructor in any order
// relative to the other statics.
struct TBenchmarkStrings {
    char** Items = nullptr;
    std::uint32_t Count = 0;
    char* operator[](std::uint32_t Index) const { return Items[Index]; }
};

extern TBenchmarkStrings SourceStringArraySubBench1;      // 30 strings of 1 .. 30 "A"s
extern TBenchmarkStrings DestinationStringArraySubBench1; // 30 strings of 1 .. 30 "B"s
extern TBenchmarkStrings SourceStringArraySubBench2;      // 70 strings of 31 .. 100 "A"s
extern TBenchmarkStrings DestinationStringArraySubBench2; // 70 strings of 31 .. 100 "B"s
extern char* SourceArraySubBench3;      // MAXSTRLENSUBBENCH3 characters: 49 "X", then 0
extern char* DestinationArraySubBench3; // MAXSTRLENSUBBENCH3 characters: 49 "Y", then 0

// Builds all six globals; data built earlier is released first.
void CreateBenchmarkData();

// Frees all six globals and leaves them empty. Safe to call more than once and during program
// end; it never throws.
void ReleaseBenchmarkData() noexcept;

// Creates the benchmark data for as long as it lives (a run of measurements), releasing it at
// the end of the scope, also when the run raises.
struct TBenchmarkDataScope {
    TBenchmarkDataScope() { CreateBenchmarkData(); }
    ~TBenchmarkDataScope() { ReleaseBenchmarkData(); }
    TBenchmarkDataScope(const TBenchmarkDataScope&) = delete;
    TBenchmarkDataScope& operator=(const TBenchmarkDataScope&) = delete;
};

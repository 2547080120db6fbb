/*
 * Checks the data that CreateBenchmarkData builds and ReleaseBenchmarkData frees: contents,
 * lengths, separate storage, repeated release and rebuilding. One table drives the checks of the
 * string arrays, while the two sub-benchmark 3 buffers are handled by name. The fixture creates
 * the data before a test and releases it afterwards, so a test is free to alter or release it.
 */
#include "tests/bench/BenchTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

struct TStringArrayCase {
    const char* Name;
    // Points at the global itself, so Count and Items are read while a test runs, after SetUp has
    // filled them.
    const TBenchmarkStrings* Strings;
    std::uint32_t Count;
    // Element k holds FirstLength + k letters: 1 to 30 in the first pair, 31 to 100 in the second.
    std::uint32_t FirstLength;
    char Fill;
};

const TStringArrayCase StringArrays[] = {
    {"SourceStringArraySubBench1", &SourceStringArraySubBench1, 30, 1, 'A'},
    {"DestinationStringArraySubBench1", &DestinationStringArraySubBench1, 30, 1, 'B'},
    {"SourceStringArraySubBench2", &SourceStringArraySubBench2, 70, 31, 'A'},
    {"DestinationStringArraySubBench2", &DestinationStringArraySubBench2, 70, 31, 'B'},
};

using BenchmarkData = TBenchTest;

TEST_F(BenchmarkData, StringArraysHoldTheirLengthsAndLetters) {
    for (const TStringArrayCase& c : StringArrays) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(c.Strings->Count, c.Count);
        for (std::uint32_t k = 0; k < c.Count; ++k)
            EXPECT_EQ(std::string((*c.Strings)[k]), std::string(c.FirstLength + k, c.Fill))
                << "element " << k;
    }
}

TEST_F(BenchmarkData, SubBenchmark3BuffersEndInOneZero) {
    // The explicit zero and the pointer-plus-length strings below bring the terminator into the
    // comparison.
    const std::string expectedSource = std::string(49, 'X') + '\0';
    const std::string expectedDest = std::string(49, 'Y') + '\0';
    EXPECT_EQ(std::string(SourceArraySubBench3, MAXSTRLENSUBBENCH3), expectedSource);
    EXPECT_EQ(std::string(DestinationArraySubBench3, MAXSTRLENSUBBENCH3), expectedDest);
}

// The sub-benchmarks write through every pointer, so no two buffers may overlap.
TEST_F(BenchmarkData, NoTwoBuffersShareStorage) {
    std::vector<std::pair<const char*, const char*>> ranges; // [first, last] byte
    // The last byte is the terminator: element 2 of the first array has three letters, so it ends
    // at offset 3.
    for (const TStringArrayCase& c : StringArrays)
        for (std::uint32_t k = 0; k < c.Count; ++k)
            ranges.push_back({(*c.Strings)[k], (*c.Strings)[k] + c.FirstLength + k});
    ranges.push_back({SourceArraySubBench3, SourceArraySubBench3 + MAXSTRLENSUBBENCH3 - 1});
    ranges.push_back(
        {DestinationArraySubBench3, DestinationArraySubBench3 + MAXSTRLENSUBBENCH3 - 1});
    // Once sorted by first byte, comparing neighbours is enough: if each range ends before the
    // next begins, no two can overlap.
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i)
        EXPECT_LT(ranges[i - 1].second, ranges[i].first) << "buffers " << i - 1 << " and " << i;
}

TEST_F(BenchmarkData, ReleaseEmptiesAllSixAndMayRepeat) {
    ReleaseBenchmarkData();
    ReleaseBenchmarkData();
    for (const TStringArrayCase& c : StringArrays) {
        EXPECT_EQ(c.Strings->Count, 0u) << c.Name;
        EXPECT_EQ(c.Strings->Items, nullptr) << c.Name;
    }
    EXPECT_EQ(SourceArraySubBench3, nullptr);
    EXPECT_EQ(DestinationArraySubBench3, nullptr);
    CreateBenchmarkData();
    EXPECT_EQ(std::string(DestinationStringArraySubBench2[69]), std::string(100, 'B'));
}

// A rebuild starts from the fixed content again, whatever the sub-benchmarks left behind.
TEST_F(BenchmarkData, CreateAgainRestoresTheContent) {
    std::memset(SourceArraySubBench3, 1, MAXSTRLENSUBBENCH3);
    DestinationStringArraySubBench1[4][0] = 'A';
    CreateBenchmarkData();
    EXPECT_EQ(std::string(DestinationStringArraySubBench1[4]), "BBBBB");
    EXPECT_EQ(SourceArraySubBench3[0], 'X');
}

// Program end releases the data from an atexit handler; a static destructor that does the same
// afterwards must not free anything twice.
struct TReleaseAtDestruction {
    ~TReleaseAtDestruction() { ReleaseBenchmarkData(); }
};

// EXPECT_EXIT runs the block in a child process. The static object is constructed before the
// handler is registered, so exit calls the handler first and the destructor second.
TEST(BenchmarkDataAtExit, ReleaseFromAtexitAndStaticDestructor) {
    EXPECT_EXIT(
        {
            static TReleaseAtDestruction releaseLast;
            CreateBenchmarkData();
            std::atexit([] { ReleaseBenchmarkData(); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

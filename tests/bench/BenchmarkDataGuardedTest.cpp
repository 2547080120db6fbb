// What only the guarded build's memory manager adds to the benchmark data (this file is linked
// into the guarded test program alone).
#include "tests/bench/BenchTestSupport.h"

#include "validation/MemoryManager.h"

namespace {

using BenchmarkData = TBenchTest;

// The guarded build keeps a checked footer behind each block: every string is exactly its
// length plus the terminator, so the terminator is the last byte before the footer.
TEST_F(BenchmarkData, GuardedBuildCatchesAWriteBehindAString) {
    ASSERT_TRUE(MemoryManagerChecksBlocks());
    static int reports = 0;
    reports = 0;
    SetMemoryReportHook([](const char*) { ++reports; });
    ReleaseBenchmarkData();
    EXPECT_EQ(reports, 0);
    CreateBenchmarkData();
    SourceStringArraySubBench1[2][4] = 'A'; // one byte behind "AAA" and its terminator
    ReleaseBenchmarkData();
    SetMemoryReportHook(nullptr);
    EXPECT_EQ(reports, 1);
}

} // namespace

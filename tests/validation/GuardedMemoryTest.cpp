// The guarded build's memory manager: a write of even one byte behind a block is reported when
// the block is released, and the release then fails.
#include "candidates/StrCopyContract.h"
#include "tests/support/FaultyRoutines.h"
#include "validation/MemoryManager.h"
#include "validation/StrUtils.h"
#include "validation/ValidationSuite.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The tests release intact or overrun heap blocks and check both the exception and the report
// texts that Record, installed as the manager's hook, gathers in Reports. The fixture empties
// Reports before each test and afterwards removes the hook and restores StrCopyFunction, so no
// state carries over.
std::vector<std::string> Reports;
void Record(const char* report) {
    Reports.emplace_back(report);
}

class GuardedMemory : public ::testing::Test {
protected:
    void SetUp() override {
        Reports.clear();
        SetMemoryReportHook(Record);
    }
    void TearDown() override {
        SetMemoryReportHook(nullptr);
        StrCopyFunction = &StrCopy;
    }
};

TEST_F(GuardedMemory, IsTheGuardedManager) {
    EXPECT_TRUE(MemoryManagerChecksBlocks());
}

TEST_F(GuardedMemory, IntactBlocksReleaseQuietly) {
    // Size 0 skips the fill loop, yet its pointer must still be released without an exception.
    for (std::size_t size : {0u, 1u, 7u, 8u, 4096u}) {
        char* p = static_cast<char*>(MeridianGetMem(size));
        for (std::size_t i = 0; i < size; ++i)
            p[i] = 'x';
        EXPECT_NO_THROW(MeridianFreeMem(p));
    }
    auto* v = new std::vector<int>(100, 1);
    delete v;
    EXPECT_TRUE(Reports.empty());
}

TEST_F(GuardedMemory, OneByteBehindTheBlockIsReportedAndTheReleaseFails) {
    for (std::size_t size : {1u, 12u, 13u, 100u}) {
        char* p = static_cast<char*>(MeridianGetMem(size));
        // For size 12 this is p[12], one past the last requested byte p[11].
        p[size] = 0;
        EXPECT_THROW(MeridianFreeMem(p), EInvalidPointer) << size;
    }
    // One report per size, in loop order, so Reports[0] belongs to size 1; the assertion also
    // guards that index.
    ASSERT_EQ(Reports.size(), 4u);
    EXPECT_NE(Reports[0].find("of 1 bytes was modified after its end"), std::string::npos)
        << Reports[0];
}

TEST_F(GuardedMemory, StrNewFillsItsBlockToTheLastByte) {
    char* s = StrNew("12345678");
    // Text and terminator fill s[0] to s[8]; spare room in the block would hide this write.
    s[9] = 'z'; // the first byte behind the terminator
    EXPECT_THROW(StrDispose(s), EInvalidPointer);
}

TEST_F(GuardedMemory, OverlapTestCatchesAWriteBehindTheTerminator) {
    StrCopyFunction = Faulty_WritesBehindTerminator;
    EXPECT_THROW(Validate15(), EInvalidPointer);
    EXPECT_FALSE(Reports.empty());
    // The same test must pass again after the failed release.
    StrCopyFunction = &StrCopy;
    EXPECT_TRUE(Validate15());
}

} // namespace

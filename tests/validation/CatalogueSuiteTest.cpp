// Every catalogue entry passes the whole suite.
#include "TestSupport.h"
#include "ValidationSuite.h"

#include <gtest/gtest.h>

namespace {

class CatalogueSuite : public ::testing::TestWithParam<int> {};

TEST_P(CatalogueSuite, Passes) {
    SelectStrCopyFunction(GetParam());
    EXPECT_TRUE(ValidateComplete());
}

INSTANTIATE_TEST_SUITE_P(Entries, CatalogueSuite, ::testing::ValuesIn(AllEntries()), EntryName());

} // namespace

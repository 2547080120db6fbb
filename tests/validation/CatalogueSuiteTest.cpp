// Every catalogue entry passes the whole suite.
#include "tests/support/TestSupport.h"
#include "validation/ValidationSuite.h"

#include <gtest/gtest.h>

namespace {

// Runs the complete validation once for each catalogue entry, as a separately named test that
// selects the entry before validating it.
class CatalogueSuite : public ::testing::TestWithParam<int> {};

TEST_P(CatalogueSuite, Passes) {
    SelectStrCopyFunction(GetParam());
    EXPECT_TRUE(ValidateComplete());
}

INSTANTIATE_TEST_SUITE_P(Entries, CatalogueSuite, ::testing::ValuesIn(AllEntries()), EntryName());

} // namespace

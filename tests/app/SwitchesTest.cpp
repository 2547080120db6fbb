#include "Switches.h"

#include <gtest/gtest.h>

namespace {

struct TSwitchCase {
    std::vector<std::string> Arguments;
    bool Clean, Benchmark, Validate;
};

class SwitchTable : public testing::TestWithParam<TSwitchCase> {};

TEST_P(SwitchTable, ParsesAsTheCommandLineRulesSay) {
    const TSwitchCase& c = GetParam();
    const TSwitches s = ParseSwitches(c.Arguments);
    EXPECT_EQ(s.Clean, c.Clean);
    EXPECT_EQ(s.Benchmark, c.Benchmark);
    EXPECT_EQ(s.Validate, c.Validate);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SwitchTable,
    testing::Values(
        TSwitchCase{{}, false, false, false}, TSwitchCase{{"-c"}, true, false, false},
        TSwitchCase{{"/C"}, true, false, false}, TSwitchCase{{"-C"}, true, false, false},
        TSwitchCase{{"/c"}, true, false, false}, TSwitchCase{{"-CV"}, false, false, false},
        TSwitchCase{{"C"}, false, false, false}, TSwitchCase{{"--C"}, false, false, false},
        TSwitchCase{{"-"}, false, false, false}, TSwitchCase{{""}, false, false, false},
        TSwitchCase{{"\\C"}, false, false, false}, TSwitchCase{{"/v"}, false, false, true},
        TSwitchCase{{"-B", "-V"}, false, true, true},
        TSwitchCase{{"anything", "-b", "more"}, false, true, false},
        TSwitchCase{{"-C", "-V"}, true, false, true},
        TSwitchCase{{"/V", "-c", "/B"}, true, true, true},
        TSwitchCase{{"-X"}, false, false, false}));

} // namespace

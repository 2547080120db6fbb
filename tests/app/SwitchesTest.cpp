#include "Switches.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

struct TSwitchCase {
    std::vector<std::string> Arguments;
    bool Clean, Benchmark, Validate;
};

void PrintTo(const TSwitchCase& Case, std::ostream* Out) {
    for (const std::string& argument : Case.Arguments)
        *Out << '"' << argument << "\" ";
}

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
        TSwitchCase{{"-X"}, false, false, false}),
    [](const testing::TestParamInfo<TSwitchCase>& Info) {
        // Readable names: "-c" is "minus_c", "/V" "slash_V".
        std::string name = "case" + std::to_string(Info.index);
        for (const std::string& argument : Info.param.Arguments) {
            name += "_";
            for (char c : argument)
                name += c == '-'                                      ? std::string("minus")
                        : c == '/'                                    ? std::string("slash")
                        : c == '\\'                                   ? std::string("backslash")
                        : std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c)
                                                                      : std::string("x");
        }
        return name;
    });

} // namespace

#include "PlatformChoice.h"

#include <gtest/gtest.h>

namespace {

struct TChoiceCase {
    bool HasDisplay, PlatformGiven, Benchmark, Validate;
    TPlatformChoice Expected;
};

void PrintTo(const TChoiceCase& Case, std::ostream* Out) {
    *Out << "expected " << Case.Expected;
}

class PlatformTable : public testing::TestWithParam<TChoiceCase> {};

TEST_P(PlatformTable, ChoosesByDisplayAndRun) {
    const TChoiceCase& c = GetParam();
    TSwitches switches;
    switches.Benchmark = c.Benchmark;
    switches.Validate = c.Validate;
    EXPECT_EQ(ChoosePlatform({c.HasDisplay, c.PlatformGiven}, switches), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, PlatformTable,
                         testing::Values(TChoiceCase{true, false, false, false, pcAsGiven},
                                         TChoiceCase{true, false, true, false, pcAsGiven},
                                         TChoiceCase{false, true, false, false, pcAsGiven},
                                         TChoiceCase{false, true, false, true, pcAsGiven},
                                         TChoiceCase{false, false, false, true, pcOffscreen},
                                         TChoiceCase{false, false, true, false, pcOffscreen},
                                         TChoiceCase{false, false, true, true, pcOffscreen},
                                         TChoiceCase{false, false, false, false, pcNoDisplay}),
                         [](const testing::TestParamInfo<TChoiceCase>& Info) {
                             const TChoiceCase& c = Info.param;
                             return std::string(c.HasDisplay ? "display" : "nodisplay") +
                                    (c.PlatformGiven ? "_platform" : "") +
                                    (c.Benchmark ? "_B" : "") + (c.Validate ? "_V" : "");
                         });

TEST(PlatformChoice, ReadsDisplayVariablesThatAreSetAndNotEmpty) {
    setenv("DISPLAY", "", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    TPlatformEnvironment environment = CurrentPlatformEnvironment();
    EXPECT_FALSE(environment.HasDisplay);
    EXPECT_FALSE(environment.PlatformGiven);
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    environment = CurrentPlatformEnvironment();
    EXPECT_TRUE(environment.HasDisplay);
    EXPECT_TRUE(environment.PlatformGiven);
}

} // namespace

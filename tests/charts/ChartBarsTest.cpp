// What the benchmark chart groups and orders, without drawing.
#include "charts/ChartBars.h"

#include <gtest/gtest.h>

// An ending is cut only when it is an underscore with one of the letters a to d and something
// stands before it. "_a" stays whole, since cutting it would leave no name.
TEST(ChartBars, RoutineOfAName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"StrCopy_TQZ_IA32_8_a", "StrCopy_TQZ_IA32_8"},
        {"StrCopy_TQZ_IA32_8_d", "StrCopy_TQZ_IA32_8"},
        {"StrCopy_TQZ_IA32_8_e", "StrCopy_TQZ_IA32_8_e"}, // only the four copy letters
        {"StrCopy_RTL_IA32", "StrCopy_RTL_IA32"},
        {"_a", "_a"},
        {"MyStrCopy_b", "MyStrCopy"},
    };
    for (const auto& [name, routine] : cases)
        EXPECT_EQ(RoutineOfName(name), routine) << name;
}

TEST(ChartBars, GroupsInFirstOccurrenceCopiesByLetterFirstLineOfANameKept) {
    const std::vector<TChartBar> bars = {
        {"StrCopy_KY_IA32_5_c", '8', 1, 1, 1},  {"StrCopy_RTL_IA32", '0', 2, 2, 2},
        {"StrCopy_KY_IA32_5_a", '0', 3, 3, 3},  {"StrCopy_KY_IA32_5_c", '8', 9, 9, 9},
        {"StrCopy_RVM_Pas_13_b", '4', 4, 4, 4},
    };
    // The KY group leads because its copy c is on the first line. Inside it, a goes before c
    // though it came third.
    const std::vector<TChartGroup> groups = GroupChartBars(bars);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].Routine, "StrCopy_KY_IA32_5");
    ASSERT_EQ(groups[0].Bars.size(), 2u);
    EXPECT_EQ(groups[0].Bars[0].Name, "StrCopy_KY_IA32_5_a");
    EXPECT_EQ(groups[0].Bars[1].Name, "StrCopy_KY_IA32_5_c");
    // Three ones give 3, so the line kept for c is the first, not the later one with nines.
    EXPECT_EQ(groups[0].Bars[1].Bench(), 3);
    EXPECT_EQ(groups[1].Routine, "StrCopy_RTL_IA32");
    EXPECT_EQ(groups[2].Routine, "StrCopy_RVM_Pas_13");
    EXPECT_TRUE(GroupChartBars({}).empty());
}

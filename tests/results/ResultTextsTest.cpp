#include "results/ResultTexts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

TEST(ResultTexts, FinishedTitleHasThreeBlanksBeforeTheCompilerPart) {
    EXPECT_EQ(FormatFinishedTitle("T  Version 3.8.0", "GCC12.2.0", "R- Q- O+", "Blended_SSE2",
                                  "Intel MMX"),
              "T  Version 3.8.0   (GCC12.2.0 with R- Q- O+) (Blended_SSE2 : Intel MMX)");
}

TEST(ResultTexts, FileNamesFromChallengeVersionAndCpuTag) {
    struct {
        const char* Pattern;
        const char* Expected;
    } cases[] = {
        {ValidationFilePattern, "StrCopy_3.8.0_Validation_Blended_SSE2_Intel_F6_M15.txt"},
        {BenchmarkFilePattern, "StrCopy_3.8.0_Benchmark_Blended_SSE2_Intel_F6_M15.txt"},
        {ResultsFilePattern, "StrCopy_3.8.0_Results_Blended_SSE2_Intel_F6_M15.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatResultFileName(c.Pattern, "3.8.0", "Blended_SSE2_Intel_F6_M15"),
                  c.Expected);
    // A tag without underscores goes into the same place unchanged.
    EXPECT_EQ(FormatResultFileName(BenchmarkFilePattern, "3.8.0", "Dothan"),
              "StrCopy_3.8.0_Benchmark_Dothan.txt");
}

TEST(ResultTexts, HeaderLinesKeepTheirQuotesAndTakeTextsVerbatim) {
    EXPECT_EQ(
        FormatRunHeader("validation", "01/02/24", "03:04:05", "meridian", "3.8.0", "R- Q- O+"),
        "[01/02/24 03:04:05] Running \"meridian\" validation version 3.8.0 with compiler "
        "settings: \"R- Q- O+\".");
    // A program name of "%s" must come out as it is, so the texts are never used as a format
    // themselves.
    EXPECT_EQ(FormatRunHeader("benchmark", "d", "t", "%s", "v", "s"),
              "[d t] Running \"%s\" benchmark version v with compiler settings: \"s\".");
    EXPECT_EQ(FormatMachineHeader("Debian (Linux.6.1.0) ", "CPU, 2000.0 MHz", "Intel MMX"),
              "OS: \"Debian (Linux.6.1.0) \". CPU :\"CPU, 2000.0 MHz / Intel MMX\".");
}

TEST(ResultTexts, DateAndTimeInTheLocalesFormats) {
    // The zone is set before tzset reads it; in UTC and the C locale 1704164645 is 03:04:05 on 2
    // January 2024.
    setenv("TZ", "UTC", 1);
    tzset();
    std::setlocale(LC_TIME, "C");
    EXPECT_EQ(ShortDateText(1704164645), "01/02/24");
    EXPECT_EQ(LongTimeText(1704164645), "03:04:05");
}

} // namespace

// The compiler and build-settings texts describe the build they come from.
#include "sysinfo/SystemInfoUnit.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(BuildTexts, CompilerNameAndVersionRunTogether) {
    const std::string text = SystemInfoCompiler();
#if defined(__clang__)
    const std::string name = "Clang";
#else
    const std::string name = "GCC";
#endif
    // __VERSION__ starts with the same three numbers ("12.2.0" or "16.0.6 (...)").
    const std::string version = __VERSION__;
    EXPECT_EQ(text, name + version.substr(0, version.find(' ')));
    EXPECT_TRUE(std::regex_match(text, std::regex("[A-Za-z]+[0-9]+\\.[0-9]+\\.[0-9]+"))) << text;
}

TEST(BuildTexts, SettingsDescribeThisBuild) {
    const std::string text = SystemInfoCompilerSettings();
    ASSERT_TRUE(std::regex_match(text, std::regex("R[+-] Q[+-] O[+-]"))) << text;
    // This test is compiled with the core's flags, so its own macros tell what to expect.
#if defined(_GLIBCXX_ASSERTIONS)
    EXPECT_EQ(text[1], '+');
#else
    EXPECT_EQ(text[1], '-');
#endif
    EXPECT_EQ(text[4], MERIDIAN_TEST_EXPECT_TRAPV ? '+' : '-');
#if defined(__OPTIMIZE__)
    EXPECT_EQ(text[7], '+');
#else
    EXPECT_EQ(text[7], '-');
#endif
}

} // namespace

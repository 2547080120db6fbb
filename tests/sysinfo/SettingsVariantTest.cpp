// Built with -O0 -ftrapv -D_GLIBCXX_ASSERTIONS around its own copy of the settings text, to see
// that every item follows the flags.
#include "sysinfo/SystemInfoUnit.h"

#include <gtest/gtest.h>

TEST(BuildTexts, SettingsFollowTheFlags) {
    EXPECT_EQ(SystemInfoCompilerSettings(), "R+ Q+ O-");
}

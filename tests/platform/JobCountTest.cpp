// The one reading of MERIDIAN_JOBS and the one count of the affinity set's CPUs.
#include "platform/JobCount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sched.h>
#include <string>

namespace {

// The shared tail of the expected messages. Before it stands the setting, a colon and the value
// again: bare when it is all digits (4097: 4097), in quotes otherwise (x: "x").
const std::string Range = " is not a whole number from 1 to 4096 (or leave it unset)";

// An empty value counts as unset. Refused values give 0 jobs too, so only Problem tells the two
// apart.
TEST(JobsFromEnvironment, ValuesAndTheirProblems) {
    struct {
        const char* Value;
        unsigned Jobs;
        std::string Problem;
    } const cases[] = {
        {"", 0, ""},
        {"1", 1, ""},
        {"4", 4, ""},
        {"4096", 4096, ""},
        {"0004", 4, ""},
        {"0", 0, "MERIDIAN_JOBS=0: 0" + Range},
        {"4097", 0, "MERIDIAN_JOBS=4097: 4097" + Range},
        {"99999999999999999999999", 0,
         "MERIDIAN_JOBS=99999999999999999999999: 99999999999999999999999" + Range},
        {"x", 0, "MERIDIAN_JOBS=x: \"x\"" + Range},
        {"3x", 0, "MERIDIAN_JOBS=3x: \"3x\"" + Range},
        {"-2", 0, "MERIDIAN_JOBS=-2: \"-2\"" + Range},
        {"+2", 0, "MERIDIAN_JOBS=+2: \"+2\"" + Range},
        {" 3", 0, "MERIDIAN_JOBS= 3: \" 3\"" + Range},
        {"3 ", 0, "MERIDIAN_JOBS=3 : \"3 \"" + Range},
        {" ", 0, "MERIDIAN_JOBS= : \" \"" + Range},
    };
    for (const auto& c : cases) {
        ::setenv("MERIDIAN_JOBS", c.Value, 1);
        // The environment must be read afresh at each call: a remembered first result would fail
        // from the second row on.
        const TJobsSetting setting = JobsFromEnvironment();
        EXPECT_EQ(setting.Jobs, c.Jobs) << "MERIDIAN_JOBS=\"" << c.Value << "\"";
        EXPECT_EQ(setting.Problem, c.Problem) << "MERIDIAN_JOBS=\"" << c.Value << "\"";
    }
    ::unsetenv("MERIDIAN_JOBS");
    const TJobsSetting unset = JobsFromEnvironment();
    EXPECT_EQ(unset.Jobs, 0u);
    EXPECT_EQ(unset.Problem, "");
}

TEST(AffinityCpus, TheSetInAscendingOrderAndANarrowedOne) {
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(::sched_getaffinity(0, sizeof original, &original), 0);

    const std::vector<int> cpus = AffinityCpus();
    // Equal size, membership and strictly rising order together prove the same set: without
    // duplicates, no CPU can be missing.
    ASSERT_EQ(cpus.size(), static_cast<std::size_t>(CPU_COUNT(&original)));
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        EXPECT_TRUE(CPU_ISSET(cpus[i], &original)) << cpus[i];
        if (i > 0) {
            EXPECT_LT(cpus[i - 1], cpus[i]);
        }
    }

    // Narrowed to its last CPU, the process sees exactly that one.
    cpu_set_t one;
    CPU_ZERO(&one);
    // back() needs a non-empty list, which the size check above ensures, as a thread's affinity
    // set holds at least one CPU.
    CPU_SET(cpus.back(), &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const std::vector<int> narrowed = AffinityCpus();
    // The original set is put back before the result is compared, so a mismatch cannot leave later
    // tests confined to one CPU.
    ASSERT_EQ(::sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(narrowed, std::vector<int>{cpus.back()});
}

} // namespace

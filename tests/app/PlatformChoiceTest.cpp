#include "app/PlatformChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// One row of the decision table. DisplayOpens is the answer the probe gives; it matters only when
// a display or a platform is named, since otherwise the probe must not be called.
struct TChoiceCase {
    bool HasDisplay, PlatformGiven, DisplayOpens, Benchmark, Validate;
    TPlatformChoice Expected;
};

// GoogleTest finds this overload by argument lookup and uses it to print the parameter. The inputs
// are left out because the generated test name already spells them out.
void PrintTo(const TChoiceCase& Case, std::ostream* Out) {
    *Out << "expected " << Case.Expected;
}

class PlatformTable : public testing::TestWithParam<TChoiceCase> {};

TEST_P(PlatformTable, ChoosesByDisplayAndRun) {
    const TChoiceCase& c = GetParam();
    TSwitches switches;
    switches.Benchmark = c.Benchmark;
    switches.Validate = c.Validate;
    // Trying a display has a cost, so the number of calls is checked as well as the choice:
    // exactly one when something is named, none otherwise.
    int probes = 0;
    EXPECT_EQ(ChoosePlatform({c.HasDisplay, c.PlatformGiven}, switches,
                             [&] {
                                 ++probes;
                                 return c.DisplayOpens;
                             }),
              c.Expected);
    // Only a display or platform that is named is tried.
    EXPECT_EQ(probes, c.HasDisplay || c.PlatformGiven ? 1 : 0);
}

// Columns: display named, platform named, it opens, B, V.
INSTANTIATE_TEST_SUITE_P(
    Environments, PlatformTable,
    testing::Values(TChoiceCase{true, false, true, false, false, pcAsGiven},
                    TChoiceCase{true, false, true, true, false, pcAsGiven},
                    TChoiceCase{false, true, true, false, false, pcAsGiven},
                    TChoiceCase{false, true, true, false, true, pcAsGiven},
                    TChoiceCase{false, false, false, false, true, pcOffscreen},
                    TChoiceCase{false, false, false, true, false, pcOffscreen},
                    TChoiceCase{false, false, false, true, true, pcOffscreen},
                    TChoiceCase{false, false, false, false, false, pcNoDisplay},
                    // A display or platform named that does not open.
                    TChoiceCase{true, false, false, false, true, pcOffscreen},
                    TChoiceCase{true, false, false, true, false, pcOffscreen},
                    TChoiceCase{false, true, false, false, true, pcOffscreen},
                    TChoiceCase{true, true, false, false, false, pcDisplayFails},
                    TChoiceCase{true, false, false, false, false, pcDisplayFails},
                    TChoiceCase{false, true, false, false, false, pcDisplayFails}),
    [](const testing::TestParamInfo<TChoiceCase>& Info) {
        // Suffix names have to be unique and may hold only letters, digits and underscores. The
        // row {true, true, false, false, false} becomes "display_platform_fails"; without a
        // display or platform the opens/fails part is dropped, so {false, false, false, true,
        // true} becomes "nodisplay_B_V".
        const TChoiceCase& c = Info.param;
        return std::string(c.HasDisplay ? "display" : "nodisplay") +
               (c.PlatformGiven ? "_platform" : "") +
               (c.HasDisplay || c.PlatformGiven ? (c.DisplayOpens ? "_opens" : "_fails") : "") +
               (c.Benchmark ? "_B" : "") + (c.Validate ? "_V" : "");
    });

// Sets the variables the choice reads for the life of the object; nullptr unsets one.
class TDisplayVariables {
public:
    // All three variables are written each time, so a test does not depend on what an earlier one
    // or the caller's shell has set.
    TDisplayVariables(const char* Display, const char* Wayland, const char* Platform) {
        Set("DISPLAY", Display);
        Set("WAYLAND_DISPLAY", Wayland);
        Set("QT_QPA_PLATFORM", Platform);
    }

private:
    // An empty string is set as an empty value, which is a different case from nullptr; the test
    // below relies on that difference.
    static void Set(const char* Name, const char* Value) {
        if (Value == nullptr)
            unsetenv(Name);
        else
            setenv(Name, Value, 1);
    }
};

TEST(PlatformChoice, ReadsDisplayVariablesThatAreSetAndNotEmpty) {
    {
        TDisplayVariables variables("", nullptr, nullptr);
        const TPlatformEnvironment environment = CurrentPlatformEnvironment({});
        EXPECT_FALSE(environment.HasDisplay);
        EXPECT_FALSE(environment.PlatformGiven);
    }
    // DISPLAY is still empty here, so HasDisplay can only come from WAYLAND_DISPLAY.
    TDisplayVariables variables("", "wayland-0", "offscreen");
    const TPlatformEnvironment environment = CurrentPlatformEnvironment({});
    EXPECT_TRUE(environment.HasDisplay);
    EXPECT_TRUE(environment.PlatformGiven);
}

TEST(PlatformChoice, ReadsQtsDisplayAndPlatformOptions) {
    // With the variables unset, whatever is found must come from the arguments.
    TDisplayVariables variables(nullptr, nullptr, nullptr);
    struct TCase {
        std::vector<std::string> Arguments;
        bool HasDisplay, PlatformGiven;
    };
    // One or two dashes are both accepted, a word without a dash is no option, and the options are
    // found at any position.
    const TCase cases[] = {
        {{"-V"}, false, false},
        {{"-platform", "offscreen", "-V"}, false, true},
        {{"--platform", "xcb"}, false, true},
        {{"-platform"}, false, false}, // no value: Qt ignores it
        {{"-display", ":5"}, true, false},
        {{"-V", "--display", ":5", "-platform", "xcb"}, true, true},
        {{"platform", "xcb"}, false, false},
    };
    for (const TCase& c : cases) {
        const TPlatformEnvironment environment = CurrentPlatformEnvironment(c.Arguments);
        EXPECT_EQ(environment.HasDisplay, c.HasDisplay) << testing::PrintToString(c.Arguments);
        EXPECT_EQ(environment.PlatformGiven, c.PlatformGiven)
            << testing::PrintToString(c.Arguments);
    }
}

TEST(PlatformChoice, DropsOnlyThePlatformOptionAndItsValue) {
    using TLine = std::vector<std::string>;
    // The option goes together with its value, in either spelling. A last "-platform" without a
    // value stays, and so does "-display" with its value.
    const std::pair<TLine, TLine> cases[] = {
        {{"meridian", "-platform", "bogus", "-V"}, {"meridian", "-V"}},
        {{"meridian", "-V", "--platform", "xcb"}, {"meridian", "-V"}},
        {{"meridian", "-C", "-B"}, {"meridian", "-C", "-B"}},
        {{"meridian", "-V", "-platform"}, {"meridian", "-V", "-platform"}},
        {{"meridian", "-display", ":5", "-V"}, {"meridian", "-display", ":5", "-V"}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(WithoutPlatformArgument(line), expected) << testing::PrintToString(line);
}

TEST(PlatformChoice, TheFailureNamesWhatWasTried) {
    // The display in the message comes from the environment and the platform from the arguments;
    // the unrelated "-x" must not appear. The text has to stay on one line.
    TDisplayVariables variables(":97", nullptr, nullptr);
    const std::string message = DisplayFailsMessage({"-platform", "bogus", "-x"});
    EXPECT_EQ(message, "The display could not be opened (DISPLAY=\":97\", -platform bogus). "
                       "Without a display the program runs only unattended, with -V or -B.");
    EXPECT_EQ(message.find('\n'), std::string::npos);
}

// A display number with no X server behind it.
std::string StaleDisplay() {
    for (int n = 97; n < 200; ++n) {
        struct stat info;
        const std::string number = std::to_string(n);
        const std::string socket = std::string("/tmp/.X11-unix/X").append(number);
        const std::string lock = std::string("/tmp/.X").append(number).append("-lock");
        // Either file is enough to treat the number as taken, so a number is used only when both
        // are absent.
        if (stat(socket.c_str(), &info) != 0 && stat(lock.c_str(), &info) != 0)
            return std::string(":").append(number);
    }
    return ":199";
}

TEST(PlatformChoice, TriesQtsPlatformWithoutEndingThisProcess) {
    // The table below keeps a pointer into this string, so it has to live as long as the table.
    const std::string stale = StaleDisplay();
    struct TCase {
        const char* Display;
        const char* Platform;
        std::vector<std::string> CommandLine;
        bool Starts;
    };
    // Qt ends the process when it cannot load its platform plugin, so the rows that expect false
    // would take this test program down if the trial were made directly in it.
    const TCase cases[] = {
        {nullptr, "offscreen", {"meridian"}, true},
        {nullptr, nullptr, {"meridian", "-platform", "offscreen"}, true},
        {nullptr, "bogus", {"meridian"}, false},
        {nullptr, nullptr, {"meridian", "-platform", "bogus", "-V"}, false},
        // The command line wins over the environment, as in Qt.
        {nullptr, "offscreen", {"meridian", "-platform", "bogus"}, false},
        {stale.c_str(), "xcb", {"meridian"}, false},
    };
    for (const TCase& c : cases) {
        TDisplayVariables variables(c.Display, nullptr, c.Platform);
        EXPECT_EQ(QtPlatformStarts(c.CommandLine), c.Starts)
            << (c.Platform ? c.Platform : "-") << " " << testing::PrintToString(c.CommandLine);
    }
}

} // namespace

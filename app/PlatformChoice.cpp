#include "app/PlatformChoice.h"

#include "platform/ProcessHelper.h"

#include <QGuiApplication>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace {

const char* Variable(const char* Name) {
    const char* value = std::getenv(Name);
    return value != nullptr && *value != 0 ? value : nullptr;
}

// Qt reads its own options with one or two dashes.
bool IsQtOption(const std::string& Argument, const char* Option) {
    return Argument == std::string("-") + Option || Argument == std::string("--") + Option;
}

// The value after Qt's option Option, or nullptr when the option is not given with a value.
const std::string* QtOptionValue(const std::vector<std::string>& Arguments, const char* Option) {
    for (std::size_t i = 0; i + 1 < Arguments.size(); ++i)
        if (IsQtOption(Arguments[i], Option))
            return &Arguments[i + 1];
    return nullptr;
}

// The child's side of QtPlatformStarts: start the platform, report through the exit status.
[[noreturn]] void TryPlatformInChild(const std::vector<std::string>& CommandLine) {
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
    }
    const rlimit noCore{0, 0}; // Qt aborts on a platform that fails: no core file for that
    setrlimit(RLIMIT_CORE, &noCore);
    std::vector<std::string> arguments = CommandLine;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    QGuiApplication probe(argc, argv.data());
    _exit(0);
}

} // namespace

const char* const NoDisplayMessage =
    "This program needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set. Without a display "
    "it runs only unattended, with the switch -V (validate all) or -B (benchmark all), "
    "optionally with -C to start fresh result files; or name a Qt platform in QT_QPA_PLATFORM.";

std::string DisplayFailsMessage(const std::vector<std::string>& Arguments) {
    std::string named;
    auto add = [&named](const std::string& What) { named += (named.empty() ? "" : ", ") + What; };
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = Variable(name))
            add(std::string(name) + "=\"" + value + "\"");
    for (const char* option : {"display", "platform"})
        if (const std::string* value = QtOptionValue(Arguments, option))
            add(std::string("-") + option + " " + *value);
    return "The display could not be opened (" + named +
           "). Without a display the program runs only unattended, with -V or -B.";
}

TPlatformChoice ChoosePlatform(const TPlatformEnvironment& Environment, const TSwitches& Switches,
                               const std::function<bool()>& DisplayOpens) {
    const bool named = Environment.HasDisplay || Environment.PlatformGiven;
    if (named && DisplayOpens())
        return pcAsGiven;
    if (Switches.Benchmark || Switches.Validate)
        return pcOffscreen;
    return named ? pcDisplayFails : pcNoDisplay;
}

TPlatformEnvironment CurrentPlatformEnvironment(const std::vector<std::string>& Arguments) {
    return {Variable("DISPLAY") != nullptr || Variable("WAYLAND_DISPLAY") != nullptr ||
                QtOptionValue(Arguments, "display") != nullptr,
            Variable("QT_QPA_PLATFORM") != nullptr ||
                QtOptionValue(Arguments, "platform") != nullptr};
}

bool QtPlatformStarts(const std::vector<std::string>& CommandLine, int TimeoutSeconds) {
    std::fflush(nullptr); // the child must not write what this process has buffered
    TChildOptions options;
    options.CaptureErrors = false;
    TChild child;
    try {
        child = ForkChild([&]() -> int { TryPlatformInChild(CommandLine); }, options);
    } catch (const std::system_error&) {
        return true; // no probe possible: let Qt decide
    }
    // A display that does not answer (an unreachable X server over the network) is given up
    // after the timeout; the child is then killed.
    const TChildEnd end = child.Wait(DeadlineIn(std::chrono::seconds(TimeoutSeconds)));
    return end.ExitedWith(0);
}

std::vector<std::string> WithoutPlatformArgument(const std::vector<std::string>& CommandLine) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < CommandLine.size(); ++i) {
        if (i > 0 && i + 1 < CommandLine.size() && IsQtOption(CommandLine[i], "platform")) {
            ++i; // and its value
            continue;
        }
        kept.push_back(CommandLine[i]);
    }
    return kept;
}

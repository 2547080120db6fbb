#include "PlatformChoice.h"

#include <cstdlib>

namespace {

bool IsSet(const char* Name) {
    const char* value = std::getenv(Name);
    return value != nullptr && *value != 0;
}

} // namespace

const char* const NoDisplayMessage =
    "This program needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set. Without a display "
    "it runs only unattended, with the switch -V (validate all) or -B (benchmark all), "
    "optionally with -C to start fresh result files; or name a Qt platform in QT_QPA_PLATFORM.";

TPlatformChoice ChoosePlatform(const TPlatformEnvironment& Environment, const TSwitches& Switches) {
    if (Environment.HasDisplay || Environment.PlatformGiven)
        return pcAsGiven;
    if (Switches.Benchmark || Switches.Validate)
        return pcOffscreen;
    return pcNoDisplay;
}

TPlatformEnvironment CurrentPlatformEnvironment() {
    return {IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"), IsSet("QT_QPA_PLATFORM")};
}

// Which window platform the program runs on.
//
// A script on a machine without a display still gets its unattended runs: the program then uses
// Qt's offscreen platform. The same holds for a display that is named but cannot be opened (a
// stale DISPLAY, an unknown platform): Qt would end the program on it, so the program tries it
// first. Without a display and without a run to make, a window nobody can see would wait
// forever, so the program refuses to start instead.
#pragma once

#include "app/Switches.h"

#include <functional>
#include <string>
#include <vector>

enum TPlatformChoice {
    pcAsGiven,     // the display or platform named opens: Qt uses it
    pcOffscreen,   // no display that opens, and an unattended run (B or V) is asked for
    pcNoDisplay,   // no display named and nothing to run unattended: say so and end
    pcDisplayFails // a display or platform named does not open, nothing to run unattended
};

struct TPlatformEnvironment {
    bool HasDisplay;    // DISPLAY or WAYLAND_DISPLAY set and not empty, or -display NAME given
    bool PlatformGiven; // QT_QPA_PLATFORM set and not empty, or -platform NAME given
};

// DisplayOpens is asked only when a display or a platform is named.
TPlatformChoice ChoosePlatform(const TPlatformEnvironment& Environment, const TSwitches& Switches,
                               const std::function<bool()>& DisplayOpens);

// The environment of this process with its command-line arguments (the program path not among
// them).
TPlatformEnvironment CurrentPlatformEnvironment(const std::vector<std::string>& Arguments);

// True when Qt can start its window platform with this command line (the program path first)
// and environment. Qt ends a program whose platform does not start, so the attempt is made in a
// child process, silenced and given at most TimeoutSeconds; a child that cannot be made counts
// as a platform that starts, leaving the decision to Qt.
bool QtPlatformStarts(const std::vector<std::string>& CommandLine, int TimeoutSeconds = 10);

// CommandLine without Qt's -platform NAME (also written --platform), so that the platform set in
// the environment is the one Qt takes.
std::vector<std::string> WithoutPlatformArgument(const std::vector<std::string>& CommandLine);

// The texts shown for pcNoDisplay and pcDisplayFails, one line each.
extern const char* const NoDisplayMessage;
std::string DisplayFailsMessage(const std::vector<std::string>& Arguments);

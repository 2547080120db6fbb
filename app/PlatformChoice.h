// Which window platform the program runs on.
//
// A script on a machine without a display still gets its unattended runs: the program then uses
// Qt's offscreen platform. Without a display and without a run to make, a window nobody can see
// would wait forever, so the program refuses to start instead.
#pragma once

#include "Switches.h"

enum TPlatformChoice {
    pcAsGiven,   // a display is there or QT_QPA_PLATFORM names a platform: Qt decides
    pcOffscreen, // no display, and an unattended run (B or V) is asked for
    pcNoDisplay  // no display and nothing to run unattended: say so and end
};

struct TPlatformEnvironment {
    bool HasDisplay;    // DISPLAY or WAYLAND_DISPLAY set and not empty
    bool PlatformGiven; // QT_QPA_PLATFORM set and not empty
};

TPlatformChoice ChoosePlatform(const TPlatformEnvironment& Environment, const TSwitches& Switches);

// The environment of this process.
TPlatformEnvironment CurrentPlatformEnvironment();

// The text shown for pcNoDisplay.
extern const char* const NoDisplayMessage;

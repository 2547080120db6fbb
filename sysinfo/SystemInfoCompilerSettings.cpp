// Kept alone in its file: the switches it reports are those this file is compiled with, which
// are the core's.
#include "sysinfo/SystemInfoUnit.h"

// R: bounds checks of the standard library's containers and strings.
#if defined(_GLIBCXX_ASSERTIONS) || defined(_GLIBCXX_DEBUG)
#define MERIDIAN_RANGE_CHECKS 1
#else
#define MERIDIAN_RANGE_CHECKS 0
#endif

// Q: trapping signed overflow (-ftrapv). The compiler announces it with no macro, so the build
// system looks at the flags and says so.
#ifndef MERIDIAN_BUILD_TRAPV
#define MERIDIAN_BUILD_TRAPV 0
#endif

// O: optimisation.
#if defined(__OPTIMIZE__)
#define MERIDIAN_OPTIMISED 1
#else
#define MERIDIAN_OPTIMISED 0
#endif

std::string SystemInfoCompilerSettings() {
    std::string text = MERIDIAN_RANGE_CHECKS ? "R+" : "R-";
    text += MERIDIAN_BUILD_TRAPV ? " Q+" : " Q-";
    text += MERIDIAN_OPTIMISED ? " O+" : " O-";
    return text;
}

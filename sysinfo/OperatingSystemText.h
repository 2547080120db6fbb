// The pieces of SystemInfoWindows, kept apart so that each can be checked with any input.
#pragma once

#include <string>

// The system's name from an os-release file: PRETTY_NAME, else NAME, else an empty text (also
// when the file cannot be read).
std::string ReadOsReleaseName(const std::string& FileName);

// Name + " (Linux." + the release's first three numbers as "%d.%d.%d" (a missing number is 0)
// + ") " + the rest of the release without its leading separator ("6.1.0-18-amd64" gives
// "6.1.0) 18-amd64").
std::string FormatSystemInfoWindows(const std::string& Name, const std::string& KernelRelease);

// The command-line switches of an unattended run.
#pragma once

#include <string>
#include <vector>

struct TSwitches {
    bool Clean = false;     // C: delete the validation and benchmark files first
    bool Benchmark = false; // B: run "Benchmark All", then end the program
    bool Validate = false;  // V: run "Validate All", then end the program
};

// True when one of Arguments (the program path not among them) is "-" or "/" followed by exactly
// the letter Switch, compared without regard to case: "-c", "/C" and "-C" are the switch C,
// while "-CV", "C" and "--C" are no switch at all.
bool FindCmdLineSwitch(const std::vector<std::string>& Arguments, char Switch);

TSwitches ParseSwitches(const std::vector<std::string>& Arguments);

// A request for information instead of a run: "--help" or "-h" asks for the usage, "--version"
// for the version. The first such argument decides; the program answers on standard output and
// ends with exit code 0 before any window is made.
enum TInformationRequest { irNone, irUsage, irVersion };
TInformationRequest FindInformationRequest(const std::vector<std::string>& Arguments);

// The usage: the switches, what each does, where the files go and how to run without a display.
std::string UsageText(const std::string& ProgramName);

// What --version prints. Version is the program's four-part version ("3.8.0.1"), Compiler and
// Settings the build texts ("GCC12.2.0", "R- Q- O+"), Guarded whether this build's memory
// manager checks the bytes behind every heap block.
std::string VersionText(const std::string& ProgramName, const std::string& Version,
                        const std::string& Compiler, const std::string& Settings, bool Guarded);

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

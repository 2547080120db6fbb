#include "Switches.h"

#include <cctype>

bool FindCmdLineSwitch(const std::vector<std::string>& Arguments, char Switch) {
    const int wanted = std::toupper(static_cast<unsigned char>(Switch));
    for (const std::string& argument : Arguments) {
        if (argument.size() != 2 || (argument[0] != '-' && argument[0] != '/'))
            continue;
        if (std::toupper(static_cast<unsigned char>(argument[1])) == wanted)
            return true;
    }
    return false;
}

TSwitches ParseSwitches(const std::vector<std::string>& Arguments) {
    TSwitches switches;
    switches.Clean = FindCmdLineSwitch(Arguments, 'C');
    switches.Benchmark = FindCmdLineSwitch(Arguments, 'B');
    switches.Validate = FindCmdLineSwitch(Arguments, 'V');
    return switches;
}

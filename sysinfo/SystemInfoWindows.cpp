/*
 * Builds the operating system's text from two sources, the distribution's name in an os-release
 * file and the kernel release that uname reports. SystemInfoWindows fetches both and passes them
 * to FormatSystemInfoWindows, which works on its two arguments alone. Nothing is kept between
 * calls, so each one reads the files afresh.
 */
#include "sysinfo/OSError.h"
#include "sysinfo/SystemInfoUnit.h"

#include <cctype>
#include <fstream>
#include <sys/utsname.h>

namespace {

// os-release values may be quoted; inside quotes a backslash escapes the next character.
std::string Unquote(const std::string& Value) {
    if (Value.size() < 2 || (Value.front() != '"' && Value.front() != '\'') ||
        Value.back() != Value.front())
        return Value;
    std::string text;
    for (std::size_t i = 1; i + 1 < Value.size(); ++i) {
        // Escapes count inside double quotes only. A backslash right before the closing quote is
        // kept as text, since skipping it would append the quote itself.
        if (Value[i] == '\\' && Value.front() == '"' && i + 2 < Value.size())
            ++i;
        text += Value[i];
    }
    return text;
}

} // namespace

std::string ReadOsReleaseName(const std::string& FileName) {
    std::ifstream file(FileName);
    std::string line, pretty, name;
    // The whole file is read, so the last of several equal keys wins. A file that did not open
    // ends the loop at once and leaves both names empty.
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("PRETTY_NAME=", 0) == 0)
            pretty = Unquote(line.substr(12));
        else if (line.rfind("NAME=", 0) == 0)
            name = Unquote(line.substr(5));
    }
    return !pretty.empty() ? pretty : name;
}

std::string FormatSystemInfoWindows(const std::string& Name, const std::string& KernelRelease) {
    int numbers[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (int n = 0; n < 3; ++n) {
        if (n > 0) {
            // The dot is taken only when a digit follows: "5.10-rc3" stops after 5 and 10, leaves
            // the third number 0 and keeps "-rc3" for the rest.
            if (pos + 1 >= KernelRelease.size() || KernelRelease[pos] != '.' ||
                !std::isdigit(static_cast<unsigned char>(KernelRelease[pos + 1])))
                break;
            ++pos;
        }
        if (pos >= KernelRelease.size() ||
            !std::isdigit(static_cast<unsigned char>(KernelRelease[pos])))
            break;
        long value = 0;
        while (pos < KernelRelease.size() &&
               std::isdigit(static_cast<unsigned char>(KernelRelease[pos]))) {
            // Digits after the ninth are passed over but not added, so value stays at or below
            // 999999999 and fits an int.
            if (value < 100000000)
                value = value * 10 + (KernelRelease[pos] - '0');
            ++pos;
        }
        numbers[n] = static_cast<int>(value);
    }
    std::string rest = KernelRelease.substr(pos);
    if (!rest.empty() && std::string("-+._~").find(rest.front()) != std::string::npos)
        rest.erase(0, 1);
    return Name + " (Linux." + std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
           std::to_string(numbers[2]) + ") " + rest;
}

std::string SystemInfoWindows() {
    utsname system;
    if (uname(&system) != 0)
        RaiseLastOSError();
    std::string name = ReadOsReleaseName("/etc/os-release");
    if (name.empty())
        name = ReadOsReleaseName("/usr/lib/os-release");
    return FormatSystemInfoWindows(name, system.release);
}

// The texts derived from the environment that every program on the core writes the same way:
// the result file names, the two header lines of every block in a result file, and the title
// line that describes the build and the machine.
#pragma once

#include <ctime>
#include <initializer_list>
#include <string>

// "StrCopy", the first field of every result file name.
extern const char* const ChallengeName;

// The title after start-up: "%s   (%s with %s) (%s : %s)".
std::string FormatFinishedTitle(const std::string& Title, const std::string& Compiler,
                                const std::string& CompilerSettings, const std::string& TargetName,
                                const std::string& CPUDetails);

// One of "%s_%s_Validation_%s.txt", "%s_%s_Benchmark_%s.txt", "%s_%s_Results_%s.txt" filled with
// the challenge name, the version and the CPU tag.
std::string FormatResultFileName(const char* Pattern, const std::string& Version,
                                 const std::string& CpuTag);
extern const char* const ValidationFilePattern;
extern const char* const BenchmarkFilePattern;
extern const char* const ResultsFilePattern;

// The user's short date (%x) and long time (%X) of the local time Time.
std::string ShortDateText(std::time_t Time);
std::string LongTimeText(std::time_t Time);

// "[%s %s] Running \"%s\" <RunKind> version %s with compiler settings: \"%s\"."
// RunKind is "validation" or "benchmark".
std::string FormatRunHeader(const char* RunKind, const std::string& Date, const std::string& Time,
                            const std::string& ProgramName, const std::string& Version,
                            const std::string& CompilerSettings);

// "OS: \"%s\". CPU :\"%s / %s\"."
std::string FormatMachineHeader(const std::string& OS, const std::string& CPU,
                                const std::string& CPUDetails);

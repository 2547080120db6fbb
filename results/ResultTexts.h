// The texts derived from the environment that every program on the core writes the same way:
// the result file names, the two header lines of every block in a result file, and the title
// line that describes the build and the machine.
#pragma once

#include <ctime>
#include <initializer_list>
#include <optional>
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

// Reading the two header lines and the file names back, by the same patterns that write them.
enum TResultKind { rkValidation, rkBenchmark };

// "[%s %s] Running \"%s\" <kind> version %s with compiler settings: \"%s\"."
struct TRunHeader {
    std::string When; // the date and time as written, "01/02/24 03:04:05"
    std::string ProgramName;
    TResultKind Kind = rkBenchmark;
    std::string Version;
    std::string CompilerSettings;
};

// "OS: \"%s\". CPU :\"%s / %s\"."
struct TMachineHeader {
    std::string OS;
    std::string CPU;
    std::string CPUDetails;
};

std::optional<TRunHeader> ParseRunHeader(const std::string& Line);
std::optional<TMachineHeader> ParseMachineHeader(const std::string& Line);

// The CPU tag of a result file name of one of the three patterns (any version without an
// underscore); for a file named otherwise, the name without folder and ".txt".
std::string CpuTagOfFileName(const std::string& FileName);

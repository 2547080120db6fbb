#include "ResultTexts.h"

const char* const ChallengeName = "StrCopy";
const char* const ValidationFilePattern = "%s_%s_Validation_%s.txt";
const char* const BenchmarkFilePattern = "%s_%s_Benchmark_%s.txt";
const char* const ResultsFilePattern = "%s_%s_Results_%s.txt";

namespace {

// Fills the "%s" of Pattern in order; the patterns here hold no other directive.
std::string Format(const char* Pattern, std::initializer_list<std::string> Arguments) {
    std::string result;
    auto argument = Arguments.begin();
    for (const char* p = Pattern; *p != 0; ++p) {
        if (p[0] == '%' && p[1] == 's' && argument != Arguments.end()) {
            result += *argument++;
            ++p;
        } else {
            result += *p;
        }
    }
    return result;
}

std::string FormatTime(const char* Format, std::time_t Time) {
    std::tm local{};
    localtime_r(&Time, &local);
    char text[256];
    const std::size_t n = std::strftime(text, sizeof text, Format, &local);
    return std::string(text, n);
}

} // namespace

std::string FormatFinishedTitle(const std::string& Title, const std::string& Compiler,
                                const std::string& CompilerSettings, const std::string& TargetName,
                                const std::string& CPUDetails) {
    return Format("%s   (%s with %s) (%s : %s)",
                  {Title, Compiler, CompilerSettings, TargetName, CPUDetails});
}

std::string FormatResultFileName(const char* Pattern, const std::string& Version,
                                 const std::string& CpuTag) {
    return Format(Pattern, {ChallengeName, Version, CpuTag});
}

std::string ShortDateText(std::time_t Time) {
    return FormatTime("%x", Time);
}
std::string LongTimeText(std::time_t Time) {
    return FormatTime("%X", Time);
}

std::string FormatRunHeader(const char* RunKind, const std::string& Date, const std::string& Time,
                            const std::string& ProgramName, const std::string& Version,
                            const std::string& CompilerSettings) {
    const std::string pattern = std::string("[%s %s] Running \"%s\" ") + RunKind +
                                " version %s with compiler settings: \"%s\".";
    return Format(pattern.c_str(), {Date, Time, ProgramName, Version, CompilerSettings});
}

std::string FormatMachineHeader(const std::string& OS, const std::string& CPU,
                                const std::string& CPUDetails) {
    return Format("OS: \"%s\". CPU :\"%s / %s\".", {OS, CPU, CPUDetails});
}

#include "results/ResultTexts.h"

#include <regex>
#include <string_view>

const char* const ChallengeName = "StrCopy";
const char* const ValidationFilePattern = "%s_%s_Validation_%s.txt";
const char* const BenchmarkFilePattern = "%s_%s_Benchmark_%s.txt";
const char* const ResultsFilePattern = "%s_%s_Results_%s.txt";

namespace {

// Walks Pattern: each "%s" becomes the next of Fields, every other character goes through
// Literal; a "%s" beyond the last field stays as it is. The patterns here hold no other
// directive.
template <class TField, class TLiteral>
std::string FillPattern(const char* Pattern, std::initializer_list<TField> Fields,
                        TLiteral&& Literal) {
    std::string result;
    auto field = Fields.begin();
    for (const char* p = Pattern; *p != 0; ++p) {
        if (p[0] == '%' && p[1] == 's' && field != Fields.end()) {
            result += *field++;
            ++p;
        } else {
            Literal(result, *p);
        }
    }
    return result;
}

std::string Format(const char* Pattern, std::initializer_list<std::string> Arguments) {
    return FillPattern(Pattern, Arguments, [](std::string& Out, char C) { Out += C; });
}

// The regular expression that reads back what Format(Pattern, ...) wrote: the pattern's text
// literally, each "%s" as the next of Groups (a parenthesised expression).
std::regex PatternExpression(const char* Pattern, std::initializer_list<const char*> Groups) {
    return std::regex("^" +
                      FillPattern(Pattern, Groups,
                                  [](std::string& Out, char C) {
                                      if (std::string_view("\\^$.|?*+()[]{}").find(C) !=
                                          std::string_view::npos)
                                          Out += '\\';
                                      Out += C;
                                  }) +
                      "$");
}

// The two header lines of a block. The run header's first field is the date and the time
// joined by a blank; the machine header's second is the CPU text and its details joined by
// CpuDetailsSeparator.
const char* const RunHeaderPattern =
    "[%s] Running \"%s\" %s version %s with compiler settings: \"%s\".";
const char* const MachineHeaderPattern = "OS: \"%s\". CPU :\"%s\".";
const char* const CpuDetailsSeparator = " / ";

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
    return Format(RunHeaderPattern,
                  {Date + " " + Time, ProgramName, RunKind, Version, CompilerSettings});
}

std::optional<TRunHeader> ParseRunHeader(const std::string& Line) {
    static const std::regex pattern = PatternExpression(
        RunHeaderPattern, {"(.*)", "(.*)", "(validation|benchmark)", "(.*)", "(.*)"});
    std::smatch match;
    if (!std::regex_match(Line, match, pattern))
        return std::nullopt;
    TRunHeader header;
    header.When = match[1];
    header.ProgramName = match[2];
    header.Kind = match[3] == "validation" ? rkValidation : rkBenchmark;
    header.Version = match[4];
    header.CompilerSettings = match[5];
    return header;
}

std::string FormatMachineHeader(const std::string& OS, const std::string& CPU,
                                const std::string& CPUDetails) {
    return Format(MachineHeaderPattern, {OS, CPU + CpuDetailsSeparator + CPUDetails});
}

std::optional<TMachineHeader> ParseMachineHeader(const std::string& Line) {
    static const std::regex pattern = PatternExpression(MachineHeaderPattern, {"(.*)", "(.*)"});
    std::smatch match;
    if (!std::regex_match(Line, match, pattern))
        return std::nullopt;
    TMachineHeader header;
    header.OS = match[1];
    // The CPU text names the processor and its clock; the details follow the first separator.
    const std::string cpu = match[2];
    const std::size_t separator = cpu.find(CpuDetailsSeparator);
    header.CPU = cpu.substr(0, separator);
    if (separator != std::string::npos)
        header.CPUDetails = cpu.substr(separator + std::string_view(CpuDetailsSeparator).size());
    return header;
}

std::string CpuTagOfFileName(const std::string& FileName) {
    const std::size_t slash = FileName.find_last_of('/');
    std::string base = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    // The version holds no underscore, so the kind of file stands where its pattern puts it.
    static const std::regex patterns[] = {
        PatternExpression(ValidationFilePattern, {ChallengeName, "[^_]+", "(.+)"}),
        PatternExpression(BenchmarkFilePattern, {ChallengeName, "[^_]+", "(.+)"}),
        PatternExpression(ResultsFilePattern, {ChallengeName, "[^_]+", "(.+)"})};
    std::smatch match;
    for (const std::regex& pattern : patterns)
        if (std::regex_match(base, match, pattern))
            return match[1];
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0)
        base.resize(base.size() - 4);
    return base;
}

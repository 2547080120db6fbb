#include "ResultFileReader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace {

std::vector<std::string> TabFields(const std::string& Line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = Line.find('\t', start);
        fields.push_back(Line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// An unsigned decimal without sign, blanks or leading zeros that fits 32 bits.
std::optional<std::uint32_t> UnsignedField(const std::string& Text) {
    if (Text.empty() || Text.size() > 10 || (Text.size() > 1 && Text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool IsAlignmentDigit(const std::string& Text) {
    return Text.size() == 1 &&
           ((Text[0] >= '0' && Text[0] <= '9') || (Text[0] >= 'A' && Text[0] <= 'F'));
}

std::string Quoted(const std::string& Text) {
    return "\"" + Text + "\"";
}

TReportLineReading Damaged(std::string Problem) {
    TReportLineReading reading;
    reading.Kind = TReportLineReading::rlDamaged;
    reading.Problem = std::move(Problem);
    return reading;
}

TReportLineReading ReadBenchmarkFields(const std::vector<std::string>& Fields) {
    TReportLineReading reading;
    reading.Kind = TReportLineReading::rlBenchmark;
    TBenchmarkLine& line = reading.Benchmark;
    line.Name = Fields[0];
    line.Alignment = Fields[1][0];
    if (Fields[2] == "Failed") {
        for (int i = 3; i < 6; ++i)
            if (Fields[i] != "99999")
                return Damaged("a failed benchmark line has " + Quoted(Fields[i]) +
                               " where 99999 belongs");
        line.Failed = true;
        line.Sub1 = 0;
        line.Sub2 = line.Sub3 = line.Bench = 99999;
        return reading;
    }
    std::uint32_t values[4];
    static const char* const names[4] = {"Sub1", "Sub2", "Sub3", "Bench"};
    for (int i = 0; i < 4; ++i) {
        const auto value = UnsignedField(Fields[2 + i]);
        if (!value)
            return Damaged(std::string(names[i]) + " is not a number: " + Quoted(Fields[2 + i]));
        values[i] = *value;
    }
    // Bench is the unsigned 32-bit sum of the three scores; a line where it is not was changed.
    if (static_cast<std::uint32_t>(values[0] + values[1] + values[2]) != values[3])
        return Damaged("Bench " + Fields[5] + " is not Sub1 + Sub2 + Sub3");
    line.Sub1 = values[0];
    line.Sub2 = values[1];
    line.Sub3 = values[2];
    line.Bench = values[3];
    return reading;
}

} // namespace

std::optional<TRunHeader> ParseRunHeader(const std::string& Line) {
    static const std::regex pattern(
        R"re(^\[(.*)\] Running "(.*)" (validation|benchmark) version (.*) with compiler )re"
        R"re(settings: "(.*)"\.$)re");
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

std::optional<TMachineHeader> ParseMachineHeader(const std::string& Line) {
    static const std::regex pattern(R"re(^OS: "(.*)"\. CPU :"(.*)"\.$)re");
    std::smatch match;
    if (!std::regex_match(Line, match, pattern))
        return std::nullopt;
    TMachineHeader header;
    header.OS = match[1];
    // The CPU text names the processor and its clock; the details follow after " / ".
    const std::string cpu = match[2];
    const std::size_t slash = cpu.find(" / ");
    header.CPU = cpu.substr(0, slash);
    if (slash != std::string::npos)
        header.CPUDetails = cpu.substr(slash + 3);
    return header;
}

TReportLineReading ReadReportLine(const std::string& Line) {
    if (Line.find('\t') == std::string::npos) {
        // The empty line and the summary that a spread test leaves in the pane.
        if (Line.empty() || Line.rfind("Spread [%] :", 0) == 0) {
            TReportLineReading reading;
            reading.Kind = TReportLineReading::rlPaneText;
            return reading;
        }
        return Damaged("not a report line: " + Quoted(Line));
    }
    const std::vector<std::string> fields = TabFields(Line);
    if (fields[0].empty())
        return Damaged("a report line without a name");
    if (fields.size() != 3 && fields.size() != 6)
        return Damaged("a report line has 3 or 6 tab-separated fields, this one has " +
                       std::to_string(fields.size()));
    if (!IsAlignmentDigit(fields[1]))
        return Damaged("the alignment digit is " + Quoted(fields[1]));
    if (fields.size() == 6)
        return ReadBenchmarkFields(fields);
    if (fields[2] != "Passed" && fields[2] != "Failed")
        return Damaged("a validation verdict is \"Passed\" or \"Failed\", not " +
                       Quoted(fields[2]));
    TReportLineReading reading;
    reading.Kind = TReportLineReading::rlValidation;
    reading.Validation.Name = fields[0];
    reading.Validation.Alignment = fields[1][0];
    reading.Validation.Passed = fields[2] == "Passed";
    return reading;
}

std::string WarningText(const TReadWarning& Warning) {
    std::string text = Warning.FileName;
    if (Warning.Line > 0)
        text.append(":").append(std::to_string(Warning.Line));
    return text.append(": ").append(Warning.Text);
}

std::string CpuTagOfFileName(const std::string& FileName) {
    const std::size_t slash = FileName.find_last_of('/');
    std::string base = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    static const std::regex pattern(R"(^StrCopy_[^_]+_(Validation|Benchmark|Results)_(.+)\.txt$)");
    std::smatch match;
    if (std::regex_match(base, match, pattern))
        return match[2];
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0)
        base.resize(base.size() - 4);
    return base;
}

TResultFile ReadResultLines(const std::string& FileName, const std::vector<std::string>& Lines,
                            std::vector<TReadWarning>& Warnings) {
    TResultFile file;
    file.FileName = FileName;
    file.CpuTag = CpuTagOfFileName(FileName);
    auto warn = [&](int Line, std::string Text) {
        Warnings.push_back({FileName, Line, std::move(Text)});
    };

    // Block starts are the run headers; a block reaches to the next one or to the end.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (ParseRunHeader(Lines[i]))
            starts.push_back(i);
    if (starts.empty()) {
        warn(0, "not a Meridian result file (no run header line)");
        return file;
    }
    for (std::size_t i = 0; i < starts.front(); ++i)
        if (!Lines[i].empty()) {
            warn(static_cast<int>(i + 1), "text before the first block, left out");
            break;
        }

    for (std::size_t b = 0; b < starts.size(); ++b) {
        const std::size_t first = starts[b];
        const std::size_t end = b + 1 < starts.size() ? starts[b + 1] : Lines.size();
        const int headerLine = static_cast<int>(first + 1);
        TResultBlock block;
        block.FirstLine = headerLine;
        block.Run = *ParseRunHeader(Lines[first]);
        const auto machine = first + 1 < end ? ParseMachineHeader(Lines[first + 1]) : std::nullopt;
        if (!machine) {
            warn(headerLine + 1, "truncated block: the machine header line is missing, block "
                                 "left out");
            continue;
        }
        block.Machine = *machine;
        // A whole block ends with one empty line; a block without it was cut short.
        if (end == first + 2 || !Lines[end - 1].empty()) {
            warn(static_cast<int>(end),
                 "truncated block: it does not end with an empty line, block left out");
            continue;
        }
        for (std::size_t i = first + 2; i + 1 < end; ++i) {
            TReportLineReading reading = ReadReportLine(Lines[i]);
            const int lineNumber = static_cast<int>(i + 1);
            switch (reading.Kind) {
            case TReportLineReading::rlBenchmark:
                reading.Benchmark.LineNumber = lineNumber;
                block.Benchmarks.push_back(std::move(reading.Benchmark));
                break;
            case TReportLineReading::rlValidation:
                reading.Validation.LineNumber = lineNumber;
                block.Validations.push_back(std::move(reading.Validation));
                break;
            case TReportLineReading::rlPaneText:
                break;
            case TReportLineReading::rlDamaged:
                warn(lineNumber, reading.Problem + ", line left out");
                break;
            }
        }
        file.Blocks.push_back(std::move(block));
    }
    return file;
}

TResultFile ReadResultFile(const std::string& FileName, std::vector<TReadWarning>& Warnings) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
        Warnings.push_back({FileName, 0, std::string("cannot be read: ") + std::strerror(errno)});
        TResultFile file;
        file.FileName = FileName;
        file.CpuTag = CpuTagOfFileName(FileName);
        return file;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadResultLines(FileName, SplitFileLines(bytes), Warnings);
}

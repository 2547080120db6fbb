/*
 * Writes validation and benchmark results as tab-separated lines and reads such lines back
 * strictly. ReadReportLine first settles lines without a tab, then splits the others and checks
 * name, field count and alignment digit; three fields make a validation line, six go on to
 * ReadBenchmarkFields. A line that fails a check comes back through Damaged, with both result
 * structures left at their defaults. Writing and reading share PassedText, FailedText and
 * FailedScore, so a change to one of them also changes which existing files can still be read.
 */
#include "results/ReportLineShapes.h"

#include <optional>
#include <vector>

const char* const PassedText = "Passed";
const char* const FailedText = "Failed";

namespace {

std::vector<std::string> TabFields(const std::string& Line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = Line.find('\t', start);
        // Without a further tab, tab is npos and the count exceeds what is left, so substr takes
        // the rest. After a trailing tab, start equals the size, which substr allows: "a\t" gives
        // "a" and an empty field.
        fields.push_back(Line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// An unsigned decimal without sign, blanks or leading zeros that fits 32 bits.
std::optional<std::uint32_t> UnsignedField(const std::string& Text) {
    // At most ten digits keep the 64-bit sum from overflowing; "4294967296" gets through the loop
    // and fails only at the 32-bit check. "0" is accepted, "00" is not.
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

// Needs six fields and a one-character Fields[1], which ReadReportLine has checked before the
// call.
TReportLineReading ReadBenchmarkFields(const std::vector<std::string>& Fields) {
    TReportLineReading reading;
    reading.Kind = TReportLineReading::rlBenchmark;
    TBenchmarkLine& line = reading.Benchmark;
    line.Name = Fields[0];
    line.Alignment = Fields[1][0];
    if (Fields[2] == FailedText) {
        for (int i = 3; i < 6; ++i)
            if (Fields[i] != std::to_string(FailedScore))
                return Damaged("a failed benchmark line has " + Quoted(Fields[i]) + " where " +
                               std::to_string(FailedScore) + " belongs");
        line.Failed = true;
        // The word "Failed" stands where Sub1 would, so there is no number to keep.
        line.Sub1 = 0;
        line.Sub2 = line.Sub3 = line.Bench = FailedScore;
        return reading;
    }
    // Unsigned 32-bit values let the sum below wrap as Bench does: 4294967295, 1 and 0 belong with
    // Bench 0.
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

// Name must hold no tab: one tab would make four fields, which ReadReportLine rejects.
std::string FormatValidationLine(const std::string& Name, char AlignmentDigit, bool Passed) {
    return Name + '\t' + AlignmentDigit + '\t' + (Passed ? PassedText : FailedText);
}

std::string FormatBenchmarkLine(const std::string& Name, char AlignmentDigit,
                                const TBenchmarkResult& Result) {
    std::string line = Name;
    line += '\t';
    line += AlignmentDigit;
    line += '\t';
    if (Result.Failed) {
        line += FailedText;
        for (int k = 0; k < 3; ++k)
            line += '\t' + std::to_string(FailedScore);
        return line;
    }
    // The tab follows each score, so Bench ends the line without one; a trailing tab would read
    // back as a seventh field.
    for (std::uint32_t score : {Result.Sub1, Result.Sub2, Result.Sub3}) {
        line += std::to_string(score);
        line += '\t';
    }
    line += std::to_string(Result.Bench);
    return line;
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
    if (fields[2] != PassedText && fields[2] != FailedText)
        return Damaged("a validation verdict is \"Passed\" or \"Failed\", not " +
                       Quoted(fields[2]));
    TReportLineReading reading;
    reading.Kind = TReportLineReading::rlValidation;
    reading.Validation.Name = fields[0];
    reading.Validation.Alignment = fields[1][0];
    reading.Validation.Passed = fields[2] == PassedText;
    return reading;
}

// The two shapes of a report line, each written and read back by one pair of functions here:
// validation lines (name, alignment digit, "Passed" or "Failed") and benchmark lines (name,
// alignment digit, Sub1, Sub2, Sub3, Bench; a failed one "Failed" and 99999 three times), fields
// separated by single tabs. Every program writes its lines through the formatters, and the
// result file reader, the report and the chart read them through ReadReportLine.
#pragma once

#include "bench/BenchmarkMeasurement.h"

#include <cstdint>
#include <string>

// The verdict texts of a validation line; FailedText also stands for Sub1 of a failed
// benchmark line.
extern const char* const PassedText;
extern const char* const FailedText;

std::string FormatValidationLine(const std::string& Name, char AlignmentDigit, bool Passed);

// Name, alignment digit, Sub1, Sub2, Sub3 and Bench joined by single tabs.
std::string FormatBenchmarkLine(const std::string& Name, char AlignmentDigit,
                                const TBenchmarkResult& Result);

// One benchmark report line: name, alignment digit, Sub1, Sub2, Sub3, Bench. A failed line has
// "Failed" in place of Sub1 and 99999 in the other three fields.
struct TBenchmarkLine {
    std::string Name;
    char Alignment = '0';
    bool Failed = false;
    std::uint32_t Sub1 = 0, Sub2 = 0, Sub3 = 0, Bench = 0;
    int LineNumber = 0; // 1-based line of the file, 0 when not read from a file
};

// One validation report line: name, alignment digit, "Passed" or "Failed".
struct TValidationLine {
    std::string Name;
    char Alignment = '0';
    bool Passed = false;
    std::string Message; // why it failed, where the source says (the command-line JSON)
    int LineNumber = 0;
};

// What one line of a report pane is.
struct TReportLineReading {
    enum TKind {
        rlBenchmark,  // a benchmark line, in Benchmark
        rlValidation, // a validation line, in Validation
        rlPaneText,   // a line without a tab that a pane holds besides results
        rlDamaged     // anything else; Problem says what is wrong
    };
    TKind Kind = rlDamaged;
    TBenchmarkLine Benchmark;
    TValidationLine Validation;
    std::string Problem;
};

TReportLineReading ReadReportLine(const std::string& Line);

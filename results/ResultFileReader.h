// Reading the validation and benchmark files back: their header lines, their blocks and the
// report lines inside them.
//
// A file is a sequence of blocks. Each block is a run header, a machine header, the report pane's
// lines at the end of the run and one empty line. The pane may also hold lines that are not
// results (the empty line and the "Spread [%] :" line of a spread test, validation lines in a
// benchmark block); those are kept apart, not reported as damage.
//
// Nothing here stops at damaged input: whatever cannot be read (a file that is not a result
// file, a block cut short, a line with a non-numeric field) is named in a warning with the file
// and line and left out, and the rest is read.
#pragma once

#include "TextLines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// A place in the input and what is wrong there. Line 0 means the file as a whole.
struct TReadWarning {
    std::string FileName;
    int Line = 0;
    std::string Text;
};
// "FILE:LINE: TEXT" (or "FILE: TEXT" for line 0).
std::string WarningText(const TReadWarning& Warning);

struct TResultBlock {
    int FirstLine = 0; // the run header's line
    TRunHeader Run;
    TMachineHeader Machine;
    std::vector<TBenchmarkLine> Benchmarks;
    std::vector<TValidationLine> Validations;
};

struct TResultFile {
    std::string FileName;
    // The CPU tag from a name of the pattern "StrCopy_<version>_<Kind>_<tag>.txt"; for a file
    // named otherwise, the name without folder and ".txt".
    std::string CpuTag;
    std::vector<TResultBlock> Blocks; // the complete blocks, in file order
};

// The CPU tag part of a result file name (see TResultFile::CpuTag).
std::string CpuTagOfFileName(const std::string& FileName);

// Reads the lines of a result file (CR LF or LF line ends). Warnings are appended to Warnings.
TResultFile ReadResultLines(const std::string& FileName, const std::vector<std::string>& Lines,
                            std::vector<TReadWarning>& Warnings);

// Reads the file FileName; a file that cannot be opened gives a warning and no blocks.
TResultFile ReadResultFile(const std::string& FileName, std::vector<TReadWarning>& Warnings);

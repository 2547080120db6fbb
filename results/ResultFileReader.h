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

#include "results/ReportLineShapes.h"
#include "results/ResultTexts.h"
#include "results/TextLines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// Reads the lines of a result file (CR LF or LF line ends). Warnings are appended to Warnings.
TResultFile ReadResultLines(const std::string& FileName, const std::vector<std::string>& Lines,
                            std::vector<TReadWarning>& Warnings);

// Reads the file FileName; a file that cannot be opened gives a warning and no blocks.
TResultFile ReadResultFile(const std::string& FileName, std::vector<TReadWarning>& Warnings);

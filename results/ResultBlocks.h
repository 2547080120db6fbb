// The blocks of the validation and benchmark files: every full run appends one block of two
// header lines, the report lines and one empty line to its file.
#pragma once

#include "results/TextLines.h"

#include <ctime>
#include <string>

// What the two header lines say about the program and the machine.
struct TBlockTexts {
    std::string ProgramName;      // the program's file name without its folder
    std::string Version;          // GetFormattedVersion
    std::string CompilerSettings; // SystemInfoCompilerSettings
    std::string OS;               // SystemInfoWindows
    std::string CPU;              // SystemInfoCPU
    std::string CPUDetails;       // SystemInfoCPUDetails
};

// The run header and the machine header of a block; RunKind is "validation" or "benchmark".
// Date and time both come from the one reading Now, so a block written at midnight cannot pair
// one day's date with the next day's time.
TTextLines FormatBlockHeader(const char* RunKind, std::time_t Now, const TBlockTexts& Texts);

// Appends Header, Lines and one empty line to the result file FileName and returns the file's
// new content. The file's old lines are read and the file is replaced (see SaveLinesToFile)
// under the lock on "<file>.lock", so two programs that finish together keep both blocks: the
// second waits and then appends to the first one's file. A file that does not exist yet gets
// the block alone, and so does every file when Fresh: its old blocks are not read, and the
// block replaces them only now that it is complete, so a run that ends before leaves them all.
TTextLines AppendBlockToResultFile(const std::string& FileName, const TTextLines& Header,
                                   const TTextLines& Lines, bool Fresh = false);

// Checks, before a run, that its block can be appended at the end: the file (if it exists and
// the run is not Fresh) can be read, every line within MaxResultLineLength, its lock can be
// taken (and is released again: it is held only for the append) and a file can be created
// beside it. Raises EFileError naming the file and its folder, so a damaged file is named
// before any entry runs.
void CheckResultFileAppendable(const std::string& FileName, bool Fresh = false);

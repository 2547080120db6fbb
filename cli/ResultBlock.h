// Appends a block to one of this machine's result files, as the window's full runs do: the
// file's earlier lines, the run header, the machine header, the given lines and one empty line,
// saved through the atomic replace.
#pragma once

#include "results/TextLines.h"

#include <ctime>
#include <string>

namespace cli {

// The file named from Pattern (ValidationFilePattern or BenchmarkFilePattern), the version and
// this machine's CPU tag, in the working directory.
std::string MachineResultFileName(const char* Pattern);

// RunKind is "validation" or "benchmark". The clock is read once for the date and the time.
void AppendResultBlock(const std::string& FileName, const char* RunKind, const TTextLines& Lines,
                       std::time_t Now);

// Checks, before a run, that the block can be appended at its end: the file (if it exists) can
// be read, its lock can be taken (and is released again: it is held only for the append) and a
// file can be created beside it. Raises EFileError naming the file and its folder.
void CheckResultFileWritable(const std::string& FileName);

} // namespace cli

// Appends a block to one of this machine's result files, as the window's full runs do: the
// file's earlier lines, the run header, the machine header, the given lines and one empty line,
// saved through the atomic replace.
#pragma once

#include "TextLines.h"

#include <ctime>
#include <string>

// The file named from Pattern (ValidationFilePattern or BenchmarkFilePattern), the version and
// this machine's CPU tag, in the working directory.
std::string MachineResultFileName(const char* Pattern);

// RunKind is "validation" or "benchmark". The clock is read once for the date and the time.
void AppendResultBlock(const std::string& FileName, const char* RunKind, const TTextLines& Lines,
                       std::time_t Now);

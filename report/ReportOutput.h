// Where the report's outputs go: a file replaced the way result files are, or standard output.
#pragma once

#include <string>
#include <vector>

namespace report {

// The name that stands for standard output, as for meridian_cli's --out.
extern const char* const StandardOutputName;

// Writes Bytes to FileName ("-": standard output) and returns "" or the reason of the failure.
// A file is replaced through the core's file replacement: a link is followed to the regular file
// it names, which is replaced with its mode kept; a folder, device, FIFO or a link to one is
// refused; the temporary file beside it is removed on SIGINT, SIGTERM and SIGHUP.
std::string WriteReportOutput(const std::string& FileName, const std::string& Bytes);

// The first of Inputs that names the same file as Output (the same device and inode, through
// links), or "" when none does; "-" and names of no existing file clash with nothing.
std::string InputNamedAsOutput(const std::string& Output, const std::vector<std::string>& Inputs);

} // namespace report

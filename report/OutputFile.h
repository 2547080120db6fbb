// Writing the report's outputs.
#pragma once

#include <string>

// Replaces FileName by Bytes: they go to a temporary file made with mkstemp beside it, which is
// then renamed over the old file, so a failed write leaves the old file whole. A link at
// FileName is replaced, not followed. Returns "" or the reason of the failure.
std::string ReplaceFileWith(const std::string& FileName, const std::string& Bytes);

// Writes Bytes to standard output; "" or the reason of the failure (a closed pipe, a full disk).
std::string WriteStandardOutput(const std::string& Bytes);

// The running program's own file.
#pragma once

#include <string>

// The full path of the running program file, as it was when the program started
// (/proc/self/exe read once during start-up): a rebuild that replaces the file during a run
// cannot turn it into "meridian (deleted)".
std::string ProgramFilePath();
// Its file name without the folder.
std::string ProgramFileName();
// Its folder, without a separator at the end.
std::string ProgramFolder();

// The running program's own file.
#pragma once

#include <string>

// The full path of the running program file (/proc/self/exe).
std::string ProgramFilePath();
// Its file name without the folder.
std::string ProgramFileName();
// Its folder, without a separator at the end.
std::string ProgramFolder();

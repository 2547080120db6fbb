// The running program's own file.
#pragma once

#include <filesystem>
#include <string>

// The full path of the running program file, as it was when the program started
// (/proc/self/exe read once during start-up): a rebuild that replaces the file during a run
// cannot turn it into "meridian (deleted)".
std::string ProgramFilePath();
// Its file name without the folder.
std::string ProgramFileName();
// Its folder, without a separator at the end.
std::string ProgramFolder();

// Where the program keeps its own files depends on where it runs from. In the CMake build tree
// it was built in (a folder above it holds CMakeCache.txt) they go beside the program, as they
// always have; installed (in /usr/bin, say) that folder is not the user's, so:
//   the Save dialog proposes the working directory (where the result files are created), and
//   the guarded build's event log goes into the XDG state folder, $XDG_STATE_HOME/meridian, or
//   ~/.local/state/meridian when XDG_STATE_HOME is unset or not an absolute path.
bool ProgramRunsFromBuildTree();
// Whether Folder lies in a CMake build tree (CMakeCache.txt in it or in a folder above it).
bool IsInBuildTree(const std::filesystem::path& Folder);
// The folder the Save dialog opens in.
std::string SaveDialogFolder();
// The folder of the program's own state files (the event log): ProgramFolder() in the build
// tree, else the XDG state folder. Not created here.
std::string ProgramStateFolder();
// The XDG state folder of the user running the program (see above), from the environment.
std::string XdgStateFolder();

// Lists of text lines loaded from and saved to files: the result files and the saved report.
//
// The files are 8-bit text. Reading accepts lines ended by CR LF or by LF alone; writing ends
// every line, the last one included, with CR LF.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

using TTextLines = std::vector<std::string>;

// A file that cannot be read or written; the message names the file and the reason.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest line a result file may hold; a longer one means the file is damaged. The longest
// line the programs write is a header line of a few hundred characters.
constexpr std::size_t MaxResultLineLength = 1 << 20;

// The lines of FileName, read as a stream; a line longer than MaxResultLineLength raises
// EFileError "Cannot read file "<name>". Line <n> is longer than ..." before the rest is read.
TTextLines LoadLinesFromFile(const std::string& FileName);

// Splits text into lines ended by CR LF or LF; a last line without an end is kept, and a CR
// that no LF follows stays in its line.
TTextLines SplitFileLines(const std::string& Bytes);

// Replaces FileName by Lines. The lines go to a fresh temporary file with an unpredictable name
// in the folder of the file, which is synced and then renamed over the old file, so a save that
// fails half-way (disk full, a size limit, a signal) leaves the old file whole and no temporary
// behind. No existing path is ever opened for writing.
//
// A FileName that is a symbolic link to a regular file replaces the link's target (the link
// stays); a link to nothing or to anything but a regular file, and a name that is itself no
// regular file (a folder, a FIFO, a device), raise EFileError and nothing is written.
// The new file keeps the permissions of the file it replaces without the setuid, setgid and
// sticky bits; a new file gets 0666 less the process's umask.
void SaveLinesToFile(const std::string& FileName, const TTextLines& Lines);

bool FileExists(const std::string& FileName);

// Deletes FileName if it exists; a file that cannot be deleted is left without a message.
void DeleteFileQuietly(const std::string& FileName);

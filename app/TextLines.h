// Lists of text lines loaded from and saved to files: the result files and the saved report.
//
// The files are 8-bit text. Reading accepts lines ended by CR LF or by LF alone; writing ends
// every line, the last one included, with CR LF.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

using TTextLines = std::vector<std::string>;

// A file that cannot be read or written; the message names the file and the system's reason.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

TTextLines LoadLinesFromFile(const std::string& FileName);

// Replaces FileName by Lines. The lines go to a temporary file beside it, which is then renamed
// over the old file, so a save that fails half-way (disk full, a size limit, a crash) leaves the
// old file whole; the temporary file is removed again on failure.
void SaveLinesToFile(const std::string& FileName, const TTextLines& Lines);

bool FileExists(const std::string& FileName);

// Deletes FileName if it exists; a file that cannot be deleted is left without a message.
void DeleteFileQuietly(const std::string& FileName);

/*
 * Moves text between files and lists of lines. Loading reads the whole file through a descriptor
 * and then splits it in SplitFileLines, while saving is left to the replace functions of
 * FileReplace.h. Load failures are thrown as EFileError, whereas the existence test and the quiet
 * delete swallow theirs.
 */
#include "TextLines.h"

#include "FileReplace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseReadError(const char* What, const std::string& Name, const char* Reason) {
    throw EFileError(std::string(What) + " file \"" + Name + "\". " + Reason);
}

} // namespace

// For "a\r\nb\r" the first LF is at 2 and the CR before it is dropped, giving "a"; the rest has no
// LF and stays "b\r". Text that ends in LF gives no extra empty line.
TTextLines SplitFileLines(const std::string& Bytes) {
    TTextLines lines;
    std::size_t start = 0;
    while (start < Bytes.size()) {
        std::size_t end = Bytes.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = Bytes.size();
        std::size_t length = end - start;
        if (terminated && length > 0 && Bytes[end - 1] == '\r')
            --length;
        lines.push_back(Bytes.substr(start, length));
        start = end + 1;
    }
    return lines;
}

TTextLines LoadRegularFileLines(const std::string& Path, const std::string& Name, int Flags) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, so the type
    // check below is reached.
    const int descriptor = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | Flags);
    if (descriptor < 0)
        RaiseReadError("Cannot open", Name, std::strerror(errno));
    // Closes the descriptor on every way out, including the exceptions raised below.
    struct Closer {
        int D;
        ~Closer() { ::close(D); }
    } closer{descriptor};
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        RaiseReadError("Cannot read", Name, std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        RaiseReadError("Cannot open", Name, "It is not a regular file.");

    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseReadError("Cannot read", Name, std::strerror(errno));
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return SplitFileLines(text);
}

TTextLines LoadLinesFromFile(const std::string& FileName) {
    return LoadRegularFileLines(FileName, FileName, 0);
}

void SaveLinesToFile(const std::string& FileName, const TTextLines& Lines) {
    ReplaceTarget(ResolveReplaceTarget(FileName), Lines);
}

bool FileExists(const std::string& FileName) {
    std::error_code error;
    return std::filesystem::is_regular_file(FileName, error);
}

void DeleteFileQuietly(const std::string& FileName) {
    // Passing an error code selects the overload that reports failure there instead of throwing.
    std::error_code error;
    if (FileExists(FileName))
        std::filesystem::remove(FileName, error);
}

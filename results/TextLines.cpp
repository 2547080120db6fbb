/*
 * Turns bytes into lines by two routes. SplitFileLines cuts a string already in memory and sets no
 * length limit; LoadRegularFileLines reads a descriptor block by block, carries an unfinished line
 * into the next block and gives up on an overlong one. Both drop the CR of a CR LF end. Saving is
 * handed on to the replace functions of results/FileReplace.h, and read failures leave as
 * EFileError.
 */
#include "results/TextLines.h"

#include "results/FileReplace.h"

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

[[noreturn]] void RaiseLineTooLong(const std::string& Name, std::size_t Line) {
    RaiseReadError("Cannot read", Name,
                   ("Line " + std::to_string(Line) + " is longer than " +
                    std::to_string(MaxResultLineLength) + " characters: the file is damaged.")
                       .c_str());
}

} // namespace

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
        // After a last line without an end this is Bytes.size() + 1, which still ends the loop. A
        // final line feed adds no empty line: "a\r\nb\n" gives "a" and "b".
        start = end + 1;
    }
    return lines;
}

// Path is what gets opened; Name appears only in error messages.
TTextLines LoadRegularFileLines(const std::string& Path, const std::string& Name, int Flags) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, so the file type check
    // below gets its chance to refuse it.
    const int descriptor = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | Flags);
    if (descriptor < 0)
        RaiseReadError("Cannot open", Name, std::strerror(errno));
    // Closes the descriptor on every way out, the throws below included.
    struct Closer {
        int D;
        ~Closer() { ::close(D); }
    } closer{descriptor};
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        RaiseReadError("Cannot read", Name, std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        RaiseReadError("Cannot open", Name, "It is not a regular file.");

    // Read as a stream and split as it comes, so a damaged file (a line with no end that runs
    // to gigabytes) is named after MaxResultLineLength bytes instead of filling the memory.
    TTextLines lines;
    std::string line;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseReadError("Cannot read", Name, std::strerror(errno));
        if (n == 0)
            break;
        const char* next = buffer;
        const char* const end = buffer + n;
        while (next < end) {
            const char* const feed = static_cast<const char*>(
                std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
            const char* const stop = feed != nullptr ? feed : end;
            line.append(next, static_cast<std::size_t>(stop - next));
            // A CR still in the line may be the first half of its CR LF end.
            const std::size_t length =
                line.size() - (feed != nullptr && !line.empty() && line.back() == '\r' ? 1 : 0);
            if (length > MaxResultLineLength ||
                (feed == nullptr && line.size() > MaxResultLineLength + 1))
                RaiseLineTooLong(Name, lines.size() + 1);
            // The piece stays in line, and the next block is appended to it.
            if (feed == nullptr)
                break;
            line.resize(length);
            lines.push_back(std::move(line));
            // A moved-from string has unspecified contents, so it is emptied before the next line
            // is gathered.
            line.clear();
            next = feed + 1;
        }
    }
    if (line.size() > MaxResultLineLength)
        RaiseLineTooLong(Name, lines.size() + 1);
    // Keeps a last line that has no line feed, with its CR if it ends in one.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

TTextLines LoadLinesFromFile(const std::string& FileName) {
    return LoadRegularFileLines(FileName, FileName, 0);
}

void SaveLinesToFile(const std::string& FileName, const TTextLines& Lines) {
    ReplaceTarget(ResolveReplaceTarget(FileName), Lines);
}

bool FileExists(const std::string& FileName) {
    std::error_code error;
    // The error_code overload returns false instead of throwing when the path cannot be examined.
    // Links are followed; a folder counts as absent.
    return std::filesystem::is_regular_file(FileName, error);
}

void DeleteFileQuietly(const std::string& FileName) {
    std::error_code error;
    // For a link to a regular file the check looks at the target, but remove deletes the link
    // itself.
    if (FileExists(FileName))
        std::filesystem::remove(FileName, error);
}

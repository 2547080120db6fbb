/*
 * Reads a file whole and splits it into lines, and saves lines by way of a temporary file. Loading
 * and saving report failure as EFileError with the text for errno, which must be picked up before
 * another library call can overwrite it. FileExists and DeleteFileQuietly take error codes instead
 * and drop them. TFile owns the open stream, so an exception on the way still closes it.
 */
#include "TextLines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemReason(int Error) {
    return std::strerror(Error);
}

[[noreturn]] void RaiseCreateError(const std::string& FileName, int Error) {
    throw EFileError("Cannot create file \"" + FileName + "\". " + SystemReason(Error));
}

// Closes on every path; Close() reports whether the data reached the file.
class TFile {
public:
    explicit TFile(std::FILE* F) : FFile(F) {}
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    ~TFile() {
        if (FFile != nullptr)
            std::fclose(FFile);
    }
    std::FILE* Get() const { return FFile; }
    bool Close() {
        // The pointer is cleared first because fclose ends the stream even when it fails, and the
        // destructor must not close it again. Close needs an open file, so it can be called once.
        std::FILE* f = FFile;
        FFile = nullptr;
        return std::fclose(f) == 0;
    }

private:
    std::FILE* FFile;
};

std::string TemporaryNameBeside(const std::string& FileName) {
    // The same directory means the same file system, which rename requires; the process id keeps
    // two programs saving the same file apart.
    return FileName + ".~" + std::to_string(::getpid()) + ".tmp";
}

} // namespace

TTextLines LoadLinesFromFile(const std::string& FileName) {
    TFile file(std::fopen(FileName.c_str(), "rb"));
    if (file.Get() == nullptr)
        throw EFileError("Cannot open file \"" + FileName + "\". " + SystemReason(errno));
    std::string text;
    char buffer[65536];
    std::size_t n;
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart
    // afterwards.
    while ((n = std::fread(buffer, 1, sizeof buffer, file.Get())) > 0)
        text.append(buffer, n);
    if (std::ferror(file.Get()))
        throw EFileError("Cannot read file \"" + FileName + "\". " + SystemReason(errno));

    TTextLines lines;
    std::size_t start = 0;
    // "a\r\nb" gives "a" and "b", "a\n" gives just "a", and an empty file gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = text.size();
        std::size_t length = end - start;
        // A CR at the end of an unterminated last line is kept as text. The length test keeps end
        // - 1 from reaching in front of the line.
        if (terminated && length > 0 && text[end - 1] == '\r')
            --length;
        lines.push_back(text.substr(start, length));
        start = end + 1;
    }
    return lines;
}

void SaveLinesToFile(const std::string& FileName, const TTextLines& Lines) {
    const std::string temporary = TemporaryNameBeside(FileName);
    TFile file(std::fopen(temporary.c_str(), "wb"));
    if (file.Get() == nullptr)
        RaiseCreateError(FileName, errno);
    bool written = true;
    for (const std::string& line : Lines) {
        // An empty line writes 0 of 0 bytes, which counts as success.
        if (std::fwrite(line.data(), 1, line.size(), file.Get()) != line.size() ||
            std::fwrite("\r\n", 1, 2, file.Get()) != 2) {
            written = false;
            break;
        }
    }
    // Means something only if a write failed; each later step stores its own errno.
    int error = errno;
    if (written && std::fflush(file.Get()) != 0) {
        written = false;
        error = errno;
    }
    // fflush hands the data to the system and fsync to the disk. Both come before the rename, so
    // that the old file is not replaced by data still waiting to be written.
    if (written && ::fsync(::fileno(file.Get())) != 0) {
        written = false;
        error = errno;
    }
    // An existing file keeps its permissions when it is replaced.
    struct stat old;
    if (written && ::stat(FileName.c_str(), &old) == 0)
        ::fchmod(::fileno(file.Get()), old.st_mode & 07777);
    // Close stands first so that it runs even after a failed write; the earlier error is then
    // kept.
    if (!file.Close() && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary.c_str(), FileName.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(temporary.c_str());
        throw EFileError("Cannot write file \"" + FileName + "\". " + SystemReason(error));
    }
}

bool FileExists(const std::string& FileName) {
    std::error_code error;
    return std::filesystem::is_regular_file(FileName, error);
}

void DeleteFileQuietly(const std::string& FileName) {
    std::error_code error;
    // remove would also delete an empty directory; the check limits it to regular files.
    if (FileExists(FileName))
        std::filesystem::remove(FileName, error);
}

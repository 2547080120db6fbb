/*
 * Writes a whole byte string to a file or to standard output, returning an empty string on success
 * and the error text otherwise. A file is first written in full under a temporary name and then
 * renamed over the target, so a failure before the rename leaves the old content in place.
 */
#include "OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string WriteAll(int Fd, const std::string& Bytes) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::strerror(errno);
        }
        // A write may take fewer bytes than asked; the next one continues from here.
        done += static_cast<std::size_t>(n);
    }
    return "";
}

} // namespace

std::string ReplaceFileWith(const std::string& FileName, const std::string& Bytes) {
    const std::size_t slash = FileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : FileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    if (base.empty())
        return FileName + ": not a file name";
    // "out/a.txt" gives "out/.a.txt.XXXXXX": in the same folder, because rename cannot cross file
    // systems.
    std::string pattern = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return FileName + ": " + std::strerror(errno);
    // mkstemp makes the file private; a report is an ordinary file for the user's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::string error = WriteAll(fd, Bytes);
    if (error.empty() && ::fchmod(fd, 0666 & ~mask) != 0)
        error = std::strerror(errno);
    if (error.empty() && ::fsync(fd) != 0)
        error = std::strerror(errno);
    // Closes even after a failure, but keeps the first error.
    if (::close(fd) != 0 && error.empty())
        error = std::strerror(errno);
    if (error.empty() && ::rename(name.data(), FileName.c_str()) != 0)
        error = std::strerror(errno);
    if (!error.empty()) {
        ::unlink(name.data());
        return FileName + ": " + error;
    }
    return "";
}

std::string WriteStandardOutput(const std::string& Bytes) {
    // Text still in stdio's buffer must go out before Bytes, which bypass that buffer.
    std::fflush(stdout);
    const std::string error = WriteAll(STDOUT_FILENO, Bytes);
    return error.empty() ? "" : "standard output: " + error;
}

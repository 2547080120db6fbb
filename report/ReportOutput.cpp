#include "ReportOutput.h"

#include "FileReplace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* const StandardOutputName = "-";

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
        done += static_cast<std::size_t>(n);
    }
    return "";
}

} // namespace

std::string WriteReportOutput(const std::string& FileName, const std::string& Bytes) {
    if (FileName == StandardOutputName) {
        std::fflush(stdout);
        const std::string error = WriteAll(STDOUT_FILENO, Bytes);
        return error.empty() ? "" : "standard output: " + error;
    }
    try {
        ReplaceTargetWithBytes(ResolveReplaceTarget(FileName), Bytes);
    } catch (const EFileError& error) {
        return error.what();
    }
    return "";
}

std::string InputNamedAsOutput(const std::string& Output, const std::vector<std::string>& Inputs) {
    struct stat out;
    if (Output == StandardOutputName || ::stat(Output.c_str(), &out) != 0)
        return "";
    for (const std::string& input : Inputs) {
        struct stat in;
        if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return input;
    }
    return "";
}

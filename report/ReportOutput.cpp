/*
 * Writes finished report bytes to standard output or over a file, handing failures back as text,
 * and finds an input that is the same file as the output.
 */
#include "report/ReportOutput.h"

#include "platform/Descriptors.h"
#include "results/FileReplace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace report {

const char* const StandardOutputName = "-";

std::string WriteReportOutput(const std::string& FileName, const std::string& Bytes) {
    if (FileName == StandardOutputName) {
        // Text still buffered in stdio has to go out first, because WriteAll writes to the
        // descriptor and bypasses that buffer.
        std::fflush(stdout);
        if (!WriteAll(STDOUT_FILENO, Bytes))
            return std::string("standard output: ") + std::strerror(errno);
        return "";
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
    // An output that stat cannot examine, such as one not yet created, matches no input.
    if (Output == StandardOutputName || ::stat(Output.c_str(), &out) != 0)
        return "";
    for (const std::string& input : Inputs) {
        struct stat in;
        if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return input;
    }
    return "";
}

} // namespace report

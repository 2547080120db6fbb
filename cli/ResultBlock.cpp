/*
 * Names a machine's result file, tests before a run that it can be written, and appends the
 * finished block to it. CheckResultFileWritable goes through the steps an append depends on
 * without changing the file, so a problem shows before the work and not after it.
 */
#include "ResultBlock.h"

#include "FileReplace.h"

#include "ProgramFile.h"
#include "ResultBlocks.h"
#include "ResultTexts.h"
#include "SystemInfoUnit.h"
#include "TarnwickCPUID.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <unistd.h>

namespace cli {

std::string MachineResultFileName(const char* Pattern) {
    return FormatResultFileName(Pattern, GetFormattedVersion(), CpuString());
}

void AppendResultBlock(const std::string& FileName, const char* RunKind, const TTextLines& Lines,
                       std::time_t Now) {
    // Filled by position, so the order here must follow the fields of TBlockTexts.
    const TBlockTexts texts{
        ProgramFileName(),   GetFormattedVersion(), SystemInfoCompilerSettings(),
        SystemInfoWindows(), SystemInfoCPU(),       SystemInfoCPUDetails()};
    AppendBlockToResultFile(FileName, FormatBlockHeader(RunKind, Now, texts), Lines);
}

namespace {

std::string FolderText(const std::string& Path) {
    const std::size_t slash = Path.rfind('/');
    // The slash is kept so that "/a.txt" gives "/" and not an empty folder; a bare file name means
    // the working directory.
    const std::string folder = slash == std::string::npos ? "." : Path.substr(0, slash + 1);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    std::string text = error ? folder : absolute.lexically_normal().string();
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

void CheckResultFileWritable(const std::string& FileName) {
    const auto inFolder = [&](const std::string& Message) {
        return EFileError(Message + " (in the folder \"" + FolderText(FileName) + "\")");
    };
    try {
        const TReplaceTarget target = ResolveReplaceTarget(FileName);
        // The loaded lines are dropped; the call only brings a read failure forward.
        if (target.Exists)
            LoadTargetLines(target);
        TReplaceLock lock(target.Path);
        // A file created and removed beside the target, as the append's temporary file will be;
        // the termination signals wait meanwhile, so none is left behind.
        std::string probe = target.Path + ".XXXXXX.tmp";
        sigset_t set, previous;
        sigemptyset(&set);
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&set, s);
        // The earlier mask is saved and put back, so signals the caller had already blocked stay
        // blocked.
        pthread_sigmask(SIG_BLOCK, &set, &previous);
        // The 4 is the length of ".tmp"; the six X before it are replaced inside probe, which
        // unlink then uses.
        const int descriptor = ::mkostemps(probe.data(), 4, O_CLOEXEC);
        // Saved at once, since close and unlink may overwrite errno.
        const int error = errno;
        if (descriptor >= 0) {
            ::close(descriptor);
            ::unlink(probe.c_str());
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (descriptor < 0)
            throw EFileError("Cannot create file \"" + FileName + "\". " + std::strerror(error));
    } catch (const EFileError& e) {
        // Failures of resolving, reading, locking and creating all pass here, so each message
        // gains the folder exactly once.
        throw inFolder(e.what());
    }
}

} // namespace cli

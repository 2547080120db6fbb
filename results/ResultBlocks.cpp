/*
 * Builds the two header lines of a block and adds whole blocks to a result file under a lock.
 * AppendBlockToResultFile loads the old lines only once it holds the lock for the right path, and
 * replaces the file before letting go. CheckResultFileAppendable tries the same resolving,
 * loading, locking and creating without replacing the result file.
 */
#include "results/ResultBlocks.h"

#include "results/FileReplace.h"
#include "results/ResultTexts.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr int ResolveAttempts = 10;

} // namespace

TTextLines FormatBlockHeader(const char* RunKind, std::time_t Now, const TBlockTexts& Texts) {
    return {FormatRunHeader(RunKind, ShortDateText(Now), LongTimeText(Now), Texts.ProgramName,
                            Texts.Version, Texts.CompilerSettings),
            FormatMachineHeader(Texts.OS, Texts.CPU, Texts.CPUDetails)};
}

TTextLines AppendBlockToResultFile(const std::string& FileName, const TTextLines& Header,
                                   const TTextLines& Lines, bool Fresh) {
    // If a link led to a.txt before the wait and to b.txt after it, the lock held is the wrong
    // one; the pass ends, its lock goes out of scope, and the next pass starts from the new path.
    for (int attempt = 0; attempt < ResolveAttempts; ++attempt) {
        const TReplaceTarget unlocked = ResolveReplaceTarget(FileName);
        TReplaceLock lock(unlocked.Path);
        // Another program may have created the file, or a link may have been pointed
        // elsewhere, while this one waited for the lock.
        const TReplaceTarget target = ResolveReplaceTarget(FileName);
        if (target.Path != unlocked.Path)
            continue;
        TTextLines content;
        if (target.Exists && !Fresh)
            content = LoadTargetLines(target);
        content.insert(content.end(), Header.begin(), Header.end());
        content.insert(content.end(), Lines.begin(), Lines.end());
        // ReadResultLines takes a block without this closing empty line as cut short and drops it.
        content.emplace_back();
        ReplaceTarget(target, content);
        return content;
    }
    throw EFileError("Cannot write file \"" + FileName + "\". Its link keeps changing.");
}

void CheckResultFileAppendable(const std::string& FileName, bool Fresh) {
    const auto inFolder = [&](const std::string& Message) {
        return EFileError(Message + " (in the folder \"" + AbsoluteFolderOf(FileName) + "\")");
    };
    try {
        const TReplaceTarget target = ResolveReplaceTarget(FileName);
        if (target.Exists && !Fresh)
            LoadTargetLines(target);
        TReplaceLock lock(target.Path);
        // A file created and removed beside the target, as the append's temporary file will be.
        TPreparedFile probe;
        if (!probe.Create(target, true)) {
            // errno is copied first, because building the message could change it.
            const int error = errno;
            throw EFileError("Cannot create file \"" + FileName + "\". " + std::strerror(error));
        }
    } catch (const EFileError& e) {
        throw inFolder(e.what());
    }
}

#include "ResultBlock.h"

#include "FileReplace.h"

#include "ProgramFile.h"
#include "ResultBlocks.h"
#include "ResultTexts.h"
#include "SystemInfoUnit.h"
#include "TarnwickCPUID.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli {

std::string MachineResultFileName(const char* Pattern) {
    return FormatResultFileName(Pattern, GetFormattedVersion(), CpuString());
}

void AppendResultBlock(const std::string& FileName, const char* RunKind, const TTextLines& Lines,
                       std::time_t Now) {
    const TBlockTexts texts{
        ProgramFileName(),   GetFormattedVersion(), SystemInfoCompilerSettings(),
        SystemInfoWindows(), SystemInfoCPU(),       SystemInfoCPUDetails()};
    AppendBlockToResultFile(FileName, FormatBlockHeader(RunKind, Now, texts), Lines);
}

void CheckResultFileWritable(const std::string& FileName) {
    const auto inFolder = [&](const std::string& Message) {
        return EFileError(Message + " (in the folder \"" + AbsoluteFolderOf(FileName) + "\")");
    };
    try {
        const TReplaceTarget target = ResolveReplaceTarget(FileName);
        if (target.Exists)
            LoadTargetLines(target);
        TReplaceLock lock(target.Path);
        // A file created and removed beside the target, as the append's temporary file will be.
        TPreparedFile probe;
        if (!probe.Create(target, true)) {
            const int error = errno;
            throw EFileError("Cannot create file \"" + FileName + "\". " + std::strerror(error));
        }
    } catch (const EFileError& e) {
        throw inFolder(e.what());
    }
}

} // namespace cli

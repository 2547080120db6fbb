/*
 * Collects the version, the CPU tag and the system texts and passes them to the result-file
 * functions, which name the file, format the header and append the block.
 */
#include "cli/ResultBlock.h"

#include "results/FileReplace.h"

#include "platform/ProgramFile.h"
#include "results/ResultBlocks.h"
#include "results/ResultTexts.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/TarnwickCPUID.h"

namespace cli {

std::string MachineResultFileName(const char* Pattern) {
    return FormatResultFileName(Pattern, GetFormattedVersion(), CpuString());
}

void AppendResultBlock(const std::string& FileName, const char* RunKind, const TTextLines& Lines,
                       std::time_t Now) {
    // The six texts fill TBlockTexts by position, so their order must follow that of its members.
    const TBlockTexts texts{
        ProgramFileName(),   GetFormattedVersion(), SystemInfoCompilerSettings(),
        SystemInfoWindows(), SystemInfoCPU(),       SystemInfoCPUDetails()};
    AppendBlockToResultFile(FileName, FormatBlockHeader(RunKind, Now, texts), Lines);
}

void CheckResultFileWritable(const std::string& FileName) {
    CheckResultFileAppendable(FileName);
}

} // namespace cli

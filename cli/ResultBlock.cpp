#include "ResultBlock.h"

#include "ProgramFile.h"
#include "ResultTexts.h"
#include "SystemInfoUnit.h"
#include "TarnwickCPUID.h"

std::string MachineResultFileName(const char* Pattern) {
    return FormatResultFileName(Pattern, GetFormattedVersion(), CpuString());
}

void AppendResultBlock(const std::string& FileName, const char* RunKind, const TTextLines& Lines,
                       std::time_t Now) {
    TTextLines file;
    if (FileExists(FileName))
        file = LoadLinesFromFile(FileName);
    file.push_back(FormatRunHeader(RunKind, ShortDateText(Now), LongTimeText(Now),
                                   ProgramFileName(), GetFormattedVersion(),
                                   SystemInfoCompilerSettings()));
    file.push_back(
        FormatMachineHeader(SystemInfoWindows(), SystemInfoCPU(), SystemInfoCPUDetails()));
    file.insert(file.end(), Lines.begin(), Lines.end());
    file.push_back(std::string());
    SaveLinesToFile(FileName, file);
}

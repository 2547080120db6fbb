/*
 * Binds each environment text to the system function that yields it; filling the record calls none
 * of them, so a text is fetched when the window asks for it, and again at each further call.
 */
#include "app/EnvironmentTexts.h"

#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/TarnwickCPUID.h"

TEnvironmentTexts SystemEnvironmentTexts() {
    TEnvironmentTexts texts;
    texts.FormattedVersion = [] { return GetFormattedVersion(); };
    texts.Compiler = [] { return SystemInfoCompiler(); };
    texts.CompilerSettings = [] { return SystemInfoCompilerSettings(); };
    texts.Windows = [] { return SystemInfoWindows(); };
    texts.CPU = [] { return SystemInfoCPU(); };
    texts.CPUDetails = [] { return SystemInfoCPUDetails(); };
    texts.TargetName = [] { return std::string(TarnwickTargetStr[TarnwickTarget]); };
    texts.CpuTag = [] { return CpuString(); };
    return texts;
}

#include "EnvironmentTexts.h"

#if __has_include("SystemInfoUnit.h") && __has_include("TarnwickCPUID.h")
#include "SystemInfoUnit.h"
#include "TarnwickCPUID.h"

TEnvironmentTexts SystemEnvironmentTexts() {
    TEnvironmentTexts texts;
    texts.FormattedVersion = [] { return std::string(GetFormattedVersion()); };
    texts.Compiler = [] { return std::string(SystemInfoCompiler()); };
    texts.CompilerSettings = [] { return std::string(SystemInfoCompilerSettings()); };
    texts.Windows = [] { return std::string(SystemInfoWindows()); };
    texts.CPU = [] { return std::string(SystemInfoCPU()); };
    texts.CPUDetails = [] { return std::string(SystemInfoCPUDetails()); };
    texts.TargetName = [] { return std::string(TarnwickTargetStr[TarnwickTarget]); };
    texts.CpuTag = [] { return std::string(CpuString()); };
    return texts;
}

#else
// The system information module is not built in yet: the version is the compiled-in one and
// the machine texts stay empty, so titles, names and headers keep their shape.
#include "MeridianVersion.h"

TEnvironmentTexts SystemEnvironmentTexts() {
    TEnvironmentTexts texts;
    texts.FormattedVersion = [] {
        return std::to_string(MERIDIAN_VERSION_MAJOR) + "." +
               std::to_string(MERIDIAN_VERSION_MINOR) + "." +
               std::to_string(MERIDIAN_VERSION_RELEASE);
    };
    auto empty = [] { return std::string(); };
    texts.Compiler = empty;
    texts.CompilerSettings = empty;
    texts.Windows = empty;
    texts.CPU = empty;
    texts.CPUDetails = empty;
    texts.TargetName = empty;
    texts.CpuTag = empty;
    return texts;
}
#endif

// The texts about the program and the machine that the window puts into its title, the result
// file names and the header lines of the result files.
//
// The window takes them as a record of functions, so tests can give it fixed texts instead of
// the machine's (which also spares each test the processor clock measurement).
#pragma once

#include <functional>
#include <string>

struct TEnvironmentTexts {
    std::function<std::string()> FormattedVersion; // GetFormattedVersion
    std::function<std::string()> Compiler;         // SystemInfoCompiler
    std::function<std::string()> CompilerSettings; // SystemInfoCompilerSettings
    std::function<std::string()> Windows;          // SystemInfoWindows
    std::function<std::string()> CPU;              // SystemInfoCPU
    std::function<std::string()> CPUDetails;       // SystemInfoCPUDetails
    std::function<std::string()> TargetName;       // TarnwickTargetStr[TarnwickTarget]
    std::function<std::string()> CpuTag;           // CpuString
};

// The texts of this program on this machine.
TEnvironmentTexts SystemEnvironmentTexts();

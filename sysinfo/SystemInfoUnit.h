// The environment texts: program version, compiler and build settings, operating system, and
// the processor with its clock and counts. Every call returns a fresh text.
#pragma once

#include <cstdint>
#include <string>

struct TVersion {
    std::int32_t Major, Minor, Release, Build;
};

// The compiler that built the program, name and version run together ("GCC12.2.0").
std::string SystemInfoCompiler();
// The build's range checks, overflow traps and optimisation, "R- Q- O+".
std::string SystemInfoCompilerSettings();
// The program's file version as "%d.%d.%d", or 0.0.0 when the program carries none.
std::string GetFormattedVersion();
// Fills Ver with the version the file ModuleFileName carries (its product version when
// Product is true, else its file version) and returns it as "%d.%d.%d.%d"; "No version info"
// and a zero Ver for a file without version information.
std::string GetModuleVersionDFL(const std::string& ModuleFileName, TVersion& Ver, bool Product);
// The operating system: name, " (Linux.", the kernel's release numbers, ") " and the rest of
// the kernel's release text. Raises EOSError when the kernel cannot be asked.
std::string SystemInfoWindows();
// The processor: brand or name, vendor, type, family, model, stepping, clock and counts.
// The first call measures the clock (about three quarters of a second).
std::string SystemInfoCPU();
// The vendor's display name and the usable SIMD extensions, "Intel MMX SSE SSE2 SSE3".
std::string SystemInfoCPUDetails();

// The CPU details text for any identification record (SystemInfoCPUDetails() uses CPU).
struct TCPU;
std::string SystemInfoCPUDetails(const TCPU& Cpu);

// The pieces of SystemInfoWindows, kept apart so that each can be checked with any input.
// The system's name from an os-release file: PRETTY_NAME, else NAME, else an empty text (also
// when the file cannot be read).
std::string ReadOsReleaseName(const std::string& FileName);

// Name + " (Linux." + the release's first three numbers as "%d.%d.%d" (a missing number is 0)
// + ") " + the rest of the release without its leading separator ("6.1.0-18-amd64" gives
// "6.1.0) 18-amd64").
std::string FormatSystemInfoWindows(const std::string& Name, const std::string& KernelRelease);

// Texts of the program that are not built from data.
inline constexpr char SNoVersionInfo[] = "No version info";

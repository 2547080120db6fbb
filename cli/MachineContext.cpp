/*
 * Collects what a JSON report says about the machine and the build into one context.
 * MachineContext asks the system for date, host and processors, takes the cache sizes from the CPU
 * data, and adds the descriptive texts. The helpers above it only bring values into the form the
 * report needs. Each call probes afresh and keeps nothing between calls.
 */
#include "cli/MachineContext.h"

#include "platform/ProgramFile.h"
#include "sysinfo/SystemInfoProbes.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/TarnwickCPUID.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace cli {

namespace {

// ISO 8601 local time with the offset from UTC, as Google Benchmark writes it.
std::string IsoDate(std::time_t Now) {
    std::tm local;
    localtime_r(&Now, &local);
    char date[32], zone[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local); // +0100
    char text[48];
    // strftime gives the offset without a colon, so it is cut after the sign and hours: +0100
    // becomes +01 and 00, printed as +01:00.
    std::snprintf(text, sizeof text, "%s%.3s:%.2s", date, zone, zone + 3);
    return text;
}

std::string HostName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the last one stays zero and the name is
    // terminated even if it was cut short.
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

benchjson::TJsonCache Cache(const char* Type, int Level, unsigned KiloBytes) {
    // Sizes come in KiB and are reported in bytes: 32 becomes 32768.
    return {Type, static_cast<std::uint64_t>(Level), KiloBytes * 1024u, 0};
}

} // namespace

benchjson::TJsonContext MachineContext() {
    benchjson::TJsonContext context;
    context.Date = IsoDate(std::time(nullptr));
    context.HostName = HostName();
    context.Executable = ProgramFilePath();
    context.NumCpus = SysInfo::CurrentProcessorSet().Processors().size();
    // From Hz to the nearest whole MHz: 2994900000 gives 2995.
    context.MhzPerCpu = std::lround(CalculateFrequencyCPU() / 1e6);
    context.CpuScalingEnabled = false;
    // A cache whose size is 0 is left out rather than listed as empty.
    if (CPU.DataL1CacheSize != 0)
        context.Caches.push_back(Cache("Data", 1, CPU.DataL1CacheSize));
    if (CPU.CodeL1CacheSize != 0)
        context.Caches.push_back(Cache("Instruction", 1, CPU.CodeL1CacheSize));
    if (CPU.L2CacheSize != 0)
        context.Caches.push_back(Cache("Unified", 2, CPU.L2CacheSize));
    if (CPU.L3CacheSize != 0)
        context.Caches.push_back(Cache("Unified", 3, CPU.L3CacheSize));
#ifdef NDEBUG
    context.LibraryBuildType = "release";
#else
    context.LibraryBuildType = "debug";
#endif
    context.CpuText = SystemInfoCPU();
    context.CpuDetails = SystemInfoCPUDetails();
    context.CpuTag = CpuString();
    context.CodeTarget = TarnwickTargetStr[TarnwickTarget];
    context.OsText = SystemInfoWindows();
    context.Version = GetFormattedVersion();
    context.Compiler = SystemInfoCompiler();
    context.CompilerSettings = SystemInfoCompilerSettings();
    return context;
}

} // namespace cli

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
    std::snprintf(text, sizeof text, "%s%.3s:%.2s", date, zone, zone + 3);
    return text;
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

TJson Cache(const char* Type, int Level, unsigned KiloBytes) {
    return TJson{{"type", Type}, {"level", Level}, {"size", KiloBytes * 1024u}, {"num_sharing", 0}};
}

} // namespace

TJson MachineContext() {
    TJson context;
    context["date"] = IsoDate(std::time(nullptr));
    context["host_name"] = HostName();
    context["executable"] = ProgramFilePath();
    context["num_cpus"] = SysInfo::CurrentProcessorSet().Processors().size();
    context["mhz_per_cpu"] = std::lround(CalculateFrequencyCPU() / 1e6);
    context["cpu_scaling_enabled"] = false;
    TJson caches = TJson::array();
    if (CPU.DataL1CacheSize != 0)
        caches.push_back(Cache("Data", 1, CPU.DataL1CacheSize));
    if (CPU.CodeL1CacheSize != 0)
        caches.push_back(Cache("Instruction", 1, CPU.CodeL1CacheSize));
    if (CPU.L2CacheSize != 0)
        caches.push_back(Cache("Unified", 2, CPU.L2CacheSize));
    if (CPU.L3CacheSize != 0)
        caches.push_back(Cache("Unified", 3, CPU.L3CacheSize));
    context["caches"] = caches;
#ifdef NDEBUG
    context["library_build_type"] = "release";
#else
    context["library_build_type"] = "debug";
#endif
    context["cpu_text"] = SystemInfoCPU();
    context["cpu_details"] = SystemInfoCPUDetails();
    context["cpu_tag"] = CpuString();
    context["code_target"] = TarnwickTargetStr[TarnwickTarget];
    context["os_text"] = SystemInfoWindows();
    context["version"] = GetFormattedVersion();
    context["compiler"] = SystemInfoCompiler();
    context["compiler_settings"] = SystemInfoCompilerSettings();
    return context;
}

} // namespace cli

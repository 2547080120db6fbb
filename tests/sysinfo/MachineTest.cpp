// Identification and the CPU text on the machine the tests run on, checked against what the
// kernel reports in /proc/cpuinfo.
#include "sysinfo/CpuIdentification.h"
#include "sysinfo/SystemInfoProbes.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/TarnwickCPUID.h"
#include "tests/sysinfo/Fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

// The fields of each "processor" block of /proc/cpuinfo, by processor number.
std::map<int, std::map<std::string, std::string>> CpuInfo() {
    std::map<int, std::map<std::string, std::string>> blocks;
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    // Until the first "processor" line the number is -1, and lines read before it are dropped.
    int current = -1;
    while (std::getline(file, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        // The kernel pads its keys with tabs. For a key of nothing but blanks the search returns
        // npos, and npos + 1 wraps to 0, which erases the key entirely.
        key.erase(key.find_last_not_of(" \t") + 1);
        // Skips the colon and the blank after it. A line that ends at the colon has no position
        // colon + 2 and yields an empty value.
        std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        if (key == "processor")
            current = std::stoi(value);
        if (current >= 0)
            blocks[current][key] = value;
    }
    return blocks;
}

std::map<std::string, std::string> FirstCpu() {
    auto blocks = CpuInfo();
    // The map is ordered, so this is the block with the lowest processor number. With no blocks
    // the result is an empty map, and the callers' assertions on its keys fail in place of a read
    // past the end.
    return blocks.empty() ? std::map<std::string, std::string>() : blocks.begin()->second;
}

bool HasFlag(const std::map<std::string, std::string>& Cpu, const std::string& Flag) {
    // Whole words are compared, so "sse" does not match inside "sse2" or "ssse3". The at call
    // throws if the block has no flags field.
    std::istringstream flags(Cpu.at("flags"));
    std::string f;
    while (flags >> f)
        if (f == Flag)
            return true;
    return false;
}

TEST(ThisMachine, IdentifiedBeforeMainAsTheKernelReports) {
    // The global CPU record is examined as start-up left it; no identification is run before these
    // checks.
    const auto info = FirstCpu();
    ASSERT_TRUE(info.count("vendor_id") && info.count("cpu family") && info.count("model"));
    // A vendor text that is not in this table must have been identified as unknown.
    const std::map<std::string, TVendor> vendors = {{"GenuineIntel", cvIntel},
                                                    {"AuthenticAMD", cvAMD},
                                                    {"CentaurHauls", cvCentaur},
                                                    {"CyrixInstead", cvCyrix},
                                                    {"GenuineTMx86", cvTransmeta}};
    const auto vendor = vendors.find(info.at("vendor_id"));
    EXPECT_EQ(CPU.Vendor, vendor == vendors.end() ? cvUnknown : vendor->second);
    const int family = std::stoi(info.at("cpu family"));
    const int model = std::stoi(info.at("model"));
    EXPECT_EQ(CPU.EffFamily, family);
    // The kernel prefixes the extended model from family 6 on; we only from family 15 on.
    EXPECT_EQ(CPU.EffModel, family >= 15 ? model : model & 0xF);

    // The kernel has names of its own for some members: "pni" is SSE3 and "lm" is X64. SEP and
    // MONITOR, which depend on more than their feature bit, are not compared.
    const std::pair<const char*, TInstructions> flags[] = {
        {"fpu", isFPU},          {"tsc", isTSC},    {"cx8", isCX8}, {"cmov", isCMOV},
        {"mmx", isMMX},          {"fxsr", isFXSR},  {"sse", isSSE}, {"sse2", isSSE2},
        {"pni", isSSE3},         {"cx16", isCX16},  {"lm", isX64},  {"mmxext", isExMMX},
        {"3dnowext", isEx3DNow}, {"3dnow", is3DNow}};
    for (const auto& [flag, member] : flags)
        EXPECT_EQ(CPU.InstructionSupport.Contains(member), HasFlag(info, flag)) << flag;

    // The start-up identification is the one a fresh run gives.
    TCPU fresh;
    // Fills a separate record and leaves the global one as it was, so the two can be compared
    // field by field.
    GetCPUInfo(SysInfo::MachineCpuIdSource(), fresh);
    EXPECT_EQ(fresh.Vendor, CPU.Vendor);
    EXPECT_EQ(fresh.Signature, CPU.Signature);
    EXPECT_EQ(fresh.EffFamily, CPU.EffFamily);
    EXPECT_EQ(fresh.EffModel, CPU.EffModel);
    EXPECT_EQ(fresh.EffModelBasic, CPU.EffModelBasic);
    EXPECT_EQ(fresh.CodeL1CacheSize, CPU.CodeL1CacheSize);
    EXPECT_EQ(fresh.DataL1CacheSize, CPU.DataL1CacheSize);
    EXPECT_EQ(fresh.L2CacheSize, CPU.L2CacheSize);
    EXPECT_EQ(fresh.L3CacheSize, CPU.L3CacheSize);
    EXPECT_EQ(fresh.InstructionSupport, CPU.InstructionSupport);
    // The global target and the texts made without arguments must agree with those worked out from
    // the fresh record.
    EXPECT_EQ(TarnwickTarget, GetTarnwickTarget(fresh));
    EXPECT_EQ(CpuString(), CpuString(fresh, GetTarnwickTarget(fresh)));
    EXPECT_EQ(SystemInfoCPUDetails(), SystemInfoCPUDetails(fresh));
    std::cout << "CpuString: " << CpuString()
              << "\nSystemInfoCPUDetails: " << SystemInfoCPUDetails() << "\n";
}

TEST(ThisMachine, CpuTextHasBrandAndClockAndMeasuresOnce) {
    const auto info = FirstCpu();
    // Drops a clock measured earlier in the process, so that the text below has to measure anew.
    ForgetFrequencyCPU();
    const std::string text = SystemInfoCPU();
    std::cout << "SystemInfoCPU: " << text << "\n";
    ASSERT_TRUE(info.count("model name"));
    // The added " (" demands that the brand is followed directly by the identification part, so a
    // brand cut short would not match.
    EXPECT_NE(text.find(info.at("model name") + " ("), std::string::npos) << text;

    std::smatch clock;
    // Takes either decimal separator, since the text follows the locale. The parts are joined
    // again with a point for stod.
    ASSERT_TRUE(std::regex_search(text, clock, std::regex(", ([0-9]+)[.,]([0-9]) MHz")));
    const double measured = std::stod(clock[1].str() + "." + clock[2].str());
    if (!info.count("cpu MHz"))
        GTEST_SKIP() << "the kernel reports no clock; measured " << measured << " MHz";
    const double reported = std::stod(info.at("cpu MHz"));
    std::cout << "measured " << measured << " MHz, /proc/cpuinfo " << reported << " MHz\n";
    // The allowance is relative: a reported 3000 MHz accepts 2700 to 3300.
    EXPECT_NEAR(measured, reported, reported * 0.10);

    // The second text reuses the measurement: the counter is not read at all.
    ASSERT_TRUE(FrequencyCPUIsKnown());
    // The wrapper copies the current counter before it is installed itself. In the other order it
    // would forward each query to itself.
    TCountingCounter counting(CurrentPerformanceCounter());
    TUseCountingCounter useCounting(counting);
    const std::string again = SystemInfoCPU();
    // Reads counts frequency queries as well as counter queries, so zero rules out both.
    EXPECT_EQ(counting.Reads, 0);
    EXPECT_EQ(again, text);
}

TEST(ThisMachine, ProbeThreadsRunOnTheProcessorsOfTheAffinitySet) {
    const auto blocks = CpuInfo();
    const std::vector<int> processors = SysInfo::CurrentProcessorSet().Processors();
    ASSERT_FALSE(processors.empty());
    // The IDs come back in the order of the processor set, so ids[i] belongs to processors[i].
    const std::vector<std::uint32_t> ids =
        ProbeApicIds(static_cast<std::uint32_t>(processors.size()));
    ASSERT_EQ(ids.size(), processors.size());
    bool odd = false;
    for (std::size_t i = 0; i < processors.size(); ++i) {
        const auto block = blocks.find(processors[i]);
        ASSERT_NE(block, blocks.end());
        ASSERT_TRUE(block->second.count("initial apicid"));
        // Agreement for each processor shows that the probe ran on the processor it was meant for;
        // a thread on the wrong one would report another ID.
        EXPECT_EQ(ids[i], std::stoul(block->second.at("initial apicid")))
            << "processor " << processors[i];
        // Remembers whether an ID with its lowest bit set was seen, which is what CheckHTEnabled
        // has to report for the counts given below.
        odd = odd || (ids[i] & 1) != 0;
    }
    EXPECT_EQ(CheckHTEnabled(TCpuCount{static_cast<std::uint32_t>(processors.size()), 2, 1}), odd);
}

} // namespace

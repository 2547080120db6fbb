// A CPUID source that answers from recorded register values: a dump of a real processor (one
// "CPUID llllllll: EAX-EBX-ECX-EDX" line per answer) or values a test sets.
#pragma once

#include "sysinfo/CpuIdSource.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class TRecordedCpuId : public SysInfo::TCpuIdSource {
public:
    TRecordedCpuId() = default;
    static TRecordedCpuId FromDump(const std::string& Text);
    static TRecordedCpuId FromDumpFile(const std::string& FileName);

    // Leaf 0 with the highest standard leaf and the vendor text (its first 12 characters).
    TRecordedCpuId& Vendor(const char* Id, std::uint32_t MaxLeaf);
    // Another answer for Leaf: for leaf 2 the answer of the next call, for any other leaf the
    // next sub-leaf.
    TRecordedCpuId& Add(std::uint32_t Leaf, TRegisters Registers);
    // Replaces every answer for Leaf by this one.
    TRecordedCpuId& Set(std::uint32_t Leaf, TRegisters Registers);

    bool HasCpuId = true;
    bool HasFpu = true;
    bool RefusesSse = false;
    // A query of this leaf throws, as an instruction the processor refuses would.
    std::uint32_t ThrowingLeaf = 0xFFFFFFFF;
    // Time-stamp counter: each read returns the previous value plus TscStep.
    std::uint64_t TscStart = 0, TscStep = 0;
    // When set, leaf 1 reports this initial APIC identifier for the processor the querying
    // thread runs on (unlisted processors keep the recorded one).
    std::map<int, std::uint32_t> ApicIdByProcessor;

    int SseProbes() const { return FSseProbes; }
    int Leaf2Calls() const { return FLeaf2Calls; }
    int Leaf1Calls() const { return FLeaf1Calls; }
    std::set<int> ProcessorsThatAskedLeaf1() const;

    bool CpuIdPresent() override { return HasCpuId; }
    bool FpuPresent() override { return HasFpu; }
    TRegisters Query(std::uint32_t Leaf, std::uint32_t SubLeaf) override;
    void ExecuteSseInstruction() override;
    std::uint64_t ReadTimeStampCounter() override;

    TRecordedCpuId(const TRecordedCpuId& Other);

private:
    std::map<std::uint32_t, std::vector<TRegisters>> FAnswers;
    std::atomic<int> FLeaf2Calls{0};
    std::atomic<int> FLeaf1Calls{0};
    int FSseProbes = 0;
    std::uint64_t FTscReads = 0;
    mutable std::mutex FLock;
    std::set<int> FLeaf1Processors;
};

// Registers from their usual dump notation.
constexpr TRegisters Regs(std::uint32_t EAX, std::uint32_t EBX, std::uint32_t ECX,
                          std::uint32_t EDX) {
    return TRegisters{EAX, EBX, ECX, EDX};
}

// The path of a dump copied into tests/sysinfo/cpuid.
std::string CpuDumpPath(const std::string& Name);

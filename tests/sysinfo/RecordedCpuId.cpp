/*
 * Stands in for the processor by answering from stored register values. Answers are kept per leaf
 * in the order they were added, from a dump or from a test, and a query picks one by sub-leaf, or
 * by call number for leaf 2. Leaf 1 is special: it may be asked from several probe threads at
 * once, so its call count is atomic and the record of processors is locked. The answers and
 * settings have no lock, so they must be complete before such threads start.
 */
#include "tests/sysinfo/RecordedCpuId.h"

#include "platform/FaultGuard.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <stdexcept>

// Written out because a mutex and atomics cannot be copied. The settings and answers are taken
// over while the counters start at zero, so a copy plays leaf 2 and the time stamps from the
// beginning.
TRecordedCpuId::TRecordedCpuId(const TRecordedCpuId& Other)
    : HasCpuId(Other.HasCpuId), HasFpu(Other.HasFpu), RefusesSse(Other.RefusesSse),
      ThrowingLeaf(Other.ThrowingLeaf), TscStart(Other.TscStart), TscStep(Other.TscStep),
      ApicIdByProcessor(Other.ApicIdByProcessor), FAnswers(Other.FAnswers) {}

TRecordedCpuId TRecordedCpuId::FromDump(const std::string& Text) {
    TRecordedCpuId source;
    std::istringstream lines(Text);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned leaf, a, b, c, d;
        // Some dumps have no colon after the leaf, some end their lines with blanks.
        if (std::sscanf(line.c_str(), "CPUID %x: %x-%x-%x-%x", &leaf, &a, &b, &c, &d) == 5 ||
            std::sscanf(line.c_str(), "CPUID %x %x-%x-%x-%x", &leaf, &a, &b, &c, &d) == 5)
            source.Add(leaf, Regs(a, b, c, d));
    }
    return source;
}

TRecordedCpuId TRecordedCpuId::FromDumpFile(const std::string& FileName) {
    std::ifstream file(FileName);
    if (!file)
        throw std::runtime_error("cannot read " + FileName);
    std::stringstream text;
    text << file.rdbuf();
    return FromDump(text.str());
}

TRecordedCpuId& TRecordedCpuId::Vendor(const char* Id, std::uint32_t MaxLeaf) {
    TRegisters r{MaxLeaf, 0, 0, 0};
    // CPUID spreads the vendor text over EBX, EDX, ECX in that order: "Genu", "ineI", "ntel". Id
    // must have at least 12 characters.
    std::memcpy(&r.EBX, Id + 0, 4);
    std::memcpy(&r.EDX, Id + 4, 4);
    std::memcpy(&r.ECX, Id + 8, 4);
    return Set(0, r);
}

TRecordedCpuId& TRecordedCpuId::Add(std::uint32_t Leaf, TRegisters Registers) {
    FAnswers[Leaf].push_back(Registers);
    return *this;
}

TRecordedCpuId& TRecordedCpuId::Set(std::uint32_t Leaf, TRegisters Registers) {
    FAnswers[Leaf] = {Registers};
    return *this;
}

std::set<int> TRecordedCpuId::ProcessorsThatAskedLeaf1() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FLeaf1Processors;
}

TRegisters TRecordedCpuId::Query(std::uint32_t Leaf, std::uint32_t SubLeaf) {
    if (Leaf == ThrowingLeaf)
        throw std::runtime_error("CPUID refused");
    auto it = FAnswers.find(Leaf);
    // A leaf the dump does not hold answers zero.
    TRegisters r{0, 0, 0, 0};
    if (it != FAnswers.end()) {
        const std::vector<TRegisters>& answers = it->second;
        std::size_t index = SubLeaf;
        // Leaf 2 ignores the sub-leaf and moves on with each call, then stays on its last answer:
        // with two recorded, the calls get the first, the second, the second.
        if (Leaf == 2) {
            index = static_cast<std::size_t>(FLeaf2Calls++);
            if (index >= answers.size())
                index = answers.size() - 1;
        }
        if (index < answers.size())
            r = answers[index];
    }
    if (Leaf == 1) {
        ++FLeaf1Calls;
        // Tells where the thread is at this moment, so the identifier is dependable only for a
        // thread pinned to one processor.
        const int processor = sched_getcpu();
        std::lock_guard<std::mutex> lock(FLock);
        FLeaf1Processors.insert(processor);
        auto apic = ApicIdByProcessor.find(processor);
        // The identifier replaces the top byte and the package count below it stays. Only its low
        // eight bits fit.
        if (apic != ApicIdByProcessor.end())
            r.EBX = (r.EBX & 0x00FFFFFF) | (apic->second << 24);
    }
    return r;
}

void TRecordedCpuId::ExecuteSseInstruction() {
    // Counted before the throw, so a refused probe shows up too.
    ++FSseProbes;
    // What the machine's probe raises when the system does not save the XMM registers.
    if (RefusesSse)
        throw EProcessorFault(SIGILL, nullptr, false);
}

std::uint64_t TRecordedCpuId::ReadTimeStampCounter() {
    // The first read gives TscStart itself and the second TscStart + TscStep.
    return TscStart + TscStep * FTscReads++;
}

std::string CpuDumpPath(const std::string& Name) {
    return std::string(MERIDIAN_CPUID_DUMPS) + "/" + Name;
}

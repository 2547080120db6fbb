// The processor probes: counts, the hyper-threading test, names and the clock measurement.
#include "tests/support/TestSupport.h"
#include "tests/sysinfo/Identify.h"
#include "tests/sysinfo/RecordedMachine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

using namespace Edx;

// An Intel processor whose counting leaves the test chooses.
TRecordedCpuId IntelCounting(std::uint32_t MaxLeaf, std::uint32_t Leaf4Eax, std::uint32_t Leaf1Edx,
                             std::uint32_t LogPerPackage) {
    TRecordedCpuId p;
    // Leaf 1 holds the logical processors per package in EBX bits 16 to 23, hence the shift. Leaf
    // 4 holds the cores less one in EAX from bit 26 up, so a caller's 3u << 26 means four cores.
    p.Vendor("GenuineIntel", MaxLeaf)
        .Set(1, Regs(0xF43, LogPerPackage << 16, 0, Leaf1Edx))
        .Set(4, Regs(Leaf4Eax, 0, 0, 0));
    return p;
}

// AMD reports its cores in leaf 0x80000008, ECX, also less one: a value of 1 means two cores.
// MaxExtended says whether that leaf may be asked at all, so 0x80000007 makes it unavailable
// although an answer is recorded.
TRecordedCpuId AmdCounting(std::uint32_t MaxLeaf, std::uint32_t Leaf1Edx,
                           std::uint32_t LogPerPackage, std::uint32_t MaxExtended,
                           std::uint32_t Leaf80000008Ecx) {
    TRecordedCpuId p;
    p.Vendor("AuthenticAMD", MaxLeaf)
        .Set(1, Regs(0x40F33, LogPerPackage << 16, 0, Leaf1Edx))
        .Set(0x80000000, Regs(MaxExtended, 0, 0, 0))
        .Set(0x80000008, Regs(0, 0, Leaf80000008Ecx, 0));
    return p;
}

// One recorded processor with the counts expected from it. Amd chooses the counting function under
// test.
struct TCountCase : NamedCase {
    TRecordedCpuId Source;
    bool Amd;
    bool OddApicIds; // what the hyper-threading probes would see
    std::uint32_t LogPerCore, CorePerPhys;
    // Expected use of probe threads, judged by whether leaf 1 was asked more than once.
    bool ProbesRun;
};

class ProcessorCount : public testing::TestWithParam<TCountCase> {};

TEST_P(ProcessorCount, FromCpuIdAndTheProcessorSet) {
    // Two real processors are needed because the identifiers below are keyed by the processor a
    // probe thread really runs on.
    const std::vector<int> processors = FirstProcessors(2);
    if (processors.size() < 2)
        GTEST_SKIP() << "this process may run on only one processor";
    TRecordedCpuId source = GetParam().Source;
    // The 3 is odd, which signals a second thread on a core. Without this map both probes see the
    // top byte of the recorded EBX, which is 0 for the package counts used here, and so even.
    if (GetParam().OddApicIds)
        source.ApicIdByProcessor = {{processors[0], 2}, {processors[1], 3}};
    TRecordedMachine machine(source, processors);
    // The 99s are values no case expects, so a field the counting leaves untouched fails the test.
    TCpuCount count{99, 99, 99};
    if (GetParam().Amd)
        CountCPUsAMD(count);
    else
        CountCPUsIntel(count);
    // Log is the size of the processor set, whatever the CPUID answers say.
    EXPECT_EQ(count.Log, 2u);
    EXPECT_EQ(count.LogPerCore, GetParam().LogPerCore);
    EXPECT_EQ(count.CorePerPhys, GetParam().CorePerPhys);
    // Counting asks leaf 1 once itself; every further question comes from a probe thread.
    EXPECT_EQ(machine.Source().Leaf1Calls() > 1, GetParam().ProbesRun);
}

// The four rows that expect probes have HTT set and more logical processors per package than
// cores. With 8 logical and 4 cores the quotient 2 becomes LogPerCore if the probes find an odd
// identifier, and 1 if they do not. With 2 logical and 2 or 4 cores there is nothing to probe. The
// remaining rows each take away something the counting needs, such as a leaf, the HTT bit or the
// package count, and keep odd identifiers so that a needless probe would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessorCount,
    testing::Values(
        TCountCase{
            {"IntelLeafZeroOnly"}, IntelCounting(0, 3u << 26, HTT, 8), false, true, 1, 1, false},
        TCountCase{{"IntelBelowLeaf4KeepsOneCore"},
                   IntelCounting(3, 3u << 26, 0, 8),
                   false,
                   true,
                   1,
                   1,
                   false},
        TCountCase{{"IntelCoresFromLeaf4WithoutHtt"},
                   IntelCounting(4, 3u << 26, 0, 8),
                   false,
                   true,
                   1,
                   4,
                   false},
        TCountCase{
            {"IntelNoLogicalPerPackage"}, IntelCounting(4, 0, HTT, 0), false, true, 1, 1, false},
        TCountCase{{"IntelDualCoreWithoutHt"},
                   IntelCounting(4, 1u << 26, HTT, 2),
                   false,
                   true,
                   1,
                   2,
                   false},
        TCountCase{{"IntelFewerLogicalThanCores"},
                   IntelCounting(4, 3u << 26, HTT, 2),
                   false,
                   true,
                   1,
                   4,
                   false},
        TCountCase{
            {"IntelHyperThreadingOn"}, IntelCounting(4, 3u << 26, HTT, 8), false, true, 2, 4, true},
        TCountCase{{"IntelHyperThreadingOff"},
                   IntelCounting(4, 3u << 26, HTT, 8),
                   false,
                   false,
                   1,
                   4,
                   true},
        TCountCase{
            {"AmdLeafZeroOnly"}, AmdCounting(0, HTT, 4, 0x80000008, 1), true, true, 1, 1, false},
        TCountCase{{"AmdWithoutHtt"}, AmdCounting(1, 0, 4, 0x80000008, 1), true, true, 1, 1, false},
        TCountCase{{"AmdNoLogicalPerPackage"},
                   AmdCounting(1, HTT, 0, 0x80000008, 1),
                   true,
                   true,
                   1,
                   1,
                   false},
        TCountCase{{"AmdWithoutLeaf80000008"},
                   AmdCounting(1, HTT, 4, 0x80000007, 1),
                   true,
                   true,
                   1,
                   1,
                   false},
        TCountCase{{"AmdDualCore"}, AmdCounting(1, HTT, 2, 0x80000008, 1), true, true, 1, 2, false},
        TCountCase{{"AmdTwoThreadsPerCore"},
                   AmdCounting(1, HTT, 4, 0x80000008, 1),
                   true,
                   true,
                   2,
                   2,
                   true},
        TCountCase{{"AmdTwoThreadsPerCoreSwitchedOff"},
                   AmdCounting(1, HTT, 4, 0x80000008, 1),
                   true,
                   false,
                   1,
                   2,
                   true}),
    CaseName());

TEST(ProcessorCount, LogIsTheSizeOfTheProcessorSet) {
    // With a highest leaf of 0 no probe is started, so the sets below may name processors this
    // machine does not have.
    TRecordedCpuId source = IntelCounting(0, 0, 0, 0);
    // Neither set is a run starting at 0, so a Log taken from the processor numbers, such as 8 + 1
    // for the second set, would differ from the sizes 1 and 5.
    for (std::vector<int> set : {std::vector<int>{5}, std::vector<int>{0, 2, 4, 6, 8}}) {
        TRecordedMachine machine(source, set);
        TCpuCount count{};
        CountCPUsIntel(count);
        EXPECT_EQ(count.Log, set.size());
    }
}

// The result is ordered by position in the set, not by which thread ends first. A probe that was
// not pinned, or was pinned to another processor, would bring back a different identifier.
TEST(HyperThreadingProbe, IthThreadRunsOnIthProcessorOfTheSet) {
    const std::vector<int> processors = FirstProcessors(4);
    if (processors.size() < 2)
        GTEST_SKIP() << "this process may run on only one processor";
    TRecordedCpuId source = IntelCounting(1, 0, HTT, 0);
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < processors.size(); ++i) {
        // Identifiers that say where each probe ran: processor P answers 100 + P.
        source.ApicIdByProcessor[processors[i]] = 100 + static_cast<std::uint32_t>(processors[i]);
        expected.push_back(100 + static_cast<std::uint32_t>(processors[i]));
    }
    TRecordedMachine machine(source, processors);
    EXPECT_EQ(ProbeApicIds(static_cast<std::uint32_t>(processors.size())), expected);
    // Only the first Log processors are probed.
    EXPECT_EQ(ProbeApicIds(1), std::vector<std::uint32_t>{expected[0]});
}

// The odd identifier stands last in one row and first in another, so looking at a single probe is
// not enough. The row with 254 shows that size and order do not matter, only the lowest bit.
TEST(HyperThreadingProbe, AnyOddIdentifierMeansHyperThreading) {
    const std::vector<int> processors = FirstProcessors(3);
    if (processors.size() < 3)
        GTEST_SKIP() << "needs three processors";
    struct TCase {
        std::uint32_t Ids[3];
        bool Enabled;
    };
    for (const TCase& c : {TCase{{0, 2, 4}, false}, TCase{{0, 2, 5}, true}, TCase{{1, 2, 4}, true},
                           TCase{{254, 16, 0}, false}}) {
        // A new source for each row keeps the identifiers of the row before from showing through.
        TRecordedCpuId source = IntelCounting(1, 0, HTT, 0);
        for (int i = 0; i < 3; ++i)
            source.ApicIdByProcessor[processors[i]] = c.Ids[i];
        TRecordedMachine machine(source, processors);
        // The 3 asks for one probe on each of the three processors given an identifier above.
        EXPECT_EQ(CheckHTEnabled(TCpuCount{3, 2, 1}), c.Enabled)
            << c.Ids[0] << " " << c.Ids[1] << " " << c.Ids[2];
    }
}

TEST(HyperThreadingProbe, ProcessorOutsideTheAffinitySetRaises) {
    const std::vector<int> processors = FirstProcessors(1);
    TRecordedCpuId source = IntelCounting(1, 0, HTT, 0);
    // No machine has processor 100000; the kernel refuses to pin a thread there.
    TRecordedMachine machine(source, {processors[0], 100000});
    // Caught by hand because the code and the text are both checked, which EXPECT_THROW alone
    // cannot do. FAIL records a failure and returns, so the handler does not catch it.
    try {
        ProbeApicIds(2);
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        // The error code of the failed pinning must survive the way from the probe thread to the
        // caller.
        EXPECT_EQ(e.ErrorCode, EINVAL);
        EXPECT_NE(std::string(e.what()).find("Invalid argument"), std::string::npos) << e.what();
    }
    // More probes than processors in the set.
    EXPECT_THROW(ProbeApicIds(3), EOSError);
}

// Leaf 1 blocks until the test lets it go, so the probes cannot end in time. The source lives
// for the whole program: detached probe threads may still be inside it.
class TBlockingCpuId : public TRecordedCpuId {
public:
    // Leaves other than 1 pass straight through. The lock covers only the gate and the count, so
    // the base class answers outside it. The count goes up before that answer is made.
    TRegisters Query(std::uint32_t Leaf, std::uint32_t SubLeaf) override {
        if (Leaf == 1) {
            std::unique_lock<std::mutex> lock(FMutex);
            // The condition lets a thread that arrives after Release go straight on, and sends one
            // that woke too early back to waiting.
            FChanged.wait(lock, [this] { return FReleased; });
            ++FFinished;
            FChanged.notify_all();
        }
        return TRecordedCpuId::Query(Leaf, SubLeaf);
    }
    // The gate stays open for good: nothing sets the flag back, so later leaf 1 queries do not
    // block.
    void Release() {
        std::lock_guard<std::mutex> lock(FMutex);
        FReleased = true;
        FChanged.notify_all();
    }
    // Gives false if 30 seconds pass first, so a lost probe fails the test and does not hang it.
    bool WaitForFinished(int Count) {
        std::unique_lock<std::mutex> lock(FMutex);
        return FChanged.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return FFinished >= Count; });
    }

private:
    // Guards FReleased and FFinished, which the test and the probe threads share.
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FReleased = false;
    int FFinished = 0;
};

// Each probe waits at the gate, so the check can end only by giving up. It must then raise
// ETIMEDOUT and neither hang nor report a result.
TEST(HyperThreadingProbe, ProbesThatDoNotEndInTimeRaise) {
    const std::vector<int> processors = FirstProcessors(2);
    static TBlockingCpuId source;
    // EBX carries an APIC identifier of 1 in its top byte and 2 logical processors in the byte
    // below.
    source.Vendor("GenuineIntel", 1).Set(1, Regs(0xF43, 0x01020000, 0, HTT));
    TUseCpuIdSource useSource(source);
    TFixedProcessorSet set(processors);
    TUseProcessorSet useSet(set);
    try {
        CheckHTEnabled(TCpuCount{static_cast<std::uint32_t>(processors.size()), 2, 1});
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode, ETIMEDOUT);
    }
    // The probes given up on still end, and write into storage that is still theirs.
    source.Release();
    // One probe was asked for per processor, so that many must get past the gate once it opens.
    EXPECT_TRUE(source.WaitForFinished(static_cast<int>(processors.size())));
}

// The table is checked in both directions: each row must give its name, and the sweep after it
// must find no further names.
TEST(CpuName, Rows) {
    struct TRow {
        const char* Vendor;
        int Family, Model;
        const char* Name;
    };
    const TRow rows[] = {
        {"GenuineIntel", 4, 0, "Intel 486 DX"},
        {"GenuineIntel", 4, 1, "Intel 486 DX"},
        {"GenuineIntel", 4, 2, "Intel 486 SX"},
        {"GenuineIntel", 4, 3, "Intel 486 DX/2"},
        {"GenuineIntel", 4, 4, "Intel 486 SL"},
        {"GenuineIntel", 4, 5, "Intel 486 SX/2"},
        {"GenuineIntel", 4, 7, "Intel 486 DX/2-WB"},
        {"GenuineIntel", 4, 8, "Intel 486 DX/4"},
        {"GenuineIntel", 4, 9, "Intel 486 DX/4-WB"},
        {"GenuineIntel", 5, 0, "Intel Pentium"},
        {"GenuineIntel", 5, 1, "Intel Pentium"},
        {"GenuineIntel", 5, 2, "Intel Pentium"},
        {"GenuineIntel", 5, 4, "Intel Pentium MMX"},
        {"GenuineIntel", 5, 7, "Intel Mobile Pentium"},
        {"GenuineIntel", 5, 8, "Intel Mobile Pentium MMX"},
        {"GenuineIntel", 6, 1, "Intel Pentium Pro"},
        {"GenuineIntel", 6, 3, "Intel Pentium II [Klamath]"},
        {"GenuineIntel", 6, 5, "Intel Pentium II [Deschutes]"},
        {"GenuineIntel", 6, 6, "Intel Celeron [Mendocino]"},
        {"GenuineIntel", 6, 7, "Intel Pentium III [Katmai]"},
        {"GenuineIntel", 6, 8, "Intel Pentium III [Coppermine]"},
        {"GenuineIntel", 6, 9, "Intel Pentium M [Banias]"},
        {"GenuineIntel", 6, 10, "Intel Pentium III Xeon"},
        {"GenuineIntel", 6, 11, "Intel Pentium III"},
        {"GenuineIntel", 6, 13, "Intel Pentium M [Dothan]"},
        {"GenuineIntel", 15, 0, "Pentium 4 [Willamette]"},
        {"GenuineIntel", 15, 1, "Pentium 4 [Willamette]"},
        {"GenuineIntel", 15, 2, "Pentium 4 [Northwood]"},
        {"GenuineIntel", 15, 3, "Pentium 4 [Prescott]"},
        {"GenuineIntel", 15, 4, "Pentium 4 [Prescott]"},
        {"AuthenticAMD", 4, 3, "AMD 486 DX/2"},
        {"AuthenticAMD", 4, 7, "AMD 486 DX/2-WB"},
        {"AuthenticAMD", 4, 8, "AMD 486 DX/4"},
        {"AuthenticAMD", 4, 9, "AMD 486 DX/4-WB"},
        {"AuthenticAMD", 4, 14, "AMD Am5x86-WT"},
        {"AuthenticAMD", 4, 15, "AMD Am5x86-WB"},
        {"AuthenticAMD", 5, 0, "AMD K5/SSA5"},
        {"AuthenticAMD", 5, 1, "AMD K5"},
        {"AuthenticAMD", 5, 2, "AMD K5"},
        {"AuthenticAMD", 5, 3, "AMD K5"},
        {"AuthenticAMD", 5, 6, "AMD K6"},
        {"AuthenticAMD", 5, 7, "AMD K6"},
        {"AuthenticAMD", 5, 8, "AMD K6-2"},
        {"AuthenticAMD", 5, 9, "AMD K6-3"},
        {"AuthenticAMD", 5, 13, "AMD K6-2+ / K6-III+"},
        {"AuthenticAMD", 6, 0, "AMD Athlon"},
        {"AuthenticAMD", 6, 1, "AMD Athlon"},
        {"AuthenticAMD", 6, 2, "AMD Athlon"},
        {"AuthenticAMD", 6, 3, "AMD Duron"},
        {"AuthenticAMD", 6, 4, "AMD Athlon [Thunderbird]"},
        {"AuthenticAMD", 6, 6, "AMD Athlon [Palamino]"},
        {"AuthenticAMD", 6, 7, "AMD Duron [Morgan]"},
        {"AuthenticAMD", 6, 8, "AMD Athlon [Thoroughbred]"},
        {"AuthenticAMD", 6, 10, "AMD Athlon [Barton]"},
        {"AuthenticAMD", 15, 4, "AMD Athlon 64"},
        {"AuthenticAMD", 15, 5, "AMD Athlon 64 FX / Opteron"},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(GetCPUName(row.Vendor, row.Family, row.Model), row.Name)
            << row.Vendor << " " << row.Family << " " << row.Model;
    // Every pair of the two tables' families that is not a row has no name.
    int named = 0;
    // The sweep asks 2 vendors, 8 families and 64 models, 1024 pairs in all, among them families
    // such as 3, 7 and 16 that have no rows. A name for an unlisted pair makes the count too high;
    // a row entered twice, or lying outside the sweep, makes it too low.
    for (const char* vendor : {"GenuineIntel", "AuthenticAMD"})
        for (int family : {3, 4, 5, 6, 7, 15, 16, 31})
            for (int model = 0; model < 64; ++model)
                if (!GetCPUName(vendor, family, model).empty())
                    ++named;
    EXPECT_EQ(named, static_cast<int>(std::size(rows)));
}

TEST(CpuName, EmptyCases) {
    // Gaps inside a listed family stay empty and do not borrow the name of a neighbour: Intel
    // models 11 and 13 have names, 12 has none.
    EXPECT_EQ(GetCPUName("GenuineIntel", 6, 12), "");
    EXPECT_EQ(GetCPUName("AuthenticAMD", 6, 5), "");
    EXPECT_EQ(GetCPUName("AuthenticAMD", 6, 9), "");
    // The family-15 rows are for extended family 0 and extended model 0 only.
    EXPECT_EQ(GetCPUName("GenuineIntel", 31, 2), "");
    // 20 has the same low four bits as model 4, just as 31 above has those of family 15. A lookup
    // that kept only those bits would wrongly find a name.
    EXPECT_EQ(GetCPUName("AuthenticAMD", 15, 4 + 16), "");
    // The vendor must match exactly: other case, a trailing blank or a missing last letter all
    // give no name.
    for (const char* vendor : {"CyrixInstead", "CentaurHauls", "GenuineTMx86", "", "genuineintel",
                               "GenuineIntel ", "AuthenticAM"})
        for (int family : {4, 5, 6, 15})
            for (int model = 0; model < 16; ++model)
                EXPECT_EQ(GetCPUName(vendor, family, model), "") << vendor;
}

// The frequency is measured against a counter the test drives.
class ClockMeasurement : public testing::Test {
protected:
    // The measured frequency is kept between calls outside this fixture, so it is cleared on both
    // sides of a test. Otherwise a value from an earlier test would be returned without measuring,
    // or this one's would leak into the next.
    void SetUp() override { ForgetFrequencyCPU(); }
    void TearDown() override { ForgetFrequencyCPU(); }
    TRecordedCpuId FSource;
    // Declared after FSource because it refers to it: members are built in order and destroyed in
    // reverse.
    TUseCpuIdSource FUseSource{FSource};
};

TEST_F(ClockMeasurement, CountsTicksOverTheIntervalActuallyCounted) {
    // Reads 0.1 s apart: the quarter second ends after 0.3 s, and 6e8 ticks in 0.3 s is 2 GHz
    // (over the nominal 0.25 s it would be 2.4 GHz).
    TSteppingCounter counter(1000000000, 0, 100000000);
    TUseCounter useCounter(counter);
    // A start other than zero shows that the difference of two readings is used, not the last
    // reading itself.
    FSource.TscStart = 123456789;
    FSource.TscStep = 600000000;
    EXPECT_DOUBLE_EQ(CalculateFrequencyCPU(), 2e9);
    // Frequency, start, 5 warm-up reads, start again, 3 counted reads.
    EXPECT_EQ(counter.Reads, 11);
}

TEST_F(ClockMeasurement, SecondCallReturnsTheCachedValueWithoutCounting) {
    // Reads 0.05 s apart reach the quarter second exactly, so 2.5e8 ticks give 1 GHz.
    TSteppingCounter counter(1000000000, 0, 50000000);
    TUseCounter useCounter(counter);
    FSource.TscStep = 250000000;
    EXPECT_FALSE(FrequencyCPUIsKnown());
    const double first = CalculateFrequencyCPU();
    EXPECT_TRUE(FrequencyCPUIsKnown());
    // An unchanged read count proves that the second call did not touch the counter, which the
    // equal value alone would not.
    const int reads = counter.Reads;
    FSource.TscStep = 1; // a new measurement would give another value
    EXPECT_EQ(CalculateFrequencyCPU(), first);
    EXPECT_EQ(counter.Reads, reads);
}

TEST_F(ClockMeasurement, FailureRaisesAndIsNotCached) {
    // At 0.05 s a step the half second of warm-up takes ten reads. Counting reads from 0, the
    // failures fall on the frequency, the first start, a warm-up read and the second start.
    for (int failAt : {0, 1, 3, 12}) {
        TSteppingCounter counter(1000000000, 0, 50000000);
        TUseCounter useCounter(counter);
        FSource.TscStep = 250000000;
        counter.FailAtRead = failAt;
        EXPECT_THROW(CalculateFrequencyCPU(), EOSError) << failAt;
        EXPECT_FALSE(FrequencyCPUIsKnown());
        const int reads = counter.Reads;
        // The same counter is used again, so this shows that a failed call leaves nothing behind
        // that stops a later measurement.
        EXPECT_DOUBLE_EQ(CalculateFrequencyCPU(), 1e9) << failAt;
        EXPECT_GT(counter.Reads, reads);
        // The successful call has filled the cache; left there, the next round would return it and
        // not throw.
        ForgetFrequencyCPU();
    }
}

TEST_F(ClockMeasurement, LongStallDoesNotOverflow) {
    // The counter jumps 10 s on the first counted read; 2.4 GHz over 10.05 s is 2.412e10 ticks,
    // whose product with the 1e9 frequency does not fit in 64 bits.
    TSteppingCounter counter(1000000000, 0, 50000000);
    // Reads 0 to 12 are the frequency, the start, ten warm-up reads and the second start, so 13 is
    // the first counted one.
    counter.JumpAtRead = 13;
    counter.Jump = 10000000000;
    TUseCounter useCounter(counter);
    FSource.TscStep = 24120000000ull;
    // 2.412e10 ticks over 10.05 s is 2.4e9; the tolerance of 1 Hz leaves room for floating-point
    // rounding only.
    EXPECT_NEAR(CalculateFrequencyCPU(), 2.4e9, 1.0);
}

} // namespace

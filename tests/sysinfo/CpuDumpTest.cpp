// Identification and the CPU texts over register dumps of real processors.
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/TarnwickCPUID.h"
#include "tests/support/TestSupport.h"
#include "tests/sysinfo/Identify.h"
#include "tests/sysinfo/RecordedMachine.h"

#include <gtest/gtest.h>

namespace {

// One recorded processor with everything identification should say about it. The texts are
// compared exactly, so word order and spacing count, including the runs of blanks inside some
// processor names.
struct TDumpCase {
    const char* File;
    TVendor Vendor;
    // The effective values, with the extended fields of the signature worked in. For 0x0040F33 the
    // model is 0x43 = 67; for 0x0100F22 the family is 15 + 1 = 16.
    int Family, Model;
    TTarnwickTarget Target;
    const char* Tag;
    const char* Instructions;
    // Cache sizes in kilobytes; 0 means that identification finds no size for that cache.
    int Code, Data, L2, L3;
    const char* Details;
    const char* CpuText; // with one processor and a clock of 1000.0 MHz
};

// GoogleTest finds this overload through the type's namespace and prints the file name in failure
// messages, instead of dumping the bytes of the struct.
void PrintTo(const TDumpCase& Case, std::ostream* Out) {
    *Out << Case.File;
}

class CpuDump : public testing::TestWithParam<TDumpCase> {};

// Feeds the recorded answers straight to Identify, so neither the clock nor the number of
// processors plays a part. CpuText covers the text that depends on them.
TEST_P(CpuDump, Identification) {
    const TDumpCase& c = GetParam();
    TRecordedCpuId source = TRecordedCpuId::FromDumpFile(CpuDumpPath(c.File));
    const TIdentified id = Identify(source);
    // Vendors are compared by name so that a failure shows readable text rather than enumerator
    // numbers. The std::string on one side makes this a comparison of characters, not of pointers;
    // the target check below does the same.
    EXPECT_EQ(VendorStr[id.Cpu.Vendor], std::string(VendorStr[c.Vendor]));
    EXPECT_EQ(id.Cpu.EffFamily, c.Family);
    EXPECT_EQ(id.Cpu.EffModel, c.Model);
    EXPECT_EQ(TarnwickTargetStr[id.Target], std::string(TarnwickTargetStr[c.Target]));
    EXPECT_EQ(id.Tag, c.Tag);
    EXPECT_EQ(InstructionNames(id.Cpu.InstructionSupport), c.Instructions);
    EXPECT_EQ(id.Cpu.CodeL1CacheSize, c.Code);
    EXPECT_EQ(id.Cpu.DataL1CacheSize, c.Data);
    EXPECT_EQ(id.Cpu.L2CacheSize, c.L2);
    EXPECT_EQ(id.Cpu.L3CacheSize, c.L3);
    EXPECT_EQ(SystemInfoCPUDetails(id.Cpu), c.Details);
}

TEST_P(CpuDump, CpuText) {
    const TDumpCase& c = GetParam();
    // SystemInfoCPU takes no argument and gets the dump through this object, so the object has to
    // stay alive until the text has been built.
    TRecordedMachine machine(TRecordedCpuId::FromDumpFile(CpuDumpPath(c.File)), {0});
    // With a single processor nothing may follow the clock. The exact comparison therefore also
    // shows that no count text is added.
    EXPECT_EQ(SystemInfoCPU(), std::string(c.CpuText) + ", 1000.0 MHz");
}

// Instruction lists that several dumps share. InstructionNames has to give the same names in the
// same order with single blanks, so a new instruction name may mean changing these as well as the
// rows.
constexpr const char* AmdK8 = "FPU TSC CX8 SEP CMOV MMX FXSR SSE SSE2 X64 ExMMX Ex3DNow 3DNow";
constexpr const char* AmdK8X2 =
    "FPU TSC CX8 SEP CMOV MMX FXSR SSE SSE2 SSE3 CX16 X64 ExMMX Ex3DNow 3DNow";
constexpr const char* Pentium4 = "FPU TSC CX8 SEP CMOV MMX FXSR SSE SSE2";

// The text shows the family as the extended digits followed by the base digit, not as the sum:
// family 16 of 0x0100F22 reads "01F", and model 28 of 0x0010FC0 reads "1C". Where there is no
// processor name, as in the CyrixInstead row, the vendor string leads and the parentheses are
// dropped. SSE3 alone does not pick the target: Yonah gets twtPMY, while Conroe and Prescott get
// twtBlendedSSE2.
INSTANTIATE_TEST_SUITE_P(
    RealProcessors, CpuDump,
    testing::Values(
        TDumpCase{"AuthenticAMD_0000562_K6.txt", cvAMD, 5, 6, twtRTLReplacement,
                  "RTLReplacement_AMD_F5_M6", "FPU TSC CX8 MMX", 0, 0, 0, 0, "AMD MMX",
                  "AMD-K6tm w/ multimedia extensions (AuthenticAMD, type 0, family 5, model 6, "
                  "stepping 2)"},
        TDumpCase{"AuthenticAMD_0000644_Thunderbird.txt", cvAMD, 6, 4, twtBlendedMMX,
                  "Blended_MMX_AMD_F6_M4", "FPU TSC CX8 SEP CMOV MMX FXSR ExMMX Ex3DNow 3DNow", 64,
                  64, 256, 0, "AMD MMX",
                  "AMD Athlon(tm) Processor (AuthenticAMD, type 0, family 6, model 4, stepping "
                  "4)"},
        TDumpCase{"AuthenticAMD_0010FC0_Winchester.txt", cvAMD, 15, 28, twtAmd64, "AMD_64", AmdK8,
                  64, 64, 256, 0, "AMD MMX SSE SSE2",
                  "AMD Sempron(tm) Processor 2800+ (AuthenticAMD, type 0, family 00F, model 1C, "
                  "stepping 0)"},
        TDumpCase{"AuthenticAMD_0040F33_Windsor.txt", cvAMD, 15, 67, twtAmd64_SSE3, "AMD_64X2",
                  AmdK8X2, 64, 64, 1024, 0, "AMD MMX SSE SSE2 SSE3",
                  "AMD Athlon(tm) 64 X2 Dual Core Processor 6400+ (AuthenticAMD, type 0, family "
                  "00F, model 43, stepping 3)"},
        TDumpCase{"AuthenticAMD_0100F22_Agena.txt", cvAMD, 16, 2, twtBlendedSSE2,
                  "Blended_SSE2_AMD_F16_M2", AmdK8X2, 64, 64, 512, 0, "AMD MMX SSE SSE2 SSE3",
                  "AMD Engineering Sample (AuthenticAMD, type 0, family 01F, model 02, stepping "
                  "2)"},
        TDumpCase{"CentaurHauls_0000673_Samuel2.txt", cvCentaur, 6, 7, twtRTLReplacement,
                  "RTLReplacement_Centaur (VIA)_F6_M7", "FPU TSC CX8 MMX 3DNow", 64, 64, 64, 0,
                  "Centaur (VIA) MMX",
                  "VIA Samuel 2 (CentaurHauls, type 0, family 6, model 7, stepping 3)"},
        TDumpCase{"CyrixInstead_0000601_MII.txt", cvCyrix, 6, 0, twtBlendedMMX,
                  "Blended_MMX_Cyrix_F6_M0", "FPU TSC CX8 CMOV MMX", 0, 0, 0, 0, "Cyrix MMX",
                  "CyrixInstead, type 0, family 6, model 0, stepping 1"},
        TDumpCase{"GenuineIntel_0000480_486.txt", cvIntel, 4, 8, twtRTLReplacement,
                  "RTLReplacement_Intel_F4_M8", "FPU", 0, 0, 0, 0, "Intel",
                  "Intel 486 DX/4 (GenuineIntel, type 0, family 4, model 8, stepping 0)"},
        TDumpCase{"GenuineIntel_0000525_P54C.txt", cvIntel, 5, 2, twtRTLReplacement,
                  "RTLReplacement_Intel_F5_M2", "FPU TSC CX8", 0, 0, 0, 0, "Intel",
                  "Intel Pentium (GenuineIntel, type 0, family 5, model 2, stepping 5)"},
        TDumpCase{"GenuineIntel_0000617_PentiumPro.txt", cvIntel, 6, 1, twtBlendedIA32,
                  "Blended_IA32_Intel_F6_M1", "FPU TSC CX8 CMOV", 8, 8, 256, 0, "Intel",
                  "Intel Pentium Pro (GenuineIntel, type 0, family 6, model 1, stepping 7)"},
        TDumpCase{"GenuineIntel_0000633_Klamath.txt", cvIntel, 6, 3, twtBlendedMMX,
                  "Blended_MMX_Intel_F6_M3", "FPU TSC CX8 SEP CMOV MMX", 16, 16, 512, 0,
                  "Intel MMX",
                  "Intel Pentium II [Klamath] (GenuineIntel, type 0, family 6, model 3, "
                  "stepping 3)"},
        TDumpCase{"GenuineIntel_0000695_Banias.txt", cvIntel, 6, 9, twtBlendedSSE2,
                  "Blended_SSE2_Intel_F6_M9", Pentium4, 32, 32, 512, 0, "Intel MMX SSE SSE2",
                  "Intel(R) Celeron(R) M processor         1300MHz (GenuineIntel, type 0, "
                  "family 6, model 9, stepping 5)"},
        TDumpCase{"GenuineIntel_00006E8_Yonah.txt", cvIntel, 6, 14, twtPMY, "Yonah",
                  "FPU TSC CX8 SEP CMOV MMX FXSR SSE SSE2 SSE3 MONITOR", 32, 32, 512, 0,
                  "Intel MMX SSE SSE2 SSE3",
                  "Intel(R) Celeron(R) CPU          215  @ 1.33GHz (GenuineIntel, type 0, "
                  "family 6, model E, stepping 8)"},
        TDumpCase{"GenuineIntel_00006F4_Conroe.txt", cvIntel, 6, 15, twtBlendedSSE2,
                  "Blended_SSE2_Intel_F6_M15",
                  "FPU TSC CX8 SEP CMOV MMX FXSR SSE SSE2 SSE3 MONITOR CX16 X64", 32, 32, 4096, 0,
                  "Intel MMX SSE SSE2 SSE3",
                  "Genuine Intel(R) CPU                  @ 2.66GHz (GenuineIntel, type 0, "
                  "family 6, model F, stepping 4)"},
        TDumpCase{"GenuineIntel_0000F13_Willamette.txt", cvIntel, 15, 1, twtP4N, "Northwood",
                  Pentium4, 12, 8, 128, 0, "Intel MMX SSE SSE2",
                  "Intel(R) Celeron(R) CPU 1.70GHz (GenuineIntel, type 0, family 00F, model 01, "
                  "stepping 3)"},
        TDumpCase{"GenuineIntel_0000F27_Northwood.txt", cvIntel, 15, 2, twtP4N, "Northwood",
                  Pentium4, 12, 8, 512, 0, "Intel MMX SSE SSE2",
                  "Intel(R) Pentium(R) 4 CPU 2.40GHz (GenuineIntel, type 0, family 00F, model "
                  "02, stepping 7)"},
        TDumpCase{"GenuineIntel_0000F43_Prescott.txt", cvIntel, 15, 4, twtBlendedSSE2,
                  "Blended_SSE2_Intel_F15_M4",
                  "FPU TSC CX8 SEP CMOV MMX FXSR SSE SSE2 SSE3 MONITOR CX16 X64", 12, 16, 2048, 0,
                  "Intel MMX SSE SSE2 SSE3",
                  "Intel(R) Pentium(R) 4 CPU 3.20GHz (GenuineIntel, type 0, family 00F, model "
                  "04, stepping 3)"},
        TDumpCase{"GenuineTMx86_0000543_Crusoe.txt", cvTransmeta, 5, 4, twtBlendedMMX,
                  "Blended_MMX_Transmeta_F5_M4", "FPU TSC CX8 SEP CMOV MMX", 64, 64, 512, 0,
                  "Transmeta MMX",
                  "Transmeta(tm) Crusoe(tm) Processor TM5800 (GenuineTMx86, type 0, family 5, "
                  "model 4, stepping 3)"}),
    [](const testing::TestParamInfo<TDumpCase>& Info) {
        std::string name = Info.param.File;
        // Keeps what lies between the last underscore and the first dot after it:
        // "GenuineIntel_0000F43_Prescott.txt" becomes "Prescott". GoogleTest needs these names to
        // be unique and free of punctuation, so two dumps must not share their last part.
        name = name.substr(name.rfind('_') + 1);
        return name.substr(0, name.find('.'));
    });

// The counts of two logical processors, for dumps of multi-core and hyper-threading parts.
struct TCountCase : NamedCase {
    const char* File;
    bool OddApicOnSecond; // the second processor answers with APIC identifier 1
    // Everything expected after the clock, beginning with its comma.
    const char* CountText;
};

class CpuDumpCounts : public testing::TestWithParam<TCountCase> {};

TEST_P(CpuDumpCounts, TwoLogicalProcessors) {
    // Uses processors this process may really run on, whose numbers need not be 0 and 1. With
    // fewer than two the counts cannot be checked, so the test is skipped rather than failed.
    const std::vector<int> two = FirstProcessors(2);
    if (two.size() < 2)
        GTEST_SKIP() << "this process may run on only one processor";
    TRecordedCpuId source = TRecordedCpuId::FromDumpFile(CpuDumpPath(GetParam().File));
    if (GetParam().OddApicOnSecond)
        source.ApicIdByProcessor = {{two[0], 0}, {two[1], 1}};
    TRecordedMachine machine(source, two);
    const std::string text = SystemInfoCPU();
    // The tail starts at the clock so that nothing extra can stand in front of the counts. The
    // bare ", 2 physical CPUs" would also match the end of a text that named logical processors
    // first.
    const std::string tail = std::string("1000.0 MHz") + GetParam().CountText;
    // Both sizes are unsigned: if the text were shorter than the tail, the subtraction below would
    // wrap round and substr would throw instead of giving a clear failure.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

// The odd identifier changes the result only for the hyper-threading capable part with one core.
// Northwood and Winchester get it and still count 2 physical CPUs, and Windsor gets it and still
// counts 2 cores in 1 package, since its count comes from the cores: 2 / 2 = 1. The inner braces
// in each row fill the NamedCase base.
INSTANTIATE_TEST_SUITE_P(
    RealProcessors, CpuDumpCounts,
    testing::Values(
        // Two cores, one logical processor each: no hyper-threading test is needed.
        TCountCase{{"ConroeTwoCores"},
                   "GenuineIntel_00006F4_Conroe.txt",
                   false,
                   ", 2 CPU cores, 1 physical CPUs"},
        // Hyper-threading capable, one core: the APIC identifiers decide.
        TCountCase{{"PrescottHyperThreadingOff"},
                   "GenuineIntel_0000F43_Prescott.txt",
                   false,
                   ", 2 physical CPUs"},
        TCountCase{{"PrescottHyperThreadingOn"},
                   "GenuineIntel_0000F43_Prescott.txt",
                   true,
                   ", 2 logical CPUs, 1 physical CPUs"},
        // Not hyper-threading capable: one logical processor per package is all we know.
        TCountCase{{"NorthwoodOneLogicalPerPackage"},
                   "GenuineIntel_0000F27_Northwood.txt",
                   true,
                   ", 2 physical CPUs"},
        TCountCase{{"WindsorTwoCores"},
                   "AuthenticAMD_0040F33_Windsor.txt",
                   true,
                   ", 2 CPU cores, 1 physical CPUs"},
        // Two of a package's four cores allowed: still one package, not 2 / 4 = 0.
        TCountCase{{"AgenaFourCoresTwoAllowed"},
                   "AuthenticAMD_0100F22_Agena.txt",
                   false,
                   ", 2 CPU cores, 1 physical CPUs"},
        TCountCase{{"WinchesterNotHyperThreading"},
                   "AuthenticAMD_0010FC0_Winchester.txt",
                   true,
                   ", 2 physical CPUs"}),
    CaseName());

} // namespace

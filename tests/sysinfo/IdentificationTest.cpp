// Identification and classification for processors described by a few recorded answers.
#include "tests/support/TestSupport.h"
#include "tests/sysinfo/Identify.h"

#include <gtest/gtest.h>

namespace {

using namespace Edx;
using namespace Ecx;

// The EDX bits of a processor with SSE2. SSE3 is reported in ECX and is passed separately; SEP is
// left out here and has a test of its own, since its bit alone does not settle it.
constexpr std::uint32_t SSE2Set = FPU | TSC | CX8 | CMOV | MMX | FXSR | SSE | SSE2;

// A processor that answers leaves 0 and 1 (and, when Extended is given, 0x80000001).
TRecordedCpuId Processor(const char* Vendor, std::uint32_t Signature, std::uint32_t EdxBits,
                         std::uint32_t EcxBits = 0, std::uint32_t ExtendedEdx = 0) {
    TRecordedCpuId p;
    p.Vendor(Vendor, 1).Set(1, Regs(Signature, 0, EcxBits, EdxBits));
    // Zero means that the processor has no extended leaves at all, not that it has leaf 0x80000001
    // with no bits set.
    if (ExtendedEdx != 0)
        p.Set(0x80000000, Regs(0x80000001, 0, 0, 0)).Set(0x80000001, Regs(0, 0, 0, ExtendedEdx));
    return p;
}

// Target is the classification expected for Source, and Tag the text that CpuString must build
// from it.
struct TTargetCase : NamedCase {
    TRecordedCpuId Source;
    TTarnwickTarget Target;
    const char* Tag;
};

class CodeTarget : public testing::TestWithParam<TTargetCase> {};

TEST_P(CodeTarget, FollowsVendorFamilyModelAndInstructions) {
    // The parameter is const, while Identify needs a source it may change.
    TRecordedCpuId source = GetParam().Source;
    const TIdentified id = Identify(source);
    // Comparing the names instead of the enumerators makes a failure readable. The std::string on
    // one side forces a comparison of the characters, not of two pointers.
    EXPECT_EQ(TarnwickTargetStr[id.Target], std::string(TarnwickTargetStr[GetParam().Target]));
    EXPECT_EQ(id.Tag, GetParam().Tag);
}

// The leaves still describe an Intel processor of family 6, model 15. If identification read them
// in spite of HasCpuId being false, the vendor, signature and instructions would show it.
TRecordedCpuId NoCpuId(bool Fpu) {
    TRecordedCpuId p = Processor("GenuineIntel", 0x6F6, SSE2Set);
    p.HasCpuId = false;
    p.HasFpu = Fpu;
    return p;
}

// Known processors are chosen by vendor, family and model: 0x6D8 is family 6, model 13. Intel
// counts the extended model at family 15, so 0x10F22 is model 16 + 2 = 18 and no longer Northwood.
// AMD family 15 goes by the base model instead, where 3 or 11 together with SSE3 makes an X2. The
// others fall to the best blended level: SSE2, SSE (even without FPU), FPU with CMOV and MMX, FPU
// with CMOV, and at last RTLReplacement. Generic tags carry vendor, effective family and effective
// model in decimal.
INSTANTIATE_TEST_SUITE_P(
    Examples, CodeTarget,
    testing::Values(
        TTargetCase{
            {"IntelF6M13IsDothan"}, Processor("GenuineIntel", 0x6D8, SSE2Set), twtPMD, "Dothan"},
        TTargetCase{
            {"IntelF6M14IsYonah"}, Processor("GenuineIntel", 0x6E8, SSE2Set), twtPMY, "Yonah"},
        TTargetCase{{"IntelF6M15IsGeneric"},
                    Processor("GenuineIntel", 0x6F6, SSE2Set),
                    twtBlendedSSE2,
                    "Blended_SSE2_Intel_F6_M15"},
        // The extended model does not count below family 15, so model 0x1E reads as 0xE.
        TTargetCase{{"IntelF6ExtendedModelIgnored"},
                    Processor("GenuineIntel", 0x106E5, SSE2Set),
                    twtPMY,
                    "Yonah"},
        TTargetCase{{"IntelF15M0IsNorthwood"},
                    Processor("GenuineIntel", 0xF07, SSE2Set),
                    twtP4N,
                    "Northwood"},
        TTargetCase{{"IntelF15M1IsNorthwood"},
                    Processor("GenuineIntel", 0xF12, SSE2Set),
                    twtP4N,
                    "Northwood"},
        TTargetCase{{"IntelF15M2IsNorthwood"},
                    Processor("GenuineIntel", 0xF29, SSE2Set),
                    twtP4N,
                    "Northwood"},
        TTargetCase{{"IntelF15M3IsGeneric"},
                    Processor("GenuineIntel", 0xF34, SSE2Set),
                    twtBlendedSSE2,
                    "Blended_SSE2_Intel_F15_M3"},
        TTargetCase{{"IntelF15M4IsGeneric"},
                    Processor("GenuineIntel", 0xF41, SSE2Set),
                    twtBlendedSSE2,
                    "Blended_SSE2_Intel_F15_M4"},
        TTargetCase{{"IntelF15M5IsGeneric"},
                    Processor("GenuineIntel", 0xF58, SSE2Set),
                    twtBlendedSSE2,
                    "Blended_SSE2_Intel_F15_M5"},
        TTargetCase{
            {"IntelF15M6IsPresler"}, Processor("GenuineIntel", 0xF65, SSE2Set), twtP4R, "Presler"},
        TTargetCase{{"IntelF15ExtendedModelCounts"},
                    Processor("GenuineIntel", 0x10F22, SSE2Set),
                    twtBlendedSSE2,
                    "Blended_SSE2_Intel_F15_M18"},
        TTargetCase{{"AmdF15M11WithSse3IsX2"},
                    Processor("AuthenticAMD", 0x20FB1, SSE2Set, SSE3),
                    twtAmd64_SSE3,
                    "AMD_64X2"},
        TTargetCase{{"AmdF15M11WithoutSse3"},
                    Processor("AuthenticAMD", 0x20FB1, SSE2Set),
                    twtAmd64,
                    "AMD_64"},
        TTargetCase{{"AmdF15M3WithSse3IsX2"},
                    Processor("AuthenticAMD", 0x40F32, SSE2Set, SSE3),
                    twtAmd64_SSE3,
                    "AMD_64X2"},
        TTargetCase{{"AmdF15M4WithSse3"},
                    Processor("AuthenticAMD", 0x20F42, SSE2Set, SSE3),
                    twtAmd64,
                    "AMD_64"},
        // Base model, not the effective one: extended model 1 with base model 3 is model 19.
        TTargetCase{{"AmdF15UsesBaseModel"},
                    Processor("AuthenticAMD", 0x10F32, SSE2Set, SSE3),
                    twtAmd64_SSE3,
                    "AMD_64X2"},
        TTargetCase{{"AmdF15WithoutSse"},
                    Processor("AuthenticAMD", 0x10FC0, FPU | CMOV | MMX),
                    twtAmd64,
                    "AMD_64"},
        TTargetCase{{"AmdExtendedFamily1IsGeneric"},
                    Processor("AuthenticAMD", 0x100F22, SSE2Set, SSE3),
                    twtBlendedSSE2,
                    "Blended_SSE2_AMD_F16_M2"},
        TTargetCase{{"IntelF6M13OnAmdIsGeneric"},
                    Processor("AuthenticAMD", 0x6D8, SSE2Set),
                    twtBlendedSSE2,
                    "Blended_SSE2_AMD_F6_M13"},
        TTargetCase{{"VendorWithBlanksAndParentheses"},
                    Processor("CentaurHauls", 0x698, FPU | CMOV | MMX | SSE),
                    twtBlendedSSE,
                    "Blended_SSE_Centaur (VIA)_F6_M9"},
        TTargetCase{{"FpuCmovMmxIsBlendedMmx"},
                    Processor("RiseRiseRise", 0x504, FPU | CMOV | MMX),
                    twtBlendedMMX,
                    "Blended_MMX_Rise_F5_M0"},
        TTargetCase{{"FpuCmovIsBlendedIa32"},
                    Processor("CyrixInstead", 0x520, FPU | CMOV),
                    twtBlendedIA32,
                    "Blended_IA32_Cyrix_F5_M2"},
        TTargetCase{{"SseWithoutFpuIsBlendedSse"},
                    Processor("UMC UMC UMC ", 0x630, MMX | SSE),
                    twtBlendedSSE,
                    "Blended_SSE_UMC_F6_M3"},
        TTargetCase{{"CmovMmxWithoutFpuIsRtl"},
                    Processor("NexGenDriven", 0x540, CMOV | MMX),
                    twtRTLReplacement,
                    "RTLReplacement_NexGen_F5_M4"},
        TTargetCase{
            {"NoCpuIdWithFpu"}, NoCpuId(true), twtRTLReplacement, "RTLReplacement_Unknown_F0_M0"},
        TTargetCase{{"NoCpuIdWithoutFpu"},
                    NoCpuId(false),
                    twtRTLReplacement,
                    "RTLReplacement_Unknown_F0_M0"}),
    CaseName());

TEST(Identification, WithoutCpuIdOnlyTheFpuProbeCounts) {
    TRecordedCpuId withFpu = NoCpuId(true);
    TRecordedCpuId withoutFpu = NoCpuId(false);
    // The FPU probe is the one answer that may differ here: it adds the FPU member, and the
    // vendor, signature and family stay at their unknown values either way.
    const TIdentified a = Identify(withFpu);
    const TIdentified b = Identify(withoutFpu);
    EXPECT_EQ(InstructionNames(a.Cpu.InstructionSupport), "FPU");
    EXPECT_EQ(InstructionNames(b.Cpu.InstructionSupport), "");
    for (const TCPU& cpu : {a.Cpu, b.Cpu}) {
        EXPECT_EQ(cpu.Vendor, cvUnknown);
        EXPECT_EQ(cpu.Signature, 0u);
        EXPECT_EQ(cpu.EffFamily, 0);
    }
}

TEST(Identification, LeafZeroMaximumZeroGivesVendorOnly) {
    TRecordedCpuId p = Processor("GenuineIntel", 0x6F6, SSE2Set, SSE3);
    // Replaces leaf 0 with the same vendor but a maximum of 0. Leaf 1 still holds its signature
    // and features, which must now be ignored because the maximum does not cover it.
    p.Vendor("GenuineIntel", 0);
    const TIdentified id = Identify(p);
    EXPECT_EQ(id.Cpu.Vendor, cvIntel);
    EXPECT_EQ(id.Cpu.Signature, 0u);
    EXPECT_TRUE(id.Cpu.InstructionSupport.Empty());
    EXPECT_EQ(id.Target, twtRTLReplacement);
    // With no signature read, family and model stay 0 in the tag although the vendor is known.
    EXPECT_EQ(id.Tag, "RTLReplacement_Intel_F0_M0");
}

TEST(Identification, ResetsARecordFilledBefore) {
    TRecordedCpuId full = Processor("GenuineIntel", 0x6F6, SSE2Set, SSE3);
    TRecordedCpuId none = NoCpuId(false);
    // One record serves both runs on purpose; a fresh one would hide values left over from the
    // first.
    TCPU cpu;
    GetCPUInfo(full, cpu);
    // Guards the test itself: if the first run had filled in nothing, finding the set empty after
    // the second would prove nothing.
    ASSERT_FALSE(cpu.InstructionSupport.Empty());
    GetCPUInfo(none, cpu);
    EXPECT_EQ(cpu.Vendor, cvUnknown);
    EXPECT_EQ(cpu.Signature, 0u);
    EXPECT_TRUE(cpu.InstructionSupport.Empty());
}

// Id is the twelve-character text of leaf 0, blanks included, and Name the display name that
// VendorStr gives for the vendor.
struct TVendorCase {
    const char* Id;
    TVendor Vendor;
    const char* Name;
};

TEST(Identification, VendorFromIdentificationText) {
    // The match is exact over all twelve characters and heeds case. One wrong letter, small
    // letters, or an underscore in place of the last blank each give the unknown vendor.
    const TVendorCase cases[] = {
        {"AuthenticAMD", cvAMD, "AMD"},
        {"CentaurHauls", cvCentaur, "Centaur (VIA)"},
        {"CyrixInstead", cvCyrix, "Cyrix"},
        {"GenuineIntel", cvIntel, "Intel"},
        {"GenuineTMx86", cvTransmeta, "Transmeta"},
        {"NexGenDriven", cvNexGen, "NexGen"},
        {"RiseRiseRise", cvRise, "Rise"},
        {"UMC UMC UMC ", cvUMC, "UMC"},
        {"Geode by NSC", cvNSC, "National Semiconductor"},
        {"SiS SiS SiS ", cvSiS, "SiS"},
        {"GenuineIotel", cvUnknown, "Unknown"},
        {"genuineintel", cvUnknown, "Unknown"},
        {"SiS SiS SiS_", cvUnknown, "Unknown"},
    };
    for (const TVendorCase& c : cases) {
        TRecordedCpuId p = Processor(c.Id, 0x6F6, SSE2Set);
        const TIdentified id = Identify(p);
        EXPECT_EQ(id.Cpu.Vendor, c.Vendor) << c.Id;
        EXPECT_EQ(VendorStr[id.Cpu.Vendor], std::string(c.Name)) << c.Id;
    }
    // A text cut short by a zero byte is no match for the blank-padded names.
    TRecordedCpuId p;
    // Leaf 0 spells its text in the order EBX, EDX, ECX, lowest byte first, whereas Regs takes
    // EAX, EBX, ECX, EDX. The shortened third argument therefore holds the last four characters.
    p.Set(0, Regs(1, 0x20434D55, 0x00434D55, 0x20434D55)); // "UMC UMC UMC\0"
    EXPECT_EQ(Identify(p).Cpu.Vendor, cvUnknown);
}

// ModelBasic is the four-bit model field alone. Model also includes the extended model where the
// family lets it count.
struct TSignatureCase {
    std::uint32_t Signature;
    int Family, Model, ModelBasic;
};

// At family 15 the extended family is added and the extended model is put in front: 0x20FB1 gives
// family 15 + 0 and model 2 * 16 + 11 = 43, and 0xA00F11 gives family 15 + 10 = 25. Below that
// both are ignored, so 0x106E5 is model 14. Bits 12 to 15 and 28 to 31 play no part: 0xF000FF34 is
// family 15, model 3.
TEST(Identification, EffectiveFamilyAndModel) {
    const TSignatureCase cases[] = {
        {0x6D8, 6, 13, 13},   {0x106E5, 6, 14, 14},   {0x3A9, 3, 10, 10},
        {0xF29, 15, 2, 2},    {0x20FB1, 15, 43, 11},  {0x100F22, 16, 2, 2},
        {0xA00F11, 25, 1, 1}, {0xF000FF34, 15, 3, 3}, {0x30FF3, 15, 63, 15},
    };
    for (const TSignatureCase& c : cases) {
        TRecordedCpuId p = Processor("GenuineIntel", c.Signature, FPU);
        const TCPU cpu = Identify(p).Cpu;
        // The signature is kept exactly as reported, including the bits that the family and model
        // leave out.
        EXPECT_EQ(cpu.Signature, c.Signature);
        EXPECT_EQ(cpu.EffFamily, c.Family) << std::hex << c.Signature;
        EXPECT_EQ(cpu.EffModel, c.Model) << std::hex << c.Signature;
        EXPECT_EQ(cpu.EffModelBasic, c.ModelBasic) << std::hex << c.Signature;
    }
}

// Every feature bit of leaves 1 and 0x80000001 alone, with the member it gives (or none).
TEST(Identification, EachFeatureBitGivesItsInstructionMember) {
    struct TBit {
        std::uint32_t Leaf;
        bool Ecx;
        int Bit;
        const char* Member;
    };
    // The bits that give a member. A bit missing from this table is expected to give none, so a
    // new instruction member needs a row here as well as a name in InstructionNames.
    const TBit given[] = {
        {1, false, 0, "FPU"},
        {1, false, 4, "TSC"},
        {1, false, 8, "CX8"},
        {1, false, 11, "SEP"},
        {1, false, 15, "CMOV"},
        {1, false, 23, "MMX"},
        {1, false, 24, "FXSR"},
        {1, false, 25, "SSE"},
        {1, false, 26, "SSE2"},
        {1, true, 0, "SSE3"},
        {1, true, 3, "MONITOR"},
        {1, true, 13, "CX16"},
        {0x80000001, false, 29, "X64"},
        {0x80000001, false, 22, "ExMMX"},
        {0x80000001, false, 30, "Ex3DNow"},
        {0x80000001, false, 31, "3DNow"},
    };
    // Two leaves, two registers and 32 bits make 128 runs, each with a single feature bit set.
    // This catches a bit that is read from the wrong register or leaf as well as one that is
    // missed.
    for (std::uint32_t leaf : {1u, 0x80000001u}) {
        for (bool ecx : {false, true}) {
            for (int bit = 0; bit < 32; ++bit) {
                // Stays empty for a bit without a row, which demands an empty instruction set.
                std::string expected;
                for (const TBit& b : given)
                    if (b.Leaf == leaf && b.Ecx == ecx && b.Bit == bit)
                        expected = b.Member;
                // The unsigned 1 matters for bit 31, which a signed int could not hold.
                const std::uint32_t value = 1u << bit;
                TRecordedCpuId p;
                // The Intel vendor is needed for MONITOR, which other vendors do not get. The
                // extended maximum covers 0x80000001 in each run, so that leaf is reachable even
                // when the bit under test is in leaf 1.
                p.Vendor("GenuineIntel", 1).Set(0x80000000, Regs(0x80000001, 0, 0, 0));
                const TRegisters r = ecx ? Regs(0, 0, value, 0) : Regs(0, 0, 0, value);
                // Leaf 1 also needs a signature in EAX. 0x6F6 lies above 0x633, so the SEP bit is
                // accepted for this Intel processor.
                p.Set(leaf, leaf == 1 ? Regs(0x6F6, r.EBX, r.ECX, r.EDX) : r);
                // When the bit is in the extended leaf, leaf 1 supplies the signature and no
                // features, so that nothing but the tested bit can add a member.
                if (leaf != 1)
                    p.Set(1, Regs(0x6F6, 0, 0, 0));
                EXPECT_EQ(InstructionNames(Identify(p).Cpu.InstructionSupport), expected)
                    << "leaf " << std::hex << leaf << (ecx ? " ECX" : " EDX") << " bit " << std::dec
                    << bit;
            }
        }
    }
}

TEST(Identification, SepNeedsIntelSignature633OrLater) {
    struct TCase {
        const char* Vendor;
        std::uint32_t Signature;
        bool Sep;
    };
    // For Intel the signature is compared as one number once the ignored bits are gone: 0x617 is
    // too low in spite of its higher stepping, and 0x3632 counts as 0x632. The extended model
    // stays in, so 0x10632 lies above 0x633. For the other vendors here the feature bit is enough,
    // even with 0x612 or 0x520.
    const TCase cases[] = {
        {"GenuineIntel", 0x632, false},
        {"GenuineIntel", 0x633, true},
        {"GenuineIntel", 0x617, false},
        {"GenuineIntel", 0x634, true},
        // Processor type bits 12 and 13 and bits 28 to 31 take no part in the comparison.
        {"GenuineIntel", 0x3632, false},
        {"GenuineIntel", 0x1633, true},
        {"GenuineIntel", 0xF0000632, false},
        {"GenuineIntel", 0x30000633, true},
        // The extended model does.
        {"GenuineIntel", 0x10632, true},
        {"AuthenticAMD", 0x612, true},
        {"CyrixInstead", 0x520, true},
    };
    for (const TCase& c : cases) {
        TRecordedCpuId p = Processor(c.Vendor, c.Signature, FPU | SEP);
        EXPECT_EQ(Identify(p).Cpu.InstructionSupport.Contains(isSEP), c.Sep)
            << c.Vendor << " " << std::hex << c.Signature;
    }
}

TEST(Identification, MonitorOnlyForIntel) {
    for (const char* vendor : {"GenuineIntel", "AuthenticAMD", "CentaurHauls", "GenuineTMx86"}) {
        // SSE3 and MON are in the same register, so the SSE3 check below shows that the other
        // vendors lose the one bit and not the whole of ECX.
        TRecordedCpuId p = Processor(vendor, 0xF43, SSE2Set, SSE3 | MON);
        const TInstructionSupport is = Identify(p).Cpu.InstructionSupport;
        EXPECT_EQ(is.Contains(isMONITOR), std::string(vendor) == "GenuineIntel") << vendor;
        EXPECT_TRUE(is.Contains(isSSE3)) << vendor;
    }
}

TEST(Identification, ExtendedFeaturesForEveryVendorOnlyWhenTheLeafExists) {
    // Setting all 32 bits shows that just the four known ones add members.
    const std::uint32_t all = 0xFFFFFFFF;
    TRecordedCpuId intel = Processor("GenuineIntel", 0xF43, SSE2Set, 0, all);
    TRecordedCpuId cyrix = Processor("CyrixInstead", 0x601, FPU, 0, all);
    EXPECT_EQ(InstructionNames(Identify(cyrix).Cpu.InstructionSupport),
              "FPU X64 ExMMX Ex3DNow 3DNow");
    EXPECT_TRUE(Identify(intel).Cpu.InstructionSupport.Contains(isX64));
    // The highest extended leaf is compared unsigned: 0x80000000 itself is not enough.
    intel.Set(0x80000000, Regs(0x80000000, 0, 0, 0));
    EXPECT_FALSE(Identify(intel).Cpu.InstructionSupport.Contains(isX64));
    // A signed comparison would take 0x80000001 for a negative number and 5 for a larger maximum,
    // and would then read the extended leaf.
    intel.Set(0x80000000, Regs(0x00000005, 0, 0, 0));
    EXPECT_FALSE(Identify(intel).Cpu.InstructionSupport.Contains(isX64));
}

TEST(Identification, SseRefusedBySystemRemovesOnlyTheSseMembers) {
    // Bit 29 of the extended leaf is X64. Like CX16 and FXSR it has nothing to do with the refused
    // SSE state and must survive.
    TRecordedCpuId p = Processor("AuthenticAMD", 0x40F33, SSE2Set, SSE3 | CX16, 1u << 29);
    // Copied before RefusesSse is set, as the counterpart whose SSE members stay.
    TRecordedCpuId accepted = p;
    p.RefusesSse = true;
    const TIdentified refused = Identify(p);
    // One question to the system settles SSE, SSE2 and SSE3 together.
    EXPECT_EQ(p.SseProbes(), 1);
    EXPECT_EQ(InstructionNames(refused.Cpu.InstructionSupport),
              "FPU TSC CX8 CMOV MMX FXSR CX16 X64");
    // Base model 3 is an X2 only with SSE3, so losing that member changes the tag from AMD_64X2 to
    // AMD_64.
    EXPECT_EQ(refused.Tag, "AMD_64");
    EXPECT_EQ(Identify(accepted).Tag, "AMD_64X2");

    // The same refusal for a processor without a target of its own: the blended level drops from
    // SSE2 past SSE to MMX, so classification must use the set left after the probe.
    TRecordedCpuId intel = Processor("GenuineIntel", 0x6F6, SSE2Set, SSE3);
    intel.RefusesSse = true;
    const TIdentified blended = Identify(intel);
    EXPECT_EQ(blended.Target, twtBlendedMMX);
    EXPECT_EQ(blended.Tag, "Blended_MMX_Intel_F6_M15");
}

TEST(Identification, SseProbeRunsOnlyForSse) {
    // SSE2 is reported without SSE. The probe depends on the SSE bit, so it is not run, and SSE2
    // stays although the system would have refused.
    TRecordedCpuId p = Processor("GenuineIntel", 0x6F6, FPU | CMOV | MMX | SSE2);
    p.RefusesSse = true;
    const TIdentified id = Identify(p);
    EXPECT_EQ(p.SseProbes(), 0);
    EXPECT_TRUE(id.Cpu.InstructionSupport.Contains(isSSE2));
}

// A leaf that throws ends identification early, but the exception does not reach the caller, and
// the fields filled before that point stay valid for classification.
TEST(Identification, AFailureKeepsWhatWasFound) {
    TRecordedCpuId p = Processor("GenuineIntel", 0xF43, SSE2Set, SSE3, 1u << 29);
    // The descriptor 0x43 in leaf 2 stands for 512 KB of level 2 cache. The low byte 1 in EAX says
    // that one read of the leaf is enough.
    p.Set(2, Regs(0x00000001, 0, 0, 0x00000043));
    // The maximum has to rise to 2, or leaf 2 would not be consulted.
    p.Vendor("GenuineIntel", 2);
    p.Set(0x80000000, Regs(0x80000008, 0, 0, 0));
    // The upper half of ECX is 0x0800, a level 2 size of 2048 KB. Seeing that value below instead
    // of 512 would mean that identification went on after the failure.
    p.Set(0x80000006, Regs(0, 0, 0x08006040, 0));
    p.ThrowingLeaf = 0x80000001;
    const TIdentified id = Identify(p);
    EXPECT_EQ(id.Cpu.Vendor, cvIntel);
    EXPECT_EQ(id.Cpu.Signature, 0xF43u);
    EXPECT_EQ(id.Cpu.L2CacheSize, 512); // from leaf 2; the extended leaves were not reached
    EXPECT_EQ(InstructionNames(id.Cpu.InstructionSupport),
              "FPU TSC CX8 CMOV MMX FXSR SSE SSE2 SSE3");
    // The probe comes after the extended leaves, so the failure prevents it and the SSE members
    // stay as leaf 1 reported them.
    EXPECT_EQ(p.SseProbes(), 0);
    EXPECT_EQ(id.Tag, "Blended_SSE2_Intel_F15_M4");

    // A failure in the very first leaf leaves the record in its unknown state, even though p was
    // identified successfully in part just before.
    p.ThrowingLeaf = 0;
    const TIdentified none = Identify(p);
    EXPECT_EQ(none.Cpu.Vendor, cvUnknown);
    EXPECT_TRUE(none.Cpu.InstructionSupport.Empty());
    EXPECT_EQ(none.Tag, "RTLReplacement_Unknown_F0_M0");
}

} // namespace

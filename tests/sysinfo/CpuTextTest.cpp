// The shapes of the CPU text and of the CPU details text.
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/TarnwickCPUID.h"
#include "tests/support/TestSupport.h"
#include "tests/sysinfo/Identify.h"
#include "tests/sysinfo/RecordedMachine.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Edx;

// Leaves 0x80000002 to 0x80000004 holding Brand (48 bytes, zero-padded).
void SetBrand(TRecordedCpuId& P, const std::string& Brand) {
    // The buffer starts zeroed, so a brand shorter than 48 bytes is zero-padded, while one of
    // exactly 48 fills it and leaves no terminating zero. The min call keeps a longer brand from
    // overrunning the buffer.
    char bytes[48] = {};
    std::memcpy(bytes, Brand.data(), std::min<std::size_t>(Brand.size(), 48));
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The brand travels as raw register bytes, 16 to a leaf: i = 1 puts bytes 16 to 31 into
        // leaf 0x80000003.
        TRegisters r;
        std::memcpy(&r, bytes + 16 * i, 16);
        P.Set(0x80000002 + i, r);
    }
    // What follows the brand leaves must not leak into the text.
    P.Set(0x80000005, Regs(0x41414141, 0x41414141, 0x41414141, 0x41414141));
}

// A processor whose highest standard leaf is 1 and whose one feature bit is FPU. Without HTT and
// without extended leaves, the text shows neither CPU counts nor a brand.
TRecordedCpuId Plain(const char* Vendor, std::uint32_t Signature) {
    TRecordedCpuId p;
    p.Vendor(Vendor, 1).Set(1, Regs(Signature, 0, 0, FPU));
    return p;
}

// MaxExtended is what leaf 0x80000000 reports. The brand leaves are filled whatever it says, so
// passing 0x80000003 shows that the reported maximum decides, not the presence of data. The
// default signature 0x6F6 has no known name, so a name in the text must come from the brand.
TRecordedCpuId Branded(const std::string& Brand, std::uint32_t MaxExtended = 0x80000004,
                       std::uint32_t Signature = 0x6F6) {
    TRecordedCpuId p = Plain("GenuineIntel", Signature);
    p.Set(0x80000000, Regs(MaxExtended, 0, 0, 0));
    SetBrand(p, Brand);
    return p;
}

// The recorded machine must stay alive while SystemInfoCPU runs. The returned string is complete
// before the machine goes out of scope.
std::string CpuText(const TRecordedCpuId& Source, std::vector<int> Processors = {0}) {
    TRecordedMachine machine(Source, std::move(Processors));
    return SystemInfoCPU();
}

// One recorded processor with the whole text expected for it. The base class comes first in
// aggregate initialisation, which is why the case name stands in its own braces.
struct TTextCase : NamedCase {
    TRecordedCpuId Source;
    std::string Text;
};

class CpuTextShape : public testing::TestWithParam<TTextCase> {};

// Compares the complete text, so stray blanks, a leaked brand byte or an unexpected count item
// fails as well.
TEST_P(CpuTextShape, OneProcessor) {
    EXPECT_EQ(CpuText(GetParam().Source), GetParam().Text);
}

// 26 capitals and 22 small letters make 48 characters, the full room of three leaves, so no zero
// byte marks the end of the brand.
const std::string Letters48 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";

// From family 15 on, the extended digits are written in front of the base digit, not added:
// 0x0FAF2FAB has stepping B, model A, family F, type 2, extended model F and extended family FA,
// giving family FAF and model FA. Below family 15 they are dropped: 0x3106C5 reads as family 6,
// model C. Trailing brand blanks stay, so "My CPU" is followed by three blanks, the last belonging
// to the parenthesis. With a leaf maximum of 0 nothing precedes the comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, CpuTextShape,
    testing::Values(
        TTextCase{{"Family15PadsFamilyAndModel"},
                  Plain("GenuineIntel", 0xF41),
                  "Pentium 4 [Prescott] (GenuineIntel, type 0, family 00F, model 04, stepping 1), "
                  "1000.0 MHz"},
        TTextCase{{"ExtendedFamilyIsUpperDigits"},
                  Plain("AuthenticAMD", 0x100F42),
                  "AuthenticAMD, type 0, family 01F, model 04, stepping 2, 1000.0 MHz"},
        TTextCase{{"UpperCaseHexadecimal"},
                  Plain("AuthenticAMD", 0x0FAF2FAB),
                  "AuthenticAMD, type 2, family FAF, model FA, stepping B, 1000.0 MHz"},
        TTextCase{{"OneDigitFieldsBelowFamily15"},
                  Plain("GenuineIntel", 0x6F6),
                  "GenuineIntel, type 0, family 6, model F, stepping 6, 1000.0 MHz"},
        TTextCase{{"ExtendedFieldsIgnoredBelowFamily15"},
                  Plain("GenuineIntel", 0x3106C5),
                  "GenuineIntel, type 0, family 6, model C, stepping 5, 1000.0 MHz"},
        TTextCase{{"TypeBitsAndName"},
                  Plain("GenuineIntel", 0x1633),
                  "Intel Pentium II [Klamath] (GenuineIntel, type 1, family 6, model 3, stepping "
                  "3), 1000.0 MHz"},
        TTextCase{{"NameOnlyForIntelAndAmd"},
                  Plain("CyrixInstead", 0x543),
                  "CyrixInstead, type 0, family 5, model 4, stepping 3, 1000.0 MHz"},
        TTextCase{{"BrandOfFortyEightCharactersShownWhole"},
                  Branded(Letters48),
                  Letters48 + " (GenuineIntel, type 0, family 6, model F, stepping 6), 1000.0 MHz"},
        TTextCase{{"LeadingBlanksAndControlCharactersRemoved"},
                  Branded("  \t\x01\x1F  My CPU  "),
                  "My CPU   (GenuineIntel, type 0, family 6, model F, stepping 6), 1000.0 MHz"},
        TTextCase{{"BrandCutAtFirstZero"},
                  Branded(std::string("Short\0Rest", 10)),
                  "Short (GenuineIntel, type 0, family 6, model F, stepping 6), 1000.0 MHz"},
        // The brand replaces the name when the brand leaves exist, even if a name is known.
        TTextCase{{"BrandBeforeName"},
                  Branded("Celeron", 0x80000004, 0x695),
                  "Celeron (GenuineIntel, type 0, family 6, model 9, stepping 5), 1000.0 MHz"},
        TTextCase{{"NoBrandBelow80000004"},
                  Branded("Celeron", 0x80000003, 0x695),
                  "Intel Pentium M [Banias] (GenuineIntel, type 0, family 6, model 9, stepping "
                  "5), 1000.0 MHz"},
        TTextCase{
            {"LeafZeroMaximumZero"}, TRecordedCpuId().Vendor("GenuineIntel", 0), ", 1000.0 MHz"}),
    CaseName());

TEST(CpuText, NoCountTextForOneLogicalProcessor) {
    // Hyper-threading capable with two logical processors per package, but only one allowed.
    TRecordedCpuId p = Plain("GenuineIntel", 0x6F6);
    // Replaces the leaf 1 answer made by Plain, so the signature 0xF43 counts and not 0x6F6. Bits
    // 16 to 23 of EBX hold the two logical processors per package.
    p.Set(1, Regs(0xF43, 0x00020000, 0, FPU | HTT));
    // The single allowed processor has an odd APIC ID, yet the text must still end after the
    // clock.
    p.ApicIdByProcessor = {{FirstProcessors(1)[0], 1}};
    EXPECT_EQ(CpuText(p, FirstProcessors(1)),
              "Pentium 4 [Prescott] (GenuineIntel, type 0, family 00F, model 04, stepping 3), "
              "1000.0 MHz");
}

TEST(CpuText, AllThreeCountItems) {
    const std::vector<int> four = FirstProcessors(4);
    // The probes run on real processors of this process, so a smaller machine cannot play this
    // case.
    if (four.size() < 4)
        GTEST_SKIP() << "needs four processors";
    // Two cores of two logical processors each.
    TRecordedCpuId p = Plain("GenuineIntel", 0x6F6);
    // Raises the highest standard leaf from 1 to 4; otherwise leaf 4 lies beyond the reported
    // maximum.
    p.Vendor("GenuineIntel", 4);
    // EBX gives 4 logical processors per package. Bits 26 to 31 of leaf 4 EAX hold the core count
    // less one, so 1 there means 2 cores.
    p.Set(1, Regs(0x6F6, 0x00040000, 0, FPU | HTT)).Set(4, Regs(1u << 26, 0, 0, 0));
    for (int i = 0; i < 4; ++i)
        p.ApicIdByProcessor[four[i]] = static_cast<std::uint32_t>(i);
    // Four processors at four per package make one physical CPU, and the noun stays plural even
    // for 1.
    EXPECT_EQ(CpuText(p, four), "GenuineIntel, type 0, family 6, model F, stepping 6, 1000.0 MHz, "
                                "4 logical CPUs, 2 CPU cores, 1 physical CPUs");
}

TEST(CpuText, CountMethodFollowsTheVendorText) {
    // Leaf 4 says two cores; only the Intel method reads it, the AMD method needs HTT.
    for (const char* vendor : {"GenuineIntel", "AuthenticAMD", "CentaurHauls"}) {
        TRecordedCpuId p;
        // HTT is clear for each vendor. Two processors at two cores per package make one physical
        // CPU by the Intel method, while the AMD method counts two single-core packages.
        p.Vendor(vendor, 4).Set(1, Regs(0x6F6, 0, 0, FPU)).Set(4, Regs(1u << 26, 0, 0, 0));
        const std::string text = CpuText(p, {0, 1});
        // Starting at "MHz, " pins the expected item as the first one after the clock, so a
        // logical CPU item in front of it would fail.
        const std::string expected = std::string(vendor) == "AuthenticAMD"
                                         ? "MHz, 2 physical CPUs"
                                         : "MHz, 2 CPU cores, 1 physical CPUs";
        EXPECT_NE(text.find(expected), std::string::npos) << vendor << ": " << text;
    }
}

TEST(CpuText, ClockWithOneDecimalInTheLocalesSeparator) {
    // 308625000 ticks over the counted quarter second is 1234.5 MHz.
    TRecordedCpuId p = TRecordedCpuId().Vendor("GenuineIntel", 0);
    {
        // With a leaf maximum of 0 the text is nothing but the clock. The block ends this machine
        // before the next one is set up.
        TRecordedMachine machine(p, {0}, 308625000);
        EXPECT_EQ(SystemInfoCPU(), ", 1234.5 MHz");
    }
#ifdef MERIDIAN_TEST_LOCPATH
    // LOCPATH has to be set before setlocale, which looks there for the German locale.
    setenv("LOCPATH", MERIDIAN_TEST_LOCPATH, 1);
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(german, nullptr) << "locale built into " MERIDIAN_TEST_LOCPATH " is missing";
    {
        TRecordedMachine machine(p, {0}, 308625000);
        EXPECT_EQ(SystemInfoCPU(), ", 1234,5 MHz");
    }
    // The locale belongs to the whole process, so later tests would otherwise see decimal commas.
    // The early exit above needs no reset, because a setlocale that returns null has changed
    // nothing.
    std::setlocale(LC_ALL, "C");
#else
    // The decimal point has been checked by now; the skip reports just the missing half.
    GTEST_SKIP() << "no localedef: the decimal comma was not checked";
#endif
}

TEST(CpuDetails, VendorAndSimdExtensions) {
    struct TCase {
        TRecordedCpuId Source;
        const char* Details;
    };
    TRecordedCpuId refused = Plain("GenuineIntel", 0x6F6);
    refused.Set(1, Regs(0x6F6, 0, Ecx::SSE3, FPU | CMOV | MMX | SSE | SSE2));
    // Copied before RefusesSse is set, so both records have the same feature bits and differ in
    // the system's answer alone.
    TRecordedCpuId accepted = refused;
    refused.RefusesSse = true;
    TRecordedCpuId noCpuId;
    noCpuId.HasCpuId = false;
    TRecordedCpuId sse3Only = Plain("CentaurHauls", 0x6F6);
    // SSE3 without SSE or SSE2: each extension is listed by its own bit and none implies another.
    sse3Only.Set(1, Regs(0x6F6, 0, Ecx::SSE3, FPU | MMX));
    const TCase cases[] = {
        {accepted, "Intel MMX SSE SSE2 SSE3"},
        {refused, "Intel MMX"},
        {noCpuId, "Unknown"},
        {Plain("AuthenticAMD", 0x6F6), "AMD"},
        {sse3Only, "Centaur (VIA) MMX SSE3"},
    };
    for (const TCase& c : cases) {
        // Identify takes a non-const reference, so each case works on a copy of its source.
        TRecordedCpuId source = c.Source;
        EXPECT_EQ(SystemInfoCPUDetails(Identify(source).Cpu), c.Details);
    }
}

} // namespace

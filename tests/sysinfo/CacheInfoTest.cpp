// Cache sizes from the leaf-2 descriptors and from the extended leaves.
#include "tests/sysinfo/Identify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Four cache sizes in kilobytes, 0 where nothing was found. The defaulted comparison lets one
// EXPECT_EQ check all four, so a descriptor that also changes a cache it should leave alone fails
// too.
struct TCaches {
    int Code, Data, L2, L3;
    bool operator==(const TCaches&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TCaches& C) {
    return Out << "{code " << C.Code << ", data " << C.Data << ", L2 " << C.L2 << ", L3 " << C.L3
               << "}";
}

TCaches CachesOf(const TCPU& Cpu) {
    return {Cpu.CodeL1CacheSize, Cpu.DataL1CacheSize, Cpu.L2CacheSize, Cpu.L3CacheSize};
}

// One leaf-2 answer whose bytes 1 to 15 are the given descriptors (the rest zero); byte 0 is
// the number of calls.
TRegisters Leaf2(std::uint8_t Count, std::initializer_list<std::uint8_t> Descriptors) {
    // Naming only the first element zeroes the other fifteen, and a zero byte sets no cache.
    // Descriptors may hold at most 15 values, since the loop below does not check the bound.
    std::uint8_t bytes[16] = {Count};
    int i = 1;
    for (std::uint8_t d : Descriptors)
        bytes[i++] = d;
    TRegisters r;
    std::memcpy(&r, bytes, 16);
    return r;
}

// Builds a processor that reports 2 as its highest basic leaf, so that leaf 2 gets asked. Answers
// are queued with Add and handed out one for each leaf-2 call, in the order given.
TRecordedCpuId WithLeaf2(const char* Vendor, std::vector<TRegisters> Answers) {
    TRecordedCpuId p;
    p.Vendor(Vendor, 2).Set(1, Regs(0x686, 0, 0, Edx::FPU));
    for (const TRegisters& r : Answers)
        p.Add(2, r);
    return p;
}

// Runs a whole identification over a single leaf-2 answer. The count byte is 1, so one call
// delivers all the descriptors, in the order they are listed.
TCaches Descriptors(const char* Vendor, std::initializer_list<std::uint8_t> Bytes) {
    TRecordedCpuId p = WithLeaf2(Vendor, {Leaf2(1, Bytes)});
    return CachesOf(Identify(p).Cpu);
}

TEST(CacheDescriptors, EachDescriptorSetsItsCache) {
    struct TRow {
        std::uint8_t Descriptor;
        TCaches Caches;
    };
    const TRow rows[] = {
        {0x06, {8, 0, 0, 0}},    {0x08, {16, 0, 0, 0}},   {0x0A, {0, 8, 0, 0}},
        {0x0C, {0, 16, 0, 0}},   {0x22, {0, 0, 0, 512}},  {0x23, {0, 0, 0, 1024}},
        {0x25, {0, 0, 0, 2048}}, {0x29, {0, 0, 0, 4096}}, {0x2C, {0, 32, 0, 0}},
        {0x30, {32, 0, 0, 0}},   {0x39, {0, 0, 128, 0}},  {0x3B, {0, 0, 128, 0}},
        {0x41, {0, 0, 128, 0}},  {0x79, {0, 0, 128, 0}},  {0x3C, {0, 0, 256, 0}},
        {0x42, {0, 0, 256, 0}},  {0x7A, {0, 0, 256, 0}},  {0x82, {0, 0, 256, 0}},
        {0x43, {0, 0, 512, 0}},  {0x7B, {0, 0, 512, 0}},  {0x7F, {0, 0, 512, 0}},
        {0x83, {0, 0, 512, 0}},  {0x86, {0, 0, 512, 0}},  {0x44, {0, 0, 1024, 0}},
        {0x78, {0, 0, 1024, 0}}, {0x7C, {0, 0, 1024, 0}}, {0x84, {0, 0, 1024, 0}},
        {0x87, {0, 0, 1024, 0}}, {0x45, {0, 0, 2048, 0}}, {0x7D, {0, 0, 2048, 0}},
        {0x85, {0, 0, 2048, 0}}, {0x60, {0, 16, 0, 0}},   {0x67, {0, 16, 0, 0}},
        {0x66, {0, 8, 0, 0}},    {0x68, {0, 32, 0, 0}},   {0x70, {12, 0, 0, 0}},
        {0x71, {16, 0, 0, 0}},   {0x72, {32, 0, 0, 0}},
    };
    bool known[256] = {};
    for (const TRow& row : rows) {
        known[row.Descriptor] = true;
        EXPECT_EQ(Descriptors("GenuineIntel", {row.Descriptor}), row.Caches)
            << std::hex << int(row.Descriptor);
    }
    // Every other descriptor is ignored (0x40 and 0x80 have rules of their own).
    for (int d = 1; d < 256; ++d) {
        // Descriptors 0x40 and 0x80 go through this check as well: alone and on GenuineIntel they
        // also leave all four sizes at 0. Their effects need earlier descriptors or another
        // vendor.
        if (!known[d]) {
            EXPECT_EQ(Descriptors("GenuineIntel", {static_cast<std::uint8_t>(d)}),
                      (TCaches{0, 0, 0, 0}))
                << std::hex << d;
        }
    }
}

// The last descriptor for a cache wins, not the largest: 0x41 (128) then 0x45 (2048) gives 2048,
// and the reverse order gives 128.
TEST(CacheDescriptors, LaterDescriptorOverwritesEarlier) {
    EXPECT_EQ(Descriptors("GenuineIntel", {0x41, 0x45}), (TCaches{0, 0, 2048, 0}));
    EXPECT_EQ(Descriptors("GenuineIntel", {0x45, 0x41}), (TCaches{0, 0, 128, 0}));
}

// Descriptor 0x40 acts on what has been read so far. After 0x22 alone L2 is still 0, so the 512 of
// L3 stays; once 0x41 has set L2 to 128, 0x40 puts L3 back to 0. A third-level descriptor that
// comes after 0x40 counts again, as the last case shows.
TEST(CacheDescriptors, NoThirdLevelCountsOnlyAfterASecondLevel) {
    EXPECT_EQ(Descriptors("GenuineIntel", {0x22, 0x40}), (TCaches{0, 0, 0, 512}));
    EXPECT_EQ(Descriptors("GenuineIntel", {0x22, 0x41, 0x40}), (TCaches{0, 0, 128, 0}));
    EXPECT_EQ(Descriptors("GenuineIntel", {0x41, 0x40, 0x22}), (TCaches{0, 0, 128, 512}));
}

// 0x70 sets the code cache to 12 except on the two Cyrix-style vendors, which ignore it. 0x80 is
// the other way round: only those two take it, as 8 for both first-level caches. Starting from 32
// and 32 makes an ignored descriptor distinguishable from one that writes 0.
TEST(CacheDescriptors, TraceCacheAndCyrixDescriptorsDependOnVendor) {
    struct TRow {
        const char* Vendor;
        TCaches After70, After80;
    };
    // 0x30 and 0x2C first give both first-level caches 32 kilobytes.
    const TRow rows[] = {
        {"GenuineIntel", {12, 32, 0, 0}, {32, 32, 0, 0}},
        {"AuthenticAMD", {12, 32, 0, 0}, {32, 32, 0, 0}},
        {"CentaurHauls", {12, 32, 0, 0}, {32, 32, 0, 0}},
        {"CyrixInstead", {32, 32, 0, 0}, {8, 8, 0, 0}},
        {"Geode by NSC", {32, 32, 0, 0}, {8, 8, 0, 0}},
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(Descriptors(row.Vendor, {0x30, 0x2C, 0x70}), row.After70) << row.Vendor;
        EXPECT_EQ(Descriptors(row.Vendor, {0x30, 0x2C, 0x80}), row.After80) << row.Vendor;
    }
}

TEST(CacheDescriptors, CountByteIsSkippedAndEveryCallIsRead) {
    // A count of 0x0A would read as "8 KB data cache" if byte 0 were taken as a descriptor.
    TRecordedCpuId ten = WithLeaf2("GenuineIntel", std::vector<TRegisters>(10, Leaf2(10, {})));
    EXPECT_EQ(CachesOf(Identify(ten).Cpu), (TCaches{0, 0, 0, 0}));
    EXPECT_EQ(ten.Leaf2Calls(), 10);

    // The second answer is applied on top of the first: 0x41 and 0x06 give L2 128 and code 8, then
    // 0x45 raises L2 to 2048 and leaves code at 8.
    TRecordedCpuId two = WithLeaf2("GenuineIntel", {Leaf2(2, {0x41, 0x06}), Leaf2(2, {0x45})});
    EXPECT_EQ(CachesOf(Identify(two).Cpu), (TCaches{8, 0, 2048, 0}));
    EXPECT_EQ(two.Leaf2Calls(), 2);

    // The count is known only after the first call, so one call is made even when it turns out to
    // be 0. That answer's 0x41 is then not applied.
    TRecordedCpuId none = WithLeaf2("GenuineIntel", {Leaf2(0, {0x41})});
    EXPECT_EQ(CachesOf(Identify(none).Cpu), (TCaches{0, 0, 0, 0}));
    EXPECT_EQ(none.Leaf2Calls(), 1);
}

TEST(CacheDescriptors, AllFifteenBytesAreReadWhateverBit31Says) {
    // EDX 0x80000043 has bit 31 set (Intel: "no valid descriptors"); its bytes are used anyway.
    TRecordedCpuId p =
        WithLeaf2("GenuineIntel", {Regs(0x00000001, 0x0000000C, 0x00300000, 0x80000043)});
    // The bytes come from all four registers: 0x0C in EBX gives data 16, 0x30 in ECX gives code
    // 32, and 0x43 in EDX gives L2 512. The top byte of EDX is 0x80, which does nothing on
    // GenuineIntel.
    EXPECT_EQ(CachesOf(Identify(p).Cpu), (TCaches{32, 16, 512, 0}));
}

TEST(CacheDescriptors, NeedLeafTwo) {
    TRecordedCpuId p = WithLeaf2("GenuineIntel", {Leaf2(1, {0x45})});
    // Lowers the highest basic leaf to 1 while the leaf-2 answer stays queued. The zero sizes then
    // come from leaf 2 not being asked, which the call count confirms.
    p.Vendor("GenuineIntel", 1);
    EXPECT_EQ(CachesOf(Identify(p).Cpu), (TCaches{0, 0, 0, 0}));
    EXPECT_EQ(p.Leaf2Calls(), 0);
}

// A processor with leaf-2 descriptors (16 KB code, 8 KB data, 128 KB L2, 1 MB L3) and the
// extended cache leaves.
TRecordedCpuId WithExtended(const char* Vendor, std::uint32_t Signature, std::uint32_t MaxExtended,
                            std::uint32_t Ecx5, std::uint32_t Edx5, std::uint32_t Ecx6) {
    TRecordedCpuId p = WithLeaf2(Vendor, {Leaf2(1, {0x08, 0x0A, 0x41, 0x23})});
    // Replaces the leaf-1 answer from WithLeaf2, whose signature is fixed at 0x686, because the
    // second-level rules depend on the signature.
    p.Set(1, Regs(Signature, 0, 0, Edx::FPU));
    p.Set(0x80000000, Regs(MaxExtended, 0, 0, 0));
    p.Set(0x80000005, Regs(0, 0, Ecx5, Edx5));
    p.Set(0x80000006, Regs(0, 0, Ecx6, 0));
    return p;
}

// The top byte of ECX gives the data size (0x20 = 32) and that of EDX the code size (0x40 = 64).
// GenuineIntel and CyrixInstead keep 16 and 8 from the descriptors. L2 is replaced for every
// vendor here, by the upper half of 0x04008140 (0x0400 = 1024), and L3 keeps the descriptor's
// 1024.
TEST(ExtendedCacheInfo, FirstLevelFromLeaf80000005ExceptIntelAndCyrix) {
    struct TRow {
        const char* Vendor;
        TCaches Caches;
    };
    const TRow rows[] = {
        {"GenuineIntel", {16, 8, 1024, 1024}},  {"CyrixInstead", {16, 8, 1024, 1024}},
        {"AuthenticAMD", {64, 32, 1024, 1024}}, {"GenuineTMx86", {64, 32, 1024, 1024}},
        {"Geode by NSC", {64, 32, 1024, 1024}}, {"RiseRiseRise", {64, 32, 1024, 1024}},
    };
    for (const TRow& row : rows) {
        TRecordedCpuId p =
            WithExtended(row.Vendor, 0x686, 0x80000006, 0x20020140, 0x40020140, 0x04008140);
        EXPECT_EQ(CachesOf(Identify(p).Cpu), row.Caches) << row.Vendor;
    }
}

// The narrow reading, 64, applies to an AuthenticAMD signature whose low 12 bits are 0x630, so
// 0x3630 and 0x10630 match but stepping 1 (0x631) does not. On CentaurHauls it applies to family 6
// with model 7 or 8, as in 0x670 and 0x688. The vendor has to fit too: 0x630 on Intel and 0x670 on
// AMD use the full 16 bits.
TEST(ExtendedCacheInfo, SecondLevelRules) {
    struct TRow {
        const char* Label;
        const char* Vendor;
        std::uint32_t Signature;
        int L2;
    };
    // ECX of leaf 0x80000006 is 0x40040120: bits 16 to 31 give 16388, bits 24 to 31 give 64.
    const TRow rows[] = {
        {"DuronA0", "AuthenticAMD", 0x630, 64},
        {"DuronA0TypeBitsIgnored", "AuthenticAMD", 0x3630, 64},
        {"DuronA0ExtendedModelIgnored", "AuthenticAMD", 0x10630, 64},
        {"OtherDuron", "AuthenticAMD", 0x631, 16388},
        {"DuronSignatureOnIntel", "GenuineIntel", 0x630, 16388},
        {"C3Samuel2", "CentaurHauls", 0x670, 64},
        {"C3Ezra", "CentaurHauls", 0x688, 64},
        {"C3OtherModel", "CentaurHauls", 0x698, 16388},
        {"C3OtherFamily", "CentaurHauls", 0x578, 16388},
        {"Samuel2ModelOnAmd", "AuthenticAMD", 0x670, 16388},
    };
    for (const TRow& row : rows) {
        TRecordedCpuId p =
            WithExtended(row.Vendor, row.Signature, 0x80000006, 0, 0x40040120, 0x40040120);
        EXPECT_EQ(Identify(p).Cpu.L2CacheSize, row.L2) << row.Label;
    }
}

// With 0x80000005 as the highest extended leaf, even the first-level sizes of that leaf are not
// taken. All four values stay those of the descriptors 0x08, 0x0A, 0x41 and 0x23.
TEST(ExtendedCacheInfo, NeedsLeaf80000006) {
    TRecordedCpuId p =
        WithExtended("AuthenticAMD", 0x630, 0x80000005, 0x20020140, 0x40020140, 0x04008140);
    EXPECT_EQ(CachesOf(Identify(p).Cpu), (TCaches{16, 8, 128, 1024}));
}

} // namespace

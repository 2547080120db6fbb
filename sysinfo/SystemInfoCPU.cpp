#include "sysinfo/SystemInfoProbes.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/TarnwickCPUID.h"

#include <cstdio>
#include <cstring>

namespace {

std::string VendorText(const TCpuIdRecord& Leaf0) {
    char text[13];
    std::memcpy(text + 0, &Leaf0.EBX, 4);
    std::memcpy(text + 4, &Leaf0.EDX, 4);
    std::memcpy(text + 8, &Leaf0.ECX, 4);
    text[12] = 0;
    return text;
}

// The 48 bytes of leaves 0x80000002 to 0x80000004, cut at the first zero, without the
// leading blanks and control characters some processors pad it with.
std::string BrandString() {
    char brand[49];
    for (std::uint32_t i = 0; i < 3; ++i) {
        TCpuIdRecord r;
        CpuId(0x80000002 + i, r);
        std::memcpy(brand + 16 * i + 0, &r.EAX, 4);
        std::memcpy(brand + 16 * i + 4, &r.EBX, 4);
        std::memcpy(brand + 16 * i + 8, &r.ECX, 4);
        std::memcpy(brand + 16 * i + 12, &r.EDX, 4);
    }
    brand[48] = 0; // a brand string may fill all 48 bytes
    const char* p = brand;
    while (*p != 0 && static_cast<unsigned char>(*p) <= ' ')
        ++p;
    return p;
}

std::string PrintfText(const char* Pattern, auto... Values) {
    const int length = std::snprintf(nullptr, 0, Pattern, Values...);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, Pattern, Values...);
    return text;
}

std::string Identification(const std::string& VendorString) {
    TCpuIdRecord r;
    CpuId(1, r);
    const std::uint32_t s = r.EAX;
    const unsigned cpuType = (s >> 12) & 0x3;
    unsigned cpuFamily = (s >> 8) & 0xF;
    unsigned cpuModel = (s >> 4) & 0xF;
    const unsigned cpuStepping = s & 0xF;
    std::string text;
    if (cpuFamily == 15) {
        // The extended family shows as the upper two hexadecimal digits of the family.
        cpuFamily = 15 + 16 * ((s >> 20) & 0xFF);
        cpuModel += 16 * ((s >> 16) & 0xF);
        text = PrintfText("%s, type %.1X, family %.3X, model %.2X, stepping %.1X",
                          VendorString.c_str(), cpuType, cpuFamily, cpuModel, cpuStepping);
    } else {
        text = PrintfText("%s, type %.1X, family %.1X, model %.1X, stepping %.1X",
                          VendorString.c_str(), cpuType, cpuFamily, cpuModel, cpuStepping);
    }
    CpuId(0x80000000, r);
    if (r.EAX >= 0x80000004)
        return BrandString() + " (" + text + ")";
    const std::string name =
        GetCPUName(VendorString, static_cast<int>(cpuFamily), static_cast<int>(cpuModel));
    return name.empty() ? text : name + " (" + text + ")";
}

std::string CountText(const TCpuCount& C) {
    std::string text;
    if (C.Log <= 1)
        return text;
    if (C.LogPerCore > 1)
        text += PrintfText(", %u logical CPUs", C.Log);
    if (C.CorePerPhys > 1)
        text += PrintfText(", %u CPU cores", C.Log / C.LogPerCore);
    // The processors counted are those this process may use, which can be fewer than one
    // package holds (a container allowing 2 of 16); they still sit in at least one package.
    const std::uint32_t packages = C.Log / (C.LogPerCore * C.CorePerPhys);
    text += PrintfText(", %u physical CPUs", packages > 0 ? packages : 1u);
    return text;
}

} // namespace

std::string SystemInfoCPU() {
    TCpuIdRecord r;
    CpuId(0, r);
    const std::uint32_t infoCount = r.EAX;
    const std::string vendorString = VendorText(r);
    const double cpuMHz = CalculateFrequencyCPU() / 1000000;
    std::string text;
    if (infoCount >= 1)
        text = Identification(vendorString);
    TCpuCount count;
    if (vendorString == "AuthenticAMD")
        CountCPUsAMD(count);
    else
        CountCPUsIntel(count);
    // %f follows the decimal point of the locale the program has set from the user's settings.
    return PrintfText("%s, %.1f MHz%s", text.c_str(), cpuMHz, CountText(count).c_str());
}

std::string SystemInfoCPUDetails(const TCPU& Cpu) {
    std::string text = VendorStr[Cpu.Vendor];
    if (Cpu.InstructionSupport.Contains(isMMX))
        text += " MMX";
    if (Cpu.InstructionSupport.Contains(isSSE))
        text += " SSE";
    if (Cpu.InstructionSupport.Contains(isSSE2))
        text += " SSE2";
    if (Cpu.InstructionSupport.Contains(isSSE3))
        text += " SSE3";
    return text;
}

std::string SystemInfoCPUDetails() {
    return SystemInfoCPUDetails(CPU);
}

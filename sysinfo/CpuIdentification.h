// The steps of processor identification and classification. The start-up code runs them once
// on CPU and TarnwickTarget with the machine's processor; tests run them on records of their
// own with recorded CPUID answers.
#pragma once

#include "sysinfo/CpuIdSource.h"
#include "sysinfo/TarnwickCPUID.h"

#include <cstdint>
#include <string>

// CPUID with EAX = Param and EBX, ECX, EDX = 0 (so always sub-leaf 0).
void GetCPUID(SysInfo::TCpuIdSource& Source, std::uint32_t Param, TRegisters& Registers);

bool IsCPUID_Available(SysInfo::TCpuIdSource& Source);
bool IsFPU_Available(SysInfo::TCpuIdSource& Source);

void GetCPUVendor(SysInfo::TCpuIdSource& Source, TCPU& Cpu);
void GetCPUFeatures(SysInfo::TCpuIdSource& Source, TCPU& Cpu);
void GetProcessorCacheInfo(SysInfo::TCpuIdSource& Source, TCPU& Cpu);
void GetCPUExtendedFeatures(SysInfo::TCpuIdSource& Source, TCPU& Cpu);
void VerifyOSSupportForXMMRegisters(SysInfo::TCpuIdSource& Source, TCPU& Cpu);
void GetExtendedProcessorCacheInfo(SysInfo::TCpuIdSource& Source, TCPU& Cpu);

// The whole identification: Cpu is cleared and filled as far as the processor lets it; any
// exception on the way ends it silently and keeps what was found.
void GetCPUInfo(SysInfo::TCpuIdSource& Source, TCPU& Cpu);

TTarnwickTarget GetTarnwickTarget(const TCPU& Cpu);

std::string CpuString(const TCPU& Cpu, TTarnwickTarget Target);

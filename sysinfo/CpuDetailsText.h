// The CPU details text for any identification record (SystemInfoCPUDetails uses CPU).
#pragma once

#include "TarnwickCPUID.h"

#include <string>

std::string SystemInfoCPUDetails(const TCPU& Cpu);

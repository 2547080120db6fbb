// The "context" block of the JSON reports: Google Benchmark's fields (date, host name,
// executable, CPUs, clock, caches, build type) and Meridian's own texts about the machine.
#pragma once

#include "benchjson/BenchmarkJson.h"

namespace cli {

benchjson::TJsonContext MachineContext();

} // namespace cli

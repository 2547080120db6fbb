// Public header of the Meridian core for programs that use it: see bench/BenchmarkData.h.
#pragma once

#include "../../bench/BenchmarkData.h"

// Public header of the Meridian core for programs that use it: see bench/SubBenchmarks.h.
#pragma once

#include "../../bench/SubBenchmarks.h"

// Public header of the Meridian core for programs that use it: see platform/FaultGuard.h.
#pragma once

#include "../../platform/FaultGuard.h"

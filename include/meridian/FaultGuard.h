// Public header of the Meridian core for programs that use it: see candidates/FaultGuard.h.
#pragma once

#include "../../candidates/FaultGuard.h"

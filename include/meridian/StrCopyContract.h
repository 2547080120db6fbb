// Public header of the Meridian core for programs that use it: see candidates/StrCopyContract.h.
#pragma once

#include "../../candidates/StrCopyContract.h"

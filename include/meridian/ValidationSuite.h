// Public header of the Meridian core for programs that use it: see validation/ValidationSuite.h.
#pragma once

#include "../../validation/ValidationSuite.h"

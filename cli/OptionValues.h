// Checks of option values and environment variables of meridian_cli. Every malformed value is
// wrong usage (exit code 2), with a message that names the option or variable and the range it
// takes; CLI11's own type hints stay out of the help.
#pragma once

#include "platform/JobCount.h"

#include <string>

namespace CLI {
class Validator;
}

namespace cli {

// A whole decimal number from Min to Max, nothing around it.
CLI::Validator WholeNumber(unsigned long Min, unsigned long Max);
// A finite decimal number from Min to Max ("0.5", "2", "1e-2"; not "nan" or "inf").
CLI::Validator DecimalNumber(double Min, double Max);
// One of the words of Words, separated by '|' ("text|json|csv").
CLI::Validator OneOf(const std::string& Words);

// MERIDIAN_JOBS as JobsFromEnvironment reads it: 0 when unset or empty, else its number; a
// malformed value raises EUsageError with that function's message.
unsigned JobsFromEnvironmentOrUsageError();

// Upper bound of --jobs and MERIDIAN_JOBS.
using ::MaxJobs;

} // namespace cli

// The number of worker processes a run may use and the CPUs it may use them on. MERIDIAN_JOBS
// is read here and nowhere else, and the CPUs of the process's affinity set are counted here
// once, so that every program takes the same values and refuses the same malformed ones.
#pragma once

#include <string>
#include <vector>

// Upper bound of MERIDIAN_JOBS and of every number of jobs a program is given.
constexpr unsigned MaxJobs = 4096;

// What MERIDIAN_JOBS says: Jobs is 0 when it is unset or empty, else the whole number from 1 to
// MaxJobs it holds; Problem is "" then. A malformed value (signs, blanks, letters, 0, more than
// MaxJobs) leaves Jobs at 0 and says in Problem what is wrong, naming the variable and its
// value, as every program reports it.
struct TJobsSetting {
    unsigned Jobs = 0;
    std::string Problem;
};
TJobsSetting JobsFromEnvironment();

// The CPUs of this process's affinity set in ascending order, however many the system has; false
// with the system's error number in Error when the set cannot be read.
bool ReadAffinityCpus(std::vector<int>& Cpus, int& Error);

// The same for those who need a CPU in any case: {0} when the set cannot be read or is empty.
std::vector<int> AffinityCpus();

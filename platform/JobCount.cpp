#include "platform/JobCount.h"

#include <cerrno>
#include <cstdlib>
#include <sched.h>

TJobsSetting JobsFromEnvironment() {
    TJobsSetting setting;
    const char* text = std::getenv("MERIDIAN_JOBS");
    if (text == nullptr || *text == '\0')
        return setting;
    const std::string value(text);
    const std::string range = "a whole number from 1 to " + std::to_string(MaxJobs);
    const std::string prefix = "MERIDIAN_JOBS=" + value + ": ";
    const std::string suffix = " (or leave it unset)";
    // Only decimal digits: strtoul alone would take blanks, a sign and trailing rubbish.
    if (value.find_first_not_of("0123456789") != std::string::npos) {
        setting.Problem = prefix + "\"" + value + "\" is not " + range + suffix;
        return setting;
    }
    errno = 0;
    const unsigned long long number = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE || number < 1 || number > MaxJobs) {
        setting.Problem = prefix + value + " is not " + range + suffix;
        return setting;
    }
    setting.Jobs = static_cast<unsigned>(number);
    return setting;
}

std::vector<int> AffinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    if (cpus.empty())
        cpus.push_back(0);
    return cpus;
}

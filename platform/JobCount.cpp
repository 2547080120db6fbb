/*
 * Turns the text of an environment variable into a checked job count or a ready-made complaint,
 * and separately asks the kernel which CPUs may be used, with CPU 0 as the fallback for callers
 * that need one regardless.
 */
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
    // strtoull reports overflow only through errno and never clears it, so a leftover ERANGE would
    // refuse a good value.
    errno = 0;
    const unsigned long long number = std::strtoull(text, nullptr, 10);
    // Compared at full width before the cast below: 4294967297 is refused here, where narrowing
    // first would make it 1.
    if (errno == ERANGE || number < 1 || number > MaxJobs) {
        setting.Problem = prefix + value + " is not " + range + suffix;
        return setting;
    }
    setting.Jobs = static_cast<unsigned>(number);
    return setting;
}

bool ReadAffinityCpus(std::vector<int>& Cpus, int& Error) {
    Cpus.clear();
    // The kernel refuses a mask narrower than its own; widen until it fits.
    for (int count = 1024;; count *= 2) {
        cpu_set_t* mask = CPU_ALLOC(count);
        if (mask == nullptr) {
            Error = errno;
            return false;
        }
        const std::size_t size = CPU_ALLOC_SIZE(count);
        CPU_ZERO_S(size, mask);
        if (::sched_getaffinity(0, size, mask) == 0) {
            for (int cpu = 0; cpu < count; ++cpu)
                if (CPU_ISSET_S(cpu, size, mask))
                    Cpus.push_back(cpu);
            CPU_FREE(mask);
            return true;
        }
        // Saved first, since freeing the mask may change errno.
        Error = errno;
        CPU_FREE(mask);
        // Only EINVAL is taken as too narrow; doubling from 1024 stops after a mask of 1048576
        // CPUs.
        if (Error != EINVAL || count >= (1 << 20))
            return false;
    }
}

std::vector<int> AffinityCpus() {
    std::vector<int> cpus;
    int error = 0;
    if (!ReadAffinityCpus(cpus, error) || cpus.empty())
        cpus.assign(1, 0);
    return cpus;
}

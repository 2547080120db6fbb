// SetThreadPriority(THREAD_PRIORITY_HIGHEST) on Linux: the calling thread's nice value two below
// the process's base value, as far as the system allows.
//
// An ordinary user may not lower a nice value (EPERM/EACCES); that is the normal case and no
// failure: the run goes on at its priority and one line on standard error says so. Any other
// refusal raises EThreadPriority.
#pragma once

#include <stdexcept>

class EThreadPriority : public std::runtime_error {
public:
    EThreadPriority() : std::runtime_error("SetThreadPriority to THREAD_PRIORITY_HIGHEST failed") {}
};

// The system calls, replaceable so that tests can play a refusal.
struct TPriorityCalls {
    int (*GetNice)();               // the nice value the program started with
    int (*SetThreadNice)(int Nice); // 0, or -1 with errno set
};
TPriorityCalls PlatformPriorityCalls();

// Repeated calls aim at the same value, so the priority climbs once and then stays.
void RaiseThreadPriority(const TPriorityCalls& Calls = PlatformPriorityCalls());

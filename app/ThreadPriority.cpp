#include "app/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int HighestNormalStep = 2; // THREAD_PRIORITY_HIGHEST is base priority + 2
constexpr int MostFavourableNice = -20;

// Linux keeps a nice value per thread, and the raise changes the calling thread's: the base is
// therefore read once, before the first raise, and kept.
int ProcessNice() {
    static const int Base = [] {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, 0);
        return errno == 0 ? nice : 0;
    }();
    return Base;
}

// On Linux a thread id given to setpriority addresses that thread alone.
int SetCallingThreadNice(int Nice) {
    const id_t thread = static_cast<id_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, thread, Nice);
}

} // namespace

TPriorityCalls PlatformPriorityCalls() {
    return {&ProcessNice, &SetCallingThreadNice};
}

void RaiseThreadPriority(const TPriorityCalls& Calls) {
    const int target = std::max(MostFavourableNice, Calls.GetNice() - HighestNormalStep);
    if (Calls.SetThreadNice(target) == 0)
        return;
    const int error = errno;
    if (error == EPERM || error == EACCES) {
        std::fprintf(stderr,
                     "meridian: may not raise the thread priority (%s); the benchmark runs at "
                     "the normal priority\n",
                     std::strerror(error));
        return;
    }
    throw EThreadPriority();
}

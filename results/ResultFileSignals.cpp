#include "ResultFileSignals.h"

#include "ProgramFile.h"
#include "SignalChain.h"
#include "TemporaryRemoval.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// Read by the signal handler: the path is complete before Armed becomes true.
char TemporaryPath[PATH_MAX];
std::atomic<bool> Armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void RemoveTemporaryAndEnd(int Signal) {
    const int saved = errno;
    RunSignalChainCleanup();
    if (Armed.load(std::memory_order_acquire))
        ::unlink(TemporaryPath);
    // SA_RESETHAND has restored the default action; the signal stays blocked until this
    // handler returns, and then ends the program as it would have without the handler.
    ::raise(Signal);
    errno = saved;
}

void CatchUnlessIgnored(int Signal) {
    struct sigaction previous;
    if (sigaction(Signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = &RemoveTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGHUP);
    action.sa_flags = SA_RESETHAND;
    sigaction(Signal, &action, nullptr);
}

} // namespace

void ArmTemporaryRemoval(const char* Path) {
    Armed.store(false, std::memory_order_release);
    const std::size_t length = std::strlen(Path);
    if (length >= sizeof TemporaryPath)
        return;
    std::memcpy(TemporaryPath, Path, length + 1);
    Armed.store(true, std::memory_order_release);
}

void DisarmTemporaryRemoval() {
    Armed.store(false, std::memory_order_release);
}

void InstallResultFileSignalHandlers() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        CatchUnlessIgnored(signal);
    ProgramFileName();
}

/*
 * Holds the path of one temporary file and unlinks it when the signal chain runs its clean-up.
 * Arming fills the shared buffer and then sets the flag; disarming clears only the flag.
 */
#include "results/ResultFileSignals.h"

#include "platform/ProgramFile.h"
#include "platform/SignalChain.h"
#include "results/TemporaryRemoval.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// Read by the signal chain's clean-up: the path is complete before Armed becomes true.
char TemporaryPath[PATH_MAX];
std::atomic<bool> Armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void RemoveArmedTemporary(void*) {
    if (Armed.load(std::memory_order_acquire))
        ::unlink(TemporaryPath);
}

} // namespace

void ArmTemporaryRemoval(const char* Path) {
    // Cleared before the copy, so a signal arriving halfway cannot unlink a mixture of the old and
    // new paths.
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
    // The static initialiser runs once, so repeated calls do not add the action again.
    static const bool installed = [] {
        InstallSignalChain();
        AddCleanupAction(&RemoveArmedTemporary, nullptr);
        return true;
    }();
    (void)installed;
    ProgramFileName();
}

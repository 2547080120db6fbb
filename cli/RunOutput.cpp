#include "cli/RunOutput.h"

#include "platform/Descriptors.h"
#include "platform/SignalChain.h"
#include "results/FileReplace.h"
#include "results/TextLines.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <stdexcept>
#include <unistd.h>

namespace cli {

namespace {

// Holds SIGINT, SIGTERM and SIGHUP back on this thread while a write or a rename is under way.
class TTerminationHeld {
public:
    TTerminationHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &FPrevious);
    }
    ~TTerminationHeld() { pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr); }
    TTerminationHeld(const TTerminationHeld&) = delete;
    TTerminationHeld& operator=(const TTerminationHeld&) = delete;

private:
    sigset_t FPrevious;
};

// Set when standard output has no reader any longer: the clean-up then writes nothing.
std::atomic<bool> StandardOutputClosed{false};

// A process that ends on a closed pipe ends as it would by SIGPIPE with the default action, so
// `meridian_cli list | head -3` ends quietly and the shell sees the usual cause. Its children
// and temporary files go first, as on any other signal that ends it.
[[noreturn]] void EndAsByClosedPipe() {
    StandardOutputClosed.store(true);
    RunSignalChainCleanup();
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGPIPE);
    std::_Exit(128 + SIGPIPE);
}

} // namespace

void WriteStandardOutput(const std::string& Bytes) {
    bool written;
    int error;
    {
        TTerminationHeld held;
        written = WriteAll(STDOUT_FILENO, Bytes.data(), Bytes.size());
        error = errno;
    }
    if (written)
        return;
    if (error == EPIPE)
        EndAsByClosedPipe();
    throw EFileError(std::string("standard output: ") + std::strerror(error));
}

TRunOutput::TRunOutput(const std::string& Out, bool KeepsPartial, const std::string& CommandName)
    : FKeepsPartial(KeepsPartial) {
    std::snprintf(FNothingLine, sizeof FNothingLine,
                  "meridian_cli: %s interrupted; an unfinished %s writes nothing\n",
                  CommandName.c_str(), CommandName.c_str());
    Publish();
    FAction = AddCleanupAction(
        [](void* Output) { static_cast<TRunOutput*>(Output)->Interrupted(); }, this);
    if (FAction < 0)
        throw std::logic_error("no room for the output's clean-up action");
    if (Out.empty() || Out == "-")
        return;
    const TReplaceTarget target = ResolveReplaceTarget(Out);
    if (TemporaryPattern(target.Path).size() >= TPreparedFile::MaxPath)
        throw EFileError("Cannot create file \"" + Out + "\". Its name is too long.");
    // The clean-up action, not the result files' handlers, decides what becomes of it.
    if (!FFile.Create(target, false)) {
        const int error = errno;
        RemoveCleanupAction(FAction);
        throw EFileError("Cannot create file \"" + Out + "\" in the folder \"" +
                         AbsoluteFolderOf(target.Path) + "\". " + std::strerror(error));
    }
    FToFile = true;
    Publish();
}

TRunOutput::~TRunOutput() {
    TTerminationHeld held;
    RemoveCleanupAction(FAction);
    FFile.Discard();
}

void TRunOutput::Publish() {
    std::string snapshot = ToStandardOutput() ? FEnding : FStreamed + FEnding;
    FSnapshots.push_back(std::move(snapshot));
    FSnapshot.store(&FSnapshots.back(), std::memory_order_release);
    while (FSnapshots.size() > 2)
        FSnapshots.pop_front();
}

void TRunOutput::Stream(const std::string& Bytes) {
    if (ToStandardOutput()) {
        WriteStandardOutput(Bytes);
        return;
    }
    FStreamed += Bytes;
    Publish();
}

void TRunOutput::SetInterruptedEnding(std::string Bytes) {
    FEnding = std::move(Bytes);
    Publish();
}

void TRunOutput::Commit(const std::string& Bytes) {
    int expected = osRunning;
    if (!FState.compare_exchange_strong(expected, osFinishing))
        return; // a signal handler has the output; the program is ending
    if (ToStandardOutput()) {
        WriteStandardOutput(Bytes);
        return;
    }
    FStreamed += Bytes;
    FFile.Commit(FStreamed);
}

void TRunOutput::Interrupted() noexcept {
    if (StandardOutputClosed.load()) {
        FFile.RemoveFromSignal();
        return;
    }
    int expected = osRunning;
    if (!FState.compare_exchange_strong(expected, osInterrupted)) {
        // The complete output is being written; a half-written file must not stay behind.
        FFile.RemoveFromSignal();
        return;
    }
    const int saved = errno;
    if (!FKeepsPartial) {
        WriteAll(STDERR_FILENO, FNothingLine, std::strlen(FNothingLine));
        FFile.RemoveFromSignal();
        errno = saved;
        return;
    }
    const std::string* snapshot = FSnapshot.load(std::memory_order_acquire);
    if (!FToFile) {
        if (snapshot != nullptr)
            WriteAll(STDOUT_FILENO, snapshot->data(), snapshot->size());
    } else if (snapshot == nullptr) {
        FFile.RemoveFromSignal();
    } else {
        FFile.CommitFromSignal(snapshot->data(), snapshot->size());
    }
    errno = saved;
}

} // namespace cli

#include "RunOutput.h"

#include "Descriptors.h"
#include "FileReplace.h"
#include "SignalChain.h"
#include "TextLines.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <stdexcept>
#include <sys/stat.h>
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

std::string AbsoluteFolder(const std::string& Path) {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(FolderOf(Path), error).lexically_normal();
    std::string text = error ? FolderOf(Path) : folder.string();
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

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
    : FName(Out), FKeepsPartial(KeepsPartial) {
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
    FPath = target.Path;
    FMode = target.Mode;
    const std::string folder = FolderOf(target.Path);
    std::string pattern =
        folder + "/" + target.Path.substr(target.Path.rfind('/') + 1) + ".XXXXXX.tmp";
    if (pattern.size() >= sizeof FTemporary)
        throw EFileError("Cannot create file \"" + Out + "\". Its name is too long.");
    {
        TTerminationHeld held;
        const int descriptor = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
        if (descriptor >= 0) {
            // The path first: the handler reads it once it sees the descriptor.
            std::memcpy(FTemporary, pattern.c_str(), pattern.size() + 1);
            FDescriptor = descriptor;
        }
    }
    if (FDescriptor < 0) {
        const int error = errno;
        RemoveCleanupAction(FAction);
        throw EFileError("Cannot create file \"" + Out + "\" in the folder \"" +
                         AbsoluteFolder(target.Path) + "\". " + std::strerror(error));
    }
    Publish();
}

TRunOutput::~TRunOutput() {
    TTerminationHeld held;
    RemoveCleanupAction(FAction);
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    if (FTemporary[0] != 0)
        ::unlink(FTemporary);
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
    const auto fail = [&](int Error) {
        throw EFileError("Cannot write file \"" + FName + "\". " + std::strerror(Error));
    };
    if (!WriteAll(FDescriptor, FStreamed.data(), FStreamed.size()) || ::fsync(FDescriptor) != 0 ||
        ::fchmod(FDescriptor, FMode) != 0)
        fail(errno);
    const int descriptor = FDescriptor;
    FDescriptor = -1;
    if (::close(descriptor) != 0)
        fail(errno);
    TTerminationHeld held;
    if (std::rename(FTemporary, FPath.c_str()) != 0)
        fail(errno);
    FTemporary[0] = 0;
}

void TRunOutput::Interrupted() noexcept {
    if (StandardOutputClosed.load()) {
        if (FTemporary[0] != 0)
            ::unlink(FTemporary);
        return;
    }
    int expected = osRunning;
    if (!FState.compare_exchange_strong(expected, osInterrupted)) {
        // The complete output is being written; a half-written file must not stay behind.
        if (FTemporary[0] != 0)
            ::unlink(FTemporary);
        return;
    }
    const int saved = errno;
    if (!FKeepsPartial) {
        WriteAll(STDERR_FILENO, FNothingLine, std::strlen(FNothingLine));
        if (FTemporary[0] != 0)
            ::unlink(FTemporary);
        errno = saved;
        return;
    }
    const std::string* snapshot = FSnapshot.load(std::memory_order_acquire);
    if (FDescriptor < 0) {
        if (snapshot != nullptr)
            WriteAll(STDOUT_FILENO, snapshot->data(), snapshot->size());
    } else if (snapshot == nullptr || !WriteAll(FDescriptor, snapshot->data(), snapshot->size()) ||
               ::fchmod(FDescriptor, FMode) != 0 || ::rename(FTemporary, FPath.c_str()) != 0) {
        ::unlink(FTemporary);
    }
    errno = saved;
}

} // namespace cli

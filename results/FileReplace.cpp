#include "results/FileReplace.h"

#include "platform/Descriptors.h"
#include "results/TemporaryRemoval.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<TReplaceProgressHook> ProgressHook{nullptr};

constexpr std::size_t ChunkSize = 65536;
constexpr mode_t PermissionBits = 0777; // without setuid, setgid and sticky
// A lock file that was removed by its holder while we waited is opened again. Every such retry
// means another run finished an append, so runs appending side by side retry as often as the other
// one appends; the limit is in wall time, and only a name that changes for that long fails.
constexpr std::chrono::seconds LockRetryLimit{60};

[[noreturn]] void Raise(const char* What, const std::string& Name, const std::string& Reason) {
    throw EFileError(std::string(What) + " file \"" + Name + "\". " + Reason);
}

std::string Reason(int Error) {
    return std::strerror(Error);
}

// The process's umask without changing it: umask() can only be read by setting it, which
// would race with other threads creating files.
mode_t ProcessUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string BaseNameOf(const std::string& Path) {
    const std::size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string LinkText(const std::string& Link) {
    char text[PATH_MAX];
    const ssize_t n = ::readlink(Link.c_str(), text, sizeof text - 1);
    return n < 0 ? std::string("?") : std::string(text, static_cast<std::size_t>(n));
}

// Blocks the signals that remove a temporary file while the file is created or renamed, so
// that the handler never sees a name half-registered.
class TTerminationSignalsBlocked {
public:
    TTerminationSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &set, &FPrevious);
    }
    ~TTerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr); }
    TTerminationSignalsBlocked(const TTerminationSignalsBlocked&) = delete;
    TTerminationSignalsBlocked& operator=(const TTerminationSignalsBlocked&) = delete;

private:
    sigset_t FPrevious;
};

// Makes a completed rename durable; a folder that cannot be synced changes nothing else.
void SyncFolder(const std::string& Folder) {
    const int descriptor = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

std::string FolderOf(const std::string& Path) {
    const std::size_t slash = Path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : Path.substr(0, slash);
}

std::string AbsoluteFolderOf(const std::string& Path) {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(FolderOf(Path), error).lexically_normal();
    std::string text = error ? FolderOf(Path) : folder.string();
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

TReplaceTarget ResolveReplaceTarget(const std::string& FileName) {
    TReplaceTarget target{FileName, FileName, false, 0666 & ~ProcessUmask()};
    struct stat status;
    if (::lstat(FileName.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return target;
        Raise("Cannot create", FileName, Reason(errno));
    }
    if (S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(FileName.c_str(), resolved) == nullptr) {
            const int error = errno;
            if (error == ENOENT)
                Raise("Cannot write", FileName,
                      "It is a symbolic link to \"" + LinkText(FileName) +
                          "\", which does not exist.");
            Raise("Cannot write", FileName,
                  "Its symbolic link cannot be followed. " + Reason(error));
        }
        target.Path = resolved;
        if (::lstat(resolved, &status) != 0)
            Raise("Cannot write", FileName, Reason(errno));
        if (!S_ISREG(status.st_mode))
            Raise("Cannot write", FileName,
                  "It is a symbolic link to \"" + target.Path + "\", which is not a regular file.");
    } else if (!S_ISREG(status.st_mode)) {
        Raise("Cannot write", FileName, "It is not a regular file.");
    }
    target.Exists = true;
    target.Mode = status.st_mode & PermissionBits;
    return target;
}

TTextLines LoadTargetLines(const TReplaceTarget& Target) {
    return LoadRegularFileLines(Target.Path, Target.Name, O_NOFOLLOW);
}

void ReplaceTarget(const TReplaceTarget& Target, const TTextLines& Lines) {
    std::string bytes;
    for (const std::string& line : Lines)
        bytes.append(line).append("\r\n");
    ReplaceTargetWithBytes(Target, bytes);
}

void ReplaceTargetWithBytes(const TReplaceTarget& Target, const std::string& Bytes) {
    TPreparedFile file;
    if (!file.Create(Target, true))
        Raise("Cannot create", Target.Name, Reason(errno));
    file.Commit(Bytes);
}

std::string TemporaryPattern(const std::string& Path) {
    return FolderOf(Path) + "/" + BaseNameOf(Path) + ".XXXXXX.tmp";
}

bool TPreparedFile::Create(const TReplaceTarget& Target, bool RemovedOnSignal) {
    std::string pattern = TemporaryPattern(Target.Path);
    if (pattern.size() >= MaxPath || Target.Path.size() >= MaxPath) {
        errno = ENAMETOOLONG;
        return false;
    }
    FName = Target.Name;
    FMode = Target.Mode;
    std::memcpy(FTarget, Target.Path.c_str(), Target.Path.size() + 1);
    TTerminationSignalsBlocked blocked;
    const int descriptor = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The path first: a handler reads it once it sees the descriptor.
    std::memcpy(FPath, pattern.c_str(), pattern.size() + 1);
    FDescriptor = descriptor;
    if (RemovedOnSignal) {
        ArmTemporaryRemoval(FPath);
        FArmed = true;
    }
    return true;
}

void TPreparedFile::Discard() noexcept {
    if (FDescriptor >= 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
    }
    if (FPath[0] != 0) {
        TTerminationSignalsBlocked blocked;
        ::unlink(FPath);
        FPath[0] = 0;
        if (FArmed)
            DisarmTemporaryRemoval();
    }
}

bool TPreparedFile::RenameOver() noexcept {
    TTerminationSignalsBlocked blocked;
    if (std::rename(FPath, FTarget) != 0)
        return false;
    FPath[0] = 0;
    if (FArmed)
        DisarmTemporaryRemoval();
    return true;
}

void TPreparedFile::Commit(const std::string& Bytes) {
    const auto fail = [&] { Raise("Cannot write", FName, Reason(errno)); };
    for (std::size_t done = 0; done < Bytes.size(); done += ChunkSize) {
        const std::size_t size = std::min(ChunkSize, Bytes.size() - done);
        if (!WriteAll(FDescriptor, Bytes.data() + done, size))
            fail();
        if (TReplaceProgressHook hook = ProgressHook.load())
            hook(FPath, done + size);
    }
    if (::fsync(FDescriptor) != 0 || ::fchmod(FDescriptor, FMode) != 0)
        fail();
    const int descriptor = FDescriptor;
    FDescriptor = -1;
    if (::close(descriptor) != 0 || !RenameOver())
        fail();
    SyncFolder(FolderOf(FTarget));
}

void TPreparedFile::CommitFromSignal(const char* Bytes, std::size_t Size) noexcept {
    if (FPath[0] == 0)
        return;
    if (FDescriptor < 0 || !WriteAll(FDescriptor, Bytes, Size) ||
        ::fchmod(FDescriptor, FMode) != 0 || ::rename(FPath, FTarget) != 0)
        ::unlink(FPath);
}

void TPreparedFile::RemoveFromSignal() noexcept {
    if (FPath[0] != 0)
        ::unlink(FPath);
}

TReplaceLock::TReplaceLock(const std::string& Path) : FLockPath(Path + ".lock") {
    const auto giveUp = std::chrono::steady_clock::now() + LockRetryLimit;
    do {
        const int descriptor =
            ::open(FLockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (descriptor < 0)
            Raise("Cannot lock", Path, "\"" + FLockPath + "\": " + Reason(errno));
        struct stat opened;
        if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(descriptor);
            Raise("Cannot lock", Path, "\"" + FLockPath + "\" is not a regular file.");
        }
        int locked;
        do
            locked = ::flock(descriptor, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            ::close(descriptor);
            Raise("Cannot lock", Path, "\"" + FLockPath + "\": " + Reason(error));
        }
        // The holder before us may have removed the lock file, and another process may have
        // created a new one meanwhile: only a lock on the file now at the name counts.
        struct stat current;
        if (::lstat(FLockPath.c_str(), &current) == 0 && current.st_dev == opened.st_dev &&
            current.st_ino == opened.st_ino) {
            FDescriptor = descriptor;
            return;
        }
        ::close(descriptor);
    } while (std::chrono::steady_clock::now() < giveUp);
    Raise("Cannot lock", Path, "\"" + FLockPath + "\" keeps changing.");
}

TReplaceLock::~TReplaceLock() {
    // Removed while still held, so a waiting process finds it gone and opens a fresh one.
    ::unlink(FLockPath.c_str());
    ::close(FDescriptor);
}

void SetReplaceProgressHook(TReplaceProgressHook Hook) {
    ProgressHook.store(Hook);
}

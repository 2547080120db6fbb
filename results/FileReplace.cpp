#include "FileReplace.h"

#include "Descriptors.h"
#include "TemporaryRemoval.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<TReplaceProgressHook> ProgressHook{nullptr};

constexpr std::size_t ChunkSize = 65536;
constexpr mode_t PermissionBits = 0777; // without setuid, setgid and sticky
constexpr int LockAttempts = 100;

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

// The temporary file beside the target: created with mkstemp's O_CREAT | O_EXCL (a planted
// file or link at its name is refused, never opened), removed again unless it was renamed.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& Target) {
        std::string pattern = FolderOf(Target) + "/" + BaseNameOf(Target) + ".XXXXXX.tmp";
        TTerminationSignalsBlocked blocked;
        FDescriptor = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
        if (FDescriptor < 0) {
            FError = errno;
            return;
        }
        FPath = pattern;
        ArmTemporaryRemoval(FPath.c_str());
    }
    ~TTemporaryFile() {
        if (FDescriptor >= 0)
            ::close(FDescriptor);
        if (!FPath.empty()) {
            TTerminationSignalsBlocked blocked;
            ::unlink(FPath.c_str());
            DisarmTemporaryRemoval();
        }
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    int Descriptor() const { return FDescriptor; }
    int CreateError() const { return FError; }
    const std::string& Path() const { return FPath; }

    // Closes the file; errno on failure.
    bool Close() {
        const int descriptor = FDescriptor;
        FDescriptor = -1;
        return ::close(descriptor) == 0;
    }

    // Renames the file over Target; errno on failure (the file is then removed later).
    bool RenameOver(const std::string& Target) {
        TTerminationSignalsBlocked blocked;
        if (std::rename(FPath.c_str(), Target.c_str()) != 0)
            return false;
        FPath.clear();
        DisarmTemporaryRemoval();
        return true;
    }

private:
    int FDescriptor = -1;
    int FError = 0;
    std::string FPath;
};

// Writes every line with CR LF in chunks; errno on failure.
bool WriteLines(const TTemporaryFile& File, const TTextLines& Lines) {
    std::string chunk;
    chunk.reserve(ChunkSize);
    unsigned long long written = 0;
    const auto flush = [&] {
        if (!WriteAll(File.Descriptor(), chunk.data(), chunk.size()))
            return false;
        written += chunk.size();
        chunk.clear();
        if (TReplaceProgressHook hook = ProgressHook.load())
            hook(File.Path().c_str(), written);
        return true;
    };
    for (const std::string& line : Lines) {
        chunk += line;
        chunk += "\r\n";
        if (chunk.size() >= ChunkSize && !flush())
            return false;
    }
    return chunk.empty() || flush();
}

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
    TTemporaryFile file(Target.Path);
    if (file.Descriptor() < 0)
        Raise("Cannot create", Target.Name, Reason(file.CreateError()));
    if (!WriteLines(file, Lines) || ::fsync(file.Descriptor()) != 0 ||
        ::fchmod(file.Descriptor(), Target.Mode) != 0)
        Raise("Cannot write", Target.Name, Reason(errno));
    if (!file.Close() || !file.RenameOver(Target.Path))
        Raise("Cannot write", Target.Name, Reason(errno));
    SyncFolder(FolderOf(Target.Path));
}

void ReplaceTargetWithBytes(const TReplaceTarget& Target, const std::string& Bytes) {
    TTemporaryFile file(Target.Path);
    if (file.Descriptor() < 0)
        Raise("Cannot create", Target.Name, Reason(file.CreateError()));
    for (std::size_t done = 0; done < Bytes.size(); done += ChunkSize) {
        const std::size_t size = std::min(ChunkSize, Bytes.size() - done);
        if (!WriteAll(file.Descriptor(), Bytes.data() + done, size))
            Raise("Cannot write", Target.Name, Reason(errno));
        if (TReplaceProgressHook hook = ProgressHook.load())
            hook(file.Path().c_str(), done + size);
    }
    if (::fsync(file.Descriptor()) != 0 || ::fchmod(file.Descriptor(), Target.Mode) != 0)
        Raise("Cannot write", Target.Name, Reason(errno));
    if (!file.Close() || !file.RenameOver(Target.Path))
        Raise("Cannot write", Target.Name, Reason(errno));
    SyncFolder(FolderOf(Target.Path));
}

TReplaceLock::TReplaceLock(const std::string& Path) : FLockPath(Path + ".lock") {
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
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
    }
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

#include "platform/WorkerNamespaces.h"

#include "platform/Descriptors.h"
#include "platform/ProgramFile.h"
#include "platform/SignalSafeText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef SYS_mount_setattr
#define SYS_mount_setattr 442
#endif
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

namespace {

int Availability = 0; // 0 not yet tried, 1 available, -1 not
int RefusedError = 0;
bool Supervised = false; // this process is a confined worker (set in it before its own code)

// Writes Text whole to the file Path (async-signal-safe); false when that fails.
bool WriteFile(const char* Path, const char* Text) {
    const int fd = ::open(Path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::size_t length = std::strlen(Text);
    const bool whole = ::write(fd, Text, length) == static_cast<ssize_t>(length);
    ::close(fd);
    return whole;
}

// "ID ID 1\n" (async-signal-safe).
void MapLine(char* Text, unsigned Id) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + Id % 10);
        Id /= 10;
    } while (Id != 0);
    char* p = Text;
    for (int copy = 0; copy < 2; ++copy) {
        for (int i = n - 1; i >= 0; --i)
            *p++ = digits[i];
        *p++ = ' ';
    }
    *p++ = '1';
    *p++ = '\n';
    *p = 0;
}

} // namespace

int EnterWorkerNamespaces(uid_t Uid, gid_t Gid) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWIPC) != 0)
        return errno;
    char line[32];
    MapLine(line, static_cast<unsigned>(Uid));
    if (!WriteFile("/proc/self/uid_map", line))
        return errno != 0 ? errno : EIO;
    // An unprivileged process may map its group only once supplementary groups are refused.
    WriteFile("/proc/self/setgroups", "deny");
    MapLine(line, static_cast<unsigned>(Gid));
    if (!WriteFile("/proc/self/gid_map", line))
        return errno != 0 ? errno : EIO;
    return 0;
}

namespace {

// Where the new root is built: a tmpfs mounted over /tmp, in the worker's mount namespace only.
constexpr const char* Staging = "/tmp";

struct TBind {
    std::string Source;     // the path outside
    std::string Target;     // where it appears in the staging root
    bool Directory = false; // else a file (or device)
    bool Device = false;    // keeps device access (no nodev)
    int Fd = -1;            // the source opened by path, in the child, before the staging root
};

struct TLink {
    std::string To;   // the link's text
    std::string Path; // in the staging root
};

} // namespace

class TWorkerMounts {
public:
    std::vector<std::string> Directories; // made in this order, in the staging root
    std::vector<TLink> Links;
    mutable std::vector<TBind> Binds; // the child fills in Fd (storage made here)
    std::string Proc, Tmp;
};

namespace {

std::vector<std::string>& Shown() {
    static std::vector<std::string> files;
    return files;
}

// The folders above Path (absolute), outermost first, in the staging root.
void AddParents(TWorkerMounts& Plan, const std::string& Path) {
    for (std::size_t slash = Path.find('/', 1); slash != std::string::npos;
         slash = Path.find('/', slash + 1)) {
        const std::string folder = Staging + Path.substr(0, slash);
        if (std::find(Plan.Directories.begin(), Plan.Directories.end(), folder) ==
            Plan.Directories.end())
            Plan.Directories.push_back(folder);
    }
}

// Path shown at its own place when it exists: a link as the same link, a folder or file bound.
void AddShown(TWorkerMounts& Plan, const std::string& Path, bool Device = false) {
    struct stat status;
    if (::lstat(Path.c_str(), &status) != 0)
        return;
    AddParents(Plan, Path);
    if (S_ISLNK(status.st_mode)) {
        char to[4096];
        const ssize_t n = ::readlink(Path.c_str(), to, sizeof to - 1);
        if (n > 0)
            Plan.Links.push_back(
                TLink{std::string(to, static_cast<std::size_t>(n)), Staging + Path});
        return;
    }
    Plan.Binds.push_back(TBind{Path, Staging + Path, S_ISDIR(status.st_mode), Device});
}

int Fail(const char* What) {
    const int error = errno != 0 ? errno : EIO;
    char text[160] = "";
    AppendSignalSafe(text, sizeof text, program_invocation_short_name);
    AppendSignalSafe(text, sizeof text, ": cannot set up a worker's mount namespace: ");
    AppendSignalSafe(text, sizeof text, What);
    AppendSignalSafe(text, sizeof text, " (error ");
    AppendSignalSafe(text, sizeof text, static_cast<unsigned>(error));
    AppendSignalSafe(text, sizeof text, ")\n");
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
    return error;
}

// Makes the mount at Target read-only (and without set-user-ID programs, and without devices
// unless Device), with everything mounted below it.
int MakeReadOnly(const char* Target, bool Device) {
    struct mount_attr attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.attr_set = MOUNT_ATTR_RDONLY | MOUNT_ATTR_NOSUID | (Device ? 0 : MOUNT_ATTR_NODEV);
    if (::syscall(SYS_mount_setattr, AT_FDCWD, Target, AT_RECURSIVE, &attributes,
                  sizeof attributes) == 0)
        return 0;
    if (errno != ENOSYS)
        return -1;
    // Older systems: a remount of the bind, which must keep the flags the mount is locked with.
    struct statvfs status;
    if (::statvfs(Target, &status) != 0)
        return -1;
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID;
    if ((status.f_flag & ST_NODEV) != 0 || !Device)
        flags |= MS_NODEV;
    if ((status.f_flag & ST_NOEXEC) != 0)
        flags |= MS_NOEXEC;
    if ((status.f_flag & ST_NOATIME) != 0)
        flags |= MS_NOATIME;
    if ((status.f_flag & ST_NODIRATIME) != 0)
        flags |= MS_NODIRATIME;
    if ((status.f_flag & ST_RELATIME) != 0)
        flags |= MS_RELATIME;
    return ::mount(nullptr, Target, nullptr, flags, nullptr);
}

// In the worker, in its PID namespace (async-signal-safe): a mount namespace of its own as the
// plan says, then the new root in place of the old one, the old one detached.
int EnterWorkerMountNamespace(const TWorkerMounts& Plan) {
    if (::unshare(CLONE_NEWNS) != 0)
        return Fail("unshare");
    // Nothing mounted here reaches the other namespaces, nor they this one.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail("private mounts");
    // The sources by path before the staging root covers /tmp, where a shared object may lie.
    for (TBind& bind : Plan.Binds)
        bind.Fd = ::open(bind.Source.c_str(), O_PATH | O_CLOEXEC);
    if (::mount("tmpfs", Staging, "tmpfs", MS_NOSUID | MS_NODEV,
                "size=1m,nr_inodes=4096,mode=755") != 0)
        return Fail("root");
    // /proc and the private /tmp first: a shared object kept below /tmp is then shown inside it.
    if (::mkdir(Plan.Proc.c_str(), 0555) != 0 ||
        ::mount("proc", Plan.Proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return Fail("/proc");
    if (::mkdir(Plan.Tmp.c_str(), 01777) != 0 ||
        ::mount("tmpfs", Plan.Tmp.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64m,nr_inodes=4096,mode=1777") != 0)
        return Fail("/tmp");
    for (const std::string& folder : Plan.Directories)
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return Fail(folder.c_str());
    for (const TLink& link : Plan.Links)
        if (::symlink(link.To.c_str(), link.Path.c_str()) != 0 && errno != EEXIST)
            return Fail(link.Path.c_str());
    for (TBind& bind : Plan.Binds) {
        if (bind.Fd < 0)
            continue; // gone since the plan was made: it is simply not shown
        if (bind.Directory) {
            if (::mkdir(bind.Target.c_str(), 0755) != 0 && errno != EEXIST)
                return Fail(bind.Target.c_str());
        } else {
            const int fd = ::open(bind.Target.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        char source[32] = "/proc/self/fd/";
        AppendSignalSafe(source, sizeof source, static_cast<unsigned>(bind.Fd));
        if (::mount(source, bind.Target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            MakeReadOnly(bind.Target.c_str(), bind.Device) != 0)
            return Fail(bind.Target.c_str());
        ::close(bind.Fd);
        bind.Fd = -1;
    }
    if (::mount(nullptr, Staging, nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                nullptr) != 0)
        return Fail("read-only root");
    if (::chdir(Staging) != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0)
        return Fail("pivot_root");
    if (::umount2(".", MNT_DETACH) != 0)
        return Fail("detaching the old root");
    if (::chdir("/tmp") != 0)
        return Fail("chdir");
    return 0;
}

// Closes every descriptor but the Count in Keep (async-signal-safe).
void CloseAllBut(const int* Keep, int Count) {
    unsigned from = 0;
    for (;;) {
        // The lowest kept descriptor at from or above.
        int next = -1;
        for (int i = 0; i < Count; ++i)
            if (Keep[i] >= static_cast<int>(from) && (next < 0 || Keep[i] < next))
                next = Keep[i];
        if (next < 0) {
            ::close_range(from, ~0U, 0);
            return;
        }
        if (static_cast<unsigned>(next) > from)
            ::close_range(from, static_cast<unsigned>(next - 1), 0);
        from = static_cast<unsigned>(next) + 1;
    }
}

// Ends this process as Status says: the same exit code, or the same signal.
[[noreturn]] void EndAs(int Status) {
    if (WIFSIGNALED(Status)) {
        const int signal = WTERMSIG(Status);
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = SIG_DFL;
        ::sigaction(signal, &action, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::kill(::getpid(), signal);
        ::_exit(128 + signal);
    }
    ::_exit(WIFEXITED(Status) ? WEXITSTATUS(Status) : 127);
}

// The supervisor: passes what arrives on ErrorsIn on to Errors until Child has ended and nothing
// more is there, killing Child once more than WorkerErrorsCap bytes came (and telling Report);
// then ends as the worker ended (Relay, when not -1, carries the worker's status from its init).
// Appends Line (Length bytes, a line end included) to File: without following a link, without
// blocking, into a regular file only.
void AppendRecord(const char* File, const char* Line, std::size_t Length) {
    const int fd =
        ::open(File, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        WriteAll(fd, Line, Length);
    ::close(fd);
}

// The lines of the worker's standard error that are records (TWorkerStart::RecordPrefix), taken
// out of the stream as it passes; a line longer than the buffer is cut there.
class TRecords {
public:
    TRecords(const char* Prefix, const char* File)
        : FPrefix(Prefix != nullptr && File != nullptr && *File != 0 ? Prefix : nullptr),
          FFile(File) {}
    void Take(const char* Data, std::size_t Size) {
        if (FPrefix == nullptr)
            return;
        for (std::size_t i = 0; i < Size; ++i) {
            if (FLength < sizeof FLine - 1)
                FLine[FLength++] = Data[i];
            if (Data[i] != '\n')
                continue;
            if (FLine[FLength - 1] != '\n')
                FLine[FLength++] = '\n';
            const std::size_t prefix = std::strlen(FPrefix);
            if (FLength > prefix && std::memcmp(FLine, FPrefix, prefix) == 0)
                AppendRecord(FFile, FLine, FLength);
            FLength = 0;
        }
    }

private:
    const char* FPrefix;
    const char* FFile;
    char FLine[1024] = {};
    std::size_t FLength = 0;
};

[[noreturn]] void Supervise(pid_t Child, int ErrorsIn, const TWorkerStart& Start, int Relay) {
    const int Errors = Start.Errors;
    const int Report = Start.Report;
    TRecords records(Start.RecordPrefix, Start.RecordFile);
    {
        struct sigaction ignore;
        std::memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr); // a parent's standard error that has gone
    }
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, Child, 0));
    std::size_t passed = 0;
    bool capped = false;
    bool errorsOpen = true;
    int status = 0;
    bool reaped = false;
    static char chunk[16384];
    // Once the child has ended, only what is there now is passed on (a bounded number of reads),
    // so a process that kept the descriptor cannot keep the supervisor waiting.
    int readsAfterEnd = 64;
    while (!reaped || (errorsOpen && readsAfterEnd-- > 0)) {
        bool readable = reaped;
        if (!reaped) {
            pollfd fds[2] = {{ErrorsIn, POLLIN, 0}, {ended, POLLIN, 0}};
            // Without a pidfd (an older system) the child's end is looked for every 10 ms.
            const int timeout = ended >= 0 ? -1 : 10;
            const int count = ended >= 0 ? 2 : 1;
            if (::poll(errorsOpen ? fds : fds + 1, errorsOpen ? count : count - 1, timeout) < 0 &&
                errno != EINTR)
                break;
            readable = errorsOpen && fds[0].revents != 0;
        }
        if (readable) {
            const ssize_t n = ::read(ErrorsIn, chunk, sizeof chunk);
            if (n > 0) {
                const std::size_t got = static_cast<std::size_t>(n);
                if (!capped) {
                    const std::size_t room = WorkerErrorsCap - passed;
                    WriteAll(Errors, chunk, got < room ? got : room);
                    records.Take(chunk, got < room ? got : room);
                    if (got > room) {
                        capped = true;
                        ::kill(Child, SIGKILL); // not reaped yet: still the worker's
                        WriteAll(Report, &ErrorsCappedMark, 1);
                    }
                    passed += got < room ? got : room;
                }
            } else if (n == 0 || errno != EINTR) {
                errorsOpen = false; // its end, or nothing more now once the child has ended
            }
        }
        if (!reaped) {
            int got = 0;
            const pid_t done = ::waitpid(Child, &got, WNOHANG);
            if (done == Child || (done < 0 && errno != EINTR)) {
                reaped = true;
                status = got;
                ::fcntl(ErrorsIn, F_SETFL, ::fcntl(ErrorsIn, F_GETFL) | O_NONBLOCK);
            }
        }
    }
    if (Relay >= 0) {
        int reported = status;
        if (::read(Relay, &reported, sizeof reported) == static_cast<ssize_t>(sizeof reported))
            status = reported;
    }
    EndAs(status);
}

} // namespace

namespace {
bool MountNamespaceOn = true;
const char* RecordPrefix = nullptr;
std::string (*RecordPath)() = nullptr;
} // namespace

const char* const SupervisedWorkerEnvironment = "MERIDIAN_SUPERVISED_WORKER=1";

void KeepWorkerRecords(const char* Prefix, std::string (*Path)()) {
    RecordPrefix = Prefix;
    RecordPath = Path;
}

const char* WorkerRecordPrefix() {
    return RecordPrefix;
}

const std::string& WorkerRecordFile() {
    // A confined worker's own workers' records pass through its standard error to its supervisor.
    static const std::string file =
        RecordPath != nullptr && !InSupervisedWorker() ? RecordPath() : std::string();
    return file;
}

bool InSupervisedWorker() {
    const char* marked = std::getenv("MERIDIAN_SUPERVISED_WORKER");
    return Supervised || (marked != nullptr && std::strcmp(marked, "1") == 0);
}

void SetWorkerMountNamespace(bool On) {
    MountNamespaceOn = On;
}

const TWorkerMounts* PrepareWorkerMounts() {
    if (!MountNamespaceOn)
        return nullptr;
    static TWorkerMounts plan;
    static std::size_t shownFor = ~std::size_t{0};
    if (shownFor == Shown().size())
        return &plan;
    plan = TWorkerMounts{};
    for (const char* system : {"/usr", "/lib", "/lib32", "/lib64", "/libx32", "/etc/ld.so.cache",
                               "/etc/ld.so.conf", "/etc/ld.so.conf.d", "/etc/ld.so.preload"})
        AddShown(plan, system);
    for (const char* device :
         {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"})
        AddShown(plan, device, true);
    const std::string program = ProgramFilePath();
    if (!program.empty() && program[0] == '/') {
        // At its path (the running program's own file, /proc/self/exe, lies on a mount of the
        // namespace it was started in, which cannot be bound in another). A file gone from
        // there is not shown; the worker runs all the same through /proc/self/exe.
        AddParents(plan, program);
        plan.Binds.push_back(TBind{program, Staging + program, false, false});
    }
    for (const std::string& file : Shown()) {
        AddParents(plan, file);
        plan.Binds.push_back(TBind{file, Staging + file, false, false});
    }
    plan.Proc = std::string(Staging) + "/proc";
    plan.Tmp = std::string(Staging) + "/tmp";
    shownFor = Shown().size();
    return &plan;
}

void ShowInWorkers(const std::string& File) {
    if (std::find(Shown().begin(), Shown().end(), File) == Shown().end())
        Shown().push_back(File);
}

int EnterConfinedWorker(const TWorkerStart& Start, int* WorkerErrors) {
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0)
        return errno;
    if (!Start.Namespaces) {
        const pid_t worker = ::fork();
        if (worker < 0)
            return errno;
        if (worker > 0) {
            ::close(errors[1]);
            const int keep[] = {errors[0], Start.Errors, Start.Report};
            CloseAllBut(keep, 3);
            Supervise(worker, errors[0], Start, -1);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(errors[0]);
        if (Start.Report >= 0)
            ::close(Start.Report);
        Supervised = true;
        *WorkerErrors = errors[1];
        return 0;
    }
    int relay[2];
    if (::pipe2(relay, O_CLOEXEC) != 0)
        return errno;
    if (::unshare(CLONE_NEWPID) != 0)
        return errno;
    const pid_t init = ::fork();
    if (init < 0)
        return errno;
    if (init > 0) {
        // Outside the namespaces: the supervisor, which ends as the worker ended, as its init
        // reports it.
        ::close(errors[1]);
        ::close(relay[1]);
        const int keep[] = {errors[0], Start.Errors, Start.Report, relay[0]};
        CloseAllBut(keep, 4);
        Supervise(init, errors[0], Start, relay[0]);
    }
    // The namespace's init: it reaps whatever ends in it and reports the worker's end. Signals
    // from inside the namespace do not reach it, since it has no handler.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            ::sigaction(s, &action, nullptr);
    ::close(relay[0]);
    ::close(errors[0]);
    if (Start.Report >= 0)
        ::close(Start.Report);
    const pid_t worker = ::fork();
    if (worker < 0)
        ::_exit(127);
    if (worker > 0) {
        const int keep[] = {relay[1]};
        CloseAllBut(keep, 1);
        int status = 0;
        for (;;) {
            const pid_t ended = ::waitpid(-1, &status, 0);
            if (ended == worker)
                break;
            if (ended < 0 && errno != EINTR)
                ::_exit(127);
        }
        ssize_t ignored = ::write(relay[1], &status, sizeof status);
        (void)ignored;
        ::_exit(0);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(relay[1]);
    if (Start.Mounts != nullptr) {
        // Its failures are told on the standard error the supervisor passes on.
        if (::dup2(errors[1], STDERR_FILENO) < 0)
            return errno;
        if (const int error = EnterWorkerMountNamespace(*Start.Mounts); error != 0)
            return error;
    }
    Supervised = true;
    *WorkerErrors = errors[1];
    return 0;
}

std::string WorkerNamespacesMissing() {
    return std::string("user namespaces are not available (") + std::strerror(RefusedError) +
           "): own routines run confined by the system-call filter alone";
}

bool WorkerNamespacesAvailable() {
    if (Availability != 0)
        return Availability > 0;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t pid = ::fork();
    int status = 0;
    if (pid == 0) {
        int error = EnterWorkerNamespaces(uid, gid);
        // A mount namespace of its own with a tmpfs in it, as every worker makes.
        if (error == 0 &&
            (::unshare(CLONE_NEWNS) != 0 ||
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount("tmpfs", Staging, "tmpfs", MS_NOSUID | MS_NODEV, "size=4k") != 0))
            error = errno;
        ::_exit(error & 0xFF);
    }
    if (pid > 0) {
        // The child makes a few system calls; the bound only guards against one that stalls.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pid_t got;
        while ((got = ::waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (got == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        RefusedError = WIFEXITED(status) ? WEXITSTATUS(status) : ETIMEDOUT;
    } else {
        RefusedError = errno;
    }
    Availability = RefusedError == 0 ? 1 : -1;
    if (Availability < 0)
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
                     WorkerNamespacesMissing().c_str());
    return Availability > 0;
}
